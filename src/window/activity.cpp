/*
 * Brings the activity window up or puts it away, and offers both actions as commands. Each command
 * runs the matching function and turns its status into a JSON result: null on success, the error
 * otherwise.
 */
#include "window/activity.h"

namespace tandlet::window {

namespace {

constexpr const char* kActivityUnavailable = "Activity window is unavailable";

Result<Json> null_or_error(Status status) {
    if (!status) return std::move(status).take_error();
    return Json(nullptr);
}

}  // namespace

// The popover is hidden before the activity window is looked up, so it is gone even if this call
// then fails. A failure to hide it is ignored; one to focus the activity window is reported with
// that window already shown.
Status activity_open(platform::App& app) {
    // The popover would otherwise float above the window the user just asked for.
    if (app.has_window(kPopoverLabel)) (void)app.hide_window(kPopoverLabel);
    if (!app.has_window(kActivityLabel)) return fail(kActivityUnavailable);
    if (Status shown = app.show_window(kActivityLabel); !shown)
        return fail("Failed to show activity window: " + shown.error());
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

void register_activity_commands(app::CommandTable& table) {
    table.add("activity_open", [](const app::CommandContext& ctx) -> Result<Json> {
        return null_or_error(activity_open(ctx.app));
    });
    table.add("activity_hide", [](const app::CommandContext& ctx) -> Result<Json> {
        return null_or_error(activity_hide(ctx.app));
    });
}

}  // namespace tandlet::window
