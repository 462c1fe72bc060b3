// The accent colour against a stand-in desktop portal on the private session bus.
#include <gtest/gtest.h>

#include <string>

#include "bus_peer.h"
#include "platform/gtk/accent_colour.h"
#include "system_parts.h"

namespace tandlet::desktop_test {
namespace {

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

}  // namespace
}  // namespace tandlet::desktop_test
