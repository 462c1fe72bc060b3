/*
 * Opens and hides the activity window through the app, and registers both operations as commands.
 * Each command handler passes its context's app to one of the two functions, whose Status
 * null_reply turns into the command's result. No state is kept here.
 */
#include "activity/activity.h"

namespace tandlet::activity {

namespace {

constexpr const char* kActivityUnavailable = "Activity window is unavailable";

}  // namespace

Status activity_open(platform::App& app) {
    // The popover would otherwise float above the window the user just asked for.
    if (app.has_window(kPopoverLabel)) (void)app.hide_window(kPopoverLabel);
    // Tested after the popover step, so the popover has already been told to hide even when this
    // fails.
    if (!app.has_window(kActivityLabel)) return fail(kActivityUnavailable);
    if (Status shown = app.show_window(kActivityLabel); !shown)
        return fail("Failed to show activity window: " + shown.error());
    // A failure here leaves the window shown: the earlier steps are not undone.
    if (Status focused = app.focus_window(kActivityLabel); !focused)
        return fail("Failed to focus activity window: " + focused.error());
    return {};
}

Status activity_hide(platform::App& app) {
    if (!app.has_window(kActivityLabel)) return fail(kActivityUnavailable);
    if (Status hidden = app.hide_window(kActivityLabel); !hidden)
        return fail("Failed to hide activity window: " + hidden.error());
    return {};
}

void register_activity_commands(command::CommandTable& table) {
    table.add("activity_open", [](const command::CommandContext& ctx) -> Result<Json> {
        return command::null_reply(activity_open(ctx.app));
    });
    table.add("activity_hide", [](const command::CommandContext& ctx) -> Result<Json> {
        return command::null_reply(activity_hide(ctx.app));
    });
}

}  // namespace tandlet::activity
