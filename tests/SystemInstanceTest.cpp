// One-time creation of the System. Each case must make the process's first
// call of System::instance(): CTest runs every case in a process of its own
// on Linux; under Wine, where the program runs whole, the first case skips.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "AllocHook.h"
#include "DocumentSystem.h"

namespace {

using TALVOR::KELM::Ds::System;

TEST(SystemInstance, AFailedBuildIsTriedAgain) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "the library's allocations are not hooked on this platform";
    System* sys = nullptr;
    for (long n = 1; !sys; ++n) {
        ASSERT_LT(n, 1000) << "the System was never built";
        AllocHook::failNth(n);
        try {
            sys = System::instance();
        } catch (const std::bad_alloc&) {
            EXPECT_EQ(AllocHook::failures.load(), n) << "each attempt fails once more";
        }
        AllocHook::disarm();
    }
    EXPECT_GT(AllocHook::failures.load(), 1) << "construction allocates more than once";
    EXPECT_EQ(System::instance(), sys);
}

TEST(SystemInstance, ConcurrentFirstCallsBuildOneSystem) {
    constexpr int threads = 8;
    std::vector<System*> seen(threads, nullptr);
    std::atomic<int> waiting{threads};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            seen[static_cast<std::size_t>(i)] = System::instance();
        });
    }
    for (std::thread& t : pool)
        t.join();
    System* sys = System::instance();
    ASSERT_NE(sys, nullptr);
    for (System* p : seen)
        EXPECT_EQ(p, sys);
    EXPECT_EQ(sys->count(), 0);
}

}  // namespace
