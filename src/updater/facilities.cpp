/*
 * Connects the pages' updater calls to the updater: each handler takes the managed UpdaterState
 * and its arguments from the context, calls the updater and turns the outcome into a JSON reply.
 * manage_updater_state has to put the state on the app before a handler can find it.
 */
#include "updater/facilities.h"

#include <memory>

#include "updater/updater.h"

namespace tandlet::updater {

namespace {

// `timeoutMs` is optional; absent or null means the updater's own default.
Result<long> timeout_arg(const command::CommandContext& ctx, long fallback) {
    if (!ctx.args.is_object() || !ctx.args.contains("timeoutMs") ||
        ctx.args.at("timeoutMs").is_null())
        return fallback;
    auto ms = TRY(ctx.count_arg("timeoutMs"));
    // Zero also selects the default: 0 gives the fallback, 5000 gives 5000 ms.
    return ms == 0 ? fallback : static_cast<long>(ms);
}

Result<Json> check(const command::CommandContext& ctx) {
    auto state = TRY(ctx.state<UpdaterState>());
    auto timeout = TRY(timeout_arg(ctx, kDefaultCheckTimeoutMs));
    return check_for_update(*state, timeout);
}

Result<Json> install(const command::CommandContext& ctx) {
    auto state = TRY(ctx.state<UpdaterState>());
    auto rid = TRY(ctx.count_arg("rid"));
    auto timeout = TRY(timeout_arg(ctx, kDefaultDownloadTimeoutMs));
    // Progress goes to the window that asked, not to every page.
    platform::App& app = ctx.app;
    const std::string window = ctx.window;
    // The callback refers to locals of this call, so it must not be kept once download_and_install
    // has returned. A progress event that cannot be sent does not stop the install.
    Status done = download_and_install(*state, rid, timeout, [&](const Json& progress) {
        (void)app.emit("updater:progress", progress, window);
    });
    return command::null_reply(std::move(done));
}

Result<Json> close(const command::CommandContext& ctx) {
    auto state = TRY(ctx.state<UpdaterState>());
    auto rid = TRY(ctx.count_arg("rid"));
    state->release(rid);
    return Json(nullptr);
}

}  // namespace

void manage_updater_state(platform::App& app) {
    // The second argument lets the updater ask whether the program is ending. It holds the app by
    // reference, so it must not be called after the app is gone.
    app.manage(std::make_shared<UpdaterState>(embedded_config(), [&app] { return app.ending(); }));
}

std::vector<std::pair<std::string, command::CommandHandler>> updater_facilities() {
    return {{"updater:check", check},
            {"updater:download_and_install", install},
            {"updater:close", close}};
}

}  // namespace tandlet::updater
