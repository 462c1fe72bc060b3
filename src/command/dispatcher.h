#pragma once
// Everything a page can ask: application commands by exact name and the platform
// facilities named "area:operation", checked against the pages' capability.
#include <string>

#include "command/command_table.h"

namespace tandlet::app {

// The application commands, built once.
const CommandTable& application_commands();

Result<Json> dispatch_command(platform::App& app, const std::string& window,
                              const std::string& command, const Json& args);

// Entry point of the bridge: a facility when the name holds a colon, else a command.
Result<Json> handle_page_request(platform::App& app, const std::string& window,
                                 const std::string& command, const Json& args);

}  // namespace tandlet::app
