// The scheduled timer keeps time: its seconds fall due at whole seconds of the monotonic
// clock from the start or resume, so a period ends on time however late or slow each step
// runs; a stopped timer has nothing scheduled. Driven by the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/page_requests.h"
#include "support/recording_app.h"
#include "timer/timer_service.h"

using namespace tandlet;
using tandlet::test_support::RecordingApp;

namespace {

struct TimerClock : ::testing::Test {
    RecordingApp r;
    platform::headless::HeadlessScheduler& scheduler = r.app.headless_scheduler();

    void SetUp() override { timer::start_timer_worker(r.app); }

    Json invoke(const std::string& cmd) {
        auto result = app::handle_page_request(r.app, "popover", cmd, Json::object());
        EXPECT_TRUE(result.ok()) << cmd;
        return result.ok() ? *result : Json();
    }
    // The main loop wakes `late_ms` after the next deadline and runs what is due.
    void wake(int64_t late_ms) {
        auto next = scheduler.next_deadline();
        ASSERT_TRUE(next.has_value());
        r.app.set_clocks(std::nullopt, std::max(r.app.monotonic_ms(), *next + late_ms));
        scheduler.run_due();
    }
    int64_t remaining() { return invoke("timer_get_state")["remainingSeconds"].get<int64_t>(); }
};

TEST_F(TimerClock, APeriodEndsOnTimeThoughEveryStepRunsLateAndSlow) {
    int64_t ended_at = -1;
    bool slow = false;
    int ticks = 0;
    r.app.add_listener(
        [&](const std::string& name, const Json& payload, const platform::EventTarget&) {
            if (name != "timer:tick" || !slow) return;
            ++ticks;
            if (payload["phase"] != "focus" && ended_at < 0) ended_at = r.app.monotonic_ms();
            r.app.advance(300);  // a deliberately slow step: each tick takes 300 ms
        });
    const int64_t start = r.app.monotonic_ms();
    invoke("timer_start");
    slow = true;
    std::mt19937 random(22);
    for (int wakeup = 0; ended_at < 0 && wakeup < 3000; ++wakeup) {
        // Up to 40 ms late at every wakeup, and now and then a stall of several seconds.
        const int64_t late = wakeup % 97 == 50 ? 4'321 : int64_t(random() % 41);
        wake(late);
    }
    ASSERT_GE(ended_at, 0) << "the period never ended";
    EXPECT_EQ(r.take_event_names().back(), "timer:phase-changed");
    EXPECT_EQ(ticks, 1500) << "every second ticked once: none lost to the stalls, none twice";
    EXPECT_GE(ended_at, start + 1'500'000);
    EXPECT_LE(ended_at, start + 1'500'000 + 50)
        << "ended " << ended_at - start << " ms after start";
    EXPECT_EQ(scheduler.pending(), 0u) << "the waiting break schedules nothing";
}

TEST_F(TimerClock, SecondsCountFromTheResumeAndOnlyWhileRunning) {
    EXPECT_EQ(scheduler.pending(), 0u) << "an idle timer schedules nothing";
    const int64_t start = r.app.monotonic_ms();
    invoke("timer_start");
    EXPECT_EQ(scheduler.next_deadline(), start + 1000);
    r.app.set_clocks(std::nullopt, start + 2'700);
    scheduler.run_due();
    EXPECT_EQ(remaining(), 1498);
    invoke("timer_pause");
    EXPECT_EQ(scheduler.pending(), 0u);
    r.app.set_clocks(std::nullopt, start + 10'000);
    scheduler.run_due();
    EXPECT_EQ(remaining(), 1498) << "paused: nothing ticks";

    invoke("timer_resume");
    EXPECT_EQ(scheduler.next_deadline(), start + 11'000) << "whole seconds from the resume";
    // The wall clock leaps (the machine slept), the monotonic one stood still: nothing is due.
    r.app.set_clocks(r.app.wall_ms() + 3'600'000, std::nullopt);
    scheduler.run_due();
    EXPECT_EQ(remaining(), 1498);
    r.app.set_clocks(std::nullopt, start + 11'000);
    scheduler.run_due();
    EXPECT_EQ(remaining(), 1497);

    invoke("timer_skip");  // a counting focus period skipped: the break waits
    EXPECT_EQ(scheduler.pending(), 0u);
    invoke("timer_skip");  // skipping from a waiting phase does not start it
    EXPECT_EQ(scheduler.pending(), 0u);
    invoke("timer_reset");
    invoke("timer_skip");  // from idle, a skip starts a focus period
    EXPECT_EQ(scheduler.pending(), 1u);
    invoke("timer_reset");
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(TimerClock, WithoutTheWorkerStartedNothingIsScheduled) {
    RecordingApp driven;  // as the driver and the tests run it: ticks on request only
    auto result = app::handle_page_request(driven.app, "popover", "timer_start", Json::object());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(driven.app.headless_scheduler().pending(), 0u);
}

}  // namespace
