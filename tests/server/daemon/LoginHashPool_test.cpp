// The login hash pool: its threads run jobs, a bounded number waits, and the one beyond is
// turned away at once; a stop runs the jobs that wait.
#include "LoginHashPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using vqserverd::LoginHashPool;

TEST(LoginHashPool, queuesUpToItsLengthBehindBusyThreadsAndTurnsAwayTheRest)
{
    LoginHashPool pool(1, 2);
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.TrySubmit([&] {
        started.set_value();
        released.wait();
        ++ran;
    }));
    started.get_future().wait();   // the only thread is busy

    EXPECT_TRUE(pool.TrySubmit([&] { ++ran; }));
    EXPECT_TRUE(pool.TrySubmit([&] { ++ran; }));
    EXPECT_FALSE(pool.TrySubmit([&] { ++ran; })) << "beyond the queue";

    release.set_value();
    pool.Stop();
    EXPECT_EQ(ran.load(), 3) << "the jobs that waited ran before the stop ended";
    EXPECT_FALSE(pool.TrySubmit([&] { ++ran; })) << "a stopped pool takes nothing";
}

TEST(LoginHashPool, anIdleThreadTakesAJobEvenWithoutAQueue)
{
    LoginHashPool pool(1, 0);
    std::promise<void> ran;
    ASSERT_TRUE(pool.TrySubmit([&] { ran.set_value(); }));
    ran.get_future().wait();
}

} // namespace
