// Quiet focus against real parts on the test display and private bus (run-desktop-test):
// dunst's paused state, GNOME's show-banners through a private dconf service, and the real
// program killed in a quiet focus period and started again. The media player is a stand-in
// that answers as a real MPRIS player does (org.mpris.MediaPlayer2.Player: Pause, Play and
// PlaybackStatus): no player that Debian ships runs here without a sound device.
#include <gtest/gtest.h>

#include <signal.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "common/identity.h"
#include "common/json.h"
#include "main_loop.h"
#include "platform/gtk/desktop_do_not_disturb.h"
#include "platform/gtk/mpris_players.h"
#include "program_runs.h"

namespace tandlet::desktop_test {
namespace {

namespace fs = std::filesystem;
using platform::gtk::DesktopDoNotDisturb;

// A program of the test's own, ended when the test ends.
class Helper {
  public:
    // Taken by value so that the closing null can be added to the caller's list. After a failed
    // start `process_` stays null and the destructor has nothing to end.
    explicit Helper(std::vector<const char*> argv) {
        argv.push_back(nullptr);
        GError* error = nullptr;
        process_ = g_subprocess_newv(
            argv.data(),
            GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
            &error);
        if (!process_) {
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
            g_error_free(error);
        }
    }
    ~Helper() {
        if (!process_) return;
        g_subprocess_force_exit(process_);
        // The kill only sends the signal; the wait makes sure the process is gone when the
        // destructor returns.
        g_subprocess_wait(process_, nullptr, nullptr);
        g_object_unref(process_);
    }

  private:
    GSubprocess* process_ = nullptr;
};

// Command output ends in a newline, so "false\n" becomes "false" and can be compared directly.
// Leading blanks stay.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The member initialiser starts dunst before the constructor body polls it. The optional lets the
// destructor end the process first and then wait for the bus name to go, which ordinary member
// destruction would do in the wrong order.
struct Dunst {
    std::optional<Helper> process{std::in_place, std::vector<const char*>{"dunst"}};
    Dunst() {
        EXPECT_TRUE(spin_until([] { return paused() == "false"; })) << "dunst did not start";
    }
    ~Dunst() {
        // Gone before the next test looks for a notification server.
        process.reset();
        spin_until([] { return !name_on_bus("org.freedesktop.Notifications"); });
    }
    // Error text is merged into the result, so a dunst that does not answer yet yields neither
    // "true" nor "false" and the polls simply go on.
    static std::string paused() { return trimmed(shell("dunstctl is-paused 2>&1")); }
};

// A known server name wins over the desktop: "dunst" with "GNOME" gives "dunst". With no server,
// the desktop list is matched by whole entries, so "ubuntu:GNOME" gives "gnome" but
// "GNOME-Flashback-x" gives nothing.
TEST(QuietDesktop, SwitchFollowsTheNotificationServerThenTheDesktop) {
    struct Case {
        const char* server;
        const char* desktops;
        const char* kind;
    };
    for (const Case& c : std::vector<Case>{
             {"gnome-shell", "", "gnome"},
             {"Plasma", "", "plasma"},
             {"Xfce Notify Daemon", "", "xfce"},
             {"dunst", "GNOME", "dunst"},  // dunst serves on this GNOME session
             {"", "ubuntu:GNOME", "gnome"},
             {"", "KDE", "plasma"},
             {"", "XFCE", "xfce"},
             {"mako", "sway", ""},
             {"", "", ""},
             {"", "GNOME-Flashback-x", ""},
         }) {
        EXPECT_EQ(platform::gtk::do_not_disturb_kind(c.server, c.desktops), c.kind)
            << c.server << " / " << c.desktops;
    }
}

// The value read before the switch is the one handed to both turn_on and restore. A reading taken
// while the switch is on is null, so it could not serve for putting the state back.
TEST(QuietDesktop, DunstPausedStateIsTurnedAndPutBack) {
    Dunst dunst;
    DesktopDoNotDisturb dnd;
    auto before = dnd.current();
    ASSERT_TRUE(before) << before.error();
    EXPECT_EQ(*before, Json::parse(R"({"desktop":"dunst","paused":false})"));
    ASSERT_TRUE(dnd.turn_on(*before));
    EXPECT_EQ(Dunst::paused(), "true");
    auto again = dnd.current();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->is_null()) << "on already: nothing to turn";
    ASSERT_TRUE(dnd.restore(*before));
    EXPECT_EQ(Dunst::paused(), "false");
}

// GSettings in this process writes through the dconf service of the private bus, started
// here because the test bus starts nothing on demand.
TEST(QuietDesktop, GnomeShowBannersThroughPrivateDconf) {
    // With another backend, such as the in-memory one, a value written in this process would not
    // reach the separate gsettings process that `banners` starts.
    ASSERT_EQ(g_getenv("GSETTINGS_BACKEND"), std::string("dconf"));
    Helper dconf({"/usr/libexec/dconf-service"});
    ASSERT_TRUE(spin_until([] { return name_on_bus("ca.desrt.dconf"); }));
    // A server left over from another test would be asked first and hide the desktop branch, which
    // is why the Dunst destructor waits for its name to go.
    ASSERT_FALSE(name_on_bus("org.freedesktop.Notifications"));
    // No notification server answers: the session's desktop names the switch.
    g_setenv("XDG_CURRENT_DESKTOP", "GNOME", TRUE);
    auto banners = [] {
        return trimmed(shell("gsettings get org.gnome.desktop.notifications show-banners"));
    };
    ASSERT_EQ(banners(), "true");
    DesktopDoNotDisturb dnd;
    auto before = dnd.current();
    ASSERT_TRUE(before) << before.error();
    EXPECT_EQ(*before, Json::parse(R"({"desktop":"gnome","showBanners":true})"));
    ASSERT_TRUE(dnd.turn_on(*before));
    EXPECT_EQ(banners(), "false");
    EXPECT_TRUE(fs::exists(fs::path(g_get_user_config_dir()) / "dconf" / "user"))
        << "written through dconf, not kept in memory";
    ASSERT_TRUE(dnd.restore(*before));
    EXPECT_EQ(banners(), "true");
    // The environment belongs to the whole process, and later tests launch programs that inherit
    // it.
    g_unsetenv("XDG_CURRENT_DESKTOP");
}

// ---- a stand-in MPRIS player, served on a thread of its own ----

constexpr const char* kPlayerXml = R"(<node>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Pause"/><method name="Play"/><method name="PlayPause"/>
    <property name="PlaybackStatus" type="s" access="read"/>
  </interface>
</node>)";

// Running on its own thread, the player can answer even while the test's thread is blocked in a
// call to it. `mutex_` guards `status_`, `calls_` and `started_`, which both threads use.
class StandInPlayer {
  public:
    StandInPlayer(const char* name, const char* status) : name_(name), status_(status) {
        // The thread starts in the body, not in the initialiser list, because serve() uses members
        // declared after `thread_`. The constructor returns only once the bus name is held, so a
        // test can address the player at once.
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return started_; });
    }
    ~StandInPlayer() {
        // The name callback is dispatched by the loop, so by the time the constructor has returned
        // `loop_` is set and running. The join keeps the members alive until serve() has finished
        // with them.
        g_main_loop_quit(loop_);
        thread_.join();
    }
    std::string status() {
        std::lock_guard lock(mutex_);
        return status_;
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    void serve() {
        GMainContext* context = g_main_context_new();
        // GDBus delivers calls to the context that was the thread's default at registration, so
        // this has to come before the object and the name are set up.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        // A connection of its own, dispatched in this thread's context.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // The message bus flag makes GDBus introduce itself to the bus daemon; without that the
        // connection could not own a name.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kPlayerXml, nullptr);
        // The lambdas capture nothing so that they convert to C function pointers; the player
        // arrives through `data`, and one table serves every instance.
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const char*, const char*, const char*, const char* method,
               GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
                auto* self = static_cast<StandInPlayer*>(data);
                {
                    // The lock ends before the reply is sent, and the state has changed by then,
                    // so a caller that has its answer sees the new status.
                    std::lock_guard lock(self->mutex_);
                    self->calls_.push_back(method);
                    const std::string m = method;
                    // Pause acts only on "Playing", so a player in another state keeps it. Play
                    // sets "Playing" from any state, and PlayPause turns "Playing" into "Paused"
                    // and everything else into "Playing".
                    if (m == "Pause" && self->status_ == "Playing") self->status_ = "Paused";
                    if (m == "Play") self->status_ = "Playing";
                    if (m == "PlayPause")
                        self->status_ = self->status_ == "Playing" ? "Paused" : "Playing";
                }
                // A null value is the empty reply these methods declare. The call also takes over
                // the invocation, which must not be used afterwards.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            [](GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
               gpointer data) -> GVariant* {
                auto* self = static_cast<StandInPlayer*>(data);
                std::lock_guard lock(self->mutex_);
                return g_variant_new_string(self->status_.c_str());
            },
            nullptr,
            {}};
        // The object is registered before the name is requested, so whoever sees the name finds
        // the player behind it.
        const unsigned id = g_dbus_connection_register_object(
            bus, "/org/mpris/MediaPlayer2", node->interfaces[0], &vtable, this, nullptr, nullptr);
        const unsigned owner = g_bus_own_name_on_connection(
            bus, name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const char*, gpointer data) {
                auto* self = static_cast<StandInPlayer*>(data);
                std::lock_guard lock(self->mutex_);
                self->started_ = true;
                self->ready_.notify_all();
            },
            nullptr, this, nullptr);
        g_main_loop_run(loop_);
        // Reached after the quit, still on this thread: the name and the object go before their
        // connection, and the context they were dispatched in goes last.
        g_bus_unown_name(owner);
        g_dbus_connection_unregister_object(bus, id);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        g_dbus_node_info_unref(node);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::string name_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    std::string status_;
    std::vector<std::string> calls_;
};

// The first player is checked from both sides, through its own record and over the bus. The second
// is paused from the start and must receive no call at all, so nothing may play it by mistake.
TEST(QuietDesktop, MprisPlayersPausedAndPlayedByName) {
    StandInPlayer playing("org.mpris.MediaPlayer2.standin_a", "Playing");
    StandInPlayer paused("org.mpris.MediaPlayer2.standin_b", "Paused");
    platform::gtk::MprisPlayers players;
    auto now = players.playing();
    ASSERT_TRUE(now) << now.error();
    EXPECT_EQ(*now, std::vector<std::string>{"org.mpris.MediaPlayer2.standin_a"});
    ASSERT_TRUE(players.pause("org.mpris.MediaPlayer2.standin_a"));
    EXPECT_EQ(playing.status(), "Paused");
    EXPECT_EQ(*players.status("org.mpris.MediaPlayer2.standin_a"), "Paused");
    ASSERT_TRUE(players.play("org.mpris.MediaPlayer2.standin_a"));
    EXPECT_EQ(playing.status(), "Playing");
    EXPECT_EQ(playing.calls(), (std::vector<std::string>{"Pause", "Play"})) << "never PlayPause";
    EXPECT_EQ(paused.calls(), std::vector<std::string>{});
    // A player that is gone answers with an error, and nothing else happens.
    EXPECT_FALSE(players.status("org.mpris.MediaPlayer2.gone"));
    EXPECT_FALSE(players.pause("org.mpris.MediaPlayer2.gone"));
    EXPECT_FALSE(players.pause("org.example.NotAPlayer"));
}

// ---- the real program ----

fs::path config_dir() {
    return fs::path(g_get_user_config_dir()) / identity::kAppId;
}
// Present while a changed do-not-disturb state waits to be put back: the tests expect it during a
// quiet focus and gone after the restore.
fs::path restore_file() {
    return fs::path(g_get_user_state_dir()) / identity::kAppId / "quiet-focus-restore.json";
}

// The temporary stream closes at the end of its statement, so the settings are completely on disk
// before a test starts the program.
void prefer_quiet_focus() {
    fs::create_directories(config_dir());
    std::ofstream(config_dir() / "settings.json") << R"({"focusMinutes":25,"shortBreakMinutes":5,
        "longBreakMinutes":15,"longBreakInterval":4,"displayMode":"menuBar","petSpeed":50,
        "petOpacity":100,"notificationsEnabled":true,"autoCheckUpdates":false,
        "quietFocus":true})";
}

// Polls because the running instance switches dunst in its own time, possibly after the command
// that caused it has exited.
bool paused_is(const char* state) {
    return spin_until([&] { return Dunst::paused() == state; }, std::chrono::seconds(20));
}

TEST(QuietDesktop, QuitAndPauseOfTheProgramPutDunstBack) {
    Dunst dunst;
    prefer_quiet_focus();
    RunningProgram program({});
    // The later launches are commands for this instance, so it has to hold its name on the bus
    // before the first one is sent.
    ASSERT_TRUE(spin_until([] { return name_on_bus(identity::kAppId); }));
    EXPECT_EQ(run_program({"--start"}).status, 0);
    EXPECT_TRUE(paused_is("true"));
    EXPECT_EQ(run_program({"--pause"}).status, 0);
    EXPECT_TRUE(paused_is("false"));
    EXPECT_EQ(run_program({"--resume"}).status, 0);
    EXPECT_TRUE(paused_is("true"));
    EXPECT_EQ(run_program({"--quit"}).status, 0);
    // The result is an optional, so neither a timeout (nothing) nor an end by a signal (-1) equals
    // 0.
    EXPECT_EQ(program.wait(), 0);
    // Checked once, without polling: the instance has ended, so dunst must have been put back
    // before the exit.
    EXPECT_EQ(Dunst::paused(), "false");
    EXPECT_FALSE(fs::exists(restore_file()));
}

TEST(QuietDesktop, ProgramKilledInAQuietFocusIsUndoneAtTheNextStart) {
    Dunst dunst;
    prefer_quiet_focus();
    {
        RunningProgram program({});
        ASSERT_TRUE(spin_until([] { return name_on_bus(identity::kAppId); }));
        EXPECT_EQ(run_program({"--start"}).status, 0);
        ASSERT_TRUE(paused_is("true"));
        // SIGKILL leaves the program no chance to clean up, so the record has to exist while the
        // quiet focus is still running.
        EXPECT_TRUE(fs::exists(restore_file()));
        ASSERT_EQ(::kill(std::stoi(program.pid()), SIGKILL), 0);
        // Waits until the killed instance has ended, so that dunst is looked at, and the program
        // started again, with no old process left.
        program.wait();
    }
    EXPECT_EQ(Dunst::paused(), "true") << "nobody put it back yet";
    // No --start is sent this time, so the change back to "false" comes from starting up alone.
    RunningProgram again({});
    EXPECT_TRUE(paused_is("false")) << "the next start puts it back";
    // Polled separately, as the file may disappear a moment after dunst has been switched back.
    EXPECT_TRUE(spin_until([] { return !fs::exists(restore_file()); }));
    EXPECT_EQ(run_program({"--quit"}).status, 0);
    again.wait();
}

}  // namespace
}  // namespace tandlet::desktop_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
