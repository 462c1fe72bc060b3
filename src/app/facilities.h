#pragma once
// Platform facilities the pages reach through the command channel ("area:operation").
#include <string>

#include "app/command_table.h"

namespace tandlet::app {

// Facilities granted to every page; anything else is refused.
bool facility_granted(const std::string& name);

// Adds a facility implementation to this application (the updater registers its own).
void register_facility(platform::App& app, const std::string& name, CommandHandler handler);

Result<Json> invoke_facility(platform::App& app, const std::string& window, const std::string& name,
                             const Json& args);

}  // namespace tandlet::app
