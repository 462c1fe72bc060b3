#pragma once
// The seam's scheduler in memory: it keeps the steps with their deadlines and runs them only
// when its owner asks, against the virtual monotonic clock, so tests decide when time passes
// and the driver's requests keep their exact results.
#include <atomic>
#include <map>
#include <mutex>

#include "platform/platform.h"

namespace tandlet::platform::headless {

class HeadlessScheduler : public Scheduler {
  public:
    explicit HeadlessScheduler(const std::atomic<int64_t>& monotonic_ms) : clock_(monotonic_ms) {}

    TaskId schedule(int64_t deadline_ms, ScheduledStep step) override;
    void cancel(TaskId task) override;

    // Runs every step whose deadline the clock has reached, earliest first, each again for
    // as long as it answers a deadline already reached. Answers the number of runs.
    size_t run_due();
    // The earliest deadline of a waiting step.
    std::optional<int64_t> next_deadline() const;
    size_t pending() const;

  private:
    struct Task {
        int64_t deadline_ms;
        ScheduledStep step;
    };

    const std::atomic<int64_t>& clock_;
    mutable std::mutex mutex_;
    std::map<TaskId, Task> tasks_;
    TaskId next_ = 1;
    TaskId running_ = 0;  // the task whose step runs now
    bool running_cancelled_ = false;
};

}  // namespace tandlet::platform::headless
