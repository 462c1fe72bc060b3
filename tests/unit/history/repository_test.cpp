/*
 * Runs the session store and its summaries against an in-memory database made anew for each test.
 * Rows normally go in through insert_completed_session, which works out the focus date from the
 * start time, while raw SQL supplies what that function would not write: rows not completed and
 * stored texts that don't parse. Summaries are then read back by day, by hour, as a heatmap and as
 * streaks, and one history with awkward dates holds several of them to the same figures. Some
 * tests pin which arguments are parsed as dates and which are compared as plain text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "history/queries.h"
#include "history/repository.h"

using namespace tandlet;
using namespace tandlet::history;

namespace {

struct DataRepository : ::testing::Test {
    // An in-memory database lasts only as long as its connection, so the fixture holds it open.
    // Each test starts with an empty table because GoogleTest builds a new fixture object per
    // test.
    Connection db = open();

    static Connection open() {
        auto c = Connection::open(":memory:");
        EXPECT_TRUE(c.ok());
        EXPECT_TRUE(c->execute_batch(kSessionsSchema).ok());
        return std::move(c).value();
    }
    // The default end text is no time at all, and inserting takes it because only the start is
    // parsed. A failed insert is reported and gives back a blank session, so the calling test goes
    // on.
    FocusSession insert(const std::string& started_at, uint32_t duration = 1500,
                        const std::string& ended_at = "end") {
        auto s = insert_completed_session(db, {started_at, ended_at, duration});
        EXPECT_TRUE(s.ok()) << started_at << ": " << (s.ok() ? "" : s.error());
        return s.ok() ? *s : FocusSession{};
    }
    void execute(const char* sql) { ASSERT_TRUE(db.execute_batch(sql).ok()) << sql; }
    int64_t row_count() {
        auto stmt = db.prepare("SELECT COUNT(*) FROM sessions");
        EXPECT_TRUE(stmt.ok() && stmt->step().ok());
        return *stmt->column_int64(0);
    }
};

TEST_F(DataRepository, InsertStoresTheRowAndReadsItBack) {
    FocusSession first = insert("2025-03-07T23:50:00+01:00", 1500, "not a time at all");
    EXPECT_EQ(to_json(first), Json::parse(R"({"id":1,"startedAt":"2025-03-07T23:50:00+01:00",
        "endedAt":"not a time at all","focusDate":"2025-03-07","durationSeconds":1500,
        "completed":true})"));
    EXPECT_EQ(to_json(first).begin().key(), "id");
    FocusSession second = insert("2025-03-08T00:10:00+01:00");
    EXPECT_GT(second.id, first.id);
    EXPECT_TRUE(second.completed);
}

TEST_F(DataRepository, FocusDateIsTheStartsDateInItsOwnOffset) {
    struct Case {
        const char* started_at;
        const char* focus_date;
    };
    // 20:00-08:00 on the 7th is already 04:00 on the 8th in UTC, and 00:00:00.5+14:00 on 29
    // February is still the 28th there; both keep the date as written.
    for (auto c : {Case{"2025-03-07T23:50:00+01:00", "2025-03-07"},
                   Case{"2025-03-07T23:50:00Z", "2025-03-07"},
                   Case{"2025-03-08T00:10:00+01:00", "2025-03-08"},
                   Case{"2025-03-07T20:00:00-08:00", "2025-03-07"},
                   Case{"2024-02-29T00:00:00.5+14:00", "2024-02-29"}})
        EXPECT_EQ(insert(c.started_at).focus_date, c.focus_date) << c.started_at;
}

TEST_F(DataRepository, RejectedInputWritesNothing) {
    auto zero = insert_completed_session(db, {"2025-03-07T09:00:00+01:00", "x", 0});
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error(), "Focus session duration must be greater than zero");
    auto unparsable = insert_completed_session(db, {"2025-03-07 9am", "x", 60});
    ASSERT_FALSE(unparsable.ok());
    EXPECT_EQ(unparsable.error(),
              "Failed to parse session started_at: input contains invalid characters");
    EXPECT_EQ(row_count(), 0);
}

TEST_F(DataRepository, PerDayTotalsAreReadFromTheTotalsIndexAlone) {
    for (const char* sql : {queries::kDailySummary, queries::kDayTotalsBetween,
                            queries::kFocusDates, queries::kAllDayTotals}) {
        auto plan = db.prepare(std::string("EXPLAIN QUERY PLAN ") + sql);
        ASSERT_TRUE(plan.ok()) << sql;
        std::string steps;
        // Column 3 of a query plan row is its readable detail. The loop ends when a step fails or
        // has no more rows.
        for (auto row = plan->step(); row.ok() && *row; row = plan->step())
            steps += std::string(*plan->column_text(3)) + "\n";
        // A covering index holds every column the query needs, so the table itself isn't read. The
        // second check rules out a temporary B-tree, which SQLite builds when it can't take the
        // order or grouping from the index.
        EXPECT_NE(steps.find("USING COVERING INDEX idx_sessions_day_totals"), std::string::npos)
            << sql << "\n"
            << steps;
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << sql << "\n" << steps;
    }
}

TEST_F(DataRepository, EmptyHistoryGivesZeros) {
    EXPECT_EQ(to_json(*focus_statistics(db, "2025-03-05")),
              Json::parse(R"({"totalFocusSeconds":0,"todayFocusSeconds":0,"todaySessions":0,
                "totalSessions":0,"currentStreakDays":0,"longestStreakDays":0})"));
    EXPECT_EQ(to_json(*streak_summary(db, "2025-03-05")),
              Json::parse(R"({"currentStreakDays":0,"longestStreakDays":0})"));
    auto hours = to_json(*hourly_summary(db, "2025-03-01", "2025-03-31"));
    // Hours and days without sessions are filled in: 24 hour entries here, and below one entry per
    // day with both ends counted, so 1 to 3 March gives three.
    ASSERT_EQ(hours.size(), 24u);
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(hours[h], Json({{"hour", h}, {"focusSeconds", 0}, {"sessionCount", 0}}));
    auto days = *heatmap(db, "2025-03-01", "2025-03-03");
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(to_json(days)[2],
              Json({{"date", "2025-03-03"}, {"focusSeconds", 0}, {"sessionCount", 0}}));
}

TEST_F(DataRepository, HeatmapHasOneEntryPerCalendarDay) {
    insert("2024-02-29T10:00:00+01:00", 1500);
    insert("2024-02-29T11:00:00+01:00", 300);
    insert("2025-03-01T08:00:00-03:00", 600);
    struct Case {
        const char* start;
        const char* end;
        std::vector<std::string> dates;
    };
    // The last row shows that heatmap parses its bounds and writes the dates itself: 2024-2-29 is
    // taken, and the entries come out with leading zeros.
    for (const auto& c :
         {Case{
              "2025-02-27", "2025-03-02", {"2025-02-27", "2025-02-28", "2025-03-01", "2025-03-02"}},
          Case{"2024-02-28", "2024-03-01", {"2024-02-28", "2024-02-29", "2024-03-01"}},
          Case{"2024-02-29", "2024-02-29", {"2024-02-29"}},
          Case{"2024-2-29", "2024-3-1", {"2024-02-29", "2024-03-01"}}}) {
        auto days = heatmap(db, c.start, c.end);
        ASSERT_TRUE(days.ok()) << days.error();
        std::vector<std::string> dates;
        for (auto& d : *days) dates.push_back(d.date);
        EXPECT_EQ(dates, c.dates) << c.start;
    }
    auto leap = *heatmap(db, "2024-02-28", "2024-03-01");
    EXPECT_EQ(leap[1].focus_seconds, 1800u);
    EXPECT_EQ(leap[1].session_count, 2u);
    EXPECT_EQ(leap[0].session_count + leap[2].session_count, 0u);
    EXPECT_EQ((*heatmap(db, "2025-03-01", "2025-03-01"))[0].focus_seconds, 600u);
}

TEST_F(DataRepository, DateArgumentsAreCheckedWithTheirTexts) {
    struct Case {
        const char* start;
        const char* end;
        const char* heatmap_error;
        const char* hourly_error;
    };
    // The parse errors are worded alike for both functions, and each has its own wording for a
    // reversed range. Whichever end doesn't parse is quoted in the message.
    for (auto c :
         {Case{"2025-02-30", "2025-03-02", "Failed to parse date 2025-02-30: input is out of range",
               "Failed to parse date 2025-02-30: input is out of range"},
          Case{"2025-03-01", "soon", "Failed to parse date soon: input contains invalid characters",
               "Failed to parse date soon: input contains invalid characters"},
          Case{"2025-03-02", "2025-03-01", "Heatmap start date must be before or equal to end date",
               "Hourly summary start date must be before or equal to end date"}}) {
        auto days = heatmap(db, c.start, c.end);
        ASSERT_FALSE(days.ok());
        EXPECT_EQ(days.error(), c.heatmap_error);
        auto hours = hourly_summary(db, c.start, c.end);
        ASSERT_FALSE(hours.ok());
        EXPECT_EQ(hours.error(), c.hourly_error);
    }
    for (auto* command : {"streak", "statistics"}) {
        auto error = std::string(command) == "streak" ? streak_summary(db, "2025-13-01").error()
                                                      : focus_statistics(db, "2025-13-01").error();
        EXPECT_EQ(error, "Failed to parse date 2025-13-01: input is out of range") << command;
    }
}

TEST_F(DataRepository, StreaksCountConsecutiveDaysUpToToday) {
    for (auto* started :
         {"2025-03-01T09:00:00+01:00", "2025-03-02T09:00:00+01:00", "2025-03-02T15:00:00+01:00",
          "2025-03-03T09:00:00+01:00", "2025-03-05T09:00:00+01:00"})
        insert(started);
    struct Case {
        const char* today;
        uint32_t current;
        uint32_t longest;
    };
    // A current streak has to include today: on the 6th it is 0 although the 5th has a session.
    // The longest run, 1 to 3 March, is looked for in the whole history and so stays 3 even for
    // 2025-3-2, a day before that run ends.
    for (auto c : {Case{"2025-03-05", 1, 3}, Case{"2025-03-06", 0, 3}, Case{"2025-03-03", 3, 3},
                   Case{"2025-03-04", 0, 3}, Case{"2025-3-2", 2, 3}}) {
        auto streak = streak_summary(db, c.today);
        ASSERT_TRUE(streak.ok()) << streak.error();
        EXPECT_EQ(streak->current_streak_days, c.current) << c.today;
        EXPECT_EQ(streak->longest_streak_days, c.longest) << c.today;
    }
}

// Runs across a year boundary, two daylight-saving change days (written in each instant's own
// offset), a gap, days that hold only periods not completed, and days after "today".
struct TrickyHistory : DataRepository {
    void SetUp() override {
        // The two rows at 02:30 on 26 October differ only in offset and so lie an hour apart; both
        // belong to that date. These 13 rows of 1500 seconds and the two below make 19500 + 600 +
        // 300 = 20400.
        for (auto* started :
             {"2024-12-30T09:00:00+01:00", "2024-12-31T23:30:00+01:00", "2025-01-01T00:10:00+01:00",
              "2025-03-29T22:00:00+01:00", "2025-03-30T01:30:00+01:00", "2025-03-30T03:30:00+02:00",
              "2025-03-31T00:15:00+02:00", "2025-10-25T12:00:00+02:00", "2025-10-26T02:30:00+02:00",
              "2025-10-26T02:30:00+01:00", "2025-10-27T09:00:00+01:00", "2026-01-01T09:00:00+01:00",
              "2026-01-02T09:00:00+01:00"})
            insert(started, 1500);
        insert("2025-01-02T08:00:00-05:00", 600);
        insert("2025-01-05T10:00:00+01:00", 300);
        // Rows not completed must neither add to totals nor extend a run: 3 January follows
        // directly on the four-day run and would make it five.
        execute(
            "INSERT INTO sessions (started_at, ended_at, focus_date, duration_seconds, completed) "
            "VALUES ('2025-01-03T09:00:00+01:00', 'y', '2025-01-03', 500, 0),"
            "       ('2025-04-01T09:00:00+02:00', 'y', '2025-04-01', 500, 0)");
    }
};

TEST_F(TrickyHistory, StatisticsAndStreaksArePinned) {
    struct Case {
        const char* today;
        uint32_t today_seconds;
        uint32_t today_sessions;
        uint32_t current;
    };
    // 15 completed periods, 20,400 seconds; the longest run is 2024-12-30 to 2025-01-02.
    for (auto c :
         {Case{"2025-01-02", 600, 1, 4}, Case{"2025-01-01", 1500, 1, 3},
          Case{"2024-12-31", 1500, 1, 2}, Case{"2025-01-03", 0, 0, 0}, Case{"2025-01-04", 0, 0, 0},
          Case{"2025-01-05", 300, 1, 1}, Case{"2025-03-30", 3000, 2, 2},
          Case{"2025-03-31", 1500, 1, 3}, Case{"2025-04-01", 0, 0, 0},
          Case{"2025-10-26", 3000, 2, 2}, Case{"2025-10-27", 1500, 1, 3},
          Case{"2025-12-31", 0, 0, 0}, Case{"2026-01-02", 1500, 1, 2}, Case{"2024-12-29", 0, 0, 0},
          // Not the stored form of the date: today's totals match no stored text,
          // while the streak reads the date.
          Case{"2025-1-2", 0, 0, 4}}) {
        // For 2025-10-27 the run is 25, 26 and 27 October, so the current streak is 3. The overall
        // totals and the longest run are the same for each row, as they don't depend on today.
        auto stats = focus_statistics(db, c.today);
        ASSERT_TRUE(stats.ok()) << c.today << ": " << stats.error();
        EXPECT_EQ(to_json(*stats), Json({{"totalFocusSeconds", 20400},
                                         {"todayFocusSeconds", c.today_seconds},
                                         {"todaySessions", c.today_sessions},
                                         {"totalSessions", 15},
                                         {"currentStreakDays", c.current},
                                         {"longestStreakDays", 4}}))
            << c.today;
        // The one-pass statistics agree with the day's summary and the streak on their own.
        auto day = daily_summary(db, c.today);
        auto streak = streak_summary(db, c.today);
        ASSERT_TRUE(day.ok() && streak.ok()) << c.today;
        EXPECT_EQ(stats->today_focus_seconds, day->focus_seconds) << c.today;
        EXPECT_EQ(stats->today_sessions, day->session_count) << c.today;
        EXPECT_EQ(stats->current_streak_days, streak->current_streak_days) << c.today;
        EXPECT_EQ(stats->longest_streak_days, streak->longest_streak_days) << c.today;
    }
}

TEST_F(TrickyHistory, HeatmapAcrossTheYearAndTheClockChangesIsPinned) {
    auto counts = [&](const char* start, const char* end) {
        auto days = heatmap(db, start, end);
        EXPECT_TRUE(days.ok()) << start << ": " << days.error();
        std::vector<std::string> out;
        // A failed query falls back to an empty list, so it shows up as a mismatch and the missing
        // value is never dereferenced.
        for (const auto& d : days.ok() ? *days : std::vector<HeatmapDay>{})
            out.push_back(fmt::format("{} {} {}", d.date, d.session_count, d.focus_seconds));
        return out;
    };
    EXPECT_EQ(counts("2024-12-30", "2025-01-05"),
              (std::vector<std::string>{"2024-12-30 1 1500", "2024-12-31 1 1500",
                                        "2025-01-01 1 1500", "2025-01-02 1 600", "2025-01-03 0 0",
                                        "2025-01-04 0 0", "2025-01-05 1 300"}));
    // The day of the clock change has 23 hours in this zone and still gets one entry with both its
    // sessions. 1 April has only a row not completed and counts as empty.
    EXPECT_EQ(counts("2025-03-29", "2025-04-01"),
              (std::vector<std::string>{"2025-03-29 1 1500", "2025-03-30 2 3000",
                                        "2025-03-31 1 1500", "2025-04-01 0 0"}));
    EXPECT_EQ(counts("2025-10-26", "2025-10-26"), (std::vector<std::string>{"2025-10-26 2 3000"}));
}

TEST_F(DataRepository, StreakOverAStoredDateThatIsNoDateFails) {
    // The insert path derives the focus date from the start, so it can't produce 30 February. The
    // completed column is left out, and the row counts for the streak only through that column's
    // default.
    execute(
        "INSERT INTO sessions (started_at, ended_at, focus_date, duration_seconds) "
        "VALUES ('x', 'y', '2025-02-30', 60)");
    EXPECT_EQ(streak_summary(db, "2025-03-01").error(),
              "Failed to parse date 2025-02-30: input is out of range");
}

TEST_F(DataRepository, HourlyBucketsUseTheHourInTheRowsOwnOffset) {
    insert("2025-03-07T23:40:00+01:00", 3600);
    insert("2025-03-07T23:59:59-05:00", 60);
    insert("2025-03-08T00:00:00Z", 120);
    insert("2025-03-09T07:15:00+09:00", 900);  // outside the range
    insert("2025-03-07T23:59:60Z", 1);         // a leap second: hour 23, not a 25th bucket
    auto hours = hourly_summary(db, "2025-03-07", "2025-03-08");
    ASSERT_TRUE(hours.ok()) << hours.error();
    // 3600 + 60 + 1 = 3661. The session that starts at 23:40 and runs an hour is counted whole in
    // hour 23; nothing is carried over midnight.
    EXPECT_EQ((*hours)[23].focus_seconds, 3661u);
    EXPECT_EQ((*hours)[23].session_count, 3u);
    EXPECT_EQ((*hours)[0].focus_seconds, 120u);
    EXPECT_EQ((*hours)[7].session_count, 0u);
    // The range is compared as text: a start without leading zeros bounds nothing by date.
    auto loose = hourly_summary(db, "2025-3-1", "2025-03-31");
    // Both ends parse and are in order as dates, so the call succeeds with empty buckets and no
    // error. In text order the 3 after 2025- sorts above the 0 that begins the stored months.
    ASSERT_TRUE(loose.ok());
    EXPECT_EQ((*loose)[23].session_count, 0u) << "'2025-03-09' sorts before '2025-3-1'";
}

TEST_F(DataRepository, HourlyStopsAtAStoredStartThatDoesNotParse) {
    insert("2025-03-07T09:00:00+01:00");
    // The doubled apostrophe is SQL's escape, so the stored start reads 9 o'clock. One such row
    // makes the whole summary fail, even with a good row beside it.
    execute(
        "INSERT INTO sessions (started_at, ended_at, focus_date, duration_seconds) "
        "VALUES ('9 o''clock', 'y', '2025-03-07', 60)");
    EXPECT_EQ(hourly_summary(db, "2025-03-07", "2025-03-07").error(),
              "Failed to parse hourly started_at: input contains invalid characters");
}

TEST_F(DataRepository, TotalsWrapAt32BitsAndCountOnlyCompletedRows) {
    insert("2025-03-07T09:00:00+01:00", 4294967295u);
    insert("2025-03-07T10:00:00+01:00", 2);
    execute(
        "INSERT INTO sessions (started_at, ended_at, focus_date, duration_seconds, completed) "
        "VALUES ('2025-03-07T11:00:00+01:00', 'y', '2025-03-07', 500, 0),"
        "       ('2025-03-08T11:00:00+01:00', 'y', '2025-03-08', 500, 0)");
    auto day = daily_summary(db, "2025-03-07");
    // 4294967295 + 2 is 4294967297, which leaves 1 after taking off 2^32.
    EXPECT_EQ(day->focus_seconds, 1u);
    EXPECT_EQ(day->session_count, 2u);
    EXPECT_EQ((*heatmap(db, "2025-03-07", "2025-03-08"))[0].focus_seconds, 1u);
    // The two sessions start in different hours, so hour 9 alone doesn't overflow and keeps the
    // full value.
    EXPECT_EQ((*hourly_summary(db, "2025-03-07", "2025-03-08"))[9].focus_seconds, 4294967295u);
    auto stats = focus_statistics(db, "2025-03-08");
    ASSERT_TRUE(stats.ok());
    EXPECT_EQ(to_json(*stats), Json::parse(R"({"totalFocusSeconds":1,"todayFocusSeconds":0,
        "todaySessions":0,"totalSessions":2,"currentStreakDays":0,"longestStreakDays":1})"));
}

TEST_F(DataRepository, DailySummaryUsesTheTextAsGiven) {
    insert("2025-03-07T09:00:00+01:00");
    // daily_summary doesn't parse its argument: it matches the text against the stored focus date
    // and returns it as given. 2025-3-7 therefore finds nothing although the 7th has a session,
    // and a text that is no date gives zeros, not an error.
    for (auto* text : {"2025-3-7", "not a date", "2025-03-06"}) {
        auto day = daily_summary(db, text);
        ASSERT_TRUE(day.ok());
        EXPECT_EQ(to_json(*day), Json({{"date", text}, {"focusSeconds", 0}, {"sessionCount", 0}}));
    }
    EXPECT_EQ(daily_summary(db, "2025-03-07")->session_count, 1u);
}

}  // namespace
