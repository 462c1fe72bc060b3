#pragma once
// The pages' `updater:check`, `updater:download_and_install` and `updater:close`.
#include <string>
#include <utility>
#include <vector>

#include "command/command_table.h"
#include "platform/platform.h"

namespace tandlet::updater {

// Manages the updater's state (with the program's own configuration) on `app`.
void manage_updater_state(platform::App& app);

// The three facilities by name, for the composition root to add to the facility table.
std::vector<std::pair<std::string, command::CommandHandler>> updater_facilities();

}  // namespace tandlet::updater
