#pragma once
// Platform facilities the pages reach through the command channel ("area:operation").
#include <string>

#include "command/command_table.h"
#include "platform/platform.h"

namespace tandlet::app {

// Adds a facility implementation to this application (the updater registers its own).
void register_facility(platform::App& app, const std::string& name,
                       command::CommandHandler handler);

// A facility for a window's page: refused unless the window table grants it to that window.
Result<Json> invoke_facility(platform::App& app, const std::string& window, const std::string& name,
                             const Json& args);

}  // namespace tandlet::app
