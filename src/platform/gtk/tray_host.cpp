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

bool host_draws_labels(std::string_view process) {
    // A process name is cut to 15 characters ("mate-indicator-applet" reads "mate-indicator-").
    constexpr std::string_view kLabelHosts[] = {"gnome-shell", "mate-panel", "mate-indicator-",
                                                "budgie-panel", "budgie-daemon"};
    for (std::string_view host : kLabelHosts)
        if (process == host) return true;
    return false;
}

}  // namespace tandlet::platform::gtk
