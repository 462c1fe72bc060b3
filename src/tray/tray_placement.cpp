/*
 * Works out where the popover goes for a click on the tray icon. place_popover finds the monitor
 * and the window size, then popover_position centres the popover on the click, or on the icon when
 * the click looks unreliable, and keeps it inside the work area.
 */
#include "tray/tray_placement.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"

namespace tandlet::tray {

namespace {

// Both edges count as inside.
bool work_area_spans_x(const platform::Monitor& m, double x) {
    double left = m.work_area.position.x;
    return left <= x && x <= left + double(m.work_area.size.width);
}

bool in_lower_half(const platform::Monitor& m, double y) {
    return y >= m.position.y + double(m.size.height) / 2;
}

}  // namespace

platform::LogicalPosition tray_near_point(platform::LogicalPosition click,
                                          const platform::Rect& icon) {
    // The tolerance is four times the icon's longer side but at least 96: a 22 by 22 icon gives
    // 96, a 40 by 40 one gives 160. A click farther than that from the centre on either axis is
    // replaced by the centre.
    double tolerance = std::max(4 * std::max(icon.width, icon.height), 96.0);
    platform::LogicalPosition centre{icon.x + icon.width / 2, icon.y + icon.height / 2};
    if (std::abs(click.x - centre.x) <= tolerance && std::abs(click.y - centre.y) <= tolerance)
        return click;
    return centre;
}

std::optional<platform::Monitor> tray_click_monitor(const platform::App& app,
                                                    platform::LogicalPosition click,
                                                    const platform::Rect& icon) {
    // Tried in order: the click itself, the corrected point, then the primary monitor, which may
    // be absent too.
    if (auto m = app.monitor_from_point(click.x, click.y)) return m;
    platform::LogicalPosition near = tray_near_point(click, icon);
    if (auto m = app.monitor_from_point(near.x, near.y)) return m;
    return app.primary_monitor();
}

platform::PhysicalPosition popover_position(platform::LogicalPosition click,
                                            const platform::Rect& icon,
                                            const std::optional<platform::Monitor>& monitor,
                                            platform::PhysicalSize popover) {
    double anchor_x =
        monitor && work_area_spans_x(*monitor, click.x) ? click.x : tray_near_point(click, icon).x;
    // std::round rounds halves away from zero.
    double x = std::round(anchor_x - double(popover.width) / 2);
    // With no monitor there is nothing to clamp to, so the popover goes directly below the icon.
    if (!monitor) return {round_to_int32(x), round_to_int32(icon.y + icon.height)};

    const platform::WorkArea& work = monitor->work_area;
    double left = work.position.x;
    double right = left + double(work.size.width) - double(popover.width);
    // On a work area from 0 to 1920 with a popover 400 wide, a click at 1900 gives 1700, which is
    // pulled back to 1520. If the area is only 300 wide, right is -100 and the result is 0.
    x = std::max(std::min(x, right), left);  // the left edge wins on a narrow work area
    double y = work.position.y;
    // A click in the lower half of the monitor puts the popover at the bottom of the work area,
    // otherwise it sits at the top.
    if (in_lower_half(*monitor, click.y))
        y = work.position.y + double(work.size.height) - double(popover.height);
    return {round_to_int32(x), round_to_int32(y)};
}

platform::PhysicalPosition place_popover(const platform::App& app, const std::string& label,
                                         platform::LogicalPosition click,
                                         const platform::Rect& icon) {
    auto monitor = tray_click_monitor(app, click, icon);
    double scale = monitor ? monitor->scale_factor : 1.0;
    // An estimate from the nominal size and the monitor's scale, kept only when the window's real
    // outer size is not available.
    platform::PhysicalSize size{uint32_t(std::lround(kPopoverWidth * scale)),
                                uint32_t(std::lround(kPopoverHeight * scale))};
    if (auto outer = app.outer_size(label)) size = *outer;
    return popover_position(click, icon, monitor, size);
}

}  // namespace tandlet::tray
