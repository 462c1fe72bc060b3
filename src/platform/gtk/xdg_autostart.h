#pragma once
// Start at login as an XDG autostart entry: "$XDG_CONFIG_HOME/autostart/<app id>.desktop"
// that starts this program, with no extra arguments.
#include "platform/platform.h"

namespace tandlet::platform::gtk {

class XdgAutostart : public Autostart {
  public:
    Result<bool> is_enabled() override;
    Status enable() override;
    Status disable() override;
};

}  // namespace tandlet::platform::gtk
