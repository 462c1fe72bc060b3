/*
 * Asks the bus daemon in a blocking call whether a name has an owner; a null bus or a failed call
 * counts as no.
 */
#include "platform/gtk/bus_names.h"

namespace tandlet::platform::gtk {

bool name_has_owner(GDBusConnection* bus, const char* name) {
    if (!bus) return false;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    // GVariant writes a gboolean, an int, hence the separate variable.
    g_variant_get(reply, "(b)", &owned);
    return owned;
}

}  // namespace tandlet::platform::gtk
