#include "history/commands.h"

#include "history/repository.h"
#include "history/store.h"

namespace tandlet::history {

namespace {

// Arguments are read first (as the command layer decodes them); then the command opens its
// own connection, runs its operation and closes the connection on return.
template <class Operation>
Result<Json> on_store(const command::CommandContext& ctx, Operation&& operation) {
    auto db = TRY(open_store(ctx.app));
    auto result = TRY(operation(db));
    return to_json(result);
}

}  // namespace

void register_data_commands(command::CommandTable& table) {
    // Every command meets the database's file locks, which another program may hold for
    // seconds: they run off the main thread and answer when done.
    auto add = [&table](const char* name, command::CommandHandler handler) {
        table.add(name, std::move(handler), command::CommandRuns::OffMain);
    };
    add("focus_session_save", [](const command::CommandContext& ctx) -> Result<Json> {
        auto started = TRY(ctx.string_arg("startedAt"));
        auto ended = TRY(ctx.string_arg("endedAt"));
        auto duration = TRY(ctx.count_arg("durationSeconds"));
        const NewFocusSession session{started, ended, duration};
        // A page's end time must be an instant too: the history and its exports hold it.
        TRY(check_saved_session(session));
        return on_store(ctx, [&](Connection& db) { return insert_completed_session(db, session); });
    });
    add("focus_daily_summary", [](const command::CommandContext& ctx) -> Result<Json> {
        auto date = TRY(ctx.string_arg("date"));
        return on_store(ctx, [&](Connection& db) { return daily_summary(db, date); });
    });
    add("focus_hourly_summary", [](const command::CommandContext& ctx) -> Result<Json> {
        auto start = TRY(ctx.string_arg("startDate"));
        auto end = TRY(ctx.string_arg("endDate"));
        return on_store(ctx, [&](Connection& db) { return hourly_summary(db, start, end); });
    });
    add("focus_streak", [](const command::CommandContext& ctx) -> Result<Json> {
        auto today = TRY(ctx.string_arg("today"));
        return on_store(ctx, [&](Connection& db) { return streak_summary(db, today); });
    });
    add("focus_statistics", [](const command::CommandContext& ctx) -> Result<Json> {
        auto today = TRY(ctx.string_arg("today"));
        return on_store(ctx, [&](Connection& db) { return focus_statistics(db, today); });
    });
    add("focus_heatmap", [](const command::CommandContext& ctx) -> Result<Json> {
        auto start = TRY(ctx.string_arg("startDate"));
        auto end = TRY(ctx.string_arg("endDate"));
        return on_store(ctx, [&](Connection& db) { return heatmap(db, start, end); });
    });
}

}  // namespace tandlet::history
