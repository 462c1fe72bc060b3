#pragma once
// Notifications through the freedesktop notification service (org.freedesktop.Notifications)
// on the session bus. Both calls block the calling thread (the timer worker) until the server
// answered; GDBus synchronous calls on the shared connection are safe from any thread.
#include "platform/platform.h"

namespace tandlet::platform::gtk {

// The freedesktop sound theme name for a sound named by the portable code ("Glass" is the
// gentle "complete" chime); other names pass through unchanged.
std::string freedesktop_sound_name(const std::string& sound);

class DbusNotifier : public Notifier {
  public:
    // Granted whenever a notification server answers GetServerInformation; the server's own
    // settings decide what the user sees. No server: its D-Bus error.
    Result<bool> request_authorization() override;
    Status post(const Notification& notification) override;
};

}  // namespace tandlet::platform::gtk
