#include "appearance/appearance_commands.h"

#include "appearance/appearance.h"

namespace tandlet::system {

void register_appearance_commands(app::CommandTable& table) {
    table.add("appearance_get", [](const app::CommandContext& ctx) -> Result<Json> {
        return to_json(current_appearance_snapshot(ctx.app));
    });
}

}  // namespace tandlet::system
