/*
 * Shows the notch window once two independent signals have both arrived, the page being ready and
 * notch mode wanting it, whichever comes last.
 */
#include "display_mode/notch.h"

#include "display_mode/notch_geometry.h"

namespace tandlet::display_mode {

NotchState& notch_state(platform::App& app) {
    return app.required_state<NotchState>();
}

Status show_notch_window_if_ready(platform::App& app) {
    const NotchState& state = notch_state(app);
    // Waiting is not an error: each side sets its own flag before calling here, so the later of
    // the two gets past this test.
    if (!state.window_ready || !state.wants_visibility || !app.has_window(kNotchLabel)) return {};
    return with_context(app.show_window(kNotchLabel), "Failed to show notch window: ");
}

Status notch_window_ready(platform::App& app) {
    notch_state(app).window_ready = true;
    return show_notch_window_if_ready(app);
}

void register_notch_commands(command::CommandTable& table) {
    table.add("notch_geometry", [](const command::CommandContext& ctx) -> Result<Json> {
        return to_json(current_notch_geometry(ctx.app));
    });
    table.add("notch_window_ready", [](const command::CommandContext& ctx) -> Result<Json> {
        return command::null_reply(notch_window_ready(ctx.app));
    });
}

}  // namespace tandlet::display_mode
