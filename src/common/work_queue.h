#pragma once
// Blocking work off the main thread on threads the program owns: a queue that runs its work
// one piece at a time in the order given, and a set of threads that each run one piece.
// Both finish what they were given and join their threads when they end; neither sleeps.
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace tandlet {

class WorkQueue {
  public:
    WorkQueue() = default;
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;
    ~WorkQueue() { finish(); }

    // Any thread. The thread starts with the first piece; work posted after finish() is
    // dropped.
    void post(std::function<void()> work);
    // Runs what is queued, then joins the thread. Idempotent; not from the queue's own work.
    void finish();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool finishing_ = false;
    std::thread thread_;
};

class ThreadSet {
  public:
    ThreadSet() = default;
    ThreadSet(const ThreadSet&) = delete;
    ThreadSet& operator=(const ThreadSet&) = delete;
    ~ThreadSet() { join(); }

    // Any thread. Runs the work on a thread of its own; threads that have ended are joined
    // here. Work started after join() is dropped.
    void start(std::function<void()> work);
    // Waits for every thread. Idempotent; not from the set's own work.
    void join();

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<bool> done;  // written under the set's mutex
    };

    std::mutex mutex_;
    std::list<Worker> workers_;
    bool joined_ = false;
};

}  // namespace tandlet
