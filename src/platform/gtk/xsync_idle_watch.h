#pragma once
// Idle and back from the X server's IDLETIME counter: one SYNC alarm fires when the counter
// climbs past the threshold, another when input sets it back. The server tells us; nothing
// polls.
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace tandlet::platform::gtk {

class XSyncIdleWatch {
  public:
    using Changed = std::function<void(PresenceSignal)>;
    // Nothing, with the reason in `why_not`, when the display is not X11 or its server has no
    // SYNC extension or IDLETIME counter.
    static std::unique_ptr<XSyncIdleWatch> start(int64_t idle_after_ms, Changed changed,
                                                 std::string& why_not);
    ~XSyncIdleWatch();
    XSyncIdleWatch(const XSyncIdleWatch&) = delete;
    XSyncIdleWatch& operator=(const XSyncIdleWatch&) = delete;

    // How long the user has given no input, as the counter says now.
    int64_t inactive_ms() const;

    struct Alarms;  // the X side, kept out of this header

  private:
    XSyncIdleWatch() = default;

    std::unique_ptr<Alarms> alarms_;
};

}  // namespace tandlet::platform::gtk
