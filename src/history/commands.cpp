#include "history/commands.h"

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

void register_data_commands(app::CommandTable& table) {
    // Every command meets the database's file locks, which another program may hold for
    // seconds: they run off the main thread and answer when done.
    auto add = [&table](const char* name, app::CommandHandler handler) {
        table.add(name, std::move(handler), app::CommandRuns::OffMain);
    };
    add("focus_session_save", [](const app::CommandContext& ctx) -> Result<Json> {
        auto started = ctx.string_arg("startedAt");
        if (!started) return std::move(started).take_error();
        auto ended = ctx.string_arg("endedAt");
        if (!ended) return std::move(ended).take_error();
        auto duration = ctx.count_arg("durationSeconds");
        if (!duration) return std::move(duration).take_error();
        const NewFocusSession session{*started, *ended, *duration};
        // A page's end time must be an instant too: the history and its exports hold it.
        if (Status checked = check_saved_session(session); !checked)
            return std::move(checked).take_error();
        return on_store(ctx, [&](Connection& db) { return insert_completed_session(db, session); });
    });
    add("focus_daily_summary", [](const app::CommandContext& ctx) -> Result<Json> {
        auto date = ctx.string_arg("date");
        if (!date) return std::move(date).take_error();
        return on_store(ctx, [&](Connection& db) { return daily_summary(db, *date); });
    });
    add("focus_hourly_summary", [](const app::CommandContext& ctx) -> Result<Json> {
        auto start = ctx.string_arg("startDate");
        if (!start) return std::move(start).take_error();
        auto end = ctx.string_arg("endDate");
        if (!end) return std::move(end).take_error();
        return on_store(ctx, [&](Connection& db) { return hourly_summary(db, *start, *end); });
    });
    add("focus_streak", [](const app::CommandContext& ctx) -> Result<Json> {
        auto today = ctx.string_arg("today");
        if (!today) return std::move(today).take_error();
        return on_store(ctx, [&](Connection& db) { return streak_summary(db, *today); });
    });
    add("focus_statistics", [](const app::CommandContext& ctx) -> Result<Json> {
        auto today = ctx.string_arg("today");
        if (!today) return std::move(today).take_error();
        return on_store(ctx, [&](Connection& db) { return focus_statistics(db, *today); });
    });
    add("focus_heatmap", [](const app::CommandContext& ctx) -> Result<Json> {
        auto start = ctx.string_arg("startDate");
        if (!start) return std::move(start).take_error();
        auto end = ctx.string_arg("endDate");
        if (!end) return std::move(end).take_error();
        return on_store(ctx, [&](Connection& db) { return heatmap(db, *start, *end); });
    });
}

}  // namespace tandlet::data
