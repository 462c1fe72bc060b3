#include "platform/gtk/accent_colour.h"

#include <gtk/gtk.h>

namespace tandlet::platform::gtk {

namespace {

// Short: the appearance watcher asks every two seconds and must not stall on a dead portal.
constexpr int kPortalTimeoutMs = 300;

bool in_unit_range(double v) {
    return v >= 0.0 && v <= 1.0;
}

}  // namespace

std::optional<AccentColor> portal_accent_colour() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return std::nullopt;
    // Not auto-started: a portal that is not running yet is asked again at the next poll.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Settings", "Read",
        g_variant_new("(ss)", "org.freedesktop.appearance", "accent-color"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    // Read wraps the value in one more variant than ReadOne; unwrap however many there are.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    std::optional<AccentColor> colour;
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE("(ddd)"))) {
        double r = 0, g = 0, b = 0;
        g_variant_get(value, "(ddd)", &r, &g, &b);
        // Out-of-range components are the portal's way of saying "no accent colour set".
        if (in_unit_range(r) && in_unit_range(g) && in_unit_range(b))
            colour = AccentColor{r, g, b, 1.0};
    }
    if (value) g_variant_unref(value);
    return colour;
}

void AccentSource::read_theme_colour() {
    GtkWidget* probe = gtk_entry_new();
    g_object_ref_sink(probe);
    GdkRGBA rgba;
    std::optional<AccentColor> colour;
    if (gtk_style_context_lookup_color(gtk_widget_get_style_context(probe),
                                       "theme_selected_bg_color", &rgba))
        colour = AccentColor{rgba.red, rgba.green, rgba.blue, rgba.alpha};
    g_object_unref(probe);
    std::lock_guard lock(mutex_);
    theme_ = colour;
}

std::optional<AccentColor> AccentSource::current() {
    if (auto colour = portal_accent_colour()) return colour;
    std::lock_guard lock(mutex_);
    return theme_;
}

}  // namespace tandlet::platform::gtk
