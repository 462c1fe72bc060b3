#include "platform/gtk/tray_host.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <string>

namespace tandlet::platform::gtk {

namespace {

bool watcher_on_bus(GDBusConnection* bus) {
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kStatusNotifierWatcher), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// The XEmbed system tray protocol: a manager owns the selection _NET_SYSTEM_TRAY_S<screen>.
bool xembed_manager_on_screen() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
    Atom atom = XInternAtom(xdisplay, selection.c_str(), False);
    return XGetSelectionOwner(xdisplay, atom) != None;
}

}  // namespace

bool tray_host_present(GDBusConnection* bus) {
    return watcher_on_bus(bus) || xembed_manager_on_screen();
}

}  // namespace tandlet::platform::gtk
