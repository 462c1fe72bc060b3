// The desktop's word on the user, against real parts where they can run here: the virtual X
// server's idle counter, moved by XTest input. logind cannot run in this container, so a
// stand-in that follows its interface serves a private system bus started by this test; the
// screen savers, GNOME's idle monitor and the notification server are stand-ins on the
// private session bus (see run-desktop-test).
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bus_peer.h"
#include "platform/gtk/dbus_notifier.h"
#include "platform/gtk/desktop_presence.h"

// Xlib names a type of its own Status, as a macro; ours is meant above.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#undef Status

namespace tandlet::desktop_test {

// A private message bus used as the system bus: where the logind stand-in lives.
class SystemBus {
  public:
    // Reads two lines from the daemon, first the address and then the process id. If popen fails
    // or a line is missing, the matching member keeps its default and running() answers false.
    SystemBus() {
        const std::string command = std::string("dbus-daemon --config-file=") + TANDLET_BUS_CONF +
                                    " --fork --print-address=1 --print-pid=1";
        // With --fork the started command ends once the bus is up in the background, so pclose()
        // below does not wait for the bus itself.
        FILE* out = popen(command.c_str(), "r");
        if (!out) return;
        char line[512] = {};
        // fgets keeps the line break, which would otherwise become part of the address; strcspn
        // gives the length up to it.
        if (fgets(line, sizeof line, out)) address_ = std::string(line, strcspn(line, "\n"));
        if (fgets(line, sizeof line, out)) pid_ = std::atoi(line);
        pclose(out);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~SystemBus() {
        // The daemon has left this process behind, so it must be ended by its id. The check
        // matters: kill() with 0 would signal the test's own process group.
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    bool running() const { return pid_ > 0 && !address_.empty(); }

  private:
    std::string address_;
    // 0 means no daemon is known; atoi also gives 0 for a line that is no number.
    int pid_ = 0;
};

namespace {

using platform::PresenceChange;
using platform::PresenceSignal;

// Gives the words that the tests compare against. There is no default case, so a compiler can warn
// when an enumerator is left out; "?" answers only a value outside the enumeration.
const char* name(PresenceSignal s) {
    switch (s) {
        case PresenceSignal::Idle:
            return "idle";
        case PresenceSignal::Active:
            return "active";
        case PresenceSignal::Locked:
            return "locked";
        case PresenceSignal::Unlocked:
            return "unlocked";
        case PresenceSignal::Sleeping:
            return "sleeping";
        case PresenceSignal::Woke:
            return "woke";
    }
    return "?";
}

// Collects the changes in the order they arrive. handler() captures this object's address, so a
// Heard must neither move nor go away while its handler may still be called.
struct Heard {
    std::vector<PresenceChange> changes;
    std::function<void(const PresenceChange&)> handler() {
        return [this](const PresenceChange& c) { changes.push_back(c); };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& c : changes) out.push_back(name(c.signal));
        return out;
    }
    // n is the total since the start, not the number of new changes, and more than n also passes.
    // A test that must rule out extra changes compares the size or the names afterwards.
    bool has(size_t n) {
        return spin_for([&] { return changes.size() >= n; });
    }
};

// Moves the pointer by 3 points each way, which the X server counts as user input and so restarts
// its idle time. Xlib buffers requests, hence the flush: without it the motion could stay unsent
// while the test waits.
void some_input() {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XTestFakeRelativeMotionEvent(display, 3, 3, CurrentTime);
    XFlush(display);
}

// Two rounds show that both directions are armed anew after they fire. Round 1 waits for changes 1
// (idle) and 2 (active), round 2 for changes 3 and 4.
TEST(XSyncIdle, TheServersIdleCounterSaysIdleAndInputSaysBackAgainAndAgain) {
    platform::gtk::DesktopPresence presence;
    Heard heard;
    // The idle time may already be past 300 ms when the test begins; this input brings it back
    // below the threshold before the watch starts.
    some_input();
    presence.watch(300, heard.handler());
    for (size_t round = 1; round <= 2; ++round) {
        ASSERT_TRUE(heard.has(2 * round - 1)) << "no idle in round " << round;
        EXPECT_EQ(heard.changes.back().signal, PresenceSignal::Idle);
        EXPECT_GE(heard.changes.back().inactive_ms, 300) << "the counter's own reading";
        some_input();
        ASSERT_TRUE(heard.has(2 * round)) << "no return in round " << round;
        EXPECT_EQ(heard.changes.back().signal, PresenceSignal::Active);
    }
    EXPECT_EQ(heard.names(), (std::vector<std::string>{"idle", "active", "idle", "active"}));
    presence.stop();
    // Stopped: the alarms are gone, so the idle time passing says nothing.
    spin_for([] { return false; }, std::chrono::milliseconds(600));
    // The wait was twice the 300 ms threshold, long enough for an alarm still set to add a fifth
    // change.
    EXPECT_EQ(heard.changes.size(), 4u);
}

constexpr const char* kLogindXml = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
</node>)";

constexpr const char* kIdleMonitorXml = R"(<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="AddIdleWatch"><arg type="t" direction="in"/><arg type="u" direction="out"/></method>
    <method name="AddUserActiveWatch"><arg type="u" direction="out"/></method>
    <method name="RemoveWatch"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

// GetSession answers with this path and the session's signals are later emitted from it. The two
// must agree, or a listener subscribed to the answered path would not hear them.
constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c7";

TEST(LockAndSleep, LogindTheScreenSaversAndTheIdleMonitorAreHeardWhileWatchedOnly) {
    ASSERT_NE(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), nullptr) << "no private system bus";
    // Must be set before watch(): the test expects GetSession to be asked for this very id.
    setenv("XDG_SESSION_ID", "c7", 1);
    std::vector<std::string> sessions_asked;
    BusPeer logind(G_BUS_TYPE_SYSTEM);
    logind.serve("/org/freedesktop/login1", kLogindXml,
                 [&](const std::string&, GVariant* parameters, const std::string&) {
                     const char* id = nullptr;
                     // "&s" borrows the text from the parameters, so there is nothing to free;
                     // push_back makes the copy that outlives the call.
                     g_variant_get(parameters, "(&s)", &id);
                     sessions_asked.push_back(id);
                     return g_variant_new("(o)", kSessionPath);
                 });
    ASSERT_TRUE(logind.own("org.freedesktop.login1"));
    BusPeer screen_saver, gnome_screen_saver, mutter;
    ASSERT_TRUE(screen_saver.own("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(gnome_screen_saver.own("org.gnome.ScreenSaver"));
    std::vector<std::string> monitor_calls;
    mutter.serve(
        "/org/gnome/Mutter/IdleMonitor/Core", kIdleMonitorXml,
        [&](const std::string& method, GVariant* parameters, const std::string&) -> GVariant* {
            // The method name is recorded first and its argument, if it has one, is appended
            // below, giving entries such as "AddIdleWatch 180000", "AddUserActiveWatch" and
            // "RemoveWatch 7".
            monitor_calls.push_back(method);
            if (method == "AddIdleWatch") {
                guint64 interval = 0;
                g_variant_get(parameters, "(t)", &interval);
                monitor_calls.back() += " " + std::to_string(interval);
                // The idle watch is number 7 and the user-active watch number 8; the WatchFired
                // steps below carry these numbers to say which one fired.
                return g_variant_new("(u)", 7u);
            }
            if (method == "AddUserActiveWatch") return g_variant_new("(u)", 8u);
            guint32 id = 0;
            g_variant_get(parameters, "(u)", &id);
            monitor_calls.back() += " " + std::to_string(id);
            // Here the method is RemoveWatch, which has no out argument.
            return nullptr;
        });
    ASSERT_TRUE(mutter.own("org.gnome.Mutter.IdleMonitor"));

    platform::gtk::DesktopPresence presence;
    Heard heard;
    // Three minutes never pass in this test: idle comes from the monitor's WatchFired signal
    // alone.
    presence.watch(180'000, heard.handler());
    ASSERT_TRUE(spin_for([&] { return !sessions_asked.empty(); }));
    EXPECT_EQ(sessions_asked, std::vector<std::string>{"c7"}) << "the session it runs in";
    ASSERT_TRUE(spin_for([&] { return !monitor_calls.empty(); }));
    EXPECT_EQ(monitor_calls[0], "AddIdleWatch 180000") << "GNOME's monitor before the X server";
    spin_for([] { return false; }, std::chrono::milliseconds(200));  // the subscriptions settle

    // The parameters are a function, not a value, because a new GVariant is floating and the
    // emission consumes it; each is built just when it is sent. A null result stands for a signal
    // without arguments, and its cast gives the lambda the exact return type that the function
    // pointer needs.
    struct Step {
        BusPeer* peer;
        const char* path;
        const char* interface;
        const char* signal;
        GVariant* (*parameters)();
        const char* heard;
    };
    // The order counts, as the checks after the loop use positions: step 0 is idle and step 4
    // sleeping. The user stays idle until the last step, so sleep falls within the idle time. Step
    // 6 expects "locked" although step 3 already said so and no unlock came between.
    const Step steps[] = {
        {&mutter, "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
         "WatchFired", [] { return g_variant_new("(u)", 7u); }, "idle"},
        {&logind, kSessionPath, "org.freedesktop.login1.Session", "Lock",
         [] { return (GVariant*)nullptr; }, "locked"},
        {&logind, kSessionPath, "org.freedesktop.login1.Session", "Unlock",
         [] { return (GVariant*)nullptr; }, "unlocked"},
        {&logind, kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
         [] {
             GVariantBuilder changed;
             g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
             g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(TRUE));
             // g_variant_new takes over the builder's content for "a{sv}", and the null pointer
             // for "as" makes an empty list of invalidated properties.
             return g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed,
                                  nullptr);
         },
         "locked"},
        {&logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
         [] { return g_variant_new("(b)", TRUE); }, "sleeping"},
        {&logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
         [] { return g_variant_new("(b)", FALSE); }, "woke"},
        {&screen_saver, "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
         [] { return g_variant_new("(b)", TRUE); }, "locked"},
        {&gnome_screen_saver, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
         [] { return g_variant_new("(b)", FALSE); }, "unlocked"},
        {&mutter, "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
         "WatchFired", [] { return g_variant_new("(u)", 8u); }, "active"},
    };
    for (const Step& step : steps) {
        // Counted before the signal goes out, so that the wait below needs a new change and is not
        // met by an earlier one.
        const size_t before = heard.changes.size();
        if (std::string(step.heard) == "active") {  // the one-time watch is asked for at idle
            ASSERT_NE(std::find(monitor_calls.begin(), monitor_calls.end(), "AddUserActiveWatch"),
                      monitor_calls.end());
        }
        step.peer->emit(step.path, step.interface, step.signal, step.parameters());
        ASSERT_TRUE(heard.has(before + 1)) << step.signal << " was not heard";
        EXPECT_EQ(name(heard.changes.back().signal), std::string(step.heard)) << step.signal;
    }
    EXPECT_GE(heard.changes[0].inactive_ms, 180'000) << "idle from the threshold on";
    EXPECT_GE(heard.changes[4].inactive_ms, 180'000) << "asleep while idle";

    presence.stop();
    // Looks at the last call only: after stop() the monitor must hear the removal of watch 7 and
    // nothing later. Watch 8 has already fired by then.
    ASSERT_TRUE(spin_for([&] { return monitor_calls.back() == "RemoveWatch 7"; }))
        << "the idle watch is taken back; the monitor heard: "
        << ::testing::PrintToString(monitor_calls);
    const size_t heard_before = heard.changes.size();
    logind.emit(kSessionPath, "org.freedesktop.login1.Session", "Lock", nullptr);
    screen_saver.emit("/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                      g_variant_new("(b)", TRUE));
    spin_for([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(heard.changes.size(), heard_before) << "nothing is heard while not watched";
}

TEST(NotificationActions, TheResumeButtonReachesTheServerAndItsAnswerComesBackOnce) {
    BusPeer server;
    std::vector<std::string> actions;
    server.serve(
        "/org/freedesktop/Notifications", kNotificationsXml,
        [&](const std::string& method, GVariant* parameters, const std::string&) -> GVariant* {
            if (method == "GetServerInformation")
                return g_variant_new("(ssss)", "stand-in", "tests", "1", "1.2");
            if (method != "Notify") return nullptr;
            // Argument 5 of Notify, counted from 0, is the action list: a flat array of key and
            // label in turn, so one button gives two strings.
            g_autoptr(GVariant) list = g_variant_get_child_value(parameters, 5);
            for (gsize i = 0; i < g_variant_n_children(list); ++i) {
                g_autoptr(GVariant) a = g_variant_get_child_value(list, i);
                actions.push_back(g_variant_get_string(a, nullptr));
            }
            // The number by which the server's later ActionInvoked signals name this notification.
            return g_variant_new("(u)", 41u);
        });
    ASSERT_TRUE(server.own("org.freedesktop.Notifications"));
    platform::gtk::DbusNotifier notifier;
    std::vector<std::string> picked;
    platform::Notification n{"Focus paused",
                             "Paused while you were away · 12 min",
                             "",
                             {{"resume", "Resume"}},
                             [&](const std::string& action) { picked.push_back(action); }};
    bool posted = false;
    // post() runs on its own thread so that this one can go on serving the bus while the call is
    // under way.
    std::thread poster([&] { posted = notifier.post(n).ok(); });
    // The result is not asserted here: leaving the test with the thread still joinable would end
    // the program. join() also makes it sound to read posted afterwards.
    spin_for([&] { return !actions.empty(); });
    poster.join();
    ASSERT_TRUE(posted);
    EXPECT_EQ(actions, (std::vector<std::string>{"resume", "Resume"}));
    spin_for([] { return false; }, std::chrono::milliseconds(200));
    const char* path = "/org/freedesktop/Notifications";
    const char* iface = "org.freedesktop.Notifications";
    // Same action key, other number: 40 against the 41 given out, so only the number can tell them
    // apart.
    server.emit(path, iface, "ActionInvoked", g_variant_new("(us)", 40u, "resume"));  // not ours
    server.emit(path, iface, "ActionInvoked", g_variant_new("(us)", 41u, "resume"));
    ASSERT_TRUE(spin_for([&] { return !picked.empty(); }));
    // The same answer again, sent after the first has been handled; the wait that follows gives a
    // second call time to show up in picked.
    server.emit(path, iface, "ActionInvoked", g_variant_new("(us)", 41u, "resume"));
    spin_for([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(picked, std::vector<std::string>{"resume"}) << "once, for its own notification";
}

}  // namespace
}  // namespace tandlet::desktop_test

// The bus object is a local here, so it outlives every test and its destructor stops the daemon
// when main returns.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Before anything connects to "the system bus", which GLib then keeps for the process.
    tandlet::desktop_test::SystemBus system;
    if (!system.running()) {
        std::fputs("dbus-daemon did not start\n", stderr);
        return 1;
    }
    // gtk_init() would exit the program itself when there is no display, skipping the destructor
    // above; this form reports the failure, and main returns normally.
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
