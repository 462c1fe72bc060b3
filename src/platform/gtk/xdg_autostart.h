#pragma once
// Start at login as an XDG autostart entry: "$XDG_CONFIG_HOME/autostart/<app id>.desktop"
// that starts this program, with no extra arguments. Enabled while the entry exists and is
// not Hidden=true.
#include "platform/platform.h"

namespace tandlet::platform::gtk {

// One argument of an Exec= value, quoted and escaped as desktop entries require.
std::string desktop_exec_argument(const std::string& argument);

class XdgAutostart : public Autostart {
  public:
    Result<bool> is_enabled() override;
    Status enable() override;
    Status disable() override;
};

}  // namespace tandlet::platform::gtk
