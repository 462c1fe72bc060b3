/*
 * Builds the seam's monitor records from GDK's current state on every call and caches nothing. The
 * primary and by-point lookups search a freshly built list, so they return nothing when there is
 * no display. GDK measures in logical units: the monitor records and the pointer are multiplied by
 * a monitor's integer scale, while the main screen record stays logical and has its y axis
 * flipped.
 */
#include "platform/gtk/gtk_monitors.h"

#include <gdk/gdk.h>

namespace tandlet::platform::gtk {

namespace {

// Both the list and the main screen choose through here, so they agree on the primary. The result
// is null when the display has no monitors.
GdkMonitor* primary_gdk_monitor(GdkDisplay* display) {
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // Without a primary monitor set (some X servers), the first one stands in.
    if (!primary && gdk_display_get_n_monitors(display) > 0)
        primary = gdk_display_get_monitor(display, 0);
    return primary;
}

Monitor describe(GdkMonitor* monitor, bool primary) {
    GdkRectangle geometry, work;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    Monitor m;
    m.name = model ? model : "";
    // Each monitor is scaled by its own factor: a logical x of 1920 and width of 1280 at scale 2
    // become 3840 and 2560.
    m.position = {geometry.x * scale, geometry.y * scale};
    m.size = {uint32_t(geometry.width * scale), uint32_t(geometry.height * scale)};
    m.work_area.position = {work.x * scale, work.y * scale};
    m.work_area.size = {uint32_t(work.width * scale), uint32_t(work.height * scale)};
    m.scale_factor = scale;
    m.primary = primary;
    return m;
}

// The right and bottom edges are excluded, so a point on a shared border belongs to one monitor:
// with x 0 and width 1920, 1919.5 is inside and 1920 is not. Widening the size to double keeps a
// negative position out of unsigned arithmetic.
bool contains(const Monitor& m, double x, double y) {
    return x >= m.position.x && y >= m.position.y && x < m.position.x + double(m.size.width) &&
           y < m.position.y + double(m.size.height);
}

}  // namespace

std::vector<Monitor> gdk_monitors() {
    std::vector<Monitor> out;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return out;
    GdkMonitor* primary = primary_gdk_monitor(display);
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        out.push_back(describe(monitor, monitor == primary));
    }
    return out;
}

std::optional<Monitor> gdk_primary_monitor() {
    for (auto& m : gdk_monitors())
        if (m.primary) return m;
    return std::nullopt;
}

// Where monitors overlap, as when mirrored, the first in GDK's order wins.
std::optional<Monitor> gdk_monitor_at(double x, double y) {
    for (auto& m : gdk_monitors())
        if (contains(m, x, y)) return m;
    return std::nullopt;
}

std::optional<MainScreen> gdk_main_screen() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* primary = primary_gdk_monitor(display);
    if (!primary) return std::nullopt;
    GdkRectangle geometry, work;
    gdk_monitor_get_geometry(primary, &geometry);
    gdk_monitor_get_workarea(primary, &work);
    MainScreen screen;
    screen.frame = {0, 0, double(geometry.width), double(geometry.height)};
    // Flip y: the work area's bottom edge measured up from the screen's bottom edge.
    double bottom = double(geometry.y + geometry.height) - double(work.y + work.height);
    // On a 1080-high monitor at y 0, a 40-high bottom panel leaves a work area of y 0 and height
    // 1040, so bottom is 40; a top panel of the same height gives 0.
    screen.visible_frame = {double(work.x - geometry.x), bottom, double(work.width),
                            double(work.height)};
    return screen;
}

PhysicalPosition gdk_pointer_position() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return {};
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The scale of the monitor under the pointer matches the one used in describe(), so the result
    // can be compared with that monitor's record.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return {x * scale, y * scale};
}

}  // namespace tandlet::platform::gtk
