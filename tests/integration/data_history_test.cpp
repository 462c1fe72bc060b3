/*
 * Runs the focus history from page commands down to the SQLite file: saving sessions, summing them
 * by day and hour, and recording periods the timer completes. The store is made by the first
 * command that needs it, so the tests can prepare or block its path after the app exists.
 * Recording takes the end from the app's wall clock and the local time from the process's time
 * zone, so tests that depend on either must set both first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/dispatcher.h"
#include "data/commands.h"
#include "data/store.h"
#include "driver.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "timer/commands.h"

using namespace tandlet;
using test_support::RecordingApp;

namespace {

// Fixes the process's time zone for one test; POSIX rules need no zone database.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* tz) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        // Kept apart from the text, because a TZ that is set but empty is not the same as one that
        // is unset.
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", tz, 1);
        // Makes the C library's local-time functions pick up the new zone; the destructor needs it
        // again after restoring.
        tzset();
    }
    ~ScopedTimeZone() {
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

// One hour ahead of UTC, two in summer, which lasts from the last Sunday of March to the last
// Sunday of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

Result<Json> invoke(RecordingApp& r, const std::string& cmd, const Json& args) {
    return app::handle_page_request(r.app, "activity", cmd, args);
}

// Binary mode, so the comparison is byte for byte.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compares whole JSON texts, which fixes the order and spelling of the keys as well as the values.
TEST(DataHistory, FirstCommandCreatesTheStoreAndSaveReturnsTheRow) {
    RecordingApp r;
    const auto db_path = r.dirs.path() / "data" / "tandlet.sqlite3";
    ASSERT_FALSE(std::filesystem::exists(db_path));
    auto stats = invoke(r, "focus_statistics", {{"today", "2025-03-07"}});
    ASSERT_TRUE(stats.ok()) << stats.error();
    EXPECT_EQ(stats->dump(), R"({"totalFocusSeconds":0,"todayFocusSeconds":0,"todaySessions":0,)"
                             R"("totalSessions":0,"currentStreakDays":0,"longestStreakDays":0})");
    EXPECT_TRUE(std::filesystem::is_regular_file(db_path));

    auto saved = invoke(r, "focus_session_save",
                        {{"startedAt", "2025-03-07T23:50:00+01:00"},
                         {"endedAt", "2025-03-08T00:15:00+01:00"},
                         {"durationSeconds", 1500}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    // The focus date is that of the start in its own offset. This session runs from 23:50 to 00:15
    // and belongs entirely to 7 March.
    EXPECT_EQ(saved->dump(), R"({"id":1,"startedAt":"2025-03-07T23:50:00+01:00",)"
                             R"("endedAt":"2025-03-08T00:15:00+01:00","focusDate":"2025-03-07",)"
                             R"("durationSeconds":1500,"completed":true})");
    auto heat =
        invoke(r, "focus_heatmap", {{"startDate", "2025-03-07"}, {"endDate", "2025-03-08"}});
    ASSERT_TRUE(heat.ok());
    // A day without sessions still gets an entry of zeros, so the answer covers the range without
    // gaps.
    EXPECT_EQ(heat->dump(), R"([{"date":"2025-03-07","focusSeconds":1500,"sessionCount":1},)"
                            R"({"date":"2025-03-08","focusSeconds":0,"sessionCount":0}])");
    auto day = invoke(r, "focus_daily_summary", {{"date", "2025-03-07"}});
    EXPECT_EQ(day->dump(), R"({"date":"2025-03-07","focusSeconds":1500,"sessionCount":1})");
    auto streak = invoke(r, "focus_streak", {{"today", "2025-03-07"}});
    EXPECT_EQ(streak->dump(), R"({"currentStreakDays":1,"longestStreakDays":1})");
    auto hours =
        invoke(r, "focus_hourly_summary", {{"startDate", "2025-03-07"}, {"endDate", "2025-03-07"}});
    // The hour is the index, and the start decides it: hour 23 gets the full 1500 seconds although
    // just ten minutes fall within it.
    EXPECT_EQ((*hours)[23].dump(), R"({"hour":23,"focusSeconds":1500,"sessionCount":1})");
}

TEST(DataHistory, ArgumentErrorsComeFromTheCommandLayer) {
    RecordingApp r;
    auto missing = invoke(r, "focus_heatmap", {{"startDate", "2025-03-07"}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              "invalid args `endDate` for command `focus_heatmap`: command focus_heatmap missing "
              "required key endDate");
    auto negative =
        invoke(r, "focus_session_save",
               {{"startedAt", "2025-03-07T09:00:00Z"}, {"endedAt", "x"}, {"durationSeconds", -5}});
    ASSERT_FALSE(negative.ok());
    EXPECT_NE(negative.error().find("expected an unsigned 32-bit integer"), std::string::npos);
}

// The second command uses the same app, so a failed opening must not be remembered.
TEST(DataHistory, AnUncreatableDataDirectoryFailsAndTheNextCommandRetries) {
    RecordingApp r;
    const auto data_dir = r.dirs.path() / "data";
    std::ofstream(data_dir) << "a file where the directory belongs";
    auto blocked = invoke(r, "focus_streak", {{"today", "2025-03-07"}});
    ASSERT_FALSE(blocked.ok());
    // Only the start of the message is compared, since the system's own reason follows it.
    EXPECT_EQ(
        blocked.error().rfind("Failed to create data directory " + data_dir.string() + ": ", 0), 0u)
        << blocked.error();
    EXPECT_EQ(read_file(data_dir), "a file where the directory belongs");

    std::filesystem::remove(data_dir);
    EXPECT_TRUE(invoke(r, "focus_streak", {{"today", "2025-03-07"}}).ok());
}

TEST(DataHistory, AFileThatIsNotADatabaseIsReportedAndLeftAlone) {
    RecordingApp r;
    const auto db_path = r.dirs.path() / "data" / "tandlet.sqlite3";
    std::filesystem::create_directories(db_path.parent_path());
    std::string noise(8192, '\0');
    // A fixed formula gives the same bytes in each run, and 8192 of them are enough for SQLite to
    // read a header and reject it.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    std::ofstream(db_path, std::ios::binary) << noise;

    for (auto* cmd : {"focus_statistics", "focus_streak"}) {
        auto result = invoke(r, cmd, {{"today", "2025-03-07"}});
        ASSERT_FALSE(result.ok()) << cmd;
        // SQLite reads the file at the first statement and not when opening it, so the error
        // surfaces while the schema is set up.
        EXPECT_EQ(result.error(), "Failed to initialize sessions schema: file is not a database");
    }
    auto saved =
        invoke(r, "focus_session_save",
               {{"startedAt", "2025-03-07T09:00:00Z"}, {"endedAt", "x"}, {"durationSeconds", 60}});
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(read_file(db_path), noise);
    // One entry in the folder means no journal, copy or replacement was left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(db_path.parent_path()), {}), 1);
}

// The clock gives the end and the start lies 1500 seconds before it, each written with the offset
// in force at that moment. In the first case 01:10Z less 25 minutes is 00:45Z, so the local times
// read 01:45 and 03:10. The second case keeps its milliseconds; the third takes its date from the
// start, before midnight.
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
        r.app.set_clocks(c.end_ms, std::nullopt);
        auto session = data::record_completed_focus_session(r.app, 1500);
        ASSERT_TRUE(session.ok()) << session.error();
        EXPECT_EQ(session->started_at, c.started_at);
        EXPECT_EQ(session->ended_at, c.ended_at);
        EXPECT_EQ(session->focus_date, c.focus_date);
        EXPECT_EQ(session->duration_seconds, 1500u);
    }
}

// The wall clock stands still while the worker takes 1500 steps of one second. The end is
// therefore 08:30:12, and the session counts for hour 8.
TEST(DataHistory, AFocusPeriodCompletedByTheWorkerIsRecorded) {
    ScopedTimeZone tz("UTC0");
    RecordingApp r;
    r.app.set_clocks(1741336212000, std::nullopt);  // 2025-03-07T08:30:12Z
    ASSERT_TRUE(app::handle_page_request(r.app, "popover", "timer_start", Json::object()).ok());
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
    // Creates the store before the threads start, so the test is about reading against writing and
    // not about two threads making the file.
    ASSERT_TRUE(invoke(r, "focus_streak", {{"today", "2025-03-07"}}).ok());
    constexpr int kInserts = 40;
    std::atomic<bool> writing{true};
    // Failures are counted in the writer thread and checked after the join, on the test's own
    // thread.
    std::atomic<int> write_failures{0};
    std::thread writer([&] {
        for (int i = 0; i < kInserts; ++i) {
            Json args{{"startedAt", "2025-03-07T09:00:00+01:00"},
                      {"endedAt", "2025-03-07T09:25:00+01:00"},
                      {"durationSeconds", 1500}};
            if (!app::handle_page_request(r.app, "settings", "focus_session_save", args).ok())
                ++write_failures;
        }
        writing = false;
    });
    int reads = 0;
    // At least five reads take place even if the writer finishes first.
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
    // The failure count alone would miss a save that reported success but left no row.
    EXPECT_EQ((*invoke(r, "focus_statistics", {{"today", "2025-03-07"}}))["todaySessions"],
              kInserts);
}

// The same recording, reached through driver requests alone. The clock is set before the ticks
// because the session's end is read from it when the period completes.
TEST(DataHistory, DriverStoresAFocusPeriodEndedByTick) {
    ScopedTimeZone tz("UTC0");
    test_support::TempDir dir;
    headless::Driver driver{dir.path() / "config", dir.path() / "data"};
    ASSERT_TRUE(driver.start().ok());
    auto send = [&](const std::string& line) {
        // Keeps the last line, the answer, and drops the events that the ticks send before it.
        return Json::parse(driver.handle_line(line).back());
    };
    send(R"({"op":"clock","wallMs":1741336212000})");
    send(R"({"op":"invoke","window":"popover","cmd":"timer_start","args":{}})");
    send(R"({"op":"tick","count":1500})");
    auto heat = send(R"({"op":"invoke","window":"activity","cmd":"focus_heatmap",)"
                     R"("args":{"startDate":"2025-03-06","endDate":"2025-03-07"}})");
    EXPECT_EQ(heat["ok"].dump(), R"([{"date":"2025-03-06","focusSeconds":0,"sessionCount":0},)"
                                 R"({"date":"2025-03-07","focusSeconds":1500,"sessionCount":1}])");
}

}  // namespace
