#pragma once
// Runs a page's command by its exact name from a table of commands.
#include <string>

#include "command/command_table.h"

namespace tandlet::command {

// The command's reply, or "command <name> not found" when the table has no such command.
Result<Json> dispatch_command(const CommandTable& table, platform::App& app,
                              const std::string& window, const std::string& command,
                              const Json& args);

}  // namespace tandlet::command
