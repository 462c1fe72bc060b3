#pragma once
#include "command/command_table.h"
#include "platform/platform.h"

namespace tandlet::appearance {

// `appearance_get`: the current AppearanceSnapshot.
void register_appearance_commands(command::CommandTable& table);

}  // namespace tandlet::appearance
