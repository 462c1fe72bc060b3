#include "history/repository.h"

#include <algorithm>

#include <fmt/format.h>

#include "history/dates.h"
#include "history/queries.h"

namespace tandlet::history {

namespace {

// Totals are kept as their low 32 bits, as the records define them.
uint32_t low32(int64_t value) {
    return uint32_t(uint64_t(value));
}

Result<date::sys_days> parse_date_argument(std::string_view text) {
    auto day = parse_date_key(text);
    if (!day)
        return fail(ErrorKind::InvalidArgument,
                    fmt::format("Failed to parse date {}: {}", text, day.error()));
    return day;
}

// The first and last day a query asks for, both inclusive.
struct DateRange {
    date::sys_days start;
    date::sys_days end;
};

// Both date keys parsed, the first not after the second; `query` names the query in the error.
Result<DateRange> date_range_argument(std::string_view start_date, std::string_view end_date,
                                      std::string_view query) {
    auto start = TRY(parse_date_argument(start_date));
    auto end = TRY(parse_date_argument(end_date));
    if (end < start)
        return fail(ErrorKind::InvalidArgument,
                    fmt::format("{} start date must be before or equal to end date", query));
    return DateRange{start, end};
}

// Per-day totals of the completed sessions between two date keys (inclusive, compared as
// text), in ascending key order: one pass over the index instead of one query per day.
struct DayTotals {
    std::string date;
    uint32_t focus_seconds = 0;
    uint32_t session_count = 0;
};

Result<std::vector<DayTotals>> day_totals_between(Connection& db, const std::string& first,
                                                  const std::string& last) {
    constexpr const char* prefix = "Failed to load daily summary: ";
    auto stmt = TRY(with_context(db.prepare(queries::kDayTotalsBetween), prefix));
    TRY(with_context(stmt.bind_text(1, first), prefix));
    TRY(with_context(stmt.bind_text(2, last), prefix));
    std::vector<DayTotals> totals;
    for (;;) {
        auto row = TRY(with_context(stmt.step(), prefix));
        if (!row) break;
        auto date = stmt.column_text(0);
        // A stored value that is not a date key text can match no day of the range.
        if (!date) continue;
        auto seconds = TRY(with_context(stmt.column_int64(1), prefix));
        auto count = TRY(with_context(stmt.column_int64(2), prefix));
        totals.push_back({std::string(*date), low32(seconds), low32(count)});
    }
    return totals;
}

// The streaks over the distinct focus dates, given in ascending text order as stored.
Result<StreakSummary> streaks_over(const std::vector<std::string>& date_texts,
                                   std::string_view today) {
    std::vector<date::sys_days> dates;
    dates.reserve(date_texts.size());
    for (const auto& text : date_texts) {
        auto day = TRY(parse_date_argument(text));
        dates.push_back(day);
    }

    // Longest run over the dates in the order given; a repeated day keeps the run.
    StreakSummary streak;
    uint32_t run = 0;
    for (size_t i = 0; i < dates.size(); ++i) {
        if (i == 0) {
            run = 1;
        } else {
            const auto gap = (dates[i] - dates[i - 1]).count();
            if (gap == 1)
                run += 1;
            else if (gap != 0)
                run = 1;
        }
        streak.longest_streak_days = std::max(streak.longest_streak_days, run);
    }

    // Current run: today and the days just before it, none after it.
    auto today_day = TRY(parse_date_argument(today));
    std::sort(dates.begin(), dates.end());
    const date::sys_days first_day{date::year::min() / date::January / 1};
    for (date::sys_days day = today_day; std::binary_search(dates.begin(), dates.end(), day);) {
        streak.current_streak_days += 1;
        if (day == first_day) return fail("Failed to move streak date backward");
        day -= date::days{1};
    }
    return streak;
}

// Date keys order like their dates only with four-digit years.
bool has_four_digit_year(date::sys_days day) {
    const int y = int(date::year_month_day{day}.year());
    return y >= 0 && y <= 9999;
}

}  // namespace

namespace {

// The focus date of a row to insert, or why the row is refused.
Result<std::string> focus_date_of(const NewFocusSession& session) {
    if (session.duration_seconds == 0)
        return fail(ErrorKind::InvalidArgument, "Focus session duration must be greater than zero");
    auto started = TRY(
        with_context(parse_rfc3339(session.started_at), "Failed to parse session started_at: "));
    return format_date_key(date::sys_days{started.local_day.time_since_epoch()});
}

// The insert alone; `only_once` skips it when the same period is stored already.
Result<bool> insert_row(Connection& db, const NewFocusSession& session, bool only_once) {
    auto focus_date = TRY(focus_date_of(session));
    constexpr const char* prefix = "Failed to insert focus session: ";
    auto stmt = TRY(with_context(
        db.prepare(
            only_once
                ? "INSERT INTO sessions (started_at, ended_at, focus_date, duration_seconds, "
                  "completed) SELECT ?1, ?2, ?3, ?4, 1 WHERE NOT EXISTS (SELECT 1 FROM sessions "
                  "WHERE started_at = ?1 AND ended_at = ?2 AND duration_seconds = ?4)"
                : "INSERT INTO sessions (started_at, ended_at, focus_date, duration_seconds, "
                  "completed) VALUES (?1, ?2, ?3, ?4, 1)"),
        prefix));
    for (Status s : {stmt.bind_text(1, session.started_at), stmt.bind_text(2, session.ended_at),
                     stmt.bind_text(3, focus_date), stmt.bind_int64(4, session.duration_seconds)})
        TRY(with_context(std::move(s), prefix));
    auto row = TRY(with_context(stmt.step(), prefix));
    if (row) return fail(ErrorKind::Corrupt, std::string(prefix) + "the insert returned rows");
    return db.changes() > 0;
}

}  // namespace

Status check_saved_session(const NewFocusSession& session) {
    TRY(focus_date_of(session));
    TRY(with_context(parse_rfc3339(session.ended_at), "Failed to parse session ended_at: "));
    return {};
}

Result<FocusSession> load_session(Connection& db, int64_t id) {
    constexpr const char* prefix = "Failed to load focus session: ";
    auto stmt = TRY(with_context(
        db.prepare("SELECT id, started_at, ended_at, focus_date, duration_seconds, completed "
                   "FROM sessions WHERE id = ?1"),
        prefix));
    TRY(with_context(stmt.bind_int64(1, id), prefix));
    auto row = TRY(with_context(stmt.step(), prefix));
    if (!row)
        return fail(ErrorKind::NotFound,
                    std::string(prefix) + "no session with id " + std::to_string(id));
    FocusSession session;
    auto row_id = TRY(with_context(stmt.column_int64(0), prefix));
    auto started = TRY(with_context(stmt.column_text(1), prefix));
    auto ended = TRY(with_context(stmt.column_text(2), prefix));
    auto focus_date = TRY(with_context(stmt.column_text(3), prefix));
    auto duration = TRY(with_context(stmt.column_int64(4), prefix));
    auto completed = TRY(with_context(stmt.column_int64(5), prefix));
    session.id = row_id;
    session.started_at = std::string(started);
    session.ended_at = std::string(ended);
    session.focus_date = std::string(focus_date);
    session.duration_seconds = low32(duration);
    session.completed = completed != 0;
    return session;
}

Result<int64_t> insert_session(Connection& db, const NewFocusSession& session) {
    TRY(insert_row(db, session, false));
    return db.last_insert_rowid();
}

Result<FocusSession> insert_completed_session(Connection& db, const NewFocusSession& session) {
    auto id = TRY(insert_session(db, session));
    return load_session(db, id);
}

Status insert_session_once(Connection& db, const NewFocusSession& session) {
    TRY(insert_row(db, session, true));
    return {};
}

Result<DailySummary> daily_summary(Connection& db, std::string_view date) {
    constexpr const char* prefix = "Failed to load daily summary: ";
    auto stmt = TRY(with_context(db.prepare(queries::kDailySummary), prefix));
    TRY(with_context(stmt.bind_text(1, date), prefix));
    auto row = TRY(with_context(stmt.step(), prefix));
    if (!row) return fail(ErrorKind::Corrupt, std::string(prefix) + "the query returned no row");
    auto seconds = TRY(with_context(stmt.column_int64(0), prefix));
    auto count = TRY(with_context(stmt.column_int64(1), prefix));
    return DailySummary{std::string(date), low32(seconds), low32(count)};
}

Result<HourlySummary> hourly_summary(Connection& db, std::string_view start_date,
                                     std::string_view end_date) {
    TRY(date_range_argument(start_date, end_date, "Hourly summary"));

    HourlySummary buckets{};
    for (uint32_t hour = 0; hour < 24; ++hour) buckets[hour].hour = hour;

    auto stmt = TRY(
        with_context(db.prepare(queries::kHourlyRows), "Failed to prepare hourly summary query: "));
    constexpr const char* query_prefix = "Failed to query hourly summary: ";
    // Bound as received: the range is a text comparison with focus_date.
    TRY(with_context(stmt.bind_text(1, start_date), query_prefix));
    TRY(with_context(stmt.bind_text(2, end_date), query_prefix));
    for (;;) {
        auto row = TRY(with_context(stmt.step(), query_prefix));
        if (!row) break;
        constexpr const char* read_prefix = "Failed to read hourly summary row: ";
        auto started_at = TRY(with_context(stmt.column_text(0), read_prefix));
        auto duration = TRY(with_context(stmt.column_int64(1), read_prefix));
        auto started =
            TRY(with_context(parse_rfc3339(started_at), "Failed to parse hourly started_at: "));
        // The whole period counts in the hour it started, in the offset it was written with.
        HourlyActivityBucket& bucket = buckets[size_t(started.local_hour())];
        bucket.focus_seconds += low32(duration);
        bucket.session_count += 1;
    }
    return buckets;
}

Result<StreakSummary> streak_summary(Connection& db, std::string_view today) {
    auto stmt = TRY(
        with_context(db.prepare(queries::kFocusDates), "Failed to prepare focus dates query: "));
    std::vector<std::string> dates;
    for (;;) {
        auto row = TRY(with_context(stmt.step(), "Failed to query focus dates: "));
        if (!row) break;
        auto text = TRY(with_context(stmt.column_text(0), "Failed to read focus date: "));
        dates.emplace_back(text);
    }
    return streaks_over(dates, today);
}

Result<FocusStatistics> focus_statistics(Connection& db, std::string_view today) {
    // One pass over the history gives the totals, today's totals and the distinct dates of
    // the streaks: the same figures as a totals query, a daily summary of today's text and a
    // streak summary, without reading every row twice.
    constexpr const char* prefix = "Failed to load focus statistics: ";
    auto stmt = TRY(with_context(db.prepare(queries::kAllDayTotals), prefix));
    FocusStatistics stats;
    std::vector<std::string> dates;
    for (;;) {
        auto row = TRY(with_context(stmt.step(), prefix));
        if (!row) break;
        auto seconds = TRY(with_context(stmt.column_int64(1), prefix));
        auto count = TRY(with_context(stmt.column_int64(2), prefix));
        auto text = TRY(with_context(stmt.column_text(0), "Failed to read focus date: "));
        stats.total_focus_seconds += low32(seconds);
        stats.total_sessions += low32(count);
        if (text == today) {
            stats.today_focus_seconds = low32(seconds);
            stats.today_sessions = low32(count);
        }
        dates.emplace_back(text);
    }
    auto streak = TRY(streaks_over(dates, today));
    stats.current_streak_days = streak.current_streak_days;
    stats.longest_streak_days = streak.longest_streak_days;
    return stats;
}

Result<std::vector<HeatmapDay>> heatmap(Connection& db, std::string_view start_date,
                                        std::string_view end_date) {
    auto range = TRY(date_range_argument(start_date, end_date, "Heatmap"));
    const auto [start, end] = range;

    const bool grouped = has_four_digit_year(start) && has_four_digit_year(end);
    std::vector<DayTotals> totals;
    if (grouped) {
        auto loaded = TRY(day_totals_between(db, format_date_key(start), format_date_key(end)));
        totals = std::move(loaded);
    }

    const date::sys_days last_day{date::year::max() / date::December / 31};
    std::vector<HeatmapDay> days;
    days.reserve(size_t((end - start).count()) + 1);
    auto next_total = totals.begin();
    for (date::sys_days day = start;;) {
        HeatmapDay entry{format_date_key(day)};
        if (grouped) {
            // Both sequences ascend by key; rows whose key is no day of the range are passed.
            while (next_total != totals.end() && next_total->date < entry.date) ++next_total;
            if (next_total != totals.end() && next_total->date == entry.date) {
                entry.focus_seconds = next_total->focus_seconds;
                entry.session_count = next_total->session_count;
            }
        } else {
            auto summary = TRY(daily_summary(db, entry.date));
            entry.focus_seconds = summary.focus_seconds;
            entry.session_count = summary.session_count;
        }
        days.push_back(std::move(entry));
        if (day == end) break;
        if (day == last_day) return fail("Failed to advance heatmap date");
        day += date::days{1};
    }
    return days;
}

}  // namespace tandlet::history
