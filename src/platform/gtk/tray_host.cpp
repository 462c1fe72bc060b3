#include "platform/gtk/tray_host.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <string>

#include "platform/gtk/bus_names.h"

namespace tandlet::platform::gtk {

namespace {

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
    return name_has_owner(bus, kStatusNotifierWatcher) || xembed_manager_on_screen();
}

}  // namespace tandlet::platform::gtk
