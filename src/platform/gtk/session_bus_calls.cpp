/*
 * Makes blocking D-Bus calls and turns GLib's errors and references into Result values. The
 * property functions wrap call_on_session_bus, so connecting and error handling sit in one place.
 */
#include "platform/gtk/session_bus_calls.h"

#include <memory>

namespace tandlet::platform::gtk {

namespace {

// GLib puts the D-Bus error name before a remote error's text, as in "GDBus.Error:some.Name:
// text"; stripping leaves the text. The GError stays the caller's to free.
Error error_of(GError* error) {
    g_dbus_error_strip_remote_error(error);
    return fail(error->message);
}

}  // namespace

Result<OwnedVariant> call_on_session_bus(const char* destination, const char* path,
                                         const char* interface, const char* method,
                                         GVariant* parameters, const char* reply_type,
                                         int timeout_ms) {
    // Taken at once, so that it is released on every way out.
    g_autoptr(GVariant) owned_parameters = parameters ? g_variant_ref_sink(parameters) : nullptr;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return error_of(error);
    // With a reply type given, a reply of another type comes back as an error, so the caller can
    // unpack it without checking.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, destination, path, interface, method, owned_parameters,
                                    reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
    if (!reply) return error_of(error);
    return OwnedVariant(reply);
}

Result<OwnedVariant> get_bus_property(const char* destination, const char* path,
                                      const char* interface, const char* property) {
    auto reply = call_on_session_bus(destination, path, "org.freedesktop.DBus.Properties", "Get",
                                     g_variant_new("(ss)", interface, property), "(v)");
    if (!reply) return reply;
    // Unpacking "v" gives a new reference, so the value outlives the reply that held it.
    GVariant* value = nullptr;
    g_variant_get(reply->get(), "(v)", &value);
    return OwnedVariant(value);
}

Status set_bus_property(const char* destination, const char* path, const char* interface,
                        const char* property, GVariant* value) {
    // The "v" in the format boxes the value and takes it over if it is floating.
    TRY(call_on_session_bus(destination, path, "org.freedesktop.DBus.Properties", "Set",
                            g_variant_new("(ssv)", interface, property, value), nullptr));
    return {};
}

}  // namespace tandlet::platform::gtk
