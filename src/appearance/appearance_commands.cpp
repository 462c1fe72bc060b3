/*
 * Registers the command with which a page reads the appearance, computed afresh from the platform
 * at each call.
 */
#include "appearance/appearance_commands.h"

#include "appearance/appearance.h"

namespace tandlet::appearance {

void register_appearance_commands(command::CommandTable& table) {
    table.add("appearance_get", [](const command::CommandContext& ctx) -> Result<Json> {
        return to_json(current_appearance_snapshot(ctx.app));
    });
}

}  // namespace tandlet::appearance
