#include "updater/facilities.h"

#include <memory>

#include "app/facilities.h"
#include "updater/updater.h"

namespace tandlet::updater {

namespace {

// `timeoutMs` is optional; absent or null means the updater's own default.
Result<long> timeout_arg(const app::CommandContext& ctx, long fallback) {
    if (!ctx.args.is_object() || !ctx.args.contains("timeoutMs") ||
        ctx.args.at("timeoutMs").is_null())
        return fallback;
    auto ms = ctx.count_arg("timeoutMs");
    if (!ms) return std::move(ms).take_error();
    return *ms == 0 ? fallback : static_cast<long>(*ms);
}

Result<Json> check(const app::CommandContext& ctx) {
    auto state = ctx.state<UpdaterState>();
    if (!state) return std::move(state).take_error();
    auto timeout = timeout_arg(ctx, kDefaultCheckTimeoutMs);
    if (!timeout) return std::move(timeout).take_error();
    return check_for_update(**state, *timeout);
}

Result<Json> install(const app::CommandContext& ctx) {
    auto state = ctx.state<UpdaterState>();
    if (!state) return std::move(state).take_error();
    auto rid = ctx.count_arg("rid");
    if (!rid) return std::move(rid).take_error();
    auto timeout = timeout_arg(ctx, kDefaultDownloadTimeoutMs);
    if (!timeout) return std::move(timeout).take_error();
    // Progress goes to the window that asked, not to every page.
    platform::App& app = ctx.app;
    const std::string window = ctx.window;
    Status done = download_and_install(**state, *rid, *timeout, [&](const Json& progress) {
        (void)app.emit("updater:progress", progress, window);
    });
    if (!done) return std::move(done).take_error();
    return Json(nullptr);
}

Result<Json> close(const app::CommandContext& ctx) {
    auto state = ctx.state<UpdaterState>();
    if (!state) return std::move(state).take_error();
    auto rid = ctx.count_arg("rid");
    if (!rid) return std::move(rid).take_error();
    (*state)->release(*rid);
    return Json(nullptr);
}

}  // namespace

void register_updater_facilities(platform::App& app) {
    app.manage(std::make_shared<UpdaterState>(embedded_config(), [&app] { return app.ending(); }));
    app::register_facility(app, "updater:check", check);
    app::register_facility(app, "updater:download_and_install", install);
    app::register_facility(app, "updater:close", close);
}

}  // namespace tandlet::updater
