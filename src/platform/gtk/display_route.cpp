#include "platform/gtk/display_route.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace tandlet::platform::gtk {

namespace {

bool set(const std::optional<std::string>& value) {
    return value && !value->empty();
}

std::optional<std::string> environment(const char* name) {
    const char* value = g_getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

DisplayRoute choose_display_route(const std::optional<std::string>& wayland_display,
                                  const std::optional<std::string>& gdk_backend,
                                  const std::optional<std::string>& x_display) {
    if (!set(wayland_display) || set(gdk_backend)) return DisplayRoute::AsIs;
    // A Wayland session names its XWayland server in DISPLAY (started on demand by some).
    return set(x_display) ? DisplayRoute::XWayland : DisplayRoute::NativeWayland;
}

DisplayRoute display_route_from_environment() {
    return choose_display_route(environment("WAYLAND_DISPLAY"), environment("GDK_BACKEND"),
                                environment("DISPLAY"));
}

void apply_display_route(DisplayRoute route) {
    // Only this process: programs it starts (the browser for a link) keep the session's own.
    if (route == DisplayRoute::XWayland) gdk_set_allowed_backends("x11");
}

bool display_places_windows() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

std::optional<std::string> display_route_notice(DisplayRoute route) {
    if (route != DisplayRoute::NativeWayland) return std::nullopt;
    return "no XWayland in this Wayland session: the timer opens as a normal window, and the "
           "desktop pet cannot be placed";
}

}  // namespace tandlet::platform::gtk
