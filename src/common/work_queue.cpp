/*
 * Takes closures from callers, runs them on other threads and joins those threads again. In the
 * queue, post() and run() meet at a deque under one mutex, with a condition variable to wake the
 * single thread. In the set, start() gives each piece its own thread and also clears away the
 * ended ones. Work runs with the mutex released, so a piece may itself post or start more.
 */
#include "common/work_queue.h"

#include <exception>

#include "common/diagnostics.h"

namespace tandlet {

namespace {

// Work handed to a background thread must never end the process through an exception.
void run_guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        report_failure("background work failed", e.what());
    } catch (...) {
        report_failure("background work failed", "unknown exception");
    }
}

}  // namespace

void WorkQueue::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (finishing_) return;
    queue_.push_back(std::move(work));
    // After finish() has moved thread_ away it is not joinable either, but the finishing_ test
    // above returns first, so no second thread starts.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_one();
}

void WorkQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // finishing, and nothing left
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        run_guarded(work);
        lock.lock();
    }
}

void WorkQueue::finish() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        thread = std::move(thread_);
        wake_.notify_one();
    }
    // Joined outside the lock, because run() must take the mutex again to see finishing_ and
    // return.
    if (thread.joinable()) thread.join();
}

void ThreadSet::start(std::function<void()> work) {
    std::list<Worker> ended;
    {
        std::lock_guard lock(mutex_);
        if (joined_) return;
        for (auto it = workers_.begin(); it != workers_.end();) {
            // Taken before the splice, after which the iterator belongs to the ended list.
            auto next = std::next(it);
            if (*it->done) ended.splice(ended.end(), workers_, it);
            it = next;
        }
        auto done = std::make_shared<bool>(false);
        workers_.push_back(Worker{std::thread([this, done, work = std::move(work)] {
                                      run_guarded(work);
                                      // Marked as the last act of the thread, so a start() that
                                      // reads true waits only for its exit.
                                      std::lock_guard finished(mutex_);
                                      *done = true;
                                  }),
                                  done});
    }
    for (Worker& worker : ended) worker.thread.join();
}

void ThreadSet::join() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        joined_ = true;
        workers.swap(workers_);
    }
    for (Worker& worker : workers) worker.thread.join();
}

}  // namespace tandlet
