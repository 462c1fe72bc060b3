// The tray item against a stand-in StatusNotifierWatcher on the private session bus (see
// run-desktop-test): registration, clicks, the exported menu and the pictures panels get.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bus_peer.h"
#include "pet/pet_sprite.h"
#include "platform/gtk/sni_tray.h"
#include "platform/gtk/tray_host.h"
#include "platform/gtk/tray_icon_image.h"
#include "platform/gtk/xfce_tray_size.h"
#include "system_parts.h"

namespace tandlet::desktop_test {
namespace {

using platform::gtk::SniTray;
using settings::PetSpecies;
using settings::PixelTheme;

// Follows one tray item through a panel's whole life: the status icon while no watcher exists,
// registration once one appears, pictures, a click and menu choices over the bus, and the status
// icon again when the watcher's name is released.
TEST(TrayIcon, RegistersWithALateWatcherServesIconClicksAndMenu) {
    SniTray tray;
    std::vector<platform::TrayEvent> clicks;
    std::vector<std::string> chosen;
    tray.set_handler([&](const platform::TrayEvent& e) { clicks.push_back(e); });
    tray.set_menu_handler([&](const std::string& id) { chosen.push_back(id); });
    // The first field is what the menu handler gets when an entry is chosen, the second the label
    // by which the test finds it through dbusmenu.
    tray.set_menu({{"timer-start", "Start", false},
                   {"timer-pause", "Pause", false},
                   {"", "", true},
                   {"app-quit", "Quit", false}});
    // Four channels that are not all alike let the pixmap check below tell ARGB from RGBA: alpha
    // 128 has to move from the last byte to the first.
    auto red = solid_image(2, 255, 0, 0, 128);
    tray.set_image(red);
    tray.start();

    // No watcher yet: the status icon stands in.
    ASSERT_TRUE(spin_for([&] { return tray.status_icon_shown(); }));
    EXPECT_FALSE(tray.registered());

    BusPeer watcher;
    std::vector<std::string> registrations, callers;
    // The object is served before the watcher's name is owned further down, since the tray may
    // call it as soon as the name appears.
    watcher.serve(
        "/StatusNotifierWatcher", kWatcherXml,
        [&](const std::string&, GVariant* parameters, const std::string& sender) -> GVariant* {
            const char* service;
            // The & in the format borrows the string from the parameters, so it is not freed here;
            // push_back makes the copy that outlives the call.
            g_variant_get(parameters, "(&s)", &service);
            registrations.push_back(service);
            callers.push_back(sender);
            return nullptr;
        });
    int new_icons = 0;
    // No sender and no path are given, so a NewIcon from whichever item on the bus counts. The
    // callback captures nothing and reaches the counter through its user data, which must stay
    // alive until the unsubscribe.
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
    // The subscription went out on this same connection earlier, so once the answer is back the
    // bus already routes NewIcon here and a signal sent too early would be counted.
    ping_tray();
    // Before a panel takes the item in, new pictures announce nothing: nobody listens, and a
    // panel that comes reads the picture itself.
    tray.set_image(solid_image(2, 0, 0, 255, 255));
    // Blue and then red again are two real changes, so a tray that announced them would be caught;
    // ending on red also sets up the pixel check below.
    tray.set_image(red);
    ASSERT_TRUE(watcher.own("org.kde.StatusNotifierWatcher"));

    // The name appearing is all the tray gets as a cue: nothing in the test calls start again for
    // the late watcher.
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    // By its object path: the watcher takes the caller's unique name for the item's.
    ASSERT_EQ(registrations, std::vector<std::string>{SniTray::kItemPath});
    EXPECT_EQ(callers, std::vector<std::string>{tray.bus_name()});
    // Unique bus names start with a colon; a well-known name would not.
    EXPECT_EQ(tray.bus_name().front(), ':');
    EXPECT_FALSE(tray.status_icon_shown());
    ping_tray();
    // The ping just before makes this zero meaningful: a signal sent before its answer would have
    // arrived by now.
    EXPECT_EQ(new_icons, 0);

    GVariant* id = sni_property(watcher, tray.bus_name(), "Id");
    ASSERT_TRUE(id);
    EXPECT_STREQ(g_variant_get_string(id, nullptr), "tandlet-tray");
    g_variant_unref(id);
    GVariant* is_menu = sni_property(watcher, tray.bus_name(), "ItemIsMenu");
    ASSERT_TRUE(is_menu);
    // False tells the host that the item has its own action for a left click, so it calls Activate
    // instead of opening the menu.
    EXPECT_FALSE(g_variant_get_boolean(is_menu));
    g_variant_unref(is_menu);

    // The pixmaps are ARGB in network byte order: A, R, G, B for every pixel; the smallest
    // comes first.
    GVariant* pixmaps = sni_property(watcher, tray.bus_name(), "IconPixmap");
    ASSERT_TRUE(pixmaps);
    // One picture for each of the sizes 16, 22, 24, 32 and 48.
    ASSERT_EQ(g_variant_n_children(pixmaps), 5u);
    gint32 w = 0, h = 0;
    GVariant* bytes = nullptr;
    // The @ay hands out a reference of its own, and the array read from it points into that value,
    // so bytes is released only after the pixel is compared.
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &h, &bytes);
    gsize n = 0;
    auto* data = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    ASSERT_EQ(n, 16u * 16 * 4);
    // The red stays 255 beside alpha 128: the colours are not multiplied by the alpha, which would
    // have made it 128.
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{128, 255, 0, 0}));
    g_variant_unref(bytes);
    g_variant_unref(pixmaps);

    // A new frame announces itself once; the same frame again does not.
    tray.set_image(solid_image(2, 0, 255, 0, 255));
    ASSERT_TRUE(spin_for([&] { return new_icons == 1; }));
    // This is a newly built image with equal pixels, so the tray has to compare contents and not
    // objects to keep silent.
    tray.set_image(solid_image(2, 0, 255, 0, 255));
    ping_tray();
    EXPECT_EQ(new_icons, 1);

    // Activate is the left click, at its position with a zero-size icon rectangle.
    GVariant* done = watcher.call(tray.bus_name(), SniTray::kItemPath, "org.kde.StatusNotifierItem",
                                  "Activate", g_variant_new("(ii)", 640, 12), nullptr);
    if (done) g_variant_unref(done);
    ASSERT_TRUE(spin_for([&] { return clicks.size() == 1; }));
    // A single Activate call carries no button or press state; the tray fills in a left button
    // already released.
    EXPECT_EQ(clicks[0].button, platform::MouseButton::Left);
    EXPECT_EQ(clicks[0].state, platform::ButtonState::Up);
    EXPECT_EQ(clicks[0].kind, platform::TrayEventKind::Click);
    EXPECT_EQ(clicks[0].position.x, 640);
    EXPECT_EQ(clicks[0].position.y, 12);
    EXPECT_EQ(clicks[0].rect.x, 640);
    EXPECT_EQ(clicks[0].rect.width, 0);

    // The menu through dbusmenu: "clicked" on Start and Quit reaches the menu handler.
    for (const char* label : {"Start", "Quit"}) {
        // dbusmenu addresses entries by number, so the number is looked up by label first. Id 0 is
        // the menu's root, hence a real entry has to be above it.
        int32_t item = dbusmenu_item_id(watcher, tray.bus_name(), label);
        ASSERT_GT(item, 0) << label;
        GVariant* sent = watcher.call(
            tray.bus_name(), SniTray::kMenuPath, "com.canonical.dbusmenu", "Event",
            g_variant_new("(isvu)", item, "clicked", g_variant_new_int32(0), 0u), nullptr);
        if (sent) g_variant_unref(sent);
    }
    // Both events are sent before the wait, so this also checks that the choices arrive in the
    // order they were sent, as the entries' ids and not as labels or numbers.
    ASSERT_TRUE(spin_for([&] { return chosen.size() == 2; }));
    EXPECT_EQ(chosen, (std::vector<std::string>{"timer-start", "app-quit"}));

    // The panel goes away: the status icon comes back.
    g_dbus_connection_signal_unsubscribe(watcher.connection(), subscription);
    watcher.release("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(spin_for([&] { return tray.status_icon_shown(); }));
    EXPECT_FALSE(tray.registered());
}

// The label, its guide, the title and the tooltip are read while idle, while counting down and
// idle again, to show that the countdown takes the title's place and leaves nothing behind.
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
            // Naming labels inside decltype only asks for its type and captures nothing, so the
            // lambda still converts to the plain function pointer GLib takes. The pair copies both
            // borrowed strings.
            static_cast<decltype(labels)*>(data)->emplace_back(label, guide);
        },
        &labels, nullptr);
    ASSERT_TRUE(watcher.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    EXPECT_TRUE(tray.icon_visible());

    auto text = [&](const char* name) {
        GVariant* value = sni_property(watcher, tray.bus_name(), name);
        // An unanswered property reads as a question mark, which fails the comparison with a clear
        // message instead of passing a null on. The text is copied before its variant is released.
        std::string out = value ? g_variant_get_string(value, nullptr) : "?";
        if (value) g_variant_unref(value);
        return out;
    };
    auto tooltip_description = [&] {
        GVariant* value = sni_property(watcher, tray.bus_name(), "ToolTip");
        const char* description = "?";
        std::string out;
        if (value) {
            // Of the icon name, pictures, title and description only the last is fetched; null
            // pointers skip the others. It points into the value, so it is copied before the
            // unref.
            g_variant_get(value, "(&s@a(iiay)&s&s)", nullptr, nullptr, nullptr, &description);
            out = description;
            g_variant_unref(value);
        }
        return out;
    };
    auto icon_size = [&] {
        GVariant* pixmaps = sni_property(watcher, tray.bus_name(), "IconPixmap");
        gint32 w = 0, h = 0;
        // Looks at the first picture only, the smallest; without pictures the answer stays 0 by 0
        // and fails the comparison.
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
    // The guide is the countdown with an 8 for each digit, a hint of how much room to keep, so the
    // panel's layout does not shift as 24:13 counts down.
    EXPECT_EQ(text("XAyatanaLabelGuide"), "88:88");
    EXPECT_EQ(text("Title"), "24:13");
    EXPECT_EQ(tooltip_description(), "24:13");
    // The strip is now 60 wide, yet the smallest picture is still a 16 by 16 square: the
    // countdown's part is not squeezed into the icon.
    EXPECT_EQ(icon_size(), std::make_pair(16, 16));
    // The signal arrives in its own time, unlike the property reads. Only the last one is
    // compared, since the label may have been announced before the countdown too.
    ASSERT_TRUE(spin_for([&] {
        return !labels.empty() &&
               labels.back() == std::make_pair(std::string("24:13"), std::string("88:88"));
    }));

    // Back to idle.
    tray.set_countdown(std::nullopt);
    tray.set_title(std::string("Tandlet"));
    tray.set_image(tray_frame(18, 2, 14, 0));
    // With the countdown gone the title is the label again, and the guide and the tooltip's
    // description must be empty, not left at the last time shown.
    EXPECT_EQ(text("XAyatanaLabel"), "Tandlet");
    EXPECT_EQ(text("XAyatanaLabelGuide"), "");
    EXPECT_EQ(tooltip_description(), "");
    g_dbus_connection_signal_unsubscribe(watcher.connection(), subscription);
    watcher.release("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(spin_for([&] { return !tray.registered(); }));
}

// A round trip through the item's main loop: what the watcher said before has been heard.
void round_trip(StandInWatcher& watcher, const SniTray& tray) {
    // The value itself does not matter. The tray's answer comes after it has taken in what the
    // same connection sent before the question.
    if (GVariant* id = sni_property(watcher.peer, tray.bus_name(), "Id")) g_variant_unref(id);
}

TEST(TrayIcon, RegistersAgainAtOnceWheneverTheWatcherLetsItGo) {
    SniTray tray;
    tray.set_image(solid_image(18, 255, 0, 0, 255));
    tray.start();
    // Held by pointer so that the test can destroy it, connection and all, to play a panel that
    // goes down.
    auto watcher = std::make_unique<StandInWatcher>();
    ASSERT_TRUE(watcher->peer.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    // The watcher's signals and lists name an item by its bus name directly followed by its object
    // path.
    const std::string us = tray.bus_name() + SniTray::kItemPath;
    using Registrations = std::vector<std::pair<std::string, std::string>>;
    // What one registration looks like from the watcher: the path as the argument and the tray's
    // unique name as the caller.
    const std::pair<std::string, std::string> ours{SniTray::kItemPath, tray.bus_name()};
    EXPECT_EQ(watcher->registrations, Registrations{ours});

    struct Case {
        const char* what;
        std::function<void()> say;
        size_t registrations_after;
    };
    // The counts are running totals that start from the one registration above: 1 for a stranger's
    // loss, 2 after its own, still 2 for a list that holds it, then 3 and 4 for the two lists that
    // do not. The order of the cases therefore matters.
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
        // Needed most where the count is not to change: without it the condition below would
        // already hold before the tray had heard the message, and a needless registration would go
        // unnoticed.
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
    // The new watcher starts with an empty list, so one entry means the tray registered once with
    // it and did not repeat itself.
    ASSERT_TRUE(spin_for([&] { return restarted.registrations.size() == 1 && tray.registered(); }));
    EXPECT_EQ(restarted.registrations.front(), ours);
    restarted.peer.release("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(spin_for([&] { return !tray.registered(); }));
}

// Two ways to lose a panel lead to the same end, the status icon and one call of the refused
// handler: a watcher that answers with an error, and one that drops the item more often than
// kMaxRenewals allows.
TEST(TrayIcon, AWatcherThatRefusesTheItemOrKeepsDroppingItIsNoPanel) {
    SniTray tray;
    tray.set_image(solid_image(18, 255, 0, 0, 255));
    int refusals = 0;
    tray.set_refused_handler([&] { ++refusals; });
    tray.start();
    {
        StandInWatcher refusing;
        // Set before the name is owned, as the tray's first call may follow at once and would
        // otherwise be accepted.
        refusing.peer.set_refusing(true);
        ASSERT_TRUE(refusing.peer.own("org.kde.StatusNotifierWatcher"));
        ASSERT_TRUE(spin_for([&] { return refusals == 1; }));
        EXPECT_FALSE(tray.registered());
        EXPECT_TRUE(tray.status_icon_shown());
        // Frees the name for the second watcher, which the tray must try afresh although the first
        // one refused it.
        refusing.peer.release("org.kde.StatusNotifierWatcher");
    }
    StandInWatcher dropping;
    ASSERT_TRUE(dropping.peer.own("org.kde.StatusNotifierWatcher"));
    const std::string us = tray.bus_name() + SniTray::kItemPath;
    // The first registration is not a renewal. After drop 0 the watcher has seen 2, and after the
    // last allowed drop kMaxRenewals + 1.
    for (int drop = 0; drop < platform::gtk::SniRegistration::kMaxRenewals; ++drop) {
        // The item has to be registered before it is dropped again, so that each drop hits a
        // finished registration and not one still under way.
        ASSERT_TRUE(spin_for([&] { return tray.registered(); })) << drop;
        dropping.unregistered(us);
        ASSERT_TRUE(spin_for([&] { return dropping.registrations.size() == size_t(drop) + 2; }))
            << drop;
    }
    // One drop more is one too many.
    ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
    // This drop is answered with the refused handler instead of another registration, so the total
    // stays at kMaxRenewals + 1.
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
    // Property names with their D-Bus type signatures. A host that unpacks by signature cannot
    // read a value of another type, so the types are compared as well as the presence.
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
    // All the names above were answered one by one, so an equal count here means GetAll neither
    // leaves one out nor adds one that this table lacks.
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
    // The accessible text is the tooltip, a space and the countdown, so a screen reader gets the
    // time that others read from the label. Without a countdown it is the tooltip alone.
    EXPECT_EQ(description("IconAccessibleDesc"), "Tandlet 24:13");
    EXPECT_EQ(description("AttentionAccessibleDesc"), "Tandlet 24:13");
    watcher.peer.release("org.kde.StatusNotifierWatcher");
}

// The square icon at `size` from the item's IconPixmap, as RGBA; empty when not offered.
platform::RgbaImage offered_icon(StandInWatcher& watcher, const SniTray& tray, int size) {
    platform::RgbaImage icon;
    GVariant* pixmaps = sni_property(watcher.peer, tray.bus_name(), "IconPixmap");
    if (!pixmaps) return icon;
    // A size that is not offered leaves the image at width 0, which is why callers check the width
    // before they index its pixels.
    for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
        gint32 w = 0, h = 0;
        GVariant* bytes = nullptr;
        g_variant_get_child(pixmaps, i, "(ii@ay)", &w, &h, &bytes);
        gsize n = 0;
        auto* argb = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
        // The byte count has to fit the stated size too, four for each pixel, so the loop below
        // stays inside the array.
        if (w == size && h == size && n == size_t(w) * h * 4) {
            // Starts from an empty pixel list, to which each group A, R, G, B is added as R, G, B,
            // A: 128, 255, 0, 0 becomes 255, 0, 0, 128.
            icon = {uint32_t(w), uint32_t(h), {}};
            for (gsize p = 0; p < n; p += 4)
                icon.rgba.insert(icon.rgba.end(), {argb[p + 1], argb[p + 2], argb[p + 3], argb[p]});
        }
        g_variant_unref(bytes);
    }
    g_variant_unref(pixmaps);
    return icon;
}

// Counts pixels whose alpha is not zero, half-transparent ones included, from the given row down.
// The alpha is the fourth byte: in an image 16 wide, pixel (2, 1) has it at (16 + 2) * 4 + 3 = 75.
size_t opaque_pixels(const platform::RgbaImage& image, uint32_t from_row = 0) {
    size_t count = 0;
    for (uint32_t y = from_row; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            count += image.rgba[(size_t(y) * image.width + x) * 4 + 3] != 0;
    return count;
}

void show(SniTray& tray, const TrayPetFrame& frame) {
    // An idle frame has no countdown, and passing that on clears the one an earlier frame may have
    // set.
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
    // The walk is checked over six successive frames, since a pet that fits in one pose could be
    // cut at the edge in another.
    for (uint64_t n = 0; n < 6; ++n) {
        const TrayPetFrame frame =
            tray_pet_frame(PetSpecies::Tomato, pet::PetBehavior::Walk, n, std::nullopt);
        show(tray, frame);
        const platform::RgbaImage icon16 = offered_icon(watcher, tray, 16);
        ASSERT_EQ(icon16.width, 16u) << n;
        // An equal count of visible pixels shows that the 16 by 16 icon holds the whole pet
        // unscaled: cutting would lose some and scaling would change their number.
        EXPECT_EQ(opaque_pixels(icon16), opaque_pixels(frame.pet)) << "frame " << n << " cut";
        // 32 and 48 are the 16 at twice and three times the size, pixel for pixel; 22 and 24
        // hold it unscaled in their middle.
        for (int size : {22, 24, 32, 48}) {
            const platform::RgbaImage icon = offered_icon(watcher, tray, size);
            ASSERT_EQ(icon.width, uint32_t(size)) << size;
            // Size 22 gives scale 1 and a margin of 3, 24 gives 1 and 4, 32 gives 2 and 0, 48
            // gives 3 and 0.
            const int scale = size / 16, at = (size - 16 * scale) / 2;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Maps a pixel back to the 16: at size 48, x 47 comes from column 15; at size
                    // 22, x 5 comes from column 2, while x 19 gives 16 and lies in the margin.
                    const int sx = (x - at) / scale, sy = (y - at) / scale;
                    // The lower bounds are tested on x and y themselves, because integer division
                    // rounds towards zero and could turn a small negative offset into column 0.
                    const bool inside = x >= at && y >= at && sx < 16 && sy < 16;
                    const uint8_t* got = &icon.rgba[(size_t(y) * size + x) * 4];
                    // The margin must be zero in all four bytes, not just transparent.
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

TEST(TrayIcon, ThePanelWithoutLabelsGetsTheMinutesInTheIconGnomeShellBesideIt) {
    // Sixteen bytes are what the kernel writes for a name, its ending zero included. The name is
    // kept to be put back after the loop.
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
        // Of the two hosts only gnome-shell shows the label beside the icon, so only there may the
        // minutes stay out of the picture.
        const bool labels = std::string(host) == "gnome-shell";
        // Waited for apart from the registration, because the picture read below depends on what
        // the tray has found out about its host.
        ASSERT_TRUE(spin_for([&] { return tray.labels_drawn() == labels; })) << host;
        show(tray, tray_pet_frame(PetSpecies::Fox, pet::PetBehavior::Idle, 0, "24:13"));
        const platform::RgbaImage icon = offered_icon(watcher, tray, 22);
        ASSERT_EQ(icon.width, 22u);
        // The digits sit under the pet, in the countdown's colour.
        size_t digit_pixels = 0;
        // The colour is taken from the same strip the tray was given, so the test does not fix a
        // colour of its own.
        const auto colour = platform::gtk::countdown_colour(
            tray_pet_frame(PetSpecies::Fox, pet::PetBehavior::Idle, 0, "24:13").strip, 18);
        // Rows 16 to 21 are the bottom six of the 22. Only fully opaque pixels of exactly the
        // countdown's colour count, so pet pixels of another colour there do not.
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
        // Lets this round's item see its watcher go before the next round owns the same name under
        // another process name.
        ASSERT_TRUE(spin_for([&] { return !tray.registered(); }));
    }
    prctl(PR_SET_NAME, own_name);
    // The rule by name alone. A host that is not known to draw labels, even one with an empty
    // name, counts as not drawing them, so the minutes go into the icon.
    EXPECT_TRUE(platform::gtk::host_draws_labels("budgie-panel"));
    EXPECT_FALSE(platform::gtk::host_draws_labels("kded5"));
    EXPECT_FALSE(platform::gtk::host_draws_labels("xfce4-panel"));
    EXPECT_FALSE(platform::gtk::host_draws_labels(""));
}

// The sizes of the pictures the item offers, ascending.
std::vector<int> offered_sizes(StandInWatcher& watcher, const SniTray& tray) {
    std::vector<int> sizes;
    GVariant* pixmaps = sni_property(watcher.peer, tray.bus_name(), "IconPixmap");
    if (!pixmaps) return sizes;
    for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
        gint32 w = 0, h = 0;
        g_variant_get_child(pixmaps, i, "(ii@ay)", &w, &h, nullptr);
        // Keeps the item's own order and does not sort, so a comparison with an ascending list
        // checks the order too.
        sizes.push_back(w);
    }
    g_variant_unref(pixmaps);
    return sizes;
}

// Describes the one settings call the test answers: two strings in, the first of them the channel,
// and a dictionary of property paths and values out.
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
    // Size 20 is offered itself and shuts out 22 and above; without a settings service the limit
    // is 22; at 32 the usual sizes up to 32 stay and only 48 goes.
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
                               // The clock is there as a plugin to pass over. The 6 in the process
                               // name panel-6-systray leads to plugin-6, whose icon-size is the
                               // one that counts.
                               g_variant_builder_add(&all, "{sv}", "/plugins/plugin-1",
                                                     g_variant_new_string("clock"));
                               g_variant_builder_add(&all, "{sv}", "/plugins/plugin-6",
                                                     g_variant_new_string("systray"));
                               g_variant_builder_add(&all, "{sv}", "/plugins/plugin-6/icon-size",
                                                     g_variant_new_int32(size));
                               return g_variant_new("(a{sv})", &all);
                           });
            // Owned before the tray starts, so the settings can be answered when the tray comes to
            // ask for them.
            ASSERT_TRUE(settings.own("org.xfce.Xfconf"));
        }
        SniTray tray;
        tray.start();
        StandInWatcher watcher;
        ASSERT_TRUE(watcher.peer.own("org.kde.StatusNotifierWatcher"));
        ASSERT_TRUE(spin_for([&] { return tray.registered(); }));
        show(tray, tray_pet_frame(PetSpecies::Fox, pet::PetBehavior::Idle, 0, "24:13"));
        std::vector<int> sizes;
        // The settings may be answered after the registration, so the sizes are read again until
        // they fit. The last list read is kept outside the lambda for the failure message.
        EXPECT_TRUE(spin_for([&] {
            sizes = offered_sizes(watcher, tray);
            return sizes == c.offered;
        })) << testing::PrintToString(sizes);
        watcher.peer.release("org.kde.StatusNotifierWatcher");
        ASSERT_TRUE(spin_for([&] { return !tray.registered(); }));
        // The next case may be the one without a service, so the name must not stay owned from
        // this one.
        if (c.icon_size) settings.release("org.xfce.Xfconf");
    }
    prctl(PR_SET_NAME, own_name);
    // Process names hold at most 15 characters: panel-6-systray just fits, while a two-digit
    // plugin number cuts the end to panel-12-systra, which must still be recognised.
    for (const char* panel : {"xfce4-panel", "panel-6-systray", "panel-12-systra"})
        EXPECT_TRUE(platform::gtk::host_scales_largest_icon(panel)) << panel;
    // Another desktop's panel, another plugin, a missing number and a missing plugin name each
    // fail to match, so such hosts keep the full set of sizes.
    for (const char* other : {"plasmashell", "panel-6-clock", "panel--systray", "panel-6"})
        EXPECT_FALSE(platform::gtk::host_scales_largest_icon(other)) << other;
}

}  // namespace
}  // namespace tandlet::desktop_test
