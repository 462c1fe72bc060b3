#pragma once
// logind's word on the user's session, on the system bus: the session's Lock and Unlock and
// its LockedHint, and the manager's PrepareForSleep before a suspend and after the wake.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/bus_signal.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

class LogindWatch : public std::enable_shared_from_this<LogindWatch> {
  public:
    using Changed = std::function<void(PresenceSignal)>;
    // Subscribes at once to PrepareForSleep, and to the session's signals once logind has
    // named the session (XDG_SESSION_ID, else the caller's own, "auto"). `failed` runs once
    // with the reason when logind does not answer.
    static std::shared_ptr<LogindWatch> start(GDBusConnection* system, Changed changed,
                                              std::function<void(const std::string&)> failed);

  private:
    void follow_session(const char* path);

    Owned<GDBusConnection> bus_;
    Changed changed_;
    BusSignal sleep_;
    BusSignal lock_;
    BusSignal unlock_;
    BusSignal properties_;
};

}  // namespace tandlet::platform::gtk
