/*
 * Drives the timer engine through sequences of calls and compares the whole snapshot at the end. A
 * tick stands for one second, so no test waits for real time. A period that runs out leaves the
 * next one waiting, neither running nor paused, until `start`. Only a focus period that runs out
 * raises the completed count, and that count and the interval pick a short or a long break. The
 * last part covers a pause that gives counted time back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "timer/engine.h"

using namespace tandlet;
using namespace tandlet::timer;

namespace {

// Arguments are in member order. Remaining and total have the same type, so swapping them still
// compiles.
TimerSnapshot S(TimerPhase phase, uint32_t remaining, uint32_t total, uint32_t completed,
                bool running, bool paused) {
    return {phase, remaining, total, completed, running, paused};
}

// Counts calls, not seconds that passed: ticks sent while the engine is idle or paused change
// nothing.
void tick_n(TimerEngine& e, int n) {
    for (int i = 0; i < n; ++i) (void)e.tick();
}

constexpr auto Idle = TimerPhase::Idle;
constexpr auto Focus = TimerPhase::Focus;
constexpr auto Short = TimerPhase::ShortBreak;
constexpr auto Long = TimerPhase::LongBreak;

struct TransitionCase {
    // Becomes part of the gtest name in the parameterised suite, so there it must be unique and
    // made of letters and digits. The away-pause table only prints it and can use plain words.
    const char* name;
    std::function<void(TimerEngine&)> steps;
    TimerSnapshot expected;
};

class TransitionTest : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(TransitionTest, EndsInExpectedState) {
    // Each case gets a new engine with the default settings: 1500 s of focus, 300 s short break,
    // 900 s long break, and a long break after every fourth focus.
    TimerEngine engine;
    GetParam().steps(engine);
    EXPECT_EQ(engine.snapshot(), GetParam().expected);
}

// Helper that completes `n` focus periods (start, run out) leaving the next break waiting.
void complete_focus(TimerEngine& e, int n) {
    for (int i = 0; i < n; ++i) {
        // A break left waiting by the round before is skipped to reach the next focus, which
        // doesn't change the completed count. For n = 4 that means four focus periods and three
        // skipped breaks.
        if (e.snapshot().phase != Focus && e.snapshot().phase != Idle) (void)e.skip();
        (void)e.start();
        // Read after `start`, so the number follows the configured length. The focus must last at
        // least one second: at zero no tick would be sent and the period would not end.
        tick_n(e, int(e.snapshot().remaining_seconds));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, TransitionTest,
    ::testing::Values(
        TransitionCase{"StartFromIdle", [](TimerEngine& e) { (void)e.start(); },
                       S(Focus, 1500, 1500, 0, true, false)},
        TransitionCase{"LastSecondShowsOne",
                       [](TimerEngine& e) {
                           (void)e.start();
                           // 1500 - 1499 = 1, so the period is still running and the next tick
                           // ends it.
                           tick_n(e, 1499);
                       },
                       S(Focus, 1, 1500, 0, true, false)},
        TransitionCase{"FocusRunsOutToShortBreak",
                       [](TimerEngine& e) {
                           (void)e.start();
                           // The tick that uses up the last second also moves on, so the snapshot
                           // already holds the full, waiting break and not a focus at zero.
                           tick_n(e, 1500);
                       },
                       S(Short, 300, 300, 1, false, false)},
        TransitionCase{"FourthCompletionIsLongBreak", [](TimerEngine& e) { complete_focus(e, 4); },
                       S(Long, 900, 900, 4, false, false)},
        TransitionCase{"FifthCompletionIsShortBreak", [](TimerEngine& e) { complete_focus(e, 5); },
                       S(Short, 300, 300, 5, false, false)},
        TransitionCase{"EighthCompletionIsLongBreak", [](TimerEngine& e) { complete_focus(e, 8); },
                       S(Long, 900, 900, 8, false, false)},
        TransitionCase{"IntervalOneAlwaysLong",
                       [](TimerEngine& e) {
                           (void)e.apply_config({60, 30, 90, 1});
                           // The values are focus, short break, long break and interval. With
                           // interval 1 the first completion already earns the long break.
                           complete_focus(e, 1);
                       },
                       S(Long, 90, 90, 1, false, false)},
        TransitionCase{"IntervalZeroNeverLong",
                       [](TimerEngine& e) {
                           (void)e.apply_config({60, 30, 90, 0});
                           // Four completions would earn a long break by default. Interval 0 turns
                           // long breaks off, so it can't be treated as an ordinary divisor of the
                           // count.
                           complete_focus(e, 4);
                       },
                       S(Short, 30, 30, 4, false, false)},
        TransitionCase{"BreakRunsOutToWaitingFocus",
                       [](TimerEngine& e) {
                           complete_focus(e, 1);
                           (void)e.start();
                           tick_n(e, 300);
                       },
                       S(Focus, 1500, 1500, 1, false, false)},
        TransitionCase{"SkipCountingFocusNeverCounts",
                       [](TimerEngine& e) {
                           // Three completions are one short of a long break. If the skipped
                           // fourth focus counted, the result would be a long break with count 4
                           // instead of a short one with count 3.
                           complete_focus(e, 3);
                           (void)e.skip();  // waiting short break -> waiting focus
                           (void)e.start();
                           tick_n(e, 10);
                           (void)e.skip();
                       },
                       S(Short, 300, 300, 3, false, false)},
        TransitionCase{"SkipPausedFocus",
                       [](TimerEngine& e) {
                           (void)e.start();
                           (void)e.pause();
                           (void)e.skip();
                       },
                       S(Short, 300, 300, 0, false, false)},
        TransitionCase{"SkipFromIdleCounts", [](TimerEngine& e) { (void)e.skip(); },
                       S(Focus, 1500, 1500, 0, true, false)},
        TransitionCase{"SkipFromLongBreakWaits",
                       [](TimerEngine& e) {
                           complete_focus(e, 4);
                           (void)e.skip();
                       },
                       S(Focus, 1500, 1500, 4, false, false)},
        TransitionCase{"PauseIdleNoOp", [](TimerEngine& e) { (void)e.pause(); },
                       S(Idle, 1500, 1500, 0, false, false)},
        TransitionCase{"ResumeCountingNoOp",
                       [](TimerEngine& e) {
                           (void)e.start();
                           tick_n(e, 5);
                           (void)e.resume();
                       },
                       S(Focus, 1495, 1500, 0, true, false)},
        TransitionCase{"ResumeNeverStartsWaiting",
                       [](TimerEngine& e) {
                           complete_focus(e, 1);
                           (void)e.resume();
                       },
                       S(Short, 300, 300, 1, false, false)},
        TransitionCase{"StartContinuesPaused",
                       [](TimerEngine& e) {
                           (void)e.start();
                           tick_n(e, 100);
                           (void)e.pause();
                           // These ticks arrive while paused and must not count: 1500 - 100 = 1400
                           // remains, not 1350.
                           tick_n(e, 50);
                           (void)e.start();
                       },
                       S(Focus, 1400, 1500, 0, true, false)},
        TransitionCase{"ResetDuringLongBreak",
                       [](TimerEngine& e) {
                           // Gives the reset a count of 4 to clear; from a new engine the expected
                           // 0 would prove nothing.
                           complete_focus(e, 4);
                           (void)e.start();
                           (void)e.reset();
                       },
                       S(Idle, 1500, 1500, 0, false, false)},
        TransitionCase{"ConfigWhileIdleReloads",
                       [](TimerEngine& e) { (void)e.apply_config({3000, 300, 900, 4}); },
                       S(Idle, 3000, 3000, 0, false, false)},
        TransitionCase{"ConfigWhileCountingKeepsPhase",
                       [](TimerEngine& e) {
                           (void)e.start();
                           // A period that has begun keeps its length: 1490 of the old 1500
                           // remains, and 3000 applies to a later focus.
                           tick_n(e, 10);
                           (void)e.apply_config({3000, 300, 900, 4});
                       },
                       S(Focus, 1490, 1500, 0, true, false)},
        TransitionCase{"ConfigWhilePausedKeepsPhase",
                       [](TimerEngine& e) {
                           (void)e.start();
                           (void)e.pause();
                           (void)e.apply_config({3000, 300, 900, 4});
                       },
                       S(Focus, 1500, 1500, 0, false, true)},
        TransitionCase{"ConfigWhileBreakWaitsReloadsBreak",
                       [](TimerEngine& e) {
                           // A waiting break hasn't begun, so it takes the new length at once: 300
                           // becomes 420.
                           complete_focus(e, 1);
                           (void)e.apply_config({1500, 420, 900, 4});
                       },
                       S(Short, 420, 420, 1, false, false)},
        TransitionCase{"ZeroLengthShowsZeroUntilFirstTick",
                       [](TimerEngine& e) {
                           (void)e.apply_config({0, 300, 900, 4});
                           (void)e.start();
                       },
                       S(Focus, 0, 0, 0, true, false)},
        TransitionCase{"ZeroLengthEndsOnFirstTick",
                       [](TimerEngine& e) {
                           (void)e.apply_config({0, 300, 900, 4});
                           (void)e.start();
                           (void)e.tick();
                       },
                       S(Short, 300, 300, 1, false, false)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimerEngine, ConfiguredLengthAppliesFromNextFocus) {
    TimerEngine e;
    (void)e.start();
    (void)e.apply_config({3000, 300, 900, 4});
    // The running period keeps its old length, so 1500 ticks end it, not 3000.
    tick_n(e, 1500);
    (void)e.skip();  // waiting short break -> waiting focus with the new length
    EXPECT_EQ(e.snapshot(), S(Focus, 3000, 3000, 1, false, false));
}

TEST(TimerEngine, TickReportsBeforeAndAfterOnlyWhileRunning) {
    TimerEngine e;
    EXPECT_FALSE(e.tick().has_value());
    (void)e.start();
    auto t = e.tick();
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->before, S(Focus, 1500, 1500, 0, true, false));
    EXPECT_EQ(t->after, S(Focus, 1499, 1500, 0, true, false));
}

TEST(TimerSnapshotJson, MembersInDeclaredOrder) {
    EXPECT_EQ(to_json(S(Short, 12, 300, 2, false, true)).dump(),
              R"({"phase":"shortBreak","remainingSeconds":12,"totalSeconds":300,)"
              R"("completedFocusSessions":2,"isRunning":false,"isPaused":true})");
    EXPECT_EQ(std::string(phase_name(Long)), "longBreak");
}

}  // namespace

namespace {

// An away pause: only a counting focus period pauses, and it gets back at most what it counted
// since it last began counting, never more than its length.
TEST(TimerEngineAwayPause, GivesBackOnlyWhatTheCountingPeriodCounted) {
    const TransitionCase cases[] = {
        {"counting focus, all of it",
         [](TimerEngine& e) {
             e.start();
             // Leaves 900 seconds; the 600 counted cover the full 180 asked for, so 1080 remain.
             tick_n(e, 600);
             e.pause_focus_giving_back(180);
         },
         S(Focus, 1080, 1500, 0, false, true)},
        {"more than it counted",
         [](TimerEngine& e) {
             e.start();
             tick_n(e, 100);
             e.pause_focus_giving_back(180);
         },
         S(Focus, 1500, 1500, 0, false, true)},
        {"only since the resume",
         [](TimerEngine& e) {
             e.start();
             tick_n(e, 300);
             e.pause();
             e.resume();
             // 1200 seconds were left at the resume and 1180 after these ticks. Only these 20 can
             // come back, giving 1200; measuring from the start would give 1360.
             tick_n(e, 20);
             e.pause_focus_giving_back(180);
         },
         S(Focus, 1200, 1500, 0, false, true)},
        {"a second away pause after a resume gives nothing twice",
         [](TimerEngine& e) {
             e.start();
             tick_n(e, 300);
             e.pause_focus_giving_back(60);
             e.resume();
             // The first pause turned 1200 into 1260. Nothing was counted since the resume, so
             // this one adds nothing.
             e.pause_focus_giving_back(60);
         },
         S(Focus, 1260, 1500, 0, false, true)},
        {"a paused period",
         [](TimerEngine& e) {
             e.start();
             tick_n(e, 300);
             e.pause();
             e.pause_focus_giving_back(60);
         },
         S(Focus, 1200, 1500, 0, false, true)},
        {"a counting break",
         [](TimerEngine& e) {
             // The first skip, from idle, starts a focus; the second leaves it for a waiting short
             // break, with the count still 0.
             e.skip();
             e.skip();
             e.start();
             tick_n(e, 100);
             e.pause_focus_giving_back(60);
         },
         S(Short, 200, 300, 0, true, false)},
        {"idle", [](TimerEngine& e) { e.pause_focus_giving_back(60); },
         S(Idle, 1500, 1500, 0, false, false)},
        {"a waiting focus period after a break",
         [](TimerEngine& e) {
             e.skip();
             e.skip();
             // Leaves the short break for a focus that waits. It isn't counting, so the away pause
             // must not mark it as paused.
             e.skip();
             e.pause_focus_giving_back(60);
         },
         S(Focus, 1500, 1500, 0, false, false)},
    };
    for (const auto& c : cases) {
        TimerEngine engine;
        c.steps(engine);
        EXPECT_EQ(engine.snapshot(), c.expected) << c.name;
    }
}

}  // namespace
