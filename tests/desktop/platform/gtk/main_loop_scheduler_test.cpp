// The seam's scheduler on the GLib main loop.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bus_peer.h"
#include "platform/gtk/main_loop_scheduler.h"

namespace tandlet::desktop_test {
namespace {

// Steps run on the loop, never before their deadlines, in deadline order, again at each
// deadline they answer, until done or cancelled; one that throws ends with a report.
TEST(MainLoopScheduler, RunsStepsAtTheirDeadlinesUntilDoneOrCancelled) {
    platform::gtk::MainLoopScheduler scheduler;
    // GLib's monotonic clock counts microseconds; the deadlines here are its milliseconds, so a
    // change of the wall clock does not move them.
    auto now = [] { return int64_t(g_get_monotonic_time() / 1000); };
    const int64_t start = now();
    std::vector<std::string> order;
    std::vector<bool> on_time;
    auto record = [&](const std::string& name, int64_t deadline) {
        order.push_back(name);
        on_time.push_back(now() >= deadline);
    };
    // Three runs: at start + 60 with left 3, at + 100 with left 2 and at + 140 with left 1, where
    // the count reaches 0 and the empty answer ends the step.
    int left = 3;
    scheduler.schedule(start + 60, [&]() -> std::optional<int64_t> {
        const int64_t deadline = start + 60 + 40 * (3 - left);
        record("repeat", deadline);
        if (--left == 0) return std::nullopt;
        return deadline + 40;
    });
    platform::TaskId gone = scheduler.schedule(start + 30, [&]() -> std::optional<int64_t> {
        record("cancelled", start + 30);
        return std::nullopt;
    });
    scheduler.cancel(gone);
    scheduler.schedule(start + 20, [&]() -> std::optional<int64_t> {
        record("throws", start + 20);
        throw std::runtime_error("a broken step");
    });
    // The join makes sure this step is queued before the loop first spins, so its deadline, the
    // earliest, must put it first although it was scheduled last.
    std::thread([&] {
        scheduler.schedule(start + 10, [&]() -> std::optional<int64_t> {
            record("from a thread", start + 10);
            return std::nullopt;
        });
    }).join();

    ::testing::internal::CaptureStderr();
    // Five records are one from the thread, one that throws and three repeats. The further 300 ms
    // must pass without a sixth, which a cancelled step still running or a retry of the broken one
    // would add.
    ASSERT_TRUE(spin_for([&] { return order.size() >= 5; }));
    ASSERT_FALSE(spin_for([&] { return order.size() > 5; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "scheduled step failed: a broken step\n");
    EXPECT_EQ(order,
              (std::vector<std::string>{"from a thread", "throws", "repeat", "repeat", "repeat"}));
    EXPECT_EQ(on_time, std::vector<bool>(5, true)) << "no step runs before its deadline";
}

}  // namespace
}  // namespace tandlet::desktop_test
