#pragma once
// The user's presence on the Linux desktop, from whatever the session offers: screen lock
// from the screen savers and logind, suspend from logind, idle from GNOME's idle monitor or
// else the X server's idle counter. Every source is optional: one that is missing is named
// once on standard error and the others go on. Sources exist only while a watch runs.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/gtk/bus_signal.h"
#include "platform/gtk/logind_watch.h"
#include "platform/gtk/mutter_idle_watch.h"
#include "platform/gtk/screen_saver_watch.h"
#include "platform/gtk/xsync_idle_watch.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

class DesktopPresence : public Presence {
  public:
    DesktopPresence() = default;
    DesktopPresence(const DesktopPresence&) = delete;
    DesktopPresence& operator=(const DesktopPresence&) = delete;
    ~DesktopPresence() override { stop(); }

    void watch(int64_t idle_after_ms, std::function<void(const PresenceChange&)> changed) override;
    void stop() override;

  private:
    void tell(PresenceSignal signal);
    int64_t inactive_ms() const;
    void start_idle(int64_t idle_after_ms);

    std::function<void(const PresenceChange&)> changed_;
    std::optional<ScreenSaverWatch> screen_saver_;
    std::shared_ptr<LogindWatch> logind_;
    std::shared_ptr<MutterIdleWatch> mutter_;
    std::unique_ptr<XSyncIdleWatch> xsync_;
    // Each missing source is told once per run of the program.
    bool told_screen_saver_ = false;
    bool told_logind_ = false;
    bool told_idle_ = false;
};

}  // namespace tandlet::platform::gtk
