#pragma once
// The desktop's Do Not Disturb switch, found through whoever serves notifications:
//   GNOME          the org.gnome.desktop.notifications key show-banners (GSettings), false
//   KDE Plasma     org.freedesktop.Notifications Inhibit / UnInhibit (the server ends the
//                  inhibition by itself when the program dies)
//   Xfce           xfce4-notifyd's do-not-disturb, channel xfce4-notifyd (xfconf over D-Bus)
//   dunst          its paused property (org.dunstproject.cmd0), as dunstctl set-paused does
// Elsewhere it says once that the desktop offers no switch and does nothing.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tandlet::platform::gtk {

// Which switch a notification server's name (GetServerInformation) and the session's
// XDG_CURRENT_DESKTOP point to: "gnome", "plasma", "xfce", "dunst", or empty for none.
std::string do_not_disturb_kind(const std::string& server_name, const std::string& desktops);

class DesktopDoNotDisturb : public DoNotDisturb {
  public:
    Result<Json> current() override;
    Status turn_on(const Json& restore_to) override;
    Status restore(const Json& restore_to) override;

  private:
    std::mutex mutex_;
    std::optional<uint32_t> inhibition_;  // Plasma's cookie while we hold one
    std::atomic<bool> said_none_{false};
};

}  // namespace tandlet::platform::gtk
