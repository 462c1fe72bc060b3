#pragma once
// Where the popover goes for a tray click: under the top panel at the click, kept inside the
// work area of the click's monitor. A panel at the bottom of the screen (common on Linux)
// turns this around: a click in the lower half of its monitor opens the popover upwards,
// its bottom on the bottom of the work area.
#include <optional>

#include "common/windows.h"
#include "platform/platform.h"

namespace tandlet::tray {

// The click itself when it lies within the tolerance of the icon, else the icon's centre.
platform::LogicalPosition tray_near_point(platform::LogicalPosition click,
                                          const platform::Rect& icon);

// The monitor containing the click, else the one containing the near point, else the primary.
std::optional<platform::Monitor> tray_click_monitor(const platform::App& app,
                                                    platform::LogicalPosition click,
                                                    const platform::Rect& icon);

// Top-left corner of the popover in physical pixels. `popover` is its outer size.
platform::PhysicalPosition popover_position(platform::LogicalPosition click,
                                            const platform::Rect& icon,
                                            const std::optional<platform::Monitor>& monitor,
                                            platform::PhysicalSize popover);

// The whole rule against the live monitors and the popover's current outer size.
platform::PhysicalPosition place_popover(const platform::App& app, const std::string& label,
                                         platform::LogicalPosition click,
                                         const platform::Rect& icon);

}  // namespace tandlet::tray
