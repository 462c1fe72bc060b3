// A completed focus period whose row cannot be written is kept and written later, in order,
// once: a full disk, a lock held past the wait, a restart in between.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/page_requests.h"
#include "app/setup.h"
#include "history/kept_rows.h"
#include "history/recorder.h"
#include "history/sqlite.h"
#include "platform/headless/headless_app.h"
#include "support/temp_dir.h"
#include "timer/timer_service.h"

using namespace tandlet;

namespace {

// A started back end on the given folders, as the driver starts it.
struct Session {
    explicit Session(const std::filesystem::path& root) : app(root / "config", root / "data") {
        app.set_clocks(1741336212000, std::nullopt);  // 2025-03-07T08:30:12Z
        app::register_managed_state(app);
        (void)app::create_start_windows(app);
        (void)app::run_setup_hook(app, {.start_workers = false});
        app.drain_main_queue();
    }
    platform::headless::HeadlessApp app;
};

// While it lives, no file of this process grows past 1 KiB, as on a full disk; the kept
// file, a few hundred bytes, still fits.
class FullDisk {
  public:
    FullDisk() {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

// Starts the next phase and runs it out, the clocks moving with it.
void run_phase(platform::headless::HeadlessApp& app) {
    auto started = app::handle_page_request(app, "popover", "timer_start", Json::object());
    ASSERT_TRUE(started.ok()) << started.error();
    for (;;) {
        app.advance(1000);
        auto after = timer::timer_worker_step(app);
        if (!after || !after->is_running) break;
    }
    app.drain_main_queue();
}

// Each stored row as "start|end|seconds", in id order.
std::vector<std::string> stored(const std::filesystem::path& root) {
    std::vector<std::string> rows;
    auto db = history::Connection::open((root / "data" / "tandlet.sqlite3").string());
    if (!db) return {db.error()};
    auto stmt = db->prepare(
        "SELECT started_at || '|' || ended_at || '|' || duration_seconds FROM sessions "
        "ORDER BY id");
    if (!stmt) return {stmt.error()};
    for (auto row = stmt->step(); row.ok() && *row; row = stmt->step())
        rows.emplace_back(*stmt->column_text(0));
    return rows;
}

std::string line_of(const history::NewFocusSession& row) {
    return row.started_at + "|" + row.ended_at + "|" + std::to_string(row.duration_seconds);
}

std::vector<std::string> lines_of(const std::vector<history::NewFocusSession>& rows) {
    std::vector<std::string> lines;
    for (const auto& row : rows) lines.push_back(line_of(row));
    return lines;
}

std::filesystem::path kept_file(const std::filesystem::path& root) {
    return root / "data" / history::kKeptRowsFileName;
}

size_t unsaved_notices(platform::headless::HeadlessApp& app, const std::string& title) {
    size_t n = 0;
    for (const auto& posted : app.headless_notifier().posted()) n += posted.title == title;
    return n;
}

constexpr const char* kUnsavedTitle = "Focus history not saved";
// Long enough for any retry of the writer to have come.
constexpr int64_t kLongestRetryMs = 300'000;

TEST(KeptSessions, ARowThatMetAFullDiskArrivesOnceSpaceReturnsInOrder) {
    test_support::TempDir dir;
    Session s(dir.path());
    run_phase(s.app);  // focus 1, stored
    run_phase(s.app);  // its break
    ASSERT_EQ(stored(dir.path()).size(), 1u);

    std::vector<history::NewFocusSession> kept;
    {
        FullDisk full;
        testing::internal::CaptureStderr();
        run_phase(s.app);  // focus 2 ends on a full disk
        const std::string err = testing::internal::GetCapturedStderr();
        // SQLite says "database or disk is full" or "disk I/O error", by where the write stops.
        EXPECT_NE(err.find("focus session recording failed: Failed to insert focus session: "),
                  std::string::npos)
            << err;
        kept = history::kept_rows(s.app);
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(stored(dir.path()).size(), 1u);
    auto in_file = history::read_kept_rows(kept_file(dir.path()));
    ASSERT_TRUE(in_file.ok()) << in_file.error();
    EXPECT_EQ(lines_of(*in_file), lines_of(kept));
    EXPECT_EQ(
        std::filesystem::status(kept_file(dir.path())).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    run_phase(s.app);  // the break ends with space again: the kept row goes in
    auto rows = stored(dir.path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], line_of(kept[0]));
    EXPECT_FALSE(std::filesystem::exists(kept_file(dir.path())));
    EXPECT_TRUE(history::kept_rows(s.app).empty());

    run_phase(s.app);  // focus 3
    run_phase(s.app);  // and its break: nothing is written twice
    rows = stored(dir.path());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LT(rows[1], rows[2]) << "in the order the periods ended";
    EXPECT_EQ(unsaved_notices(s.app, kUnsavedTitle), 0u) << "written within the phase";
}

TEST(KeptSessions, ARowWaitingAWholePhaseIsToldOnceInTheUsersLanguage) {
    test_support::TempDir dir;
    Session s(dir.path());
    s.app.set_system_language("zh-CN");
    run_phase(s.app);
    run_phase(s.app);
    {
        FullDisk full;
        testing::internal::CaptureStderr();
        run_phase(s.app);  // focus ends: kept
        EXPECT_EQ(unsaved_notices(s.app, "专注记录未保存"), 0u) << "not yet a whole phase";
        run_phase(s.app);  // its break ends, the row still waits: told
        EXPECT_EQ(unsaved_notices(s.app, "专注记录未保存"), 1u);
        run_phase(s.app);  // the next focus ends: kept too, not told again
        run_phase(s.app);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(unsaved_notices(s.app, "专注记录未保存"), 1u);
    const auto kept = history::kept_rows(s.app);
    ASSERT_EQ(kept.size(), 2u);

    // No phase end needed: the retry comes while rows wait.
    s.app.advance(kLongestRetryMs);
    s.app.headless_scheduler().run_due();
    auto rows = stored(dir.path());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], line_of(kept[0]));
    EXPECT_EQ(rows[2], line_of(kept[1]));
    EXPECT_FALSE(std::filesystem::exists(kept_file(dir.path())));
}

TEST(KeptSessions, ARowKeptPastTheLockWaitGoesInWhenTheLockIsGone) {
    test_support::TempDir dir;
    Session s(dir.path());
    s.app.required_state<history::HistoryState>().busy_timeout_ms = 50;
    run_phase(s.app);
    run_phase(s.app);
    auto locker = history::Connection::open((dir.path() / "data" / "tandlet.sqlite3").string());
    ASSERT_TRUE(locker.ok());
    ASSERT_TRUE(locker->execute_batch("BEGIN EXCLUSIVE").ok());
    testing::internal::CaptureStderr();
    run_phase(s.app);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("database is locked"), std::string::npos) << err;
    ASSERT_EQ(history::kept_rows(s.app).size(), 1u);
    ASSERT_TRUE(locker->execute_batch("COMMIT").ok());

    s.app.advance(kLongestRetryMs);
    s.app.headless_scheduler().run_due();
    EXPECT_EQ(stored(dir.path()).size(), 2u);
    EXPECT_TRUE(history::kept_rows(s.app).empty());
}

TEST(KeptSessions, TheKeptFileOutlivesTheProgramAndEachRowIsWrittenOnce) {
    test_support::TempDir dir;
    std::vector<history::NewFocusSession> kept;
    {
        Session s(dir.path());
        run_phase(s.app);  // stored
        run_phase(s.app);
        FullDisk full;
        testing::internal::CaptureStderr();
        run_phase(s.app);  // kept
        testing::internal::GetCapturedStderr();
        kept = history::kept_rows(s.app);
    }
    ASSERT_EQ(kept.size(), 1u);
    const auto first = stored(dir.path());
    ASSERT_EQ(first.size(), 1u);
    // As if the program had ended between writing a row and updating the file: the file
    // names a stored row before the kept one.
    ASSERT_TRUE(std::filesystem::exists(kept_file(dir.path())));
    const size_t bar = first[0].find('|');
    const size_t bar2 = first[0].find('|', bar + 1);
    history::NewFocusSession again{first[0].substr(0, bar),
                                   first[0].substr(bar + 1, bar2 - bar - 1),
                                   uint32_t(std::stoul(first[0].substr(bar2 + 1)))};
    ASSERT_TRUE(history::write_kept_rows(kept_file(dir.path()), {again, kept[0]}).ok());

    Session restarted(dir.path());  // the next start writes what was kept
    auto rows = stored(dir.path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], first[0]);
    EXPECT_EQ(rows[1], line_of(kept[0]));
    EXPECT_FALSE(std::filesystem::exists(kept_file(dir.path())));
}

TEST(KeptSessions, NoKeptFileMeansNoDatabaseIsOpenedAtStart) {
    test_support::TempDir dir;
    Session s(dir.path());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "tandlet.sqlite3"));
}

}  // namespace
