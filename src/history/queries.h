#pragma once
// The read statements of the focus history, by name: the repository runs them, and the
// history benchmark runs the very same texts through the sqlite3 shell for comparison.
namespace tandlet::history::queries {

// ?1: a date key, used as given.
inline constexpr const char* kDailySummary =
    "SELECT COALESCE(SUM(duration_seconds), 0), COUNT(*) "
    "FROM sessions WHERE focus_date = ?1 AND completed = 1";

// ?1, ?2: the first and last date keys of a range, compared as text.
inline constexpr const char* kDayTotalsBetween =
    "SELECT focus_date, COALESCE(SUM(duration_seconds), 0), COUNT(*) "
    "FROM sessions WHERE focus_date >= ?1 AND focus_date <= ?2 AND completed = 1 "
    "GROUP BY focus_date ORDER BY focus_date";

// ?1, ?2: as above.
inline constexpr const char* kHourlyRows =
    "SELECT started_at, duration_seconds FROM sessions "
    "WHERE focus_date >= ?1 AND focus_date <= ?2 AND completed = 1";

inline constexpr const char* kFocusDates =
    "SELECT DISTINCT focus_date FROM sessions WHERE completed = 1 ORDER BY focus_date ASC";

// Every day's totals: the statistics' totals, today's totals and the streaks in one pass.
inline constexpr const char* kAllDayTotals =
    "SELECT focus_date, COALESCE(SUM(duration_seconds), 0), COUNT(*) "
    "FROM sessions WHERE completed = 1 GROUP BY focus_date ORDER BY focus_date ASC";

}  // namespace tandlet::history::queries
