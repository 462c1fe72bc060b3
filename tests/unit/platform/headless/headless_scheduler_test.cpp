// The in-memory scheduler runs steps only when asked, at their deadlines on the virtual
// monotonic clock; a scheduled task restarts and stops cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/headless/headless_scheduler.h"
#include "platform/scheduled_task.h"

using namespace tandlet::platform;
using tandlet::platform::headless::HeadlessScheduler;

namespace {

struct Clocked : ::testing::Test {
    std::atomic<int64_t> now{1000};
    HeadlessScheduler scheduler{now};
    std::vector<std::string> runs;

    // A step that repeats every `period` ms, recording each run, for `times` runs.
    ScheduledStep every(std::string name, int64_t period, int times = 1000) {
        auto left = std::make_shared<int>(times);
        return [this, name, period, left]() -> std::optional<int64_t> {
            runs.push_back(name + "@" + std::to_string(now.load()));
            if (--*left == 0) return std::nullopt;
            return now.load() + period;
        };
    }
};

TEST_F(Clocked, RunsNothingUntilAskedAndOnlyWhatIsDueEarliestFirst) {
    scheduler.schedule(1500, every("b", 500));
    scheduler.schedule(1200, every("a", 1000));
    now = 5000;
    EXPECT_TRUE(runs.empty()) << "nothing runs by itself";
    now = 1100;
    EXPECT_EQ(scheduler.run_due(), 0u);
    now = 1500;
    EXPECT_EQ(scheduler.run_due(), 2u);
    EXPECT_EQ(runs, (std::vector<std::string>{"a@1500", "b@1500"}));
    EXPECT_EQ(scheduler.next_deadline(), 2000);
    now = 2500;
    scheduler.run_due();
    EXPECT_EQ(runs, (std::vector<std::string>{"a@1500", "b@1500", "b@2500", "a@2500"}));
}

TEST_F(Clocked, AStepThatIsDoneOrCancelledDoesNotComeBack) {
    TaskId once = scheduler.schedule(1000, every("once", 10, 1));
    TaskId gone = scheduler.schedule(1000, every("gone", 10));
    scheduler.cancel(gone);
    scheduler.cancel(999);  // unknown: ignored
    scheduler.run_due();
    EXPECT_EQ(runs, (std::vector<std::string>{"once@1000"}));
    EXPECT_EQ(scheduler.pending(), 0u);
    scheduler.cancel(once);  // finished: ignored

    // A step that cancels itself while it runs ends although it answered a deadline.
    TaskId self = 0;
    self = scheduler.schedule(1000, [&]() -> std::optional<int64_t> {
        scheduler.cancel(self);
        return 1000;
    });
    EXPECT_EQ(scheduler.run_due(), 1u);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(Clocked, ScheduledTaskRestartsStopsAndForgetsAFinishedStep) {
    {
        ScheduledTask task;
        task.start(scheduler, 1100, every("first", 100));
        task.start(scheduler, 1100, every("second", 100, 1));  // replaces the first
        EXPECT_EQ(scheduler.pending(), 1u);
        now = 1100;
        scheduler.run_due();
        EXPECT_EQ(runs, (std::vector<std::string>{"second@1100"}));
        EXPECT_FALSE(task.running()) << "the step said it was done";

        task.start(scheduler, 1200, every("third", 100));
        EXPECT_TRUE(task.running());
        task.stop();
        EXPECT_FALSE(task.running());
        EXPECT_EQ(scheduler.pending(), 0u);
        task.start(scheduler, 1200, every("fourth", 100));
    }
    EXPECT_EQ(scheduler.pending(), 0u) << "the owner's end stops the step";
}

}  // namespace
