// The Linux system parts against real peers: stand-in notification server, desktop portal
// and StatusNotifierWatcher on the private session bus, and the desktop pet on the virtual X
// server (see run-desktop-test).
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "bus_peer.h"
#include "pet/pet_sprite.h"
#include "platform/gtk/accent_colour.h"
#include "platform/gtk/dbus_notifier.h"
#include "platform/gtk/desktop_pet_panel.h"
#include "platform/gtk/embedded_resources.h"
#include "platform/gtk/focus_loss_hides.h"
#include "platform/gtk/main_loop_scheduler.h"
#include "platform/gtk/outside_click.h"
#include "platform/gtk/page_jit.h"
#include "platform/gtk/sni_tray.h"
#include "platform/gtk/tray_host.h"
#include "platform/gtk/tray_icon_image.h"
#include "platform/gtk/xdg_autostart.h"
#include "platform/gtk/xfce_tray_size.h"

// Xlib names a type of its own Status, as a macro; ours is meant below.
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <gio/gdesktopappinfo.h>
#undef Status

namespace tandlet::desktop_test {
namespace {

using platform::gtk::SniTray;
using window::PetSpecies;
using window::PixelTheme;

// Runs `work` on another thread (as the timer worker and the appearance watcher do) while
// the main loop serves the stand-in peers.
template <class F>
auto off_main(F work) {
    auto future = std::async(std::launch::async, std::move(work));
    spin_for([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return future.get();
}

platform::RgbaImage solid_image(uint32_t size, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    platform::RgbaImage image{size, size, {}};
    for (uint32_t i = 0; i < size * size; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
    return image;
}

TEST(Notifications, WithoutAServerAuthorisationFailsWithTheBusError) {
    platform::gtk::DbusNotifier notifier;
    auto granted = off_main([&] { return notifier.request_authorization(); });
    ASSERT_FALSE(granted.ok());
    EXPECT_NE(granted.error().find("org.freedesktop.Notifications"), std::string::npos)
        << granted.error();
}

TEST(Notifications, PostReachesTheServerWithAppNameTextsAndSound) {
    platform::gtk::register_embedded_resources();
    struct Posted {
        std::string app, icon, summary, body, sound, entry;
        int image_width = 0;
    };
    std::vector<Posted> posted;
    BusPeer server;
    server.serve("/org/freedesktop/Notifications", kNotificationsXml,
                 [&](const std::string& method, GVariant* parameters, const std::string&) {
                     if (method == "GetServerInformation")
                         return g_variant_new("(ssss)", "stand-in", "tests", "1", "1.2");
                     const char *app, *icon, *summary, *body;
                     guint32 replaces;
                     gint32 timeout;
                     GVariant *actions, *hints;
                     g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon,
                                   &summary, &body, &actions, &hints, &timeout);
                     const char *sound = "", *entry = "";
                     g_variant_lookup(hints, "sound-name", "&s", &sound);
                     g_variant_lookup(hints, "desktop-entry", "&s", &entry);
                     int width = 0;
                     if (GVariant* image = g_variant_lookup_value(hints, "image-data",
                                                                  G_VARIANT_TYPE("(iiibiiay)"))) {
                         g_variant_get_child(image, 0, "i", &width);
                         g_variant_unref(image);
                     }
                     posted.push_back({app, icon, summary, body, sound, entry, width});
                     g_variant_unref(actions);
                     g_variant_unref(hints);
                     return g_variant_new("(u)", guint32(posted.size()));
                 });
    ASSERT_TRUE(server.own("org.freedesktop.Notifications"));

    platform::gtk::DbusNotifier notifier;
    auto granted = off_main([&] { return notifier.request_authorization(); });
    ASSERT_TRUE(granted.ok()) << granted.error();
    EXPECT_TRUE(*granted);
    auto status = off_main([&] {
        return notifier.post({"Focus complete", "Take a short break.", "Glass"});
    });
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].app, "Tandlet");
    EXPECT_EQ(posted[0].summary, "Focus complete");
    EXPECT_EQ(posted[0].body, "Take a short break.");
    EXPECT_EQ(posted[0].sound, "complete");
    // Run from a build, no desktop entry is installed: no entry for the server to look up
    // (it would name the program by its id and show a broken icon), the picture goes along.
    ASSERT_FALSE(platform::gtk::desktop_entry_installed());
    EXPECT_EQ(posted[0].entry, "");
    EXPECT_EQ(posted[0].icon, "");
    EXPECT_EQ(posted[0].image_width, 128);
    server.release("org.freedesktop.Notifications");

    // Installed, the entry names the program and its icon.
    for (bool installed : {true, false}) {
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        platform::gtk::add_identity_hints(&hints, installed);
        g_autoptr(GVariant) built = g_variant_ref_sink(g_variant_builder_end(&hints));
        const char* entry = "";
        EXPECT_EQ(g_variant_lookup(built, "desktop-entry", "&s", &entry), installed);
        if (installed) {
            EXPECT_STREQ(entry, "app.tandlet.Tandlet");
        }
        g_autoptr(GVariant) image = g_variant_lookup_value(built, "image-data", nullptr);
        EXPECT_EQ(image != nullptr, !installed);
    }
}

// The portal's colour is read when the portal takes its name, followed through its
// SettingChanged signal and dropped for the theme's when the portal goes; every change is
// reported, and reading the colour (from any thread) never waits on the bus.
TEST(AccentColour, FollowsThePortalsSignalAndFallsBackToTheTheme) {
    constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    BusPeer portal;
    portal.serve(kPath, R"(<node>
      <interface name="org.freedesktop.portal.Settings">
        <method name="Read">
          <arg type="s" direction="in"/><arg type="s" direction="in"/>
          <arg type="v" direction="out"/>
        </method>
      </interface></node>)",
                 [](const std::string&, GVariant* parameters, const std::string&) {
                     const char *space, *key;
                     g_variant_get(parameters, "(&s&s)", &space, &key);
                     EXPECT_STREQ(space, "org.freedesktop.appearance");
                     EXPECT_STREQ(key, "accent-color");
                     // As the portal answers Read: the value wrapped in one more variant.
                     GVariant* rgb = g_variant_new("(ddd)", 0.2, 0.4, 0.6);
                     return g_variant_new("(v)", g_variant_new_variant(rgb));
                 });
    platform::gtk::AccentSource source;
    source.read_theme_colour();
    int changes = 0;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    source.start(bus, [&] { ++changes; });
    g_object_unref(bus);
    auto red_is = [&](double red) {
        auto colour = off_main([&] { return source.current(); });
        return colour && colour->red == red;
    };

    // No portal on the bus: the theme's selected background colour.
    auto theme = off_main([&] { return source.current(); });
    ASSERT_TRUE(theme.has_value());
    ASSERT_TRUE(portal.own("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(spin_for([&] { return red_is(0.2); }));
    auto accent = source.current();
    EXPECT_DOUBLE_EQ(accent->green, 0.4);
    EXPECT_DOUBLE_EQ(accent->blue, 0.6);
    EXPECT_DOUBLE_EQ(accent->alpha, 1.0);

    auto setting_changed = [&](const char* space, const char* key, GVariant* value) {
        g_dbus_connection_emit_signal(portal.connection(), nullptr, kPath,
                                      "org.freedesktop.portal.Settings", "SettingChanged",
                                      g_variant_new("(ssv)", space, key, value), nullptr);
    };
    // Other settings change nothing; the accent colour's signal is followed at once.
    setting_changed("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(1));
    setting_changed("org.freedesktop.appearance", "accent-color",
                    g_variant_new("(ddd)", 0.9, 0.1, 0.1));
    ASSERT_TRUE(spin_for([&] { return red_is(0.9); }));
    // Another program's signal in the portal's shape is not the portal's word.
    const int before_impostor = changes;
    BusPeer impostor;
    g_dbus_connection_emit_signal(
        impostor.connection(), nullptr, kPath, "org.freedesktop.portal.Settings", "SettingChanged",
        g_variant_new("(ssv)", "org.freedesktop.appearance", "accent-color",
                      g_variant_new("(ddd)", 0.5, 0.5, 0.5)),
        nullptr);
    g_dbus_connection_flush_sync(impostor.connection(), nullptr, nullptr);
    setting_changed("org.freedesktop.appearance", "accent-color",
                    g_variant_new("(ddd)", 0.7, 0.1, 0.1));
    ASSERT_TRUE(spin_for([&] { return red_is(0.7); }));
    EXPECT_EQ(changes, before_impostor + 1);
    const int before_unset = changes;
    // Out of range: the user set no accent colour, so the theme's counts again.
    setting_changed("org.freedesktop.appearance", "accent-color",
                    g_variant_new("(ddd)", -1.0, -1.0, -1.0));
    ASSERT_TRUE(spin_for([&] { return red_is(theme->red) && changes > before_unset; }));

    setting_changed("org.freedesktop.appearance", "accent-color",
                    g_variant_new("(ddd)", 0.3, 0.3, 0.3));
    ASSERT_TRUE(spin_for([&] { return red_is(0.3); }));
    const int before_leaving = changes;
    portal.release("org.freedesktop.portal.Desktop");
    ASSERT_TRUE(spin_for([&] { return red_is(theme->red) && changes > before_leaving; }));
}

TEST(TrayIcon, RegistersWithALateWatcherServesIconClicksAndMenu) {
    SniTray tray;
    std::vector<platform::TrayEvent> clicks;
    std::vector<std::string> chosen;
    tray.set_handler([&](const platform::TrayEvent& e) { clicks.push_back(e); });
    tray.set_menu_handler([&](const std::string& id) { chosen.push_back(id); });
    tray.set_menu({{"timer-start", "Start", false},
                   {"timer-pause", "Pause", false},
                   {"", "", true},
                   {"app-quit", "Quit", false}});
    auto red = solid_image(2, 255, 0, 0, 128);
    tray.set_image(red);
    tray.start();

    // No watcher yet: the status icon stands in.
    ASSERT_TRUE(spin_for([&] { return tray.status_icon_shown(); }));
    EXPECT_FALSE(tray.registered());

    BusPeer watcher;
    std::vector<std::string> registrations, callers;
    watcher.serve(
        "/StatusNotifierWatcher", kWatcherXml,
        [&](const std::string&, GVariant* parameters, const std::string& sender) -> GVariant* {
            const char* service;
            g_variant_get(parameters, "(&s)", &service);
            registrations.push_back(service);
            callers.push_back(sender);
            return nullptr;
        });
    int new_icons = 0;
    guint subscription = g_dbus_connection_signal_subscribe(
        watcher.connection(), nullptr, "org.kde.StatusNotifierItem", "NewIcon", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
           gpointer data) { ++*static_cast<int*>(data); },
        &new_icons, nullptr);
    auto ping_tray = [&] {  // a round trip: what the tray sent before has arrived
        GVariant* pong = watcher.call(tray.bus_name(), SniTray::kItemPath,
                                      "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr);
        if (pong) g_variant_unref(pong);
    };
    ping_tray();
    // Before a panel takes the item in, new pictures announce nothing: nobody listens, and a
    // panel that comes reads the picture itself.
    tray.set_image(solid_image(2, 0, 0, 255, 255));
    tray.set_image(red);
    ASSERT_TRUE(watcher.own("org.kde.StatusNotifierWatcher"));

    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    // By its object path: the watcher takes the caller's unique name for the item's.
    ASSERT_EQ(registrations, std::vector<std::string>{SniTray::kItemPath});
    EXPECT_EQ(callers, std::vector<std::string>{tray.bus_name()});
    EXPECT_EQ(tray.bus_name().front(), ':');
    EXPECT_FALSE(tray.status_icon_shown());
    ping_tray();
    EXPECT_EQ(new_icons, 0);

    GVariant* id = sni_property(watcher, tray.bus_name(), "Id");
    ASSERT_TRUE(id);
    EXPECT_STREQ(g_variant_get_string(id, nullptr), "tandlet-tray");
    g_variant_unref(id);
    GVariant* is_menu = sni_property(watcher, tray.bus_name(), "ItemIsMenu");
    ASSERT_TRUE(is_menu);
    EXPECT_FALSE(g_variant_get_boolean(is_menu));
    g_variant_unref(is_menu);

    // The pixmaps are ARGB in network byte order: A, R, G, B for every pixel; the smallest
    // comes first.
    GVariant* pixmaps = sni_property(watcher, tray.bus_name(), "IconPixmap");
    ASSERT_TRUE(pixmaps);
    ASSERT_EQ(g_variant_n_children(pixmaps), 5u);
    gint32 w = 0, h = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &h, &bytes);
    gsize n = 0;
    auto* data = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    ASSERT_EQ(n, 16u * 16 * 4);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{128, 255, 0, 0}));
    g_variant_unref(bytes);
    g_variant_unref(pixmaps);

    // A new frame announces itself once; the same frame again does not.
    tray.set_image(solid_image(2, 0, 255, 0, 255));
    ASSERT_TRUE(spin_for([&] { return new_icons == 1; }));
    tray.set_image(solid_image(2, 0, 255, 0, 255));
    ping_tray();
    EXPECT_EQ(new_icons, 1);

    // Activate is the left click, at its position with a zero-size icon rectangle.
    GVariant* done = watcher.call(tray.bus_name(), SniTray::kItemPath, "org.kde.StatusNotifierItem",
                                  "Activate", g_variant_new("(ii)", 640, 12), nullptr);
    if (done) g_variant_unref(done);
    ASSERT_TRUE(spin_for([&] { return clicks.size() == 1; }));
    EXPECT_EQ(clicks[0].button, platform::MouseButton::Left);
    EXPECT_EQ(clicks[0].state, platform::ButtonState::Up);
    EXPECT_EQ(clicks[0].kind, platform::TrayEventKind::Click);
    EXPECT_EQ(clicks[0].position.x, 640);
    EXPECT_EQ(clicks[0].position.y, 12);
    EXPECT_EQ(clicks[0].rect.x, 640);
    EXPECT_EQ(clicks[0].rect.width, 0);

    // The menu through dbusmenu: "clicked" on Start and Quit reaches the menu handler.
    for (const char* label : {"Start", "Quit"}) {
        int32_t item = dbusmenu_item_id(watcher, tray.bus_name(), label);
        ASSERT_GT(item, 0) << label;
        GVariant* sent = watcher.call(
            tray.bus_name(), SniTray::kMenuPath, "com.canonical.dbusmenu", "Event",
            g_variant_new("(isvu)", item, "clicked", g_variant_new_int32(0), 0u), nullptr);
        if (sent) g_variant_unref(sent);
    }
    ASSERT_TRUE(spin_for([&] { return chosen.size() == 2; }));
    EXPECT_EQ(chosen, (std::vector<std::string>{"timer-start", "app-quit"}));

    // The panel goes away: the status icon comes back.
    g_dbus_connection_signal_unsubscribe(watcher.connection(), subscription);
    watcher.release("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(spin_for([&] { return tray.status_icon_shown(); }));
    EXPECT_FALSE(tray.registered());
}

// A frame `width` x 18 with `pet` columns of red from `pet_from`, and green (a countdown)
// from column `countdown_from` to the end.
platform::RgbaImage tray_frame(uint32_t width, uint32_t pet_from, uint32_t pet,
                               uint32_t countdown_from) {
    platform::RgbaImage image{width, 18, std::vector<uint8_t>(size_t(width) * 18 * 4, 0)};
    for (uint32_t y = 2; y < 16; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(size_t(y) * width + x) * 4];
            if (x >= pet_from && x < pet_from + pet) {
                p[0] = 255;
                p[3] = 255;
            } else if (countdown_from && x >= countdown_from) {
                p[1] = 255;
                p[3] = 255;
            }
        }
    return image;
}

// Columns of the image holding a pixel of the given channel.
std::pair<int, int> columns_with(const platform::RgbaImage& image, int channel) {
    int first = -1, last = -1;
    for (uint32_t x = 0; x < image.width; ++x)
        for (uint32_t y = 0; y < image.height; ++y)
            if (image.rgba[(size_t(y) * image.width + x) * 4 + channel] == 255 &&
                image.rgba[(size_t(y) * image.width + x) * 4 + 3] == 255) {
                if (first < 0) first = int(x);
                last = int(x);
                break;
            }
    return {first, last};
}

TEST(TrayIconImage, ThePetAloneInASquareThatNoPanelSqueezes) {
    struct Case {
        const char* what;
        platform::RgbaImage frame;
        uint32_t pet_width;
        std::pair<int, int> red;  // where the pet lands in the 18 x 18 icon
    };
    const std::vector<Case> cases = {
        {"idle pet, no countdown", tray_frame(18, 2, 14, 0), 0, {2, 15}},
        {"pet and countdown", tray_frame(60, 2, 14, 22), 18, {2, 15}},
        {"walking pet at the strip's right", tray_frame(78, 20, 14, 40), 36, {2, 15}},
        {"walking pet at the strip's left", tray_frame(36, 0, 14, 0), 36, {0, 13}},
        {"narrow frame", tray_frame(10, 0, 10, 0), 0, {4, 13}},
    };
    for (const auto& c : cases) {
        platform::RgbaImage icon = platform::gtk::square_pet_icon(c.frame, c.pet_width);
        EXPECT_EQ(icon.width, 18u) << c.what;
        EXPECT_EQ(icon.height, 18u) << c.what;
        EXPECT_EQ(columns_with(icon, 0), c.red) << c.what;
        EXPECT_EQ(columns_with(icon, 1), std::make_pair(-1, -1)) << c.what << ": no countdown";
    }
    EXPECT_EQ(platform::gtk::square_pet_icon({4, 4, {1, 2, 3}}, 0).width, 0u) << "malformed";
}

TEST(TrayIcon, ShowsTheCountdownBesideTheSquarePetAsLabelTitleAndTooltip) {
    SniTray tray;
    tray.set_title(std::string("Tandlet"));
    tray.set_image(tray_frame(18, 2, 14, 0));
    tray.start();
    BusPeer watcher;
    watcher.serve(
        "/StatusNotifierWatcher", kWatcherXml,
        [](const std::string&, GVariant*, const std::string&) -> GVariant* { return nullptr; });
    std::vector<std::pair<std::string, std::string>> labels;
    guint subscription = g_dbus_connection_signal_subscribe(
        watcher.connection(), nullptr, "org.kde.StatusNotifierItem", "XAyatanaNewLabel", nullptr,
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*,
           GVariant* parameters, gpointer data) {
            const char *label, *guide;
            g_variant_get(parameters, "(&s&s)", &label, &guide);
            static_cast<decltype(labels)*>(data)->emplace_back(label, guide);
        },
        &labels, nullptr);
    ASSERT_TRUE(watcher.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    EXPECT_TRUE(tray.icon_visible());

    auto text = [&](const char* name) {
        GVariant* value = sni_property(watcher, tray.bus_name(), name);
        std::string out = value ? g_variant_get_string(value, nullptr) : "?";
        if (value) g_variant_unref(value);
        return out;
    };
    auto tooltip_description = [&] {
        GVariant* value = sni_property(watcher, tray.bus_name(), "ToolTip");
        const char* description = "?";
        std::string out;
        if (value) {
            g_variant_get(value, "(&s@a(iiay)&s&s)", nullptr, nullptr, nullptr, &description);
            out = description;
            g_variant_unref(value);
        }
        return out;
    };
    auto icon_size = [&] {
        GVariant* pixmaps = sni_property(watcher, tray.bus_name(), "IconPixmap");
        gint32 w = 0, h = 0;
        if (pixmaps && g_variant_n_children(pixmaps) >= 1)
            g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &h, nullptr);
        if (pixmaps) g_variant_unref(pixmaps);
        return std::make_pair(w, h);
    };
    EXPECT_EQ(text("XAyatanaLabel"), "Tandlet");
    EXPECT_EQ(text("XAyatanaLabelGuide"), "");
    EXPECT_EQ(text("Title"), "Tandlet");

    // A running phase: the frame is wide, the icon stays the square pet.
    tray.set_title(std::string(""));
    tray.set_countdown(platform::TrayCountdown{"24:13", 18});
    tray.set_image(tray_frame(60, 2, 14, 22));
    EXPECT_EQ(text("XAyatanaLabel"), "24:13");
    EXPECT_EQ(text("XAyatanaLabelGuide"), "88:88");
    EXPECT_EQ(text("Title"), "24:13");
    EXPECT_EQ(tooltip_description(), "24:13");
    EXPECT_EQ(icon_size(), std::make_pair(16, 16));
    ASSERT_TRUE(spin_for([&] {
        return !labels.empty() &&
               labels.back() == std::make_pair(std::string("24:13"), std::string("88:88"));
    }));

    // Back to idle.
    tray.set_countdown(std::nullopt);
    tray.set_title(std::string("Tandlet"));
    tray.set_image(tray_frame(18, 2, 14, 0));
    EXPECT_EQ(text("XAyatanaLabel"), "Tandlet");
    EXPECT_EQ(text("XAyatanaLabelGuide"), "");
    EXPECT_EQ(tooltip_description(), "");
    g_dbus_connection_signal_unsubscribe(watcher.connection(), subscription);
    watcher.release("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(spin_for([&] { return !tray.registered(); }));
}

// A round trip through the item's main loop: what the watcher said before has been heard.
void round_trip(StandInWatcher& watcher, const SniTray& tray) {
    if (GVariant* id = sni_property(watcher.peer, tray.bus_name(), "Id")) g_variant_unref(id);
}

TEST(TrayIcon, RegistersAgainAtOnceWheneverTheWatcherLetsItGo) {
    SniTray tray;
    tray.set_image(solid_image(18, 255, 0, 0, 255));
    tray.start();
    auto watcher = std::make_unique<StandInWatcher>();
    ASSERT_TRUE(watcher->peer.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    const std::string us = tray.bus_name() + SniTray::kItemPath;
    using Registrations = std::vector<std::pair<std::string, std::string>>;
    const std::pair<std::string, std::string> ours{SniTray::kItemPath, tray.bus_name()};
    EXPECT_EQ(watcher->registrations, Registrations{ours});

    struct Case {
        const char* what;
        std::function<void()> say;
        size_t registrations_after;
    };
    const std::vector<Case> cases = {
        {"another item goes", [&] { watcher->unregistered(":1.999/StatusNotifierItem"); }, 1},
        {"the watcher lets it go", [&] { watcher->unregistered(us); }, 2},
        {"a list that holds it",
         [&] {
             watcher->listed({":1.999/StatusNotifierItem", us});
         },
         2},
        {"a list without it", [&] { watcher->listed({":1.999/StatusNotifierItem"}); }, 3},
        {"an empty list", [&] { watcher->listed({}); }, 4},
    };
    for (const Case& c : cases) {
        c.say();
        round_trip(*watcher, tray);
        ASSERT_TRUE(spin_for([&] {
            return watcher->registrations.size() == c.registrations_after && tray.registered();
        })) << c.what
            << ": " << watcher->registrations.size();
        EXPECT_EQ(watcher->registrations.back(), ours) << c.what;
    }
    EXPECT_FALSE(tray.status_icon_shown());

    // The panel restarts: its watcher comes back under a new unique name and takes the item.
    watcher.reset();
    StandInWatcher restarted;
    ASSERT_TRUE(restarted.peer.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_for([&] { return restarted.registrations.size() == 1 && tray.registered(); }));
    EXPECT_EQ(restarted.registrations.front(), ours);
    restarted.peer.release("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(spin_for([&] { return !tray.registered(); }));
}

TEST(TrayIcon, AWatcherThatRefusesTheItemOrKeepsDroppingItIsNoPanel) {
    SniTray tray;
    tray.set_image(solid_image(18, 255, 0, 0, 255));
    int refusals = 0;
    tray.set_refused_handler([&] { ++refusals; });
    tray.start();
    {
        StandInWatcher refusing;
        refusing.peer.set_refusing(true);
        ASSERT_TRUE(refusing.peer.own("org.kde.StatusNotifierWatcher"));
        ASSERT_TRUE(spin_for([&] { return refusals == 1; }));
        EXPECT_FALSE(tray.registered());
        EXPECT_TRUE(tray.status_icon_shown());
        refusing.peer.release("org.kde.StatusNotifierWatcher");
    }
    StandInWatcher dropping;
    ASSERT_TRUE(dropping.peer.own("org.kde.StatusNotifierWatcher"));
    const std::string us = tray.bus_name() + SniTray::kItemPath;
    for (int drop = 0; drop < platform::gtk::SniRegistration::kMaxRenewals; ++drop) {
        ASSERT_TRUE(spin_for([&] { return tray.registered(); })) << drop;
        dropping.unregistered(us);
        ASSERT_TRUE(spin_for([&] { return dropping.registrations.size() == size_t(drop) + 2; }))
            << drop;
    }
    // One drop more is one too many.
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    dropping.unregistered(us);
    ASSERT_TRUE(spin_for([&] { return refusals == 2; }));
    EXPECT_EQ(dropping.registrations.size(),
              size_t(platform::gtk::SniRegistration::kMaxRenewals) + 1);
    EXPECT_TRUE(tray.status_icon_shown());
    dropping.peer.release("org.kde.StatusNotifierWatcher");
}

TEST(TrayIcon, AnswersEveryPropertyHostsAskForAndDescribesItselfWithTheTooltip) {
    SniTray tray;
    tray.set_tooltip("Tandlet");
    tray.set_image(solid_image(18, 255, 0, 0, 255));
    tray.start();
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.peer.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    const std::map<std::string, std::string> types = {
        {"Category", "s"},
        {"Id", "s"},
        {"Title", "s"},
        {"Status", "s"},
        {"WindowId", "i"},
        {"IconName", "s"},
        {"IconPixmap", "a(iiay)"},
        {"OverlayIconName", "s"},
        {"OverlayIconPixmap", "a(iiay)"},
        {"AttentionIconName", "s"},
        {"AttentionIconPixmap", "a(iiay)"},
        {"AttentionMovieName", "s"},
        {"ToolTip", "(sa(iiay)ss)"},
        {"ItemIsMenu", "b"},
        {"Menu", "o"},
        {"IconThemePath", "s"},
        {"XAyatanaLabel", "s"},
        {"XAyatanaLabelGuide", "s"},
        {"XAyatanaOrderingIndex", "u"},
        {"IconAccessibleDesc", "s"},
        {"AttentionAccessibleDesc", "s"},
    };
    for (const auto& [name, type] : types) {
        GVariant* value = sni_property(watcher.peer, tray.bus_name(), name.c_str());
        ASSERT_TRUE(value) << name;
        EXPECT_EQ(g_variant_get_type_string(value), type) << name;
        g_variant_unref(value);
    }
    // GetAll answers the same set, as hosts that read everything at once ask.
    GVariant* all =
        watcher.peer.call(tray.bus_name(), SniTray::kItemPath, "org.freedesktop.DBus.Properties",
                          "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"), "(a{sv})");
    ASSERT_TRUE(all);
    GVariant* dict = g_variant_get_child_value(all, 0);
    EXPECT_EQ(g_variant_n_children(dict), types.size());
    g_variant_unref(dict);
    g_variant_unref(all);

    auto description = [&](const char* name) {
        GVariant* value = sni_property(watcher.peer, tray.bus_name(), name);
        std::string text = value ? g_variant_get_string(value, nullptr) : "?";
        if (value) g_variant_unref(value);
        return text;
    };
    EXPECT_EQ(description("IconAccessibleDesc"), "Tandlet");
    tray.set_countdown(platform::TrayCountdown{"24:13", 18});
    tray.set_image(solid_image(18, 0, 255, 0, 255));
    EXPECT_EQ(description("IconAccessibleDesc"), "Tandlet 24:13");
    EXPECT_EQ(description("AttentionAccessibleDesc"), "Tandlet 24:13");
    watcher.peer.release("org.kde.StatusNotifierWatcher");
}

// The square icon at `size` from the item's IconPixmap, as RGBA; empty when not offered.
platform::RgbaImage offered_icon(StandInWatcher& watcher, const SniTray& tray, int size) {
    platform::RgbaImage icon;
    GVariant* pixmaps = sni_property(watcher.peer, tray.bus_name(), "IconPixmap");
    if (!pixmaps) return icon;
    for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
        gint32 w = 0, h = 0;
        GVariant* bytes = nullptr;
        g_variant_get_child(pixmaps, i, "(ii@ay)", &w, &h, &bytes);
        gsize n = 0;
        auto* argb = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
        if (w == size && h == size && n == size_t(w) * h * 4) {
            icon = {uint32_t(w), uint32_t(h), {}};
            for (gsize p = 0; p < n; p += 4)
                icon.rgba.insert(icon.rgba.end(), {argb[p + 1], argb[p + 2], argb[p + 3], argb[p]});
        }
        g_variant_unref(bytes);
    }
    g_variant_unref(pixmaps);
    return icon;
}

size_t opaque_pixels(const platform::RgbaImage& image, uint32_t from_row = 0) {
    size_t count = 0;
    for (uint32_t y = from_row; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            count += image.rgba[(size_t(y) * image.width + x) * 4 + 3] != 0;
    return count;
}

// The tray pet as the pet's frames give it: the strip and the whole pet beside it.
struct TrayPetFrame {
    platform::RgbaImage strip;
    platform::RgbaImage pet;
    std::optional<platform::TrayCountdown> countdown;
};

TrayPetFrame tray_pet_frame(PetSpecies species, window::PetBehavior behavior, uint64_t n,
                            std::optional<std::string_view> countdown) {
    window::PetRgbaFrame strip = window::menu_bar_pet_rgba_frame_with_render_options(
        species, behavior, n, countdown, PixelTheme::Tomato, false);
    TrayPetFrame frame{{strip.width, strip.height, strip.rgba},
                       {18, 18, std::vector<uint8_t>(18 * 18 * 4, 0)},
                       std::nullopt};
    window::draw_pet_frame(frame.pet.rgba, species, behavior, n, window::SpriteCanvas{18, 0});
    if (countdown)
        frame.countdown = platform::TrayCountdown{std::string(*countdown), strip.sprite_width};
    return frame;
}

void show(SniTray& tray, const TrayPetFrame& frame) {
    tray.set_countdown(frame.countdown);
    tray.set_pet(frame.pet);
    tray.set_image(frame.strip);
}

TEST(TrayIcon, TheWalkingPetIsWholeInEveryFrameAndEverySizeIsAWholeNumberScale) {
    SniTray tray;
    tray.start();
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.peer.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    for (uint64_t n = 0; n < 6; ++n) {
        const TrayPetFrame frame =
            tray_pet_frame(PetSpecies::Tomato, window::PetBehavior::Walk, n, std::nullopt);
        show(tray, frame);
        const platform::RgbaImage icon16 = offered_icon(watcher, tray, 16);
        ASSERT_EQ(icon16.width, 16u) << n;
        EXPECT_EQ(opaque_pixels(icon16), opaque_pixels(frame.pet)) << "frame " << n << " cut";
        // 32 and 48 are the 16 at twice and three times the size, pixel for pixel; 22 and 24
        // hold it unscaled in their middle.
        for (int size : {22, 24, 32, 48}) {
            const platform::RgbaImage icon = offered_icon(watcher, tray, size);
            ASSERT_EQ(icon.width, uint32_t(size)) << size;
            const int scale = size / 16, at = (size - 16 * scale) / 2;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const int sx = (x - at) / scale, sy = (y - at) / scale;
                    const bool inside = x >= at && y >= at && sx < 16 && sy < 16;
                    const uint8_t* got = &icon.rgba[(size_t(y) * size + x) * 4];
                    const uint8_t clear[4] = {0, 0, 0, 0};
                    const uint8_t* want = inside ? &icon16.rgba[(size_t(sy) * 16 + sx) * 4] : clear;
                    ASSERT_EQ(std::vector<uint8_t>(got, got + 4),
                              std::vector<uint8_t>(want, want + 4))
                        << "size " << size << " at " << x << "," << y;
                }
        }
    }
    watcher.peer.release("org.kde.StatusNotifierWatcher");
}

TEST(TrayIconImage, ThePetIsWholeInEveryFrameOfEveryBehaviourAtEverySize) {
    using window::PetBehavior;
    for (int species = 0; species < 6; ++species)
        for (int behavior = 0; behavior < 5; ++behavior)
            for (uint64_t n = 0; n < 84; ++n)
                for (bool minutes : {false, true}) {
                    const TrayPetFrame frame = tray_pet_frame(
                        PetSpecies(species), PetBehavior(behavior), n,
                        minutes ? std::optional<std::string_view>("24:13") : std::nullopt);
                    platform::gtk::TrayIconArt art{frame.pet, minutes ? "24" : "", {0, 255, 0}};
                    // 16 pixels have no room for the minutes beside the whole pet.
                    for (int size : {16, 22, 24, 32, 48, 64}) {
                        if (minutes && size == 16) continue;
                        const platform::RgbaImage icon = platform::gtk::tray_icon_at(art, size);
                        const auto l = platform::gtk::tray_icon_layout(art, size);
                        const std::string what = std::to_string(species) + "/" +
                                                 std::to_string(behavior) + "/" +
                                                 std::to_string(n) + " at " + std::to_string(size) +
                                                 (minutes ? " +min" : "");
                        // The box holds every pixel of the pet, and each one is drawn whole.
                        size_t in_box = 0;
                        for (uint32_t y = 0; y < 18; ++y)
                            for (uint32_t x = 0; x < 18; ++x) {
                                const uint8_t* p = &frame.pet.rgba[(y * 18 + x) * 4];
                                if (p[3] == 0) continue;
                                const bool inside = x >= l.box_x && y >= l.box_y &&
                                                    x < l.box_x + l.box_side &&
                                                    y < l.box_y + l.box_side;
                                ASSERT_TRUE(inside) << what;
                                ++in_box;
                                for (int dy = 0; dy < l.pet_scale; ++dy)
                                    for (int dx = 0; dx < l.pet_scale; ++dx) {
                                        const int ix =
                                            l.pet_x + int(x - l.box_x) * l.pet_scale + dx;
                                        const int iy =
                                            l.pet_y + int(y - l.box_y) * l.pet_scale + dy;
                                        ASSERT_TRUE(ix >= 0 && iy >= 0 && ix < size && iy < size)
                                            << what;
                                        const uint8_t* q = &icon.rgba[(size_t(iy) * size + ix) * 4];
                                        ASSERT_EQ(std::vector<uint8_t>(q, q + 4),
                                                  std::vector<uint8_t>(p, p + 4))
                                            << what;
                                    }
                            }
                        EXPECT_GT(in_box, 0u) << what;
                        if (minutes) {
                            EXPECT_FALSE(l.digits_on_pet) << what;
                            EXPECT_GE(l.digits_y, l.pet_y + int(l.box_side) * l.pet_scale)
                                << what << ": digits under the pet";
                            EXPECT_LE(l.digits_y + 5 * l.digit_scale, size) << what;
                        }
                    }
                }
}

TEST(TrayIcon, ThePanelWithoutLabelsGetsTheMinutesInTheIconGnomeShellBesideIt) {
    char own_name[16] = {};
    prctl(PR_GET_NAME, own_name);
    for (const char* host : {"plasmashell", "gnome-shell"}) {
        // The stand-in watcher runs in this process: it takes the panel's process name.
        prctl(PR_SET_NAME, host);
        SniTray tray;
        tray.start();
        StandInWatcher watcher;
        ASSERT_TRUE(watcher.peer.own("org.kde.StatusNotifierWatcher"));
        ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
        const bool labels = std::string(host) == "gnome-shell";
        ASSERT_TRUE(spin_for([&] { return tray.labels_drawn() == labels; })) << host;
        show(tray, tray_pet_frame(PetSpecies::Fox, window::PetBehavior::Idle, 0, "24:13"));
        const platform::RgbaImage icon = offered_icon(watcher, tray, 22);
        ASSERT_EQ(icon.width, 22u);
        // The digits sit under the pet, in the countdown's colour.
        size_t digit_pixels = 0;
        const auto colour = platform::gtk::countdown_colour(
            tray_pet_frame(PetSpecies::Fox, window::PetBehavior::Idle, 0, "24:13").strip, 18);
        for (uint32_t y = 16; y < 22; ++y)
            for (uint32_t x = 0; x < 22; ++x) {
                const uint8_t* p = &icon.rgba[(size_t(y) * 22 + x) * 4];
                digit_pixels +=
                    p[3] == 255 && p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
            }
        if (labels)
            EXPECT_EQ(digit_pixels, 0u) << host;
        else
            EXPECT_GE(digit_pixels, 20u) << host << ": the digits of 24";
        watcher.peer.release("org.kde.StatusNotifierWatcher");
        ASSERT_TRUE(spin_for([&] { return !tray.registered(); }));
    }
    prctl(PR_SET_NAME, own_name);
    EXPECT_TRUE(platform::gtk::host_draws_labels("budgie-panel"));
    EXPECT_FALSE(platform::gtk::host_draws_labels("kded5"));
    EXPECT_FALSE(platform::gtk::host_draws_labels("xfce4-panel"));
    EXPECT_FALSE(platform::gtk::host_draws_labels(""));
}

// The click rules must decide when a click on the panel also takes the popover's focus.
// The sizes of the pictures the item offers, ascending.
std::vector<int> offered_sizes(StandInWatcher& watcher, const SniTray& tray) {
    std::vector<int> sizes;
    GVariant* pixmaps = sni_property(watcher.peer, tray.bus_name(), "IconPixmap");
    if (!pixmaps) return sizes;
    for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
        gint32 w = 0, h = 0;
        g_variant_get_child(pixmaps, i, "(ii@ay)", &w, &h, nullptr);
        sizes.push_back(w);
    }
    g_variant_unref(pixmaps);
    return sizes;
}

inline constexpr const char* kXfconfXml = R"(<node>
  <interface name="org.xfce.Xfconf">
    <method name="GetAllProperties">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="out"/>
    </method>
  </interface>
</node>)";

TEST(TrayIcon, XfcesTrayGetsNoPictureLargerThanItsIconSize) {
    // xfce4-panel draws the largest picture scaled to its icon size: the item offers none
    // larger than the size its settings give, so the panel draws one as it is.
    char own_name[16] = {};
    prctl(PR_GET_NAME, own_name);
    // The name xfce4-panel gives the process of its tray plugin.
    prctl(PR_SET_NAME, "panel-6-systray");
    struct Case {
        std::optional<int> icon_size;  // in the panel's settings; none: no settings service
        std::vector<int> offered;
    };
    for (const Case& c :
         {Case{20, {16, 20}}, Case{std::nullopt, {16, 22}}, Case{32, {16, 22, 24, 32}}}) {
        BusPeer settings;
        if (c.icon_size) {
            const int size = *c.icon_size;
            settings.serve("/org/xfce/Xfconf", kXfconfXml,
                           [size](const std::string&, GVariant* parameters, const std::string&) {
                               const char* channel = nullptr;
                               g_variant_get(parameters, "(&s&s)", &channel, nullptr);
                               GVariantBuilder all;
                               g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
                               g_variant_builder_add(&all, "{sv}", "/plugins/plugin-1",
                                                     g_variant_new_string("clock"));
                               g_variant_builder_add(&all, "{sv}", "/plugins/plugin-6",
                                                     g_variant_new_string("systray"));
                               g_variant_builder_add(&all, "{sv}", "/plugins/plugin-6/icon-size",
                                                     g_variant_new_int32(size));
                               return g_variant_new("(a{sv})", &all);
                           });
            ASSERT_TRUE(settings.own("org.xfce.Xfconf"));
        }
        SniTray tray;
        tray.start();
        StandInWatcher watcher;
        ASSERT_TRUE(watcher.peer.own("org.kde.StatusNotifierWatcher"));
        ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
        show(tray, tray_pet_frame(PetSpecies::Fox, window::PetBehavior::Idle, 0, "24:13"));
        std::vector<int> sizes;
        EXPECT_TRUE(spin_for([&] {
            sizes = offered_sizes(watcher, tray);
            return sizes == c.offered;
        })) << testing::PrintToString(sizes);
        watcher.peer.release("org.kde.StatusNotifierWatcher");
        ASSERT_TRUE(spin_for([&] { return !tray.registered(); }));
        if (c.icon_size) settings.release("org.xfce.Xfconf");
    }
    prctl(PR_SET_NAME, own_name);
    for (const char* panel : {"xfce4-panel", "panel-6-systray", "panel-12-systra"})
        EXPECT_TRUE(platform::gtk::host_scales_largest_icon(panel)) << panel;
    for (const char* other : {"plasmashell", "panel-6-clock", "panel--systray", "panel-6"})
        EXPECT_FALSE(platform::gtk::host_scales_largest_icon(other)) << other;
}

TEST(FocusLossHides, ATrayClickJustBeforeOrAfterAFocusLossDecidesInstead) {
    using platform::gtk::FocusLossHides;
    int hidden = 0;
    auto hide = [&] { ++hidden; };
    {
        // Focus loss, then the click: the waiting hide is void.
        FocusLossHides hides;
        hides.hide_later("popover", hide);
        EXPECT_TRUE(hides.waiting("popover"));
        hides.tray_clicked();
        EXPECT_FALSE(hides.waiting("popover"));
        // The click first: a focus loss right after asks for nothing.
        hides.hide_later("popover", hide);
        EXPECT_FALSE(hides.waiting("popover"));
    }
    {
        // No click: the window hides after the moment.
        FocusLossHides hides;
        hides.hide_later("popover", hide);
        ASSERT_TRUE(spin_for([&] { return hidden == 1; }));
        EXPECT_FALSE(hides.waiting("popover"));
        // Focused or shown again before the moment ends: it stays.
        hides.hide_later("popover", hide);
        hides.cancel("popover");
        EXPECT_FALSE(hides.waiting("popover"));
    }
    EXPECT_EQ(hidden, 1);
}

TEST(Autostart, ExecArgumentsAreQuotedAndEscapedForDesktopEntries) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/tandlet", R"("/usr/bin/tandlet")"},
        {"/home/me/My Apps/tandlet", R"("/home/me/My Apps/tandlet")"},
        // A literal ", $ or ` is \x after quoting, and the backslash doubles as a string.
        {R"(/opt/a"b$c`d/t)", R"("/opt/a\\"b\\$c\\`d/t")"},
        {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
        {"/opt/100%/t", R"("/opt/100%%/t")"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(platform::gtk::desktop_exec_argument(path), expected) << path;
        // GLib reads the value back to the very same single argument.
        GKeyFile* file = g_key_file_new();
        std::string text = "[Desktop Entry]\nExec=" + expected + "\n";
        ASSERT_TRUE(
            g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr));
        gchar* value = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        gint argc = 0;
        gchar** argv = nullptr;
        ASSERT_TRUE(g_shell_parse_argv(value, &argc, &argv, nullptr)) << value;
        ASSERT_EQ(argc, 1);
        std::string parsed = argv[0];
        // Field codes are expanded by the launcher: "%%" is a literal "%".
        for (size_t at = parsed.find("%%"); at != std::string::npos; at = parsed.find("%%", at + 1))
            parsed.erase(at, 1);
        EXPECT_EQ(parsed, path);
        g_strfreev(argv);
        g_free(value);
        g_key_file_free(file);
    }
}

// A session starts the entry through GLib, which first looks the program up as written: a
// folder named "100%" must still start the program in it.
TEST(Autostart, AProgramInAFolderWithAPercentSignStarts) {
    const auto folder = std::filesystem::path(g_get_user_data_dir()) / "100% sure";
    std::filesystem::create_directories(folder);
    const auto program = folder / "starts";
    const auto marker = folder / "started";
    std::ofstream(program) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string text = "[Desktop Entry]\nType=Application\nName=t\nExec=" +
                             platform::gtk::desktop_exec_line(program.string()) + "\n";
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(
        g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file);
    g_key_file_free(file);
    ASSERT_NE(info, nullptr) << text;
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
        << (error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(info);
    EXPECT_TRUE(spin_for([&] { return std::filesystem::exists(marker); }));
    // Without a "%" nothing changes: the program itself, quoted.
    EXPECT_EQ(platform::gtk::desktop_exec_line("/usr/bin/tandlet"), "\"/usr/bin/tandlet\"");
}

TEST(Autostart, EntryAppearsHonoursHiddenAndDisappears) {
    platform::gtk::XdgAutostart autostart;
    const auto entry = std::filesystem::path(g_get_user_config_dir()) / "autostart" /
                       "app.tandlet.Tandlet.desktop";
    ASSERT_EQ(*autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.enable().ok());
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(*autostart.is_enabled(), true);
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    EXPECT_EQ(std::string(exec), platform::gtk::desktop_exec_line(
                                     std::filesystem::read_symlink("/proc/self/exe").string()));
    g_free(exec);
    // The user hid the entry in the session settings: it no longer starts at login.
    g_key_file_set_boolean(file, "Desktop Entry", "Hidden", TRUE);
    ASSERT_TRUE(g_key_file_save_to_file(file, entry.c_str(), nullptr));
    g_key_file_free(file);
    EXPECT_EQ(*autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.disable().ok());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(*autostart.is_enabled(), false);
}

TEST(DesktopPet, FloatsWherePlacedAndReportsADragInScreenPoints) {
    platform::gtk::DesktopPetPanel panel;
    std::vector<platform::PetMouseEvent> events;
    auto image = solid_image(120, 255, 99, 71, 200);
    ASSERT_TRUE(panel.create(image).ok());
    // The portable drag rule in short: the panel follows the pointer's screen movement.
    double origin_x = 0, top_y = 0, press_x = 0, press_y = 0;
    panel.set_mouse_handler([&](const platform::PetMouseEvent& e) {
        events.push_back(e);
        if (e.type == platform::PetMouseType::Down) {
            origin_x = panel.frame().x;
            top_y = panel.frame().y + panel.frame().height;
            press_x = e.screen_x;
            press_y = e.screen_y;
        } else if (e.type == platform::PetMouseType::Dragged) {
            panel.set_top_left(origin_x + e.screen_x - press_x, top_y + e.screen_y - press_y);
        }
    });
    // Screen points: y up from the bottom of the 1280 x 1024 screen.
    panel.set_top_left(200, 900);
    panel.order_front();
    GtkWindow* window = panel.window();
    ASSERT_TRUE(spin_for([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));

    EXPECT_FALSE(gtk_window_get_decorated(window));
    EXPECT_FALSE(gtk_window_get_accept_focus(window));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(window));
    EXPECT_TRUE(gtk_window_get_skip_pager_hint(window));
    EXPECT_EQ(gdk_visual_get_depth(gtk_widget_get_visual(GTK_WIDGET(window))), 32);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    int x = 0, y = 0;
    ASSERT_TRUE(spin_for([&] {
        gdk_window_get_origin(gdk, &x, &y);
        return x == 200 && y == 124;
    })) << x
        << "," << y;
    EXPECT_EQ(gdk_window_get_width(gdk), 120);

    // Press in the middle, drag 40 right and 30 down, release.
    std::string command =
        "xdotool mousemove 260 184 mousedown 1 sleep 0.1 mousemove 280 199 sleep 0.1 "
        "mousemove 300 214 sleep 0.1 mouseup 1";
    ASSERT_TRUE(g_spawn_command_line_async(command.c_str(), nullptr));
    ASSERT_TRUE(spin_for(
        [&] { return !events.empty() && events.back().type == platform::PetMouseType::Up; }));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().type, platform::PetMouseType::Down);
    EXPECT_DOUBLE_EQ(events.front().screen_x, 260);
    EXPECT_DOUBLE_EQ(events.front().screen_y, 1024 - 184);
    EXPECT_DOUBLE_EQ(events.front().window_x, 60);
    EXPECT_DOUBLE_EQ(events.front().window_y, 60);
    EXPECT_DOUBLE_EQ(events.back().screen_x, 300);
    EXPECT_DOUBLE_EQ(events.back().screen_y, 1024 - 214);

    EXPECT_DOUBLE_EQ(panel.frame().x, 240);
    EXPECT_DOUBLE_EQ(panel.frame().y + panel.frame().height, 870);
    ASSERT_TRUE(spin_for([&] {
        gdk_window_get_origin(gdk, &x, &y);
        return x == 240 && y == 154;
    })) << x
        << "," << y;

    panel.order_out();
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
}

// Xvfb has no compositor, as a desktop without one: the panel is cut to the pet's pixels.
TEST(DesktopPet, WithoutACompositorTheWindowIsShapedToTheVisiblePixels) {
    ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default()));
    platform::gtk::DesktopPetPanel panel;
    // A 40 x 20 block of opaque pixels in the middle; the rest transparent.
    platform::RgbaImage image{120, 120, std::vector<uint8_t>(120 * 120 * 4, 0)};
    for (uint32_t y = 50; y < 70; ++y)
        for (uint32_t x = 40; x < 80; ++x) image.rgba[(y * 120 + x) * 4 + 3] = 128;
    ASSERT_TRUE(panel.create(image).ok());
    panel.set_top_left(300, 700);
    panel.order_front();
    GtkWidget* widget = GTK_WIDGET(panel.window());
    ASSERT_TRUE(spin_for([&] { return gtk_widget_get_mapped(widget); }));
    auto bounding = [&] {
        Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
        int count = 0, ordering = 0;
        XRectangle* rects =
            XShapeGetRectangles(display, GDK_WINDOW_XID(gtk_widget_get_window(widget)),
                                ShapeBounding, &count, &ordering);
        XRectangle box{0, 0, 0, 0};
        if (count > 0) {
            short right = 0, bottom = 0;
            box = rects[0];
            for (int i = 0; i < count; ++i) {
                box.x = std::min(box.x, rects[i].x);
                box.y = std::min(box.y, rects[i].y);
                right = std::max<short>(right, short(rects[i].x + rects[i].width));
                bottom = std::max<short>(bottom, short(rects[i].y + rects[i].height));
            }
            box.width = right - box.x;
            box.height = bottom - box.y;
        }
        if (rects) XFree(rects);
        return std::vector<int>{box.x, box.y, box.width, box.height};
    };
    ASSERT_TRUE(spin_for([&] {
        return bounding() == std::vector<int>{40, 50, 40, 20};
    })) << bounding()[0]
        << "," << bounding()[1] << " " << bounding()[2] << "x" << bounding()[3];

    // The next frame has another outline: the shape follows it.
    for (uint32_t x = 40; x < 80; ++x) image.rgba[(60 * 120 + x) * 4 + 3] = 0;
    image.rgba[(10 * 120 + 10) * 4 + 3] = 255;
    panel.set_image(image);
    ASSERT_TRUE(spin_for([&] { return bounding() == std::vector<int>{10, 10, 70, 60}; }));
    panel.order_out();
}

// Steps run on the loop, never before their deadlines, in deadline order, again at each
// deadline they answer, until done or cancelled; one that throws ends with a report.
// The JIT switch is set only where the user has not set one, and only a switch this program
// set is kept from the programs it starts.
TEST(PageJit, SetsTheSwitchUnlessTheUserDidAndKeepsItsOwnFromOtherPrograms) {
    using platform::gtk::environment_for_programs;
    using platform::gtk::pages_without_jit;
    const char* before = g_getenv("JSC_useJIT");
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    auto has = [](const std::vector<char*>& env, std::string_view entry) {
        EXPECT_EQ(env.back(), nullptr);
        return std::any_of(env.begin(), env.end() - 1,
                           [&](const char* e) { return std::string_view(e) == entry; });
    };
    char path[] = "PATH=/usr/bin";
    char ours[] = "JSC_useJIT=false";
    char* environment[] = {path, ours, nullptr};

    g_unsetenv("JSC_useJIT");
    EXPECT_TRUE(pages_without_jit());
    EXPECT_STREQ(g_getenv("JSC_useJIT"), "false");
    const auto without = environment_for_programs(environment, true);
    EXPECT_EQ(without.size(), 2u);
    EXPECT_TRUE(has(without, "PATH=/usr/bin"));
    EXPECT_FALSE(has(without, "JSC_useJIT=false"));

    g_setenv("JSC_useJIT", "true", TRUE);
    EXPECT_FALSE(pages_without_jit());
    EXPECT_STREQ(g_getenv("JSC_useJIT"), "true");
    const auto users = environment_for_programs(environment, false);
    EXPECT_EQ(users.size(), 3u);
    EXPECT_TRUE(has(users, "JSC_useJIT=false"));

    if (kept)
        g_setenv("JSC_useJIT", kept->c_str(), TRUE);
    else
        g_unsetenv("JSC_useJIT");
}

TEST(MainLoopScheduler, RunsStepsAtTheirDeadlinesUntilDoneOrCancelled) {
    platform::gtk::MainLoopScheduler scheduler;
    auto now = [] { return int64_t(g_get_monotonic_time() / 1000); };
    const int64_t start = now();
    std::vector<std::string> order;
    std::vector<bool> on_time;
    auto record = [&](const std::string& name, int64_t deadline) {
        order.push_back(name);
        on_time.push_back(now() >= deadline);
    };
    int left = 3;
    scheduler.schedule(start + 60, [&]() -> std::optional<int64_t> {
        const int64_t deadline = start + 60 + 40 * (3 - left);
        record("repeat", deadline);
        if (--left == 0) return std::nullopt;
        return deadline + 40;
    });
    platform::TaskId gone = scheduler.schedule(start + 30, [&]() -> std::optional<int64_t> {
        record("cancelled", start + 30);
        return std::nullopt;
    });
    scheduler.cancel(gone);
    scheduler.schedule(start + 20, [&]() -> std::optional<int64_t> {
        record("throws", start + 20);
        throw std::runtime_error("a broken step");
    });
    std::thread([&] {
        scheduler.schedule(start + 10, [&]() -> std::optional<int64_t> {
            record("from a thread", start + 10);
            return std::nullopt;
        });
    }).join();

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(spin_for([&] { return order.size() >= 5; }));
    ASSERT_FALSE(spin_for([&] { return order.size() > 5; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "scheduled step failed: a broken step\n");
    EXPECT_EQ(order,
              (std::vector<std::string>{"from a thread", "throws", "repeat", "repeat", "repeat"}));
    EXPECT_EQ(on_time, std::vector<bool>(5, true)) << "no step runs before its deadline";
}

}  // namespace
}  // namespace tandlet::desktop_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
