#pragma once
// Which display server the program uses. The popover's placement under the tray icon and
// the desktop pet's position need global screen coordinates, which only X11 gives: in a
// Wayland session the program runs on XWayland unless the user chose a GDK backend.
#include <optional>
#include <string>

namespace tandlet::platform::gtk {

enum class DisplayRoute {
    AsIs,           // not a Wayland session, or the user set GDK_BACKEND
    XWayland,       // Wayland session with XWayland: run on X11
    NativeWayland,  // Wayland session without XWayland: the popover is a normal window
};

// From the environment's WAYLAND_DISPLAY, GDK_BACKEND and DISPLAY (absent or empty alike).
DisplayRoute choose_display_route(const std::optional<std::string>& wayland_display,
                                  const std::optional<std::string>& gdk_backend,
                                  const std::optional<std::string>& x_display);
DisplayRoute display_route_from_environment();

// Before GTK opens its display.
void apply_display_route(DisplayRoute route);

// After GTK opened its display: whether windows can be placed at screen coordinates (X11).
bool display_places_windows();

// Said once on standard error when the route leaves something out.
std::optional<std::string> display_route_notice(DisplayRoute route);

}  // namespace tandlet::platform::gtk
