#pragma once
// Whether anything on this desktop can show a tray icon: a StatusNotifierWatcher on the
// session bus (the panels of KDE, Xfce, Cinnamon, MATE, waybar, the AppIndicator extension of
// GNOME) or an XEmbed system tray manager on the X screen. Main thread.
#include <gio/gio.h>

namespace tandlet::platform::gtk {

inline constexpr const char* kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";

// `bus` may be null (no session bus): then only the XEmbed tray counts.
bool tray_host_present(GDBusConnection* bus);

}  // namespace tandlet::platform::gtk
