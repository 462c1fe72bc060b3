/*
 * Drives the timer through page requests and hand-made worker steps on a RecordingApp, then checks
 * the returned JSON and the events the app recorded. Each worker step counts one second without
 * the clock being moved, so a whole focus period runs in a loop. Taking the recorded events also
 * empties the record, so tests take them once before the action under test to drop earlier ones.
 * The last tests make event delivery fail and poison the engine's lock, to show which changes
 * survive and which calls report an error.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/page_requests.h"
#include "support/recording_app.h"
#include "timer/timer_service.h"

using namespace tandlet;
using tandlet::test_support::RecordingApp;

namespace {

// A failed command is recorded as a test failure but does not stop the test; the caller then gets
// a null Json. Tests that expect an error call handle_page_request directly instead.
Json invoke(RecordingApp& r, const std::string& cmd, const Json& args = Json::object(),
            const std::string& window = "popover") {
    auto result = app::handle_page_request(r.app, window, cmd, args);
    EXPECT_TRUE(result.ok()) << cmd << ": " << (result.ok() ? "" : result.error());
    return result.ok() ? *result : Json();
}

TEST(TimerService, ChangingCommandsPublishTickAndGetStateNever) {
    RecordingApp r;
    r.take_events();
    // The second timer_pause finds the timer already paused and must still publish one tick.
    for (const char* cmd : {"timer_start", "timer_pause", "timer_pause", "timer_resume",
                            "timer_skip", "timer_reset"}) {
        Json result = invoke(r, cmd);
        auto events = r.take_events();
        ASSERT_EQ(events.size(), 1u) << cmd;
        EXPECT_EQ(events[0].name, "timer:tick");
        EXPECT_FALSE(events[0].target.has_value()) << "every window";
        EXPECT_EQ(events[0].payload, result) << "payload is the command's result";
    }
    invoke(r, "timer_get_state");
    EXPECT_TRUE(r.take_events().empty());
}

TEST(TimerService, ExtraArgumentKeysAreIgnored) {
    RecordingApp r;
    Json result = invoke(r, "timer_start", Json{{"unrelated", 1}, {"window", "x"}});
    EXPECT_EQ(result["phase"], "focus");
}

// The error repeats the name as sent, and the untouched isRunning shows that the near-miss did not
// start the timer.
TEST(TimerService, UnknownCommandReachesNoOperation) {
    RecordingApp r;
    r.take_events();
    auto result = app::handle_page_request(r.app, "popover", "timer_strat", Json::object());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "command timer_strat not found");
    EXPECT_TRUE(r.take_events().empty());
    EXPECT_EQ(invoke(r, "timer_get_state")["isRunning"], false);
}

TEST(TimerService, FullFocusPeriodEndsWithTickThenPhaseChanged) {
    RecordingApp r;
    invoke(r, "timer_start");
    r.take_events();
    // A focus period is 1500 seconds, so 1499 steps leave 1 and the next step ends it.
    for (int i = 0; i < 1499; ++i) ASSERT_TRUE(timer::timer_worker_step(r.app).has_value());
    auto ticks = r.take_events();
    ASSERT_EQ(ticks.size(), 1499u);
    EXPECT_EQ(ticks.back().payload["remainingSeconds"], 1);

    auto after = timer::timer_worker_step(r.app);
    ASSERT_TRUE(after.has_value());
    auto events = r.take_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "timer:tick");
    EXPECT_EQ(events[1].name, "timer:phase-changed");
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(events[1].payload.dump(),
              R"({"phase":"shortBreak","remainingSeconds":300,"totalSeconds":300,)"
              R"("completedFocusSessions":1,"isRunning":false,"isPaused":false})");

    EXPECT_FALSE(timer::timer_worker_step(r.app).has_value()) << "the break waits";
    EXPECT_TRUE(r.take_events().empty());
}

// A skip one second into the period moves on without the timer:phase-changed event that a period
// running out adds after its tick.
TEST(TimerService, SkippingCountingFocusPublishesOnlyTick) {
    RecordingApp r;
    invoke(r, "timer_start");
    timer::timer_worker_step(r.app);
    r.take_events();
    invoke(r, "timer_skip");
    EXPECT_EQ(r.take_event_names(), std::vector<std::string>{"timer:tick"});
}

// The command reports an error although the timer has started, so a caller must not read that
// error as "nothing happened".
TEST(TimerService, PublishingFailureKeepsTheChange) {
    RecordingApp r;
    r.app.set_emit_fails(true);
    auto result = app::handle_page_request(r.app, "popover", "timer_start", Json::object());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Failed to emit timer event: event delivery failed");
    r.app.set_emit_fails(false);
    EXPECT_EQ(invoke(r, "timer_get_state")["isRunning"], true);

    // A tick whose event cannot be sent still counts.
    r.app.set_emit_fails(true);
    ::testing::internal::CaptureStderr();
    auto after = timer::timer_worker_step(r.app);
    // Capturing ends before the assertions, since a fatal one would leave the test with stderr
    // still captured.
    std::string err = ::testing::internal::GetCapturedStderr();
    r.app.set_emit_fails(false);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->remaining_seconds, 1499u);
    EXPECT_EQ(err, "timer tick event failed: Failed to emit timer event: event delivery failed\n");
}

TEST(TimerService, ConfigWhilePausedKeepsRemainingAndPublishes) {
    RecordingApp r;
    auto* state = r.app.state<timer::TimerState>();
    invoke(r, "timer_start");
    timer::timer_worker_step(r.app);
    invoke(r, "timer_pause");
    r.take_events();
    auto snap = timer::apply_timer_config_and_emit(r.app, *state, {3000, 600, 1200, 3});
    ASSERT_TRUE(snap.ok());
    // One second of 1500 had passed; the new 3000 shows up in neither the remaining nor the total
    // seconds of the paused period.
    EXPECT_EQ(snap->remaining_seconds, 1499u);
    EXPECT_EQ(snap->total_seconds, 1500u);
    EXPECT_EQ(r.take_event_names(), std::vector<std::string>{"timer:tick"});
}

TEST(TimerService, PoisonedLockMakesTimerUnavailable) {
    RecordingApp r;
    auto* state = r.app.state<timer::TimerState>();
    try {
        // The guard needs a name to stay held until the throw; unwinding then releases it during
        // an exception, which poisons the lock. After that even timer_get_state and timer_reset
        // fail.
        auto guard = state->engine.lock();
        throw std::runtime_error("holder ended abnormally");
    } catch (const std::runtime_error&) {
    }
    for (const char* cmd : {"timer_get_state", "timer_start", "timer_reset"}) {
        auto result = app::handle_page_request(r.app, "popover", cmd, Json::object());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Timer state is unavailable");
    }
    EXPECT_FALSE(timer::apply_timer_config_and_emit(r.app, *state, {}).ok());
    EXPECT_FALSE(timer::timer_worker_step(r.app).has_value()) << "the worker skips silently";
    EXPECT_FALSE(timer::current_managed_timer_snapshot(r.app).ok());
}

}  // namespace
