#pragma once
// The focus history's commands and the timer worker's recording of a completed focus period.
#include <cstdint>

#include "command/command_table.h"
#include "common/result.h"
#include "history/records.h"
#include "platform/platform.h"

namespace tandlet::data {

// Stores a focus period that ended now (the application's wall clock) and lasted
// `duration_seconds`, both instants in local time with the offset in force at each.
Result<FocusSession> record_completed_focus_session(platform::App& app, uint32_t duration_seconds);

void register_data_commands(app::CommandTable& table);

}  // namespace tandlet::data
