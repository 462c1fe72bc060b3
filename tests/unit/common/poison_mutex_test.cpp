#include <gtest/gtest.h>

#include <stdexcept>

#include "common/poison_mutex.h"

using tandlet::PoisonMutex;

TEST(PoisonMutex, HolderLeavingByExceptionPoisonsForGood) {
    PoisonMutex<int> m(1);
    {
        auto g = m.lock();
        ASSERT_TRUE(g.has_value());
        **g = 2;
    }
    EXPECT_FALSE(m.is_poisoned());
    try {
        auto g = m.lock();
        **g = 3;
        throw std::runtime_error("holder fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(m.is_poisoned());
    EXPECT_FALSE(m.lock().has_value());
    EXPECT_FALSE(m.lock().has_value()) << "a poisoned lock is never cleared";
}

TEST(PoisonMutex, LockTakenDuringUnwindingOfOtherCodeIsNotPoisoned) {
    // A guard created and released entirely inside a destructor that runs while an unrelated
    // exception unwinds must not poison the mutex.
    PoisonMutex<int> m(0);
    struct Cleanup {
        PoisonMutex<int>& m;
        ~Cleanup() {
            if (auto g = m.lock()) **g = 7;
        }
    };
    try {
        Cleanup c{m};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(m.is_poisoned());
}
