// Work done ahead on a thread, or by its starter when the thread has not
// begun it: done exactly once either way, finished when wait() returns, and
// never run or still running once its owner is gone.

#include "console/ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Many rounds, so that both the thread and the starter win some of them.
constexpr int kRounds = 300;

TEST(Ahead, WorkIsDoneExactlyOnceAndFinishedWhenWaitReturns) {
    int by_starter = 0;
    for (int i = 0; i < kRounds; ++i) {
        std::atomic<int> runs{0};
        int value = 0;
        const std::thread::id starter = std::this_thread::get_id();
        bool here = false;
        qv::Ahead ahead([&] {
            here = std::this_thread::get_id() == starter;
            value = 42;  // read below without any other synchronisation
            ++runs;
        });
        if (i % 2 == 0) std::this_thread::yield();  // sometimes give the thread its chance first
        ahead.wait();
        EXPECT_EQ(value, 42);
        EXPECT_EQ(runs.load(), 1);
        by_starter += here ? 1 : 0;
        ahead.wait();  // a second wait neither runs nor blocks
        EXPECT_EQ(runs.load(), 1);
    }
    // Not asserted (it depends on the scheduler); shown for whoever runs it.
    std::printf("the starter did the work in %d of %d rounds\n", by_starter, kRounds);
}

TEST(Ahead, OwnerGoneMeansTheWorkIsFinishedOrNeverRuns) {
    for (int i = 0; i < kRounds; ++i) {
        auto runs = std::make_shared<std::atomic<int>>(0);
        auto inside = std::make_shared<std::atomic<bool>>(false);
        {
            qv::Ahead ahead([runs, inside] {
                inside->store(true);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++*runs;
                inside->store(false);
            });
            if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Gone: the work has either run to its end or will never start.
        EXPECT_FALSE(inside->load());
        const int seen = runs->load();
        EXPECT_LE(seen, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_EQ(runs->load(), seen) << "the work ran after its owner was gone";
        EXPECT_FALSE(inside->load());
    }
}

TEST(Ahead, AssigningOverWorkNotBegunLeavesItUndone) {
    std::atomic<int> first{0}, second{0};
    qv::Ahead ahead([&] { ++first; });
    ahead = qv::Ahead([&] { ++second; });
    ahead.wait();
    EXPECT_LE(first.load(), 1);
    EXPECT_EQ(second.load(), 1);
    qv::Ahead none;
    none.wait();  // nothing was started: returns at once
    EXPECT_FALSE(none.started());
}

}  // namespace
