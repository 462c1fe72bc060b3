#include "platform/gtk/accent_colour.h"

#include <gtk/gtk.h>

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kAccentKey = "accent-color";
constexpr int kPortalTimeoutMs = 2000;
constexpr unsigned kPollSeconds = 60;

bool in_unit_range(double v) {
    return v >= 0.0 && v <= 1.0;
}

// The colour in a setting's value, however many variants wrap it (Read adds one more than
// ReadOne and the signal); nothing for a value that holds none.
std::optional<AccentColor> accent_of(GVariant* value) {
    g_autoptr(GVariant) v = value ? g_variant_ref(value) : nullptr;
    while (v && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        g_autoptr(GVariant) outer = g_steal_pointer(&v);
        v = g_variant_get_variant(outer);
    }
    std::optional<AccentColor> colour;
    if (v && g_variant_is_of_type(v, G_VARIANT_TYPE("(ddd)"))) {
        double r = 0, g = 0, b = 0;
        g_variant_get(v, "(ddd)", &r, &g, &b);
        // Out-of-range components are the portal's way of saying "no accent colour set".
        if (in_unit_range(r) && in_unit_range(g) && in_unit_range(b))
            colour = AccentColor{r, g, b, 1.0};
    }
    return colour;
}

}  // namespace

AccentSource::~AccentSource() {
    set_polling(false);
    if (cancellable_) g_cancellable_cancel(cancellable_.get());
    if (name_watch_) g_bus_unwatch_name(name_watch_);
    if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void AccentSource::start(GDBusConnection* bus, std::function<void()> changed) {
    changed_ = std::move(changed);
    if (!bus) {
        set_polling(true);
        return;
    }
    bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    cancellable_.reset(g_cancellable_new());
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), nullptr, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, this, nullptr);
    // Not auto-started: a portal that starts later is seen when it takes its name.
    name_watch_ =
        g_bus_watch_name_on_connection(bus_.get(), kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_portal_appeared, on_portal_vanished, this, nullptr);
}

std::optional<AccentColor> AccentSource::current() {
    std::lock_guard lock(mutex_);
    return portal_ ? portal_ : theme_;
}

void AccentSource::read_theme_colour() {
    g_autoptr(GtkWidget) probe = GTK_WIDGET(g_object_ref_sink(gtk_entry_new()));
    GdkRGBA rgba;
    std::optional<AccentColor> colour;
    if (gtk_style_context_lookup_color(gtk_widget_get_style_context(probe),
                                       "theme_selected_bg_color", &rgba))
        colour = AccentColor{rgba.red, rgba.green, rgba.blue, rgba.alpha};
    std::lock_guard lock(mutex_);
    theme_ = colour;
}

void AccentSource::read_portal() {
    g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kSettingsInterface, "Read",
                           g_variant_new("(ss)", kAppearance, kAccentKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, cancellable_.get(),
                           on_read, this);
}

void AccentSource::take_portal_colour(std::optional<AccentColor> colour, bool answered) {
    {
        std::lock_guard lock(mutex_);
        portal_ = colour;
    }
    set_polling(!answered);
    if (changed_) changed_();
}

void AccentSource::set_polling(bool on) {
    if (on && !poll_) {
        poll_ = g_timeout_add_seconds(kPollSeconds, on_poll, this);
    } else if (!on && poll_) {
        g_source_remove(poll_);
        poll_ = 0;
    }
}

void AccentSource::on_setting_changed(GDBusConnection*, const char* sender, const char*,
                                      const char*, const char*, GVariant* parameters,
                                      gpointer data) {
    auto* self = static_cast<AccentSource*>(data);
    // Any program on the session bus can send a signal that looks like the portal's; only
    // the one that owns the portal's name speaks for it.
    if (self->portal_owner_.empty() || g_strcmp0(sender, self->portal_owner_.c_str()) != 0) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* key = nullptr;
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
    if (g_strcmp0(key, kAccentKey) == 0) self->take_portal_colour(accent_of(value), true);
}

void AccentSource::on_portal_appeared(GDBusConnection*, const char*, const char* owner,
                                      gpointer data) {
    auto* self = static_cast<AccentSource*>(data);
    self->portal_owner_ = owner;
    self->read_portal();
}

void AccentSource::on_portal_vanished(GDBusConnection*, const char*, gpointer data) {
    auto* self = static_cast<AccentSource*>(data);
    self->portal_owner_.clear();
    self->take_portal_colour(std::nullopt, false);
}

void AccentSource::on_read(GObject* source, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        // Cancelled: the source is gone. Otherwise this portal has no accent colour to give.
        if (!cancelled) static_cast<AccentSource*>(data)->take_portal_colour(std::nullopt, false);
        return;
    }
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    static_cast<AccentSource*>(data)->take_portal_colour(accent_of(value), true);
}

gboolean AccentSource::on_poll(gpointer data) {
    // No portal answers: the theme may have changed. A portal that starts is seen by name.
    auto* self = static_cast<AccentSource*>(data);
    self->read_theme_colour();
    if (self->changed_) self->changed_();
    return G_SOURCE_CONTINUE;
}

}  // namespace tandlet::platform::gtk
