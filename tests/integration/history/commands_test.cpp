/*
 * Runs the focus history commands against a real SQLite file in a temporary directory. Most tests
 * go through `invoke`, which takes the page request path, so argument decoding, opening the store
 * and the query are checked together; some open the same file directly to prepare older content,
 * hold locks or inspect the result. The file is what connects the commands, the recorder and the
 * test's own connections. Tests that depend on local time fix the zone first, and those with a
 * writer thread join it before checking the final totals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "app/page_requests.h"
#include "driver.h"
#include "history/commands.h"
#include "history/dates.h"
#include "history/repository.h"
#include "history/store.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "timer/timer_service.h"

using namespace tandlet;
using test_support::RecordingApp;

namespace {

// The schema batch as builds before the totals index ran it.
constexpr const char* kEarlierSchema =
    "CREATE TABLE IF NOT EXISTS sessions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "started_at TEXT NOT NULL, "
    "ended_at TEXT NOT NULL, "
    "focus_date TEXT NOT NULL, "
    "duration_seconds INTEGER NOT NULL, "
    "completed INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS idx_sessions_focus_date ON sessions(focus_date);";

// Fixes the process's time zone for one test; POSIX rules need no zone database.
class ScopedTimeZone {
  public:
    // Changes the environment of the whole process, so create it before anything that reads local
    // time. The tests declare it first, which also means it is destroyed last, after the app or
    // driver.
    explicit ScopedTimeZone(const char* tz) {
        // The old value is copied because the pointer from `getenv` may no longer be valid after
        // `setenv`.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ value.
        tzset();
    }
    ~ScopedTimeZone() {
        // An unset TZ and an empty one mean different things, so `had_` decides between restoring
        // the value and removing the variable.
        if (had_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::string previous_;
    bool had_ = false;
};

// POSIX offsets count westwards, so `CET-1` is one hour ahead of UTC. Summer time starts on the
// last Sunday of March at 02:00, the default hour, and ends on the last Sunday of October at
// 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sends the command as the activity window and hands back the result or error unchanged, so
// callers can check both.
Result<Json> invoke(RecordingApp& r, const std::string& cmd, const Json& args) {
    return app::handle_page_request(r.app, "activity", cmd, args);
}

// Reads in binary so that a comparison covers the exact bytes. A file that cannot be opened gives
// an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DataHistory, FirstCommandCreatesTheStoreAndSaveReturnsTheRow) {
    RecordingApp r;
    const auto db_path = r.dirs.path() / "data" / "tandlet.sqlite3";
    ASSERT_FALSE(std::filesystem::exists(db_path));
    // A command that only reads is enough to create the directory, the file and the schema.
    auto stats = invoke(r, "focus_statistics", {{"today", "2025-03-07"}});
    ASSERT_TRUE(stats.ok()) << stats.error();
    // Comparing the dumped text fixes the order of the keys and the number format as well as the
    // values.
    EXPECT_EQ(stats->dump(), R"({"totalFocusSeconds":0,"todayFocusSeconds":0,"todaySessions":0,)"
                             R"("totalSessions":0,"currentStreakDays":0,"longestStreakDays":0})");
    EXPECT_TRUE(std::filesystem::is_regular_file(db_path));

    // The period crosses midnight, and its `focusDate` is the local day on which it started.
    auto saved = invoke(r, "focus_session_save",
                        {{"startedAt", "2025-03-07T23:50:00+01:00"},
                         {"endedAt", "2025-03-08T00:15:00+01:00"},
                         {"durationSeconds", 1500}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->dump(), R"({"id":1,"startedAt":"2025-03-07T23:50:00+01:00",)"
                             R"("endedAt":"2025-03-08T00:15:00+01:00","focusDate":"2025-03-07",)"
                             R"("durationSeconds":1500,"completed":true})");
    auto heat =
        invoke(r, "focus_heatmap", {{"startDate", "2025-03-07"}, {"endDate", "2025-03-08"}});
    ASSERT_TRUE(heat.ok());
    // Days without a session are still listed, with zeros.
    EXPECT_EQ(heat->dump(), R"([{"date":"2025-03-07","focusSeconds":1500,"sessionCount":1},)"
                            R"({"date":"2025-03-08","focusSeconds":0,"sessionCount":0}])");
    auto day = invoke(r, "focus_daily_summary", {{"date", "2025-03-07"}});
    EXPECT_EQ(day->dump(), R"({"date":"2025-03-07","focusSeconds":1500,"sessionCount":1})");
    auto streak = invoke(r, "focus_streak", {{"today", "2025-03-07"}});
    EXPECT_EQ(streak->dump(), R"({"currentStreakDays":1,"longestStreakDays":1})");
    auto hours =
        invoke(r, "focus_hourly_summary", {{"startDate", "2025-03-07"}, {"endDate", "2025-03-07"}});
    // The whole 1500 seconds count for hour 23, where the period started, although 15 of its 25
    // minutes fall after midnight.
    EXPECT_EQ((*hours)[23].dump(), R"({"hour":23,"focusSeconds":1500,"sessionCount":1})");
}

TEST(DataHistory, ArgumentErrorsComeFromTheCommandLayer) {
    RecordingApp r;
    auto missing = invoke(r, "focus_heatmap", {{"startDate", "2025-03-07"}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              "invalid args `endDate` for command `focus_heatmap`: command focus_heatmap missing "
              "required key endDate");
    // The end is invalid too, but the negative duration is reported: arguments are decoded before
    // the end is parsed.
    auto negative =
        invoke(r, "focus_session_save",
               {{"startedAt", "2025-03-07T09:00:00Z"}, {"endedAt", "x"}, {"durationSeconds", -5}});
    ASSERT_FALSE(negative.ok());
    EXPECT_NE(negative.error().find("expected an unsigned 32-bit integer"), std::string::npos);
}

TEST(DataHistory, SaveRefusesAnEndThatIsNoInstantAndStoresNothing) {
    RecordingApp r;
    struct Case {
        const char* ended_at;
        uint32_t duration;
        const char* error;
    };
    // The third case fails because it has no UTC offset and so names no instant; the fourth is
    // well formed but 30 February does not exist.
    for (auto c :
         {Case{"x", 60, "Failed to parse session ended_at: input contains invalid characters"},
          Case{"", 60, "Failed to parse session ended_at: premature end of input"},
          Case{"2025-03-07T09:25:00", 60,
               "Failed to parse session ended_at: premature end of input"},
          Case{"2025-02-30T09:25:00Z", 60,
               "Failed to parse session ended_at: input is out of range"},
          Case{"=HYPERLINK(\"x\")", 60,
               "Failed to parse session ended_at: input contains invalid characters"},
          // The insert's own checks come first, in their order.
          Case{"x", 0, "Focus session duration must be greater than zero"}}) {
        auto saved = invoke(r, "focus_session_save",
                            {{"startedAt", "2025-03-07T09:00:00Z"},
                             {"endedAt", c.ended_at},
                             {"durationSeconds", c.duration}});
        ASSERT_FALSE(saved.ok()) << c.ended_at;
        EXPECT_EQ(saved.error(), c.error);
    }
    // A refused save must leave no row behind, so the count is still zero after all the cases.
    EXPECT_EQ((*invoke(r, "focus_statistics", {{"today", "2025-03-07"}}))["totalSessions"], 0);
    // A lowercase `t`, a fraction and an offset other than the start's are all accepted. The end
    // is 5 hours 25 minutes after the start while the duration is 60 seconds, so a save does not
    // require the two to agree.
    auto saved = invoke(r, "focus_session_save",
                        {{"startedAt", "2025-03-07T09:00:00Z"},
                         {"endedAt", "2025-03-07t09:25:00.5-05:00"},
                         {"durationSeconds", 60}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ((*saved)["endedAt"], "2025-03-07t09:25:00.5-05:00") << "stored as received";
}

TEST(DataHistory, AnUncreatableDataDirectoryFailsAndTheNextCommandRetries) {
    RecordingApp r;
    const auto data_dir = r.dirs.path() / "data";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command runs.
    std::ofstream(data_dir) << "a file where the directory belongs";
    auto blocked = invoke(r, "focus_streak", {{"today", "2025-03-07"}});
    ASSERT_FALSE(blocked.ok());
    // `rfind` from position 0 tests for a prefix; what follows it is the reason, which is not
    // compared.
    EXPECT_EQ(
        blocked.error().rfind("Failed to create data directory " + data_dir.string() + ": ", 0), 0u)
        << blocked.error();
    EXPECT_EQ(read_file(data_dir), "a file where the directory belongs");

    // The failed attempt must not be remembered: once the path is free, the same app creates the
    // store.
    std::filesystem::remove(data_dir);
    EXPECT_TRUE(invoke(r, "focus_streak", {{"today", "2025-03-07"}}).ok());
}

TEST(DataHistory, AFileThatIsNotADatabaseIsReportedAndLeftAlone) {
    RecordingApp r;
    const auto db_path = r.dirs.path() / "data" / "tandlet.sqlite3";
    std::filesystem::create_directories(db_path.parent_path());
    std::string noise(8192, '\0');
    // A fixed pattern keeps the content the same on every run. It starts with byte 13, whereas a
    // SQLite file starts with the letter S, so the header cannot match.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    std::ofstream(db_path, std::ios::binary) << noise;

    for (auto* cmd : {"focus_statistics", "focus_streak"}) {
        auto result = invoke(r, cmd, {{"today", "2025-03-07"}});
        ASSERT_FALSE(result.ok()) << cmd;
        EXPECT_EQ(result.error(), "Failed to initialize sessions schema: file is not a database");
    }
    // Only the failure is checked here, since the end "x" is invalid as well and either problem
    // may be the one reported.
    auto saved =
        invoke(r, "focus_session_save",
               {{"startedAt", "2025-03-07T09:00:00Z"}, {"endedAt", "x"}, {"durationSeconds", 60}});
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(read_file(db_path), noise);
    // The one entry is the original file, so no journal, copy or replacement database was left
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(db_path.parent_path()), {}), 1);
}

// The recorder takes the end from the app's wall clock, goes back by the duration to find the
// start, and writes each instant with the offset in force at that instant. In the first case the
// end is 01:10Z, written 03:10+02:00, and the start 00:45Z, written 01:45+01:00: 85 minutes apart
// on the wall clock but 25 in fact. The last case starts before midnight and so belongs to 29
// March.
TEST(DataHistory, RecordingAcrossADaylightSavingChangeUsesEachInstantsOffset) {
    ScopedTimeZone tz(kCentralEurope);
    RecordingApp r;
    struct Case {
        int64_t end_ms;
        const char* started_at;
        const char* ended_at;
        const char* focus_date;
    };
    // 2025-03-30 01:00Z: local clocks go from 02:00 (+01:00) to 03:00 (+02:00).
    for (auto c : {Case{1743297000000, "2025-03-30T01:45:00+01:00", "2025-03-30T03:10:00+02:00",
                        "2025-03-30"},
                   Case{1743293700123, "2025-03-30T00:50:00.123+01:00",
                        "2025-03-30T01:15:00.123+01:00", "2025-03-30"},
                   Case{1743290400000, "2025-03-29T23:55:00+01:00", "2025-03-30T00:20:00+01:00",
                        "2025-03-29"}}) {
        // The clock must be set before each recording, because the duration is the only time value
        // passed in.
        r.app.set_clocks(c.end_ms, std::nullopt);
        auto session = history::record_completed_focus_session(r.app, 1500);
        ASSERT_TRUE(session.ok()) << session.error();
        EXPECT_EQ(session->started_at, c.started_at);
        EXPECT_EQ(session->ended_at, c.ended_at);
        EXPECT_EQ(session->focus_date, c.focus_date);
        EXPECT_EQ(session->duration_seconds, 1500u);
    }
}

TEST(DataHistory, AFocusPeriodCompletedByTheWorkerIsRecorded) {
    ScopedTimeZone tz("UTC0");
    RecordingApp r;
    r.app.set_clocks(1741336212000, std::nullopt);  // 2025-03-07T08:30:12Z
    ASSERT_TRUE(app::handle_page_request(r.app, "popover", "timer_start", Json::object()).ok());
    // Each step counts one second without waiting for it, so 1500 steps finish the default focus
    // period and record it.
    for (int i = 0; i < 1500; ++i) timer::timer_worker_step(r.app);
    auto stats = invoke(r, "focus_statistics", {{"today", "2025-03-07"}});
    ASSERT_TRUE(stats.ok()) << stats.error();
    EXPECT_EQ((*stats)["totalSessions"], 1);
    EXPECT_EQ((*stats)["todayFocusSeconds"], 1500);
    auto hours =
        invoke(r, "focus_hourly_summary", {{"startDate", "2025-03-07"}, {"endDate", "2025-03-07"}});
    EXPECT_EQ((*hours)[8]["sessionCount"], 1) << "started 08:05:12, 1500 s before the end";
}

TEST(DataHistory, StatisticsWaitForConcurrentInsertsInsteadOfFailing) {
    RecordingApp r;
    // Creates the store before the threads start, so that they compete only over rows and not over
    // the schema.
    ASSERT_TRUE(invoke(r, "focus_streak", {{"today", "2025-03-07"}}).ok());
    constexpr int kInserts = 40;
    std::atomic<bool> writing{true};
    std::atomic<int> write_failures{0};
    std::thread writer([&] {
        for (int i = 0; i < kInserts; ++i) {
            Json args{{"startedAt", "2025-03-07T09:00:00+01:00"},
                      {"endedAt", "2025-03-07T09:25:00+01:00"},
                      {"durationSeconds", 1500}};
            // Failures are counted in an atomic and checked on the test's thread after the join.
            if (!app::handle_page_request(r.app, "settings", "focus_session_save", args).ok())
                ++write_failures;
        }
        writing = false;
    });
    int reads = 0;
    // Reads go on as long as the writer does, and at least five times even if it finishes early.
    while (writing || reads < 5) {
        auto stats = invoke(r, "focus_statistics", {{"today", "2025-03-07"}});
        ASSERT_TRUE(stats.ok()) << stats.error();
        auto heat =
            invoke(r, "focus_heatmap", {{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}});
        ASSERT_TRUE(heat.ok()) << heat.error();
        ++reads;
    }
    writer.join();
    EXPECT_EQ(write_failures, 0);
    // All 40 inserts must be there: an insert that met a reader's lock had to wait, not get lost.
    EXPECT_EQ((*invoke(r, "focus_statistics", {{"today", "2025-03-07"}}))["todaySessions"],
              kInserts);
}

// Every stored value of every row, in id order.
std::vector<std::string> stored_rows(history::Connection& db) {
    // The `||` operator turns numbers into text and yields NULL if any column is NULL, so such a
    // row shows up as "(not text)".
    auto stmt = db.prepare(
        "SELECT id || '|' || started_at || '|' || ended_at || '|' || focus_date || '|' || "
        "duration_seconds || '|' || completed FROM sessions ORDER BY id");
    EXPECT_TRUE(stmt.ok());
    std::vector<std::string> rows;
    if (!stmt) return rows;
    // Stops at the end of the rows or at the first error; in the latter case the rows read so far
    // are returned.
    for (auto row = stmt->step(); row.ok() && *row; row = stmt->step()) {
        auto text = stmt->column_text(0);
        rows.emplace_back(text ? *text : "(not text)");
    }
    return rows;
}

// Gives the first column of the first row. Errors and missing rows come back as text too, so a
// failed comparison shows the reason.
std::string single_text(history::Connection& db, const char* sql) {
    auto stmt = db.prepare(sql);
    if (!stmt) return stmt.error();
    auto row = stmt->step();
    if (!row || !*row) return "(no row)";
    auto text = stmt->column_text(0);
    return text ? std::string(*text) : "(not text)";
}

TEST(DataHistory, ADatabaseFromBeforeTheTotalsIndexGainsItAndKeepsItsRows) {
    RecordingApp r;
    const auto db_path = r.dirs.path() / "data" / "tandlet.sqlite3";
    std::filesystem::create_directories(db_path.parent_path());
    // The schema batch as earlier builds ran it, and rows they wrote.
    std::vector<std::string> before;
    {
        // This connection lives only in the inner block, so it is closed before the command opens
        // the file.
        auto earlier = history::Connection::open(db_path.string());
        ASSERT_TRUE(earlier.ok());
        ASSERT_TRUE(earlier->execute_batch(kEarlierSchema).ok());
        ASSERT_TRUE(earlier
                        ->execute_batch("INSERT INTO sessions (started_at, ended_at, focus_date, "
                                        "duration_seconds, completed) VALUES "
                                        "('2025-03-06T09:00:00+01:00', 'x', '2025-03-06', 1500, 1),"
                                        "('2025-03-07T09:00:00+01:00', 'y', '2025-03-07', 900, 1),"
                                        "('2025-03-07T10:00:00+01:00', 'z', '2025-03-07', 700, 0)")
                        .ok());
        before = stored_rows(*earlier);
    }

    auto stats = invoke(r, "focus_statistics", {{"today", "2025-03-07"}});
    ASSERT_TRUE(stats.ok()) << stats.error();
    // The row with `completed` 0 counts nowhere: the total is 1500 + 900 = 2400 seconds in two
    // sessions, and 6 and 7 March make a streak of two days.
    EXPECT_EQ(stats->dump(), R"({"totalFocusSeconds":2400,"todayFocusSeconds":900,)"
                             R"("todaySessions":1,"totalSessions":2,"currentStreakDays":2,)"
                             R"("longestStreakDays":2})");

    auto db = history::Connection::open(db_path.string());
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(stored_rows(*db), before);
    // Looks the index up by its column list, so the check fails if the name stays but the columns
    // or their order change.
    EXPECT_EQ(single_text(*db,
                          "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                          "sql LIKE '%focus_date, completed, duration_seconds%'"),
              "idx_sessions_day_totals");
    // An earlier build opening the file again runs its own batch and writes as it did.
    ASSERT_TRUE(db->execute_batch(kEarlierSchema).ok());
    // The insert itself accepts "w" as an end; the check that it is an instant belongs to the save
    // command.
    ASSERT_TRUE(
        history::insert_completed_session(*db, {"2025-03-08T09:00:00+01:00", "w", 60}).ok());
    EXPECT_EQ(single_text(*db, "PRAGMA integrity_check"), "ok");
    // 8 March follows the two stored days, so the streak grows to three.
    EXPECT_EQ((*invoke(r, "focus_statistics", {{"today", "2025-03-08"}}))["currentStreakDays"], 3);
}

TEST(DataHistory, AnOlderFileHeldByAWriterGainsTheIndexOnceTheWriterIsDone) {
    RecordingApp r;
    const auto db_path = r.dirs.path() / "data" / "tandlet.sqlite3";
    std::filesystem::create_directories(db_path.parent_path());
    auto writer = history::Connection::open(db_path.string());
    ASSERT_TRUE(writer.ok());
    // The writer's COMMIT can itself meet a lock held by the command's connection, so it has to
    // wait as well.
    ASSERT_TRUE(writer->set_busy_timeout(history::kBusyTimeoutMs).ok());
    // The file as earlier builds left it, then a write in progress on it.
    ASSERT_TRUE(writer->execute_batch(kEarlierSchema).ok());
    // BEGIN IMMEDIATE takes the write lock at once but still lets others read. `completed` is left
    // out and defaults to 1, so the row will count.
    ASSERT_TRUE(writer
                    ->execute_batch("BEGIN IMMEDIATE;"
                                    "INSERT INTO sessions (started_at, ended_at, focus_date, "
                                    "duration_seconds) VALUES ('2025-03-07T09:00:00+01:00', 'x', "
                                    "'2025-03-07', 1500)")
                    .ok());
    // Installing the index must wait for the write lock rather than fail at once.
    std::thread finish([&] {
        // Holds the lock long enough for the command on the test's thread to run into it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(writer->execute_batch("COMMIT").ok());
    });
    auto stats = invoke(r, "focus_statistics", {{"today", "2025-03-07"}});
    // The join comes before `writer` is used again below, so the two threads never use the
    // connection at the same time.
    finish.join();
    ASSERT_TRUE(stats.ok()) << stats.error();
    EXPECT_EQ((*stats)["todaySessions"], 1);
    EXPECT_EQ(single_text(*writer,
                          "SELECT name FROM sqlite_master WHERE type = 'index' "
                          "AND name = 'idx_sessions_day_totals'"),
              "idx_sessions_day_totals");
}

TEST(DataHistory, AnOlderFileStaysReadableBesideAWriterThatHoldsItPastTheWait) {
    RecordingApp r;
    // Keeps each wait for a lock short, as the writer here does not let go until the test has seen
    // the waits run out.
    r.app.required_state<history::HistoryState>().busy_timeout_ms = 100;
    const auto db_path = r.dirs.path() / "data" / "tandlet.sqlite3";
    std::filesystem::create_directories(db_path.parent_path());
    auto writer = history::Connection::open(db_path.string());
    ASSERT_TRUE(writer.ok());
    // A file from before the totals index with one stored day, then a write that goes on
    // beyond every reader's wait.
    ASSERT_TRUE(writer->execute_batch(kEarlierSchema).ok());
    // The first insert is committed on its own. The second stays inside the open transaction,
    // where other connections cannot see it.
    ASSERT_TRUE(writer
                    ->execute_batch("INSERT INTO sessions (started_at, ended_at, focus_date, "
                                    "duration_seconds) VALUES ('2025-03-07T09:00:00+01:00', 'x', "
                                    "'2025-03-07', 1500);"
                                    "BEGIN IMMEDIATE;"
                                    "INSERT INTO sessions (started_at, ended_at, focus_date, "
                                    "duration_seconds) VALUES ('2025-03-07T10:00:00+01:00', 'y', "
                                    "'2025-03-07', 900)")
                    .ok());
    const Json today{{"today", "2025-03-07"}};
    const Json range{{"startDate", "2025-03-07"}, {"endDate", "2025-03-07"}};
    // Adding the index needs the write lock, which is taken. The reads must then work without the
    // index instead of failing.
    for (auto [cmd, args] : {std::pair{"focus_statistics", today},
                             {"focus_streak", today},
                             {"focus_heatmap", range},
                             {"focus_hourly_summary", range}}) {
        auto read = invoke(r, cmd, args);
        ASSERT_TRUE(read.ok()) << cmd << ": " << read.error();
    }
    EXPECT_EQ((*invoke(r, "focus_statistics", today))["todaySessions"], 1) << "the committed row";
    // The empty string turns the count into text, the form `single_text` returns.
    const char* index_sql =
        "SELECT COUNT(*) || '' FROM sqlite_master WHERE name = 'idx_sessions_day_totals'";
    EXPECT_EQ(single_text(*writer, index_sql), "0");

    // An exclusive lock keeps readers out too: they get the store's error after the wait.
    ASSERT_TRUE(writer->execute_batch("COMMIT; BEGIN EXCLUSIVE").ok());
    auto locked = invoke(r, "focus_statistics", today);
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error(), "Failed to initialize sessions schema: database is locked");

    // Once the writer is done, the next open adds the index.
    ASSERT_TRUE(writer->execute_batch("COMMIT").ok());
    // Both rows count now, and this same command adds the index, which the next check finds.
    EXPECT_EQ((*invoke(r, "focus_statistics", today))["todaySessions"], 2);
    EXPECT_EQ(single_text(*writer, index_sql), "1");
}

TEST(DataHistory, TenThousandPeriodsStoredBesideReadersAreAllKept) {
    RecordingApp r;
    constexpr int kPeriods = 10000;
    // Period i starts 97 minutes after the one before, alternately written at +01:00 and
    // -05:00, so the stored days spread over nearly two years and both sides of midnight.
    const date::sys_days first_day{date::year{2025} / 1 / 1};
    // Depends on `i` alone, so the writer and the expected sum get the same periods. Durations run
    // from 60 to 1559 seconds.
    auto period = [&](int i) {
        const history::SysNanos start = first_day + std::chrono::minutes(97 * i);
        const auto offset = std::chrono::hours(i % 2 ? -5 : 1);
        const uint32_t seconds = 60 + uint32_t(i % 1500);
        return history::NewFocusSession{
            history::format_rfc3339(start, offset),
            history::format_rfc3339(start + std::chrono::seconds(seconds), offset), seconds};
    };
    // The sum is 7,845,000 seconds, well within 32 bits.
    uint32_t expected_seconds = 0;
    for (int i = 0; i < kPeriods; ++i) expected_seconds += period(i).duration_seconds;

    const Json today{{"today", "2026-12-31"}};
    // Starts a day before `first_day` because period 1 begins at 01:37Z, which at -05:00 is 20:37
    // on 31 December 2024. The last period starts in November 2026, so the range covers every
    // stored day.
    const Json range{{"startDate", "2024-12-31"}, {"endDate", "2026-12-31"}};
    ASSERT_TRUE(invoke(r, "focus_statistics", today).ok());  // the store exists before both start

    std::atomic<bool> writing{true};
    // A plain string is enough: only the writer uses it while running, and the test reads it after
    // the join.
    std::string write_error;
    std::thread writer([&] {
        auto db = history::open_store(r.app);
        if (!db) {
            write_error = db.error();
        } else {
            // Durability is not under test: without a sync or a journal file per commit the
            // run stays short, while every insert still takes and releases the file's locks
            // as usual.
            (void)db->execute_batch("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY");
            // Stops at the first failure and keeps its number, so the message points to the period
            // that was not stored.
            for (int i = 0; i < kPeriods && write_error.empty(); ++i)
                if (auto s = history::insert_completed_session(*db, period(i)); !s)
                    write_error = "period " + std::to_string(i) + ": " + s.error();
        }
        // Set on the error path too; otherwise the reading loop would never end.
        writing = false;
    });

    auto sessions_in = [](const Json& days) {
        int64_t n = 0;
        for (const auto& day : days) n += day["sessionCount"].get<int64_t>();
        return n;
    };
    int64_t seen = 0;
    int reads = 0;
    std::vector<std::string> read_errors;
    // At least three rounds run even if the writer is done first. Failed rounds count as well,
    // since `reads` goes up before the `continue`.
    while (writing || reads < 3) {
        ++reads;
        auto stats = invoke(r, "focus_statistics", today);
        auto heat = invoke(r, "focus_heatmap", range);
        if (!stats || !heat) {
            // Errors are collected instead of ending the test here, because the writer thread must
            // still be joined.
            read_errors.push_back(!stats ? stats.error() : heat.error());
            continue;
        }
        // Rows are only ever added: no reader sees fewer than one before it.
        const int64_t total = (*stats)["totalSessions"];
        EXPECT_GE(total, seen);
        // The heatmap is read after the statistics by a separate command, so it may already
        // include newer rows but never fewer.
        EXPECT_GE(sessions_in(*heat), total);
        seen = total;
    }
    writer.join();
    EXPECT_EQ(write_error, "");
    EXPECT_EQ(read_errors, std::vector<std::string>{});

    auto stats = invoke(r, "focus_statistics", today);
    ASSERT_TRUE(stats.ok()) << stats.error();
    EXPECT_EQ((*stats)["totalSessions"], kPeriods);
    EXPECT_EQ((*stats)["totalFocusSeconds"], expected_seconds);
    auto heat = invoke(r, "focus_heatmap", range);
    ASSERT_TRUE(heat.ok()) << heat.error();
    // With the writer finished the heatmap must match exactly, which also shows that no session
    // fell outside the range.
    EXPECT_EQ(sessions_in(*heat), kPeriods);
}

TEST(DataHistory, DriverStoresAFocusPeriodEndedByTick) {
    ScopedTimeZone tz("UTC0");
    test_support::TempDir dir;
    headless::Driver driver{dir.path() / "config", dir.path() / "data"};
    ASSERT_TRUE(driver.start().ok());
    // Keeps only the result, the last line; the tick events before it are dropped.
    auto send = [&](const std::string& line) {
        return Json::parse(driver.handle_line(line).back());
    };
    // Sets the wall clock to 2025-03-07T08:30:12Z before the timer starts. A 25-minute period near
    // that time lies well inside the day, so the date expected below cannot shift.
    send(R"({"op":"clock","wallMs":1741336212000})");
    send(R"({"op":"invoke","window":"popover","cmd":"timer_start","args":{}})");
    send(R"({"op":"tick","count":1500})");
    // Reads the period back through the driver as well; the empty day before it shows that it was
    // stored under 7 March alone.
    auto heat = send(R"({"op":"invoke","window":"activity","cmd":"focus_heatmap",)"
                     R"("args":{"startDate":"2025-03-06","endDate":"2025-03-07"}})");
    EXPECT_EQ(heat["ok"].dump(), R"([{"date":"2025-03-06","focusSeconds":0,"sessionCount":0},)"
                                 R"({"date":"2025-03-07","focusSeconds":1500,"sessionCount":1}])");
}

}  // namespace
