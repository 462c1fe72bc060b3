#pragma once
// xfce4-panel's status tray draws every item at its icon size by scaling down the largest
// picture the item offers, whatever sizes are offered. Read from the panel's settings, that
// size lets the item offer no picture larger, so the panel shows one of them as drawn.
#include <gio/gio.h>

#include <functional>
#include <string_view>

namespace tandlet::platform::gtk {

// The tray's icon size when its settings name none.
inline constexpr int kXfceTrayIconSizeDefault = 22;

// Whether the watcher's process (its /proc comm) is xfce4-panel or its tray plugin's
// wrapper, which scale the largest picture.
bool host_scales_largest_icon(std::string_view process);

// From the panel's settings under "/plugins" (xfconf's GetAllProperties, a{sv}): the
// "icon-size" of the first status tray plugin, or the default when it has none or the
// settings hold no tray.
int xfce_tray_icon_size(GVariant* plugins);

// Asks the panel's settings service on `bus`; `done` runs on the main thread with the size
// (the default when the service cannot answer), never after `cancellable` was cancelled.
void read_xfce_tray_icon_size(GDBusConnection* bus, GCancellable* cancellable,
                              std::function<void(int)> done);

}  // namespace tandlet::platform::gtk
