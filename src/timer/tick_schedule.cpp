/*
 * Schedules the timer's ticks against a clock that restarts whenever the timer starts running.
 * Each run delivers the seconds that are due, then returns the next deadline, or nothing once the
 * tick says the timer has stopped.
 */
#include "timer/tick_schedule.h"

namespace tandlet::timer {

void TickSchedule::enable(platform::App& app, std::function<bool()> tick) {
    std::lock_guard lock(mutex_);
    app_ = &app;
    tick_ = std::move(tick);
}

void TickSchedule::running_changed(bool running) {
    std::lock_guard lock(mutex_);
    if (!app_) return;
    if (!running) {
        task_.stop();
        return;
    }
    clock_.restart(app_->monotonic_ms());
    task_.start(app_->scheduler(), clock_.next_deadline_ms(),
                [this] { return tick_due_seconds(); });
}

std::optional<int64_t> TickSchedule::tick_due_seconds() {
    uint64_t due = 0;
    {
        std::lock_guard lock(mutex_);
        due = clock_.due(app_->monotonic_ms());
    }
    // A late run catches up: every second that has come is ticked now.
    for (uint64_t i = 0; i < due; ++i) {
        {
            std::lock_guard lock(mutex_);
            clock_.count();
        }
        // Called without mutex_: the tick takes the engine lock, while mutate_and_emit holds that
        // lock when it takes mutex_, so holding mutex_ here could deadlock.
        if (!tick_()) return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    return clock_.next_deadline_ms();
}

}  // namespace tandlet::timer
