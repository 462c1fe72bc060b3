#pragma once
#include "command/command_table.h"
#include "platform/platform.h"

namespace tandlet::system {

// `appearance_get`: the current AppearanceSnapshot.
void register_appearance_commands(app::CommandTable& table);

}  // namespace tandlet::system
