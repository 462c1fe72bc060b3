#pragma once
// Whether anything on this desktop can show a tray icon: a StatusNotifierWatcher on the
// session bus (the panels of KDE, Xfce, Cinnamon, MATE, waybar, the AppIndicator extension of
// GNOME) or an XEmbed system tray manager on the X screen. Main thread.
#include <gio/gio.h>

#include <string_view>

namespace tandlet::platform::gtk {

inline constexpr const char* kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";

// `bus` may be null (no session bus): then only the XEmbed tray counts.
bool tray_host_present(GDBusConnection* bus);

// Whether the panel whose watcher runs in the process named `process` (its /proc comm) draws
// an item's label (XAyatanaLabel) beside the icon: GNOME Shell's AppIndicator extension, the
// indicator applets of MATE and Budgie. Plasma, xfce4-panel and unknown panels do not.
bool host_draws_labels(std::string_view process);

}  // namespace tandlet::platform::gtk
