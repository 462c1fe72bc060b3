#pragma once
// Notifications through the freedesktop notification service (org.freedesktop.Notifications)
// on the session bus. Both calls block the calling thread (the timer worker) until the server
// answered; GDBus synchronous calls on the shared connection are safe from any thread.
#include <gio/gio.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/gtk/bus_signal.h"

#include "platform/platform.h"

namespace tandlet::platform::gtk {

// The freedesktop sound theme name for a sound named by the portable code ("Glass" is the
// gentle "complete" chime); other names pass through unchanged.
std::string freedesktop_sound_name(const std::string& sound);

// The embedded icon that goes with a notification when no desktop entry is installed.
inline constexpr const char* kEmbeddedIcon = "/app/tandlet/icons/128x128.png";

// Whether the program's desktop entry is installed where the desktop looks for entries.
bool desktop_entry_installed();
// The hints that name the program and carry its icon: the desktop-entry hint where the entry
// is installed, otherwise the embedded icon as image-data (once the resources are registered).
void add_identity_hints(GVariantBuilder* hints, bool installed);

class DbusNotifier : public Notifier {
  public:
    // Granted whenever a notification server answers GetServerInformation; the server's own
    // settings decide what the user sees. No server: its D-Bus error.
    Result<bool> request_authorization() override;
    // A notification with actions is answered through the server's ActionInvoked signal,
    // heard on the main thread while some such notification is still open.
    Status post(const Notification& notification) override;

  private:
    struct Answers {
        std::mutex mutex;
        std::map<guint32, std::function<void(const std::string&)>> waiting;
        BusSignal invoked;
        BusSignal closed;
    };
    void wait_for_answer(GDBusConnection* bus, guint32 id,
                         std::function<void(const std::string&)> on_action);

    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
};

}  // namespace tandlet::platform::gtk
