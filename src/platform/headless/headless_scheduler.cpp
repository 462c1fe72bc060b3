/*
 * Keeps waiting steps in a map by id and runs the due ones on the thread that calls run_due. A
 * step is out of the map while it runs, so running_ and running_cancelled_ carry a cancel that
 * arrives meanwhile.
 */
#include "platform/headless/headless_scheduler.h"

namespace tandlet::platform::headless {

TaskId HeadlessScheduler::schedule(int64_t deadline_ms, ScheduledStep step) {
    std::lock_guard lock(mutex_);
    const TaskId id = next_++;
    tasks_.emplace(id, Task{deadline_ms, std::move(step)});
    return id;
}

void HeadlessScheduler::cancel(TaskId task) {
    std::lock_guard lock(mutex_);
    if (task == running_) running_cancelled_ = true;
    tasks_.erase(task);
}

size_t HeadlessScheduler::run_due() {
    size_t runs = 0;
    for (;;) {
        TaskId id = 0;
        ScheduledStep step;
        {
            std::lock_guard lock(mutex_);
            const int64_t now = clock_.load();
            auto due = tasks_.end();
            // The strict comparison leaves ties to the lowest id, the one scheduled first. With
            // the clock at 50 and deadlines 50, 20 and 20 for ids 1, 2 and 3, the order is 2, 3,
            // 1.
            for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
                if (it->second.deadline_ms <= now &&
                    (due == tasks_.end() || it->second.deadline_ms < due->second.deadline_ms))
                    due = it;
            if (due == tasks_.end()) return runs;
            id = due->first;
            step = std::move(due->second.step);
            tasks_.erase(due);
            running_ = id;
            running_cancelled_ = false;
        }
        // Runs unlocked, so the step may itself call schedule or cancel.
        std::optional<int64_t> next = step();
        ++runs;
        std::lock_guard lock(mutex_);
        running_ = 0;
        // Reusing the id keeps the caller's TaskId good for cancelling later runs.
        if (next && !running_cancelled_) tasks_.emplace(id, Task{*next, std::move(step)});
    }
}

std::optional<int64_t> HeadlessScheduler::next_deadline() const {
    std::lock_guard lock(mutex_);
    std::optional<int64_t> earliest;
    for (const auto& [id, task] : tasks_)
        if (!earliest || task.deadline_ms < *earliest) earliest = task.deadline_ms;
    return earliest;
}

size_t HeadlessScheduler::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace tandlet::platform::headless
