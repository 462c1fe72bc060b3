#pragma once
// The display's monitors (GdkMonitor) in physical pixels, and the main screen record in
// points (origin bottom-left, y up). Main thread only.
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace tandlet::platform::gtk {

std::vector<Monitor> gdk_monitors();
std::optional<Monitor> gdk_primary_monitor();
std::optional<Monitor> gdk_monitor_at(double x, double y);
// The primary monitor as a main screen: origin at its bottom-left, y up, in logical points.
// Linux reports no notch: the safe-area insets are zero and there are no auxiliary areas.
std::optional<MainScreen> gdk_main_screen();
// Where the pointer is, in physical pixels; (0, 0) when there is no pointer.
PhysicalPosition gdk_pointer_position();

}  // namespace tandlet::platform::gtk
