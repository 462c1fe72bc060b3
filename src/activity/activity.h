#pragma once
// The activity window (focus history): shown on request from a page or the tray menu, with
// the popover put away first so the two never overlap.
#include "command/command_table.h"
#include "common/result.h"
#include "common/windows.h"
#include "platform/platform.h"

namespace tandlet::activity {

// Hides the popover when it exists, then shows and focuses the activity window. Main thread.
Status activity_open(platform::App& app);
// Hides the activity window. Main thread.
Status activity_hide(platform::App& app);

void register_activity_commands(command::CommandTable& table);

}  // namespace tandlet::activity
