#pragma once
// Everything a page can ask: the application commands of every feature by exact name, and
// the platform facilities named "area:operation", checked against the pages' capability.
// The backends reach this through the seam (App::page_request); the root wires it at start.
#include <string>

#include "command/command_table.h"
#include "platform/platform.h"

namespace tandlet::app {

// The application commands, built once.
const CommandTable& application_commands();

// Entry point of the bridge: a facility when the name holds a colon, else a command.
Result<Json> handle_page_request(platform::App& app, const std::string& window,
                                 const std::string& command, const Json& args);

}  // namespace tandlet::app
