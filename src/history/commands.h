#pragma once
// The focus history's commands; the timer worker's recording is in recorder.h.
#include <cstdint>

#include "command/command_table.h"
#include "common/result.h"
#include "history/recorder.h"
#include "history/records.h"
#include "platform/platform.h"

namespace tandlet::history {

void register_data_commands(command::CommandTable& table);

}  // namespace tandlet::history
