#pragma once
#include "command/command_table.h"

namespace tandlet::system {

// `appearance_get`: the current AppearanceSnapshot.
void register_appearance_commands(app::CommandTable& table);

}  // namespace tandlet::system
