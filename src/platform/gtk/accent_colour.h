#pragma once
// The system accent colour: the XDG desktop portal's "org.freedesktop.appearance"
// "accent-color" setting, else the GTK theme's selected background colour.
#include <mutex>
#include <optional>

#include "platform/platform.h"

namespace tandlet::platform::gtk {

// The portal's accent colour, asked on the session bus with a short timeout; nothing when no
// portal answers or the user set none. Any thread.
std::optional<AccentColor> portal_accent_colour();

class AccentSource {
  public:
    // Main thread: reads the theme's selected background colour once, as the fallback.
    void read_theme_colour();
    // Any thread: the portal's colour, else the theme's.
    std::optional<AccentColor> current();

  private:
    std::mutex mutex_;
    std::optional<AccentColor> theme_;
};

}  // namespace tandlet::platform::gtk
