#pragma once
// --export-history, run in the launching process with or without a running instance.
#include <ostream>

#include "platform/gtk/command_line.h"

namespace tandlet::platform::gtk {

// 0 when written; 2 for a bad format or date, or no history database; 1 when reading or
// writing failed. Every failure is one line on `err`.
int export_history(const CliRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tandlet::platform::gtk
