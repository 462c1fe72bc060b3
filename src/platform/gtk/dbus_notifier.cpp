#include "platform/gtk/dbus_notifier.h"

#include <gio/gio.h>

#include "common/identity.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kTimeoutMs = 5000;

// Calls one method of the notification service; the reply, or the D-Bus error's text.
Result<GVariant*> call(const char* method, GVariant* parameters, const char* reply_type) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        std::string text = error->message;
        g_error_free(error);
        return fail(text);
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kService, kPath, kService, method, parameters, G_VARIANT_TYPE(reply_type),
        G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_dbus_error_strip_remote_error(error);
        std::string text = error->message;
        g_error_free(error);
        return fail(text);
    }
    return reply;
}

}  // namespace

std::string freedesktop_sound_name(const std::string& sound) {
    return sound == "Glass" ? "complete" : sound;
}

Result<bool> DbusNotifier::request_authorization() {
    auto reply = call("GetServerInformation", nullptr, "(ssss)");
    if (!reply) return std::move(reply).take_error();
    g_variant_unref(*reply);
    return true;
}

Status DbusNotifier::post(const Notification& notification) {
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!notification.sound.empty())
        g_variant_builder_add(
            &hints, "{sv}", "sound-name",
            g_variant_new_string(freedesktop_sound_name(notification.sound).c_str()));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identity::kAppId));
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", identity::kName, 0u, identity::kAppId,
                      notification.title.c_str(), notification.body.c_str(), nullptr, &hints, -1);
    auto reply = call("Notify", parameters, "(u)");
    if (!reply) return std::move(reply).take_error();
    g_variant_unref(*reply);
    return {};
}

}  // namespace tandlet::platform::gtk
