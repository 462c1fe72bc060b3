#include "history/commands.h"

#include <chrono>
#include <ctime>

#include "history/dates.h"
#include "history/repository.h"
#include "history/store.h"

namespace tandlet::data {

namespace {

// Arguments are read first (as the command layer decodes them); then the command opens its
// own connection, runs its operation and closes the connection on return.
template <class Operation>
Result<Json> on_store(const app::CommandContext& ctx, Operation&& operation) {
    auto db = open_store(ctx.app);
    if (!db) return std::move(db).take_error();
    auto result = operation(*db);
    if (!result) return std::move(result).take_error();
    return to_json(*result);
}

}  // namespace

Result<FocusSession> record_completed_focus_session(platform::App& app, uint32_t duration_seconds) {
    using namespace std::chrono;
    // The process's TZ may have changed since the zone rules were last loaded.
    tzset();
    const SysNanos ended{milliseconds(app.wall_ms())};
    const SysNanos started = ended - seconds(duration_seconds);
    // Across a daylight-saving change the start and the end carry different offsets.
    const seconds end_offset = local_utc_offset(floor<seconds>(ended));
    const seconds start_offset = local_utc_offset(floor<seconds>(started));

    auto db = open_store(app);
    if (!db) return std::move(db).take_error();
    return insert_completed_session(
        *db, NewFocusSession{format_rfc3339(started, start_offset),
                             format_rfc3339(ended, end_offset), duration_seconds});
}

void register_data_commands(app::CommandTable& table) {
    table.add("focus_session_save", [](const app::CommandContext& ctx) -> Result<Json> {
        auto started = ctx.string_arg("startedAt");
        if (!started) return std::move(started).take_error();
        auto ended = ctx.string_arg("endedAt");
        if (!ended) return std::move(ended).take_error();
        auto duration = ctx.count_arg("durationSeconds");
        if (!duration) return std::move(duration).take_error();
        return on_store(ctx, [&](Connection& db) {
            return insert_completed_session(db, NewFocusSession{*started, *ended, *duration});
        });
    });
    table.add("focus_daily_summary", [](const app::CommandContext& ctx) -> Result<Json> {
        auto date = ctx.string_arg("date");
        if (!date) return std::move(date).take_error();
        return on_store(ctx, [&](Connection& db) { return daily_summary(db, *date); });
    });
    table.add("focus_hourly_summary", [](const app::CommandContext& ctx) -> Result<Json> {
        auto start = ctx.string_arg("startDate");
        if (!start) return std::move(start).take_error();
        auto end = ctx.string_arg("endDate");
        if (!end) return std::move(end).take_error();
        return on_store(ctx, [&](Connection& db) { return hourly_summary(db, *start, *end); });
    });
    table.add("focus_streak", [](const app::CommandContext& ctx) -> Result<Json> {
        auto today = ctx.string_arg("today");
        if (!today) return std::move(today).take_error();
        return on_store(ctx, [&](Connection& db) { return streak_summary(db, *today); });
    });
    table.add("focus_statistics", [](const app::CommandContext& ctx) -> Result<Json> {
        auto today = ctx.string_arg("today");
        if (!today) return std::move(today).take_error();
        return on_store(ctx, [&](Connection& db) { return focus_statistics(db, *today); });
    });
    table.add("focus_heatmap", [](const app::CommandContext& ctx) -> Result<Json> {
        auto start = ctx.string_arg("startDate");
        if (!start) return std::move(start).take_error();
        auto end = ctx.string_arg("endDate");
        if (!end) return std::move(end).take_error();
        return on_store(ctx, [&](Connection& db) { return heatmap(db, *start, *end); });
    });
}

}  // namespace tandlet::data
