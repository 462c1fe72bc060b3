// The application's wiring of the system parts: a stand-in panel watcher clicks the tray item
// (the popover opens under the click) and picks "Start" from the exported menu (the timer
// runs); a phase end reaches a stand-in notification server; the desktop pet floats in desktop
// mode, is happy on a click and follows a drag.
#include <gtest/gtest.h>

#include <future>

#include "app/page_requests.h"
#include "bus_peer.h"
#include "desktop_app.h"
#include "desktop_pet/desktop_pet.h"
#include "notifications/notify.h"
#include "pet/pet.h"
#include "platform/gtk/outside_click.h"

namespace tandlet::desktop_test {
namespace {

using platform::gtk::SniTray;

// Plays the panel from inside the app's own process: once the watcher's name is owned the tray
// registers, then a click and a menu choice go out over the bus and their effects are polled for.
TEST(TrayWiring, PanelClickOpensThePopoverAndMenuStartsTheTimer) {
    auto& app = desktop_app();
    SniTray& tray = app.tray();
    BusPeer watcher;
    watcher.serve(
        "/StatusNotifierWatcher", kWatcherXml,
        [](const std::string&, GVariant*, const std::string&) -> GVariant* { return nullptr; });
    // The watcher object is served before its name is owned: the tray registers once the name
    // appears, and a call to an object not yet exported would be answered with an error.
    ASSERT_TRUE(watcher.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_until([&] { return tray.registered(); }));

    // Activate carries the click's screen position, here x 640 and y 12. The null reply type
    // accepts a reply of whatever shape, and the reply is the caller's to release.
    GVariant* done = watcher.call(tray.bus_name(), SniTray::kItemPath, "org.kde.StatusNotifierItem",
                                  "Activate", g_variant_new("(ii)", 640, 12), nullptr);
    if (done) g_variant_unref(done);
    ASSERT_TRUE(spin_until([&] {
        auto visible = app.is_visible("popover");
        return visible.ok() && *visible;
    }));
    // Centred under the click, at the top of the work area.
    auto size = app.outer_size("popover");
    ASSERT_TRUE(size.ok());
    int x = 0, y = 0;
    ASSERT_TRUE(spin_until([&] {
        gtk_window_get_position(app.gtk_window("popover"), &x, &y);
        // For a popover 320 wide this is 640 - 160 = 480. The position is polled because the
        // window can be visible before its move has taken effect.
        return x == 640 - int(size->width) / 2;
    })) << x;
    EXPECT_EQ(y, 0);

    // -1 means that no entry has this label and 0 is the menu's root, so the check lets just a
    // real entry be clicked.
    int32_t start = dbusmenu_item_id(watcher, tray.bus_name(), "Start");
    ASSERT_GT(start, 0);
    GVariant* sent = watcher.call(
        tray.bus_name(), SniTray::kMenuPath, "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", start, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (sent) g_variant_unref(sent);
    ASSERT_TRUE(spin_until([&] {
        auto state = app::handle_page_request(app, "popover", "timer_get_state", Json::object());
        return state.ok() && (*state)["isRunning"] == true;
    }));
    // Ends the period started above, so that it does not run on into tests that take their app
    // from the same desktop_app().
    auto reset = app::handle_page_request(app, "popover", "timer_reset", Json::object());
    EXPECT_TRUE(reset.ok());
    // own() does not queue for a taken name, so it has to be free again before the next test's
    // watcher asks for it.
    watcher.release("org.kde.StatusNotifierWatcher");
}

TEST(NotificationWiring, AFocusPeriodEndReachesTheNotificationServer) {
    auto& app = desktop_app();
    std::vector<std::vector<std::string>> posted;
    BusPeer server;
    server.serve("/org/freedesktop/Notifications", kNotificationsXml,
                 [&](const std::string& method, GVariant* parameters, const std::string&) {
                     // Answered apart because its reply has four strings; the code below reads its
                     // arguments as those of Notify and replies with a notification id.
                     if (method == "GetServerInformation")
                         return g_variant_new("(ssss)", "stand-in", "tests", "1", "1.2");
                     const char *app_name, *summary, *body, *sound = "";
                     GVariant* hints = nullptr;
                     g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app_name, nullptr, nullptr,
                                   &summary, &body, nullptr, &hints, nullptr);
                     // A lookup that finds no such hint leaves `sound` at "", so a silent
                     // notification would show up as an empty fourth string in `posted`.
                     g_variant_lookup(hints, "sound-name", "&s", &sound);
                     g_variant_unref(hints);
                     posted.push_back({app_name, summary, body, sound});
                     return g_variant_new("(u)", 1u);
                 });
    ASSERT_TRUE(server.own("org.freedesktop.Notifications"));
    // As the timer worker does after the tick that ended a focus period.
    timer::TimerSnapshot after;
    after.phase = timer::TimerPhase::ShortBreak;
    after.completed_focus_sessions = 1;
    // The handler above runs in this thread's main loop. Notifying from another thread keeps the
    // loop free to answer it; a blocking wait here would leave the notification call without a
    // reply.
    auto sent = std::async(std::launch::async,
                           [&] { return notifications::notify_phase_change(app, after); });
    // A zero wait just asks whether the result is there, so the loop keeps turning between the
    // checks and the get() below does not block.
    ASSERT_TRUE(spin_until(
        [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    Status status = sent.get();
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], (std::vector<std::string>{"Tandlet", "Focus complete",
                                                   "Take a short break.", "complete"}));
    server.release("org.freedesktop.Notifications");
}

// Runs an xdotool command line and serves the loop until it has finished.
bool xdotool(const std::string& arguments) {
    GPid pid = 0;
    gchar** argv = nullptr;
    std::string line = "xdotool " + arguments;
    // Splits the line by shell quoting rules but runs no shell: "mousemove 900 30" gives the four
    // words xdotool, mousemove, 900 and 30.
    if (!g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) return false;
    // Without DO_NOT_REAP_CHILD GLib would reap the child itself, and the child watch below could
    // not see it end.
    bool spawned = g_spawn_async(nullptr, argv, nullptr,
                                 GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                 nullptr, nullptr, &pid, nullptr);
    g_strfreev(argv);
    if (!spawned) return false;
    bool exited = false;
    // The watch sets the flag from the main loop. The exit code is not looked at, so a true result
    // says that xdotool ended, not that it succeeded.
    g_child_watch_add(
        pid, [](GPid, gint, gpointer data) { *static_cast<bool*>(data) = true; }, &exited);
    return spin_until([&] { return exited; });
}

TEST(TrayWiring, OpenTimerLeadsTheMenuAndAClickOutsideClosesThePopover) {
    auto& app = desktop_app();
    SniTray& tray = app.tray();
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.peer.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_until([&] { return tray.registered(); }));
    (void)app.hide_window("popover");
    // The empty string is an entry without a label, which is how dbusmenu_labels() reports a
    // separator. The comparison pins the order as well as the names.
    EXPECT_EQ(dbusmenu_labels(watcher.peer, tray.bus_name()),
              (std::vector<std::string>{"Open Timer", "Start", "Pause", "Reset", "Skip", "",
                                        "Activity", "Settings", "Quit"}));

    // The entry is chosen where the panel's menu hangs under the icon.
    ASSERT_TRUE(xdotool("mousemove 900 30"));
    const int32_t open = dbusmenu_item_id(watcher.peer, tray.bus_name(), "Open Timer");
    ASSERT_GT(open, 0);
    // Unlike Activate, this event has no coordinates, so the popover's place has to come from the
    // pointer, which was put at (900, 30) beforehand.
    GVariant* sent = watcher.peer.call(
        tray.bus_name(), SniTray::kMenuPath, "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", open, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (sent) g_variant_unref(sent);
    ASSERT_TRUE(spin_until([&] {
        auto visible = app.is_visible("popover");
        return visible.ok() && *visible;
    }));
    // In microseconds, so the 400'000 waited for below is 0.4 seconds, counted from the first poll
    // that saw the popover visible.
    const int64_t shown_at = g_get_monotonic_time();
    auto size = app.outer_size("popover");
    ASSERT_TRUE(size.ok());
    int x = 0, y = 0;
    ASSERT_TRUE(spin_until([&] {
        gtk_window_get_position(app.gtk_window("popover"), &x, &y);
        // A popover 320 wide lands at 900 - 160 = 740. Its top is expected at 0 although the
        // pointer is at 30.
        return x == 900 - int(size->width) / 2 && y == 0;
    })) << x
        << "," << y;

    // While it shows it holds the pointer, so a click anywhere else reaches it.
    GtkWidget* popover = GTK_WIDGET(app.gtk_window("popover"));
    ASSERT_TRUE(spin_until([&] { return platform::gtk::holds_pointer(popover); }));
    // Past the moment in which a focus loss after the show is ignored.
    spin_until([&] { return g_get_monotonic_time() - shown_at > 400'000; });
    // The point (100, 900) is well away from a popover that hangs at the top of the screen around
    // x 900.
    ASSERT_TRUE(xdotool("mousemove 100 900 click 1"));
    ASSERT_TRUE(spin_until([&] {
        auto visible = app.is_visible("popover");
        return visible.ok() && !*visible;
    }));
    // The hold must end with the popover, or clicks meant for other windows would keep going to a
    // hidden one.
    EXPECT_FALSE(platform::gtk::holds_pointer(popover));
    watcher.peer.release("org.kde.StatusNotifierWatcher");
}

TEST(DesktopPetWiring, FloatsInDesktopModeIsHappyOnAClickAndFollowsADrag) {
    auto& app = desktop_app();
    ASSERT_TRUE(desktop_pet::show_desktop_pet(app).ok());
    auto& panel = app.desktop_pet_panel();
    // The window pointer is checked first, as it may still be null while the panel is being set
    // up.
    ASSERT_TRUE(spin_until(
        [&] { return panel.window() && gtk_widget_get_mapped(GTK_WIDGET(panel.window())); }));
    // Asked for top-left (1280 - 96 - 12 - 24, 96) points, 24 points below the screen's
    // bottom: the panel is kept on screen, its bottom on the screen's bottom.
    int x = 0, y = 0;
    ASSERT_TRUE(spin_until([&] {
        gtk_window_get_position(panel.window(), &x, &y);
        // x is 1280 - 96 - 12 - 24 = 1148. A top 96 points up with 24 points hanging below the
        // screen means a panel 120 high, so its kept top of 904 puts the bottom at 1024.
        return x == 1148 && y == 904;
    })) << x
        << "," << y;

    const uint64_t before = pet::pet_mood(app).happy_until_ms.load();
    // The click lands 60 pixels right of and below the panel's corner at (1148, 904), so inside
    // the pet.
    ASSERT_TRUE(xdotool("mousemove 1208 964 click 1"));
    ASSERT_TRUE(spin_until([&] { return pet::pet_mood(app).happy_until_ms.load() > before; }));
    EXPECT_GT(pet::pet_mood(app).happy_until_ms.load(), pet::pet_now_ms(app));

    // Two moves of 50 pixels left and up drag the corner by 100 each way, from (1148, 904) to
    // (1048, 804). The pauses space the motions out between press and release.
    ASSERT_TRUE(
        xdotool("mousemove 1208 964 mousedown 1 sleep 0.1 mousemove 1158 914 sleep 0.1 "
                "mousemove 1108 864 sleep 0.1 mouseup 1"));
    ASSERT_TRUE(spin_until([&] {
        gtk_window_get_position(panel.window(), &x, &y);
        return x == 1048 && y == 804;
    })) << x
        << "," << y;
    EXPECT_EQ(desktop_pet::desktop_pet_state(app).x.load(), 1048);
    // The stored y counts upwards from the screen's bottom to the panel's top, while the window's
    // y counts down from the top: 1024 - 804 = 220.
    EXPECT_EQ(desktop_pet::desktop_pet_state(app).y.load(), 220);

    ASSERT_TRUE(desktop_pet::hide_desktop_pet(app).ok());
    ASSERT_TRUE(spin_until([&] { return !gtk_widget_get_visible(GTK_WIDGET(panel.window())); }));
}

}  // namespace
}  // namespace tandlet::desktop_test
