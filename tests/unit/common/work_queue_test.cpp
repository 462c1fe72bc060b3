// Blocking work on owned threads: the queue keeps the order and finishes what it was given;
// the thread set runs pieces side by side and joins them all.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "common/work_queue.h"

using tandlet::ThreadSet;
using tandlet::WorkQueue;

namespace {

TEST(WorkQueue, RunsInOrderOffTheCallerAndFinishesWhatItWasGiven) {
    std::vector<int> done;
    std::thread::id caller = std::this_thread::get_id(), worker;
    {
        WorkQueue queue;
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 50; ++i)
            queue.post([&, i] {
                done.push_back(i);
                worker = std::this_thread::get_id();
                if (i == 10) throw std::runtime_error("one piece fails");
            });
        queue.finish();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "background work failed: one piece fails\n");
        queue.post([&] { done.push_back(-1); });  // after finish: dropped
    }
    ASSERT_EQ(done.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(done[i], i);
    EXPECT_NE(worker, caller);
}

TEST(ThreadSet, RunsSideBySideAndJoinsEveryThread) {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    std::atomic<int> finished{0};
    {
        ThreadSet threads;
        // Each piece waits until all three run at once: they cannot be run one after another.
        for (int i = 0; i < 3; ++i)
            threads.start([&] {
                std::unique_lock lock(mutex);
                ++waiting;
                changed.notify_all();
                changed.wait(lock, [&] { return waiting == 3; });
                finished++;
            });
        threads.join();
        EXPECT_EQ(finished.load(), 3);
        threads.start([&] { finished++; });  // after join: dropped
    }
    EXPECT_EQ(finished.load(), 3);
}

}  // namespace
