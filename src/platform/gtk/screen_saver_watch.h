#pragma once
// The screen savers' word on the lock: ActiveChanged of org.freedesktop.ScreenSaver (KDE,
// Xfce and others) and of org.gnome.ScreenSaver (GNOME), on the session bus.
#include <gio/gio.h>

#include <functional>

#include "platform/gtk/bus_signal.h"

namespace tandlet::platform::gtk {

// Whether either screen saver service is on the bus.
bool screen_saver_present(GDBusConnection* session);

class ScreenSaverWatch {
  public:
    // `changed` runs with true when a screen saver locks the screen, false when it ends.
    ScreenSaverWatch(GDBusConnection* session, std::function<void(bool active)> changed);

  private:
    BusSignal freedesktop_;
    BusSignal gnome_;
};

}  // namespace tandlet::platform::gtk
