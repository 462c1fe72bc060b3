#pragma once
// One step that an owner keeps on the seam's scheduler: started, restarted and stopped at
// will, and stopped for good when the owner goes. Any thread.
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/platform.h"

namespace tandlet::platform {

// The deadline one period after the last one, or one period from now when the step ran so
// late that it would be due at once: a late frame is not followed by a burst.
inline int64_t following_deadline(int64_t last_ms, int64_t period_ms, int64_t now_ms) {
    const int64_t next = last_ms + period_ms;
    return next > now_ms ? next : now_ms + period_ms;
}

class ScheduledTask {
  public:
    ScheduledTask() = default;
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;
    ~ScheduledTask() { stop(); }

    // Replaces the step that runs now, if any. The task must outlive the scheduler's use of
    // it, which its destructor ensures.
    void start(Scheduler& scheduler, int64_t deadline_ms, ScheduledStep step) {
        std::lock_guard lock(mutex_);
        cancel_locked();
        scheduler_ = &scheduler;
        const uint64_t run = runs_;
        task_ = scheduler.schedule(deadline_ms,
                                   [this, run, step = std::move(step)]() -> std::optional<int64_t> {
                                       std::optional<int64_t> next = step();
                                       if (!next) {
                                           std::lock_guard done(mutex_);
                                           if (runs_ == run) task_.reset();
                                       }
                                       return next;
                                   });
    }

    void stop() {
        std::lock_guard lock(mutex_);
        cancel_locked();
    }

    // True from start until stop or until the step answered that it is done.
    bool running() const {
        std::lock_guard lock(mutex_);
        return task_.has_value();
    }

  private:
    void cancel_locked() {
        if (task_ && scheduler_) scheduler_->cancel(*task_);
        task_.reset();
        ++runs_;
    }

    mutable std::mutex mutex_;
    Scheduler* scheduler_ = nullptr;
    std::optional<TaskId> task_;
    uint64_t runs_ = 0;  // which start the running step belongs to
};

}  // namespace tandlet::platform
