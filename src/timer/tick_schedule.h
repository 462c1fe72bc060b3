#pragma once
// When the seconds of a running period are due, and the scheduled step that ticks them.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/platform.h"
#include "platform/scheduled_task.h"

namespace tandlet::timer {

// Whole seconds of the monotonic clock since the period started or resumed, so a period
// lasts its length however late each tick runs. The monotonic clock stands still while the
// machine sleeps: a closed laptop does not end a period behind the user's back.
class TickClock {
  public:
    void restart(int64_t now_ms) {
        start_ms_ = now_ms;
        counted_ = 0;
    }
    // Seconds that have come since the start and were not counted yet.
    uint64_t due(int64_t now_ms) const {
        if (now_ms < start_ms_) return 0;
        const uint64_t passed = uint64_t(now_ms - start_ms_) / 1000;
        return passed > counted_ ? passed - counted_ : 0;
    }
    void count() { ++counted_; }
    int64_t next_deadline_ms() const { return start_ms_ + int64_t(counted_ + 1) * 1000; }

  private:
    int64_t start_ms_ = 0;
    uint64_t counted_ = 0;
};

// The timer's worker on the seam's scheduler. Once enabled it is scheduled while the timer
// runs and nowhere else: a stopped timer costs nothing.
class TickSchedule {
  public:
    // `tick` is one pass of the worker; it answers whether the timer still runs.
    void enable(platform::App& app, std::function<bool()> tick);
    // Called with the timer lock held whenever a change started or stopped the timer.
    void running_changed(bool running);

  private:
    // The scheduled step: every second that is due, then the next deadline.
    std::optional<int64_t> tick_due_seconds();

    std::mutex mutex_;
    platform::App* app_ = nullptr;
    std::function<bool()> tick_;
    TickClock clock_;
    platform::ScheduledTask task_;
};

}  // namespace tandlet::timer
