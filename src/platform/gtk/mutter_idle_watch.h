#pragma once
// Idle and back from GNOME's org.gnome.Mutter.IdleMonitor on the session bus: a watch that
// fires after the idle threshold, then a one-time watch that fires at the next input.
#include <gio/gio.h>

#include <functional>
#include <memory>

#include "platform/gtk/bus_signal.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

bool mutter_idle_monitor_present(GDBusConnection* session);

class MutterIdleWatch : public std::enable_shared_from_this<MutterIdleWatch> {
  public:
    using Changed = std::function<void(PresenceSignal)>;
    static std::shared_ptr<MutterIdleWatch> start(GDBusConnection* session, int64_t idle_after_ms,
                                                  Changed changed);
    // Removes the watches from the monitor.
    ~MutterIdleWatch();

    // How long the user has given no input, as far as the watches tell: from the threshold
    // on; 0 before it. The monitor is not asked: the main loop never waits on another program.
    int64_t inactive_ms() const;

  private:
    void add_watch(const char* method, GVariant* parameters, bool idle);
    void fired(guint32 id);

    Owned<GDBusConnection> bus_;
    Changed changed_;
    BusSignal fired_;
    guint32 idle_watch_ = 0;
    guint32 active_watch_ = 0;
    int64_t idle_after_ms_ = 0;
    int64_t idle_since_ms_ = -1;  // GLib's monotonic clock when the user's last input was
};

}  // namespace tandlet::platform::gtk
