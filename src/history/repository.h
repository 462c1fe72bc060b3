#pragma once
// The statements of the focus history: the schema, the insert with its read-back, and the
// read-only summaries behind the statistics commands. Every operation runs on a connection
// opened by the caller (see store.h) and returns either its record or the error text.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "history/records.h"
#include "history/sqlite.h"

namespace tandlet::history {

// Every statement is idempotent; the batch runs every time a connection is opened, so a
// database made before the last index existed gains it on its next open (no row changes).
// That index holds every column the per-day totals read, so the statistics, streak and
// heatmap queries walk it alone and never visit the table's rows.
inline constexpr const char* kSessionsSchema =
    "CREATE TABLE IF NOT EXISTS sessions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "started_at TEXT NOT NULL, "
    "ended_at TEXT NOT NULL, "
    "focus_date TEXT NOT NULL, "
    "duration_seconds INTEGER NOT NULL, "
    "completed INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS idx_sessions_focus_date ON sessions(focus_date);"
    "CREATE INDEX IF NOT EXISTS idx_sessions_day_totals "
    "ON sessions(focus_date, completed, duration_seconds);";

Result<FocusSession> insert_completed_session(Connection& db, const NewFocusSession& session);
// Its two steps: the insert, answering the new row's id, and the read-back of a row.
Result<int64_t> insert_session(Connection& db, const NewFocusSession& session);
Result<FocusSession> load_session(Connection& db, int64_t id);
// The insert without the read-back, and nothing when this very period (its start, end and
// length) is stored already: a kept row that reached the file just before the program ended
// is not written twice.
Status insert_session_once(Connection& db, const NewFocusSession& session);
// What the insert refuses, and then an end that is no RFC 3339 instant ("Failed to parse
// session ended_at: " and the parser's description). Rows that pages save are checked so.
Status check_saved_session(const NewFocusSession& session);

// The date text is used as given, never parsed: a text that names no stored date gives zeros.
Result<DailySummary> daily_summary(Connection& db, std::string_view date);
Result<HourlySummary> hourly_summary(Connection& db, std::string_view start_date,
                                     std::string_view end_date);
Result<StreakSummary> streak_summary(Connection& db, std::string_view today);
Result<FocusStatistics> focus_statistics(Connection& db, std::string_view today);
Result<std::vector<HeatmapDay>> heatmap(Connection& db, std::string_view start_date,
                                        std::string_view end_date);

}  // namespace tandlet::history
