/*
 * Runs the update window on behalf of the pages: Settings may ask for a check, and the other
 * operations are accepted only from the update window itself. update_open stores the request in
 * the shared UpdateRequestState, creates the window if it is missing and sends it an event;
 * update_take_request then hands the stored request over and clears it. Each operation checks the
 * caller's label before it changes anything.
 */
#include "update_window/update.h"

namespace tandlet::update_window {

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const platform::WindowSpec& update_window_spec() {
    static const platform::WindowSpec spec = {kUpdateLabel,
                                              "Tandlet Update",
                                              "index.html?window=update",
                                              440,
                                              360,
                                              false,
                                              true,
                                              false,
                                              true,
                                              false,
                                              false,
                                              platform::PageLoad::AtCreation};
    return spec;
}

namespace {

constexpr const char* kOnlySettings = "Only Settings can request an update check";
constexpr const char* kOnlyUpdateWindow = "Only the update window can manage update state";
constexpr const char* kUpdateCheck = "update:check";
constexpr const char* kUpdateDismissed = "update:dismissed";

// Relies on the label coming from the command context; a name taken from a page's own arguments
// would prove nothing.
Status require_update_window_caller(const std::string& requesting_window) {
    if (requesting_window != kUpdateLabel) return fail(kOnlyUpdateWindow);
    return {};
}

// Closing only hides the window: it lives until the application quits, and its page keeps
// its state. The pages hear of the dismissal so a pending check can be let go.
void install_close_handling(platform::App& app) {
    // The dismissal is sent without a target window, unlike the check event in update_open, which
    // names one. A failed send does not keep the window from being hidden.
    app.set_close_handler(kUpdateLabel, [&app] {
        (void)app.emit(kUpdateDismissed, Json(nullptr));
        (void)app.hide_window(kUpdateLabel);
    });
}

Status create_update_window(platform::App& app) {
    if (Status created = app.create_window(update_window_spec()); !created)
        return fail("Failed to create update window: " + created.error());
    // Attached at each creation, so a window made here is not handed on without the rule that
    // closing hides it.
    install_close_handling(app);
    return {};
}

// Stops at the first failure: a window that could not be shown is not focused, while one that
// could not be focused stays shown and still yields an error.
Status show_and_focus(platform::App& app) {
    if (Status shown = app.show_window(kUpdateLabel); !shown)
        return fail("Failed to show update window: " + shown.error());
    if (Status focused = app.focus_window(kUpdateLabel); !focused)
        return fail("Failed to focus update window: " + focused.error());
    return {};
}

}  // namespace

// The request is recorded before any window work, so a page that was not yet listening when the
// event went out can still collect it with update_take_request. A later failure does not undo the
// recording: the request stays pending for the next take.
Status update_open(platform::App& app, const std::string& requesting_window, bool manual) {
    if (requesting_window != kSettingsLabel) return fail(kOnlySettings);
    UpdateRequestState* state = app.state<UpdateRequestState>();
    if (!state) return fail(kUpdateRequestUnavailable);
    // The lock is released here, before any window work or event send.
    auto pending = TRY(record_update_request(*state, manual));

    if (!app.has_window(kUpdateLabel)) {
        if (Status created = create_update_window(app); !created) return created;
    }
    // This tests the flag of this call, not the pending kind. An automatic request that arrives
    // while a manual one waits therefore sends "manual" but does not bring the window forward.
    if (manual) {
        if (Status shown = show_and_focus(app); !shown) return shown;
    }
    if (Status sent = app.emit(kUpdateCheck, to_string(pending), kUpdateLabel); !sent)
        return fail("Failed to emit update request: " + sent.error());
    return {};
}

Result<std::optional<UpdateRequestKind>> update_take_request(UpdateRequestState& state,
                                                             const std::string& requesting_window) {
    // The caller is checked before the take because taking empties the slot: a call from the wrong
    // window must not use up the request.
    TRY(require_update_window_caller(requesting_window));
    return take_update_request(state);
}

Status update_show(platform::App& app, const std::string& requesting_window) {
    if (Status caller = require_update_window_caller(requesting_window); !caller) return caller;
    // A missing window is a success with nothing done, here and in update_hide and
    // update_set_title; only update_open creates one.
    if (!app.has_window(kUpdateLabel)) return {};
    return show_and_focus(app);
}

Status update_hide(platform::App& app, const std::string& requesting_window) {
    if (Status caller = require_update_window_caller(requesting_window); !caller) return caller;
    if (!app.has_window(kUpdateLabel)) return {};
    if (Status hidden = app.hide_window(kUpdateLabel); !hidden)
        return fail("Failed to hide update window: " + hidden.error());
    return {};
}

Status update_set_title(platform::App& app, const std::string& requesting_window,
                        const std::string& title) {
    if (Status caller = require_update_window_caller(requesting_window); !caller) return caller;
    if (!app.has_window(kUpdateLabel)) return {};
    if (Status titled = app.set_title(kUpdateLabel, title); !titled)
        return fail("Failed to set update window title: " + titled.error());
    return {};
}

// The handlers pass on the window label from the context, not from the arguments. A state or
// argument that cannot be had returns its error at TRY, before the operation runs.
void register_update_commands(command::CommandTable& table) {
    table.add("update_open", [](const command::CommandContext& ctx) -> Result<Json> {
        auto manual = TRY(ctx.bool_arg("manual"));
        return command::null_reply(update_open(ctx.app, ctx.window, manual));
    });
    table.add("update_take_request", [](const command::CommandContext& ctx) -> Result<Json> {
        auto state = TRY(ctx.state<UpdateRequestState>());
        // With nothing pending this is still a success, and the page receives null.
        auto kind = TRY(update_take_request(*state, ctx.window));
        return to_json(kind);
    });
    table.add("update_show", [](const command::CommandContext& ctx) -> Result<Json> {
        return command::null_reply(update_show(ctx.app, ctx.window));
    });
    table.add("update_hide", [](const command::CommandContext& ctx) -> Result<Json> {
        return command::null_reply(update_hide(ctx.app, ctx.window));
    });
    table.add("update_set_title", [](const command::CommandContext& ctx) -> Result<Json> {
        auto title = TRY(ctx.string_arg("title"));
        return command::null_reply(update_set_title(ctx.app, ctx.window, title));
    });
}

}  // namespace tandlet::update_window
