#pragma once
// Start at login as an XDG autostart entry: "$XDG_CONFIG_HOME/autostart/<app id>.desktop"
// that starts this program, with no extra arguments. Enabled while the entry exists and is
// not Hidden=true.
#include "platform/platform.h"

namespace tandlet::platform::gtk {

// One argument of an Exec= value, quoted and escaped as desktop entries require.
std::string desktop_exec_argument(const std::string& argument);

// The Exec= value that starts `program` with no arguments. GLib refuses an entry whose
// program it cannot find before expanding field codes, so a program path holding "%" (which
// the entry must write "%%") is started through env(1), which GLib finds.
std::string desktop_exec_line(const std::string& program);

class XdgAutostart : public Autostart {
  public:
    Result<bool> is_enabled() override;
    Status enable() override;
    Status disable() override;
};

}  // namespace tandlet::platform::gtk
