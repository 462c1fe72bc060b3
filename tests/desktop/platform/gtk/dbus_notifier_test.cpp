// The notifier against a stand-in notification server on the private session bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus_peer.h"
#include "platform/gtk/dbus_notifier.h"
#include "platform/gtk/embedded_resources.h"
#include "system_parts.h"

namespace tandlet::desktop_test {
namespace {

// The error has to carry the bus name, which depends on nobody owning that name at this moment; a
// test that takes it must therefore give it up again.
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
    // Declared before the server because the handler holds it by reference: locals are destroyed
    // in reverse order, so the list outlives the server.
    std::vector<Posted> posted;
    BusPeer server;
    server.serve("/org/freedesktop/Notifications", kNotificationsXml,
                 [&](const std::string& method, GVariant* parameters, const std::string&) {
                     // Any other method name falls through and is unpacked as a notification, so a
                     // further method needs its own branch before that.
                     if (method == "GetServerInformation")
                         return g_variant_new("(ssss)", "stand-in", "tests", "1", "1.2");
                     const char *app, *icon, *summary, *body;
                     guint32 replaces;
                     gint32 timeout;
                     GVariant *actions, *hints;
                     // The strings taken with & are borrowed from the parameters and must not be
                     // freed, while the two @ values are new references, released below.
                     g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon,
                                   &summary, &body, &actions, &hints, &timeout);
                     // A lookup leaves its output untouched when the key is missing or has another
                     // type, so an empty string records an absent hint.
                     const char *sound = "", *entry = "";
                     g_variant_lookup(hints, "sound-name", "&s", &sound);
                     g_variant_lookup(hints, "desktop-entry", "&s", &entry);
                     int width = 0;
                     // A picture of any other type gives null here and leaves the width at 0.
                     // Child 0 of the tuple is the width.
                     if (GVariant* image = g_variant_lookup_value(hints, "image-data",
                                                                  G_VARIANT_TYPE("(iiibiiay)"))) {
                         g_variant_get_child(image, 0, "i", &width);
                         g_variant_unref(image);
                     }
                     // The sound and entry pointers lead into the hints, so they are copied into
                     // strings before the hints are released.
                     posted.push_back({app, icon, summary, body, sound, entry, width});
                     g_variant_unref(actions);
                     g_variant_unref(hints);
                     // The id is the list's size after the push, so the first notification gets 1.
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
    // The post asked for "Glass", yet "complete" arrives: the notifier translates the sound name
    // instead of passing it through.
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
        // The finished builder yields a floating reference; sinking it gives this scope the
        // reference that g_autoptr later drops.
        g_autoptr(GVariant) built = g_variant_ref_sink(g_variant_builder_end(&hints));
        const char* entry = "";
        EXPECT_EQ(g_variant_lookup(built, "desktop-entry", "&s", &entry), installed);
        if (installed) {
            EXPECT_STREQ(entry, "app.tandlet.Tandlet");
        }
        // Exactly one of the two hints is present: the entry when installed, the picture when not.
        g_autoptr(GVariant) image = g_variant_lookup_value(built, "image-data", nullptr);
        EXPECT_EQ(image != nullptr, !installed);
    }
}

}  // namespace
}  // namespace tandlet::desktop_test
