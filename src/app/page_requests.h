#pragma once
// Everything a page can ask: the application commands of every feature by exact name, and
// the platform facilities named "area:operation", checked against the pages' capability.
// The backends reach this through the seam (App::page_request); the root wires it at start.
#include <string>

#include "command/command_table.h"
#include "platform/platform.h"

namespace tandlet::app {

// The application commands, built once.
const command::CommandTable& application_commands();

// A page request run now, on the calling thread: a facility when the name holds a colon,
// else a command.
Result<Json> handle_page_request(platform::App& app, const std::string& window,
                                 const std::string& command, const Json& args);

// Entry point of the bridge (App::page_request): answers at once, except that a command that
// runs off the main thread goes to the background and answers later on the main thread.
void answer_page_request(platform::App& app, const std::string& window, const std::string& command,
                         const Json& args, platform::App::PageReply reply);

}  // namespace tandlet::app
