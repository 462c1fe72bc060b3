// Another program holds the history database for long: across a phase end and an activity
// window's loads, the main thread goes on serving the status and the ticks, the activity page
// waits for its answers, and --watch prints the state as it is.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/instance_commands.h"
#include "app/page_requests.h"
#include "app/setup.h"
#include "common/work_queue.h"
#include "history/recorder.h"
#include "history/sqlite.h"
#include "platform/headless/headless_app.h"
#include "support/temp_dir.h"
#include "timer/timer_service.h"

using namespace tandlet;

namespace {

// The in-memory backend with a real background thread, as the desktop has: the test's own
// thread plays the main thread and serves its queue.
class ThreadedApp : public platform::headless::HeadlessApp {
  public:
    using HeadlessApp::HeadlessApp;
    ~ThreadedApp() override { background_.finish(); }

    void run_in_background(std::function<void()> work) override {
        background_.post(std::move(work));
    }
    void run_on_main(std::function<void()> work) override {
        HeadlessApp::run_on_main(std::move(work));
        std::lock_guard lock(mutex_);
        ++posted_;
        posted_changed_.notify_all();
    }

    // Runs main-thread work as it comes until `done` holds.
    void serve_main_until(const std::function<bool()>& done) {
        for (;;) {
            uint64_t seen = 0;
            {
                std::lock_guard lock(mutex_);
                seen = posted_;
            }
            drain_main_queue();
            if (done()) return;
            std::unique_lock lock(mutex_);
            posted_changed_.wait(lock, [&] { return posted_ != seen; });
        }
    }

  private:
    WorkQueue background_;
    std::mutex mutex_;
    std::condition_variable posted_changed_;
    uint64_t posted_ = 0;
};

struct Answer {
    std::mutex mutex;
    std::optional<Result<Json>> result;
    bool arrived() {
        std::lock_guard lock(mutex);
        return result.has_value();
    }
};

TEST(LockedHistory, TheMainThreadServesStatusAndTicksWhileTheActivityPageWaits) {
    test_support::TempDir dir;
    // What --watch prints, and whether the phase change was announced.
    std::mutex lines_mutex;
    std::vector<std::string> watch_lines;
    bool phase_changed = false;
    ThreadedApp app(dir.path() / "config", dir.path() / "data");
    app.set_clocks(1741336212000, std::nullopt);
    app.add_listener([&](const std::string& name, const Json& payload, const auto&) {
        app::relay_timer_event(app, name, payload, [&](const std::string& line) {
            std::lock_guard lock(lines_mutex);
            watch_lines.push_back(line);
            phase_changed = phase_changed || name == "timer:phase-changed";
        });
    });
    app::register_managed_state(app);
    ASSERT_TRUE(app::create_start_windows(app).ok());
    ASSERT_TRUE(app::run_setup_hook(app, {.start_workers = false}).ok());
    // The lock outlasts anything this test does; the wait is made as long.
    app.required_state<history::HistoryState>().busy_timeout_ms = 600'000;
    timer::start_timer_worker(app);
    app.drain_main_queue();

    const Json today{{"today", "2025-03-07"}};
    ASSERT_TRUE(app::handle_page_request(app, "activity", "focus_statistics", today).ok());
    auto locker = history::Connection::open((dir.path() / "data" / "tandlet.sqlite3").string());
    ASSERT_TRUE(locker.ok());
    ASSERT_TRUE(locker->execute_batch("BEGIN EXCLUSIVE").ok());

    // The focus period runs out on the main thread's schedule while the lock is held.
    ASSERT_TRUE(app::handle_page_request(app, "popover", "timer_start", Json::object()).ok());
    app.advance(1'500'000);
    app.headless_scheduler().run_due();
    auto status = app::run_instance_command(app, app::InstanceCommand::Status);
    ASSERT_EQ(status.exit_status, 0) << status.err;
    EXPECT_EQ(Json::parse(status.out)["phase"], "shortBreak");

    // The activity window opens and loads; its answers wait for the lock, nothing else does.
    Answer opened;
    app.page_request("popover", "activity_open", Json::object(), [&](Result<Json> r) {
        std::lock_guard lock(opened.mutex);
        opened.result = std::move(r);
    });
    EXPECT_TRUE(opened.arrived()) << "showing a window needs no history";
    std::vector<std::unique_ptr<Answer>> loads;
    const Json range{{"startDate", "2025-03-01"}, {"endDate", "2025-03-07"}};
    for (auto [cmd, args] : {std::pair{"focus_heatmap", range},
                             {"focus_hourly_summary", range},
                             {"focus_streak", today},
                             {"focus_statistics", today}}) {
        auto& answer = *loads.emplace_back(std::make_unique<Answer>());
        app.page_request("activity", cmd, args, [&answer](Result<Json> r) {
            std::lock_guard lock(answer.mutex);
            answer.result = std::move(r);
        });
    }
    app.drain_main_queue();
    for (auto& answer : loads) EXPECT_FALSE(answer->arrived());

    // The break starts and ticks a second at a time; the status follows.
    ASSERT_TRUE(app::handle_page_request(app, "popover", "timer_start", Json::object()).ok());
    for (int second = 1; second <= 3; ++second) {
        app.advance(1000);
        app.headless_scheduler().run_due();
        status = app::run_instance_command(app, app::InstanceCommand::Status);
        ASSERT_EQ(status.exit_status, 0) << status.err;
        EXPECT_EQ(Json::parse(status.out)["remainingSeconds"], 300 - second);
    }
    for (auto& answer : loads) EXPECT_FALSE(answer->arrived()) << "the lock is still held";
    {
        std::lock_guard lock(lines_mutex);
        EXPECT_FALSE(phase_changed) << "announced only once the period is stored";
    }

    // The other program lets go: the period is stored, the phase change is announced, the
    // page gets its answers with the period in them.
    ASSERT_TRUE(locker->execute_batch("COMMIT").ok());
    app.serve_main_until([&] {
        for (auto& answer : loads)
            if (!answer->arrived()) return false;
        return true;
    });
    for (auto& answer : loads) ASSERT_TRUE(answer->result->ok()) << answer->result->error();
    EXPECT_EQ((**loads[3]->result)["totalSessions"], 1);
    EXPECT_TRUE(history::kept_rows(app).empty());

    // --watch printed the running break at the late announcement, not the waiting one.
    app.serve_main_until([&] {
        std::lock_guard lock(lines_mutex);
        return phase_changed;
    });
    std::lock_guard lock(lines_mutex);
    ASSERT_FALSE(watch_lines.empty());
    EXPECT_EQ(watch_lines.back(),
              R"({"phase":"shortBreak","remainingSeconds":297,"totalSeconds":300,)"
              R"("completedFocusSessions":1,"isRunning":true,"isPaused":false})");
}

TEST(LockedHistory, EveryHistoryCommandAndNothingElseRunsOffTheMainThread) {
    const auto& commands = app::application_commands();
    for (const char* cmd : {"focus_session_save", "focus_daily_summary", "focus_hourly_summary",
                            "focus_streak", "focus_statistics", "focus_heatmap"})
        EXPECT_TRUE(commands.runs_off_main(cmd)) << cmd;
    for (const char* cmd : {"timer_get_state", "timer_start", "activity_open", "settings_get",
                            "settings_save", "no_such_command"})
        EXPECT_FALSE(commands.runs_off_main(cmd)) << cmd;
}

TEST(LockedHistory, APageGetsTheStoresErrorOnceTheWaitRunsOut) {
    test_support::TempDir dir;
    ThreadedApp app(dir.path() / "config", dir.path() / "data");
    app::register_managed_state(app);
    ASSERT_TRUE(app::create_start_windows(app).ok());
    ASSERT_TRUE(app::run_setup_hook(app, {.start_workers = false}).ok());
    app.required_state<history::HistoryState>().busy_timeout_ms = 50;
    const Json today{{"today", "2025-03-07"}};
    ASSERT_TRUE(app::handle_page_request(app, "activity", "focus_streak", today).ok());
    auto locker = history::Connection::open((dir.path() / "data" / "tandlet.sqlite3").string());
    ASSERT_TRUE(locker.ok());
    ASSERT_TRUE(locker->execute_batch("BEGIN EXCLUSIVE").ok());

    Answer answer;
    app.page_request("activity", "focus_streak", today, [&](Result<Json> r) {
        std::lock_guard lock(answer.mutex);
        answer.result = std::move(r);
    });
    app.serve_main_until([&] { return answer.arrived(); });
    ASSERT_FALSE(answer.result->ok());
    EXPECT_EQ(answer.result->error(), "Failed to initialize sessions schema: database is locked");
}

}  // namespace
