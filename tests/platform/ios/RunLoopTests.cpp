#include "platform/ios/RunLoop.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>

TEST(RunLoop, VirtualTimeRunsTimersInDueOrder)
{
    ios::Clock clock(true);
    ios::RunLoop loop(clock);
    std::string order;
    loop.PerformAfterDelay(2.0, [&] { order += "c"; });
    loop.PerformAfterDelay(1.0, [&] { order += "a"; loop.PerformAfterDelay(0.5, [&] { order += "b"; }); });
    ios::RunLoop::TimerID cancelled = loop.PerformAfterDelay(1.5, [&] { order += "x"; });
    loop.PerformAfterDelay(10.0, [&] { order += "late"; });
    loop.Post([&] { order += "p"; });
    EXPECT_TRUE(loop.Cancel(cancelled));
    EXPECT_FALSE(loop.Cancel(cancelled));

    loop.RunFor(3.0);
    EXPECT_EQ(order, "pabc");
    EXPECT_DOUBLE_EQ(clock.Now(), 3.0);
    EXPECT_DOUBLE_EQ(loop.NextTimerTime(), 10.0);
}

TEST(RunLoop, EqualTimesRunInSchedulingOrderAndZeroDelayWaitsForTheNextTurn)
{
    ios::Clock clock(true);
    ios::RunLoop loop(clock);
    std::string order;
    loop.PerformAfterDelay(0, [&] { order += "1"; });
    loop.PerformAfterDelay(0, [&] { order += "2"; });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(loop.RunUntilIdle(), 2u);
    EXPECT_EQ(order, "12");
}

TEST(RunLoop, TasksPostedFromOtherThreadsRunOnTheMainThread)
{
    ios::Clock clock(false);
    ios::RunLoop loop(clock);
    int ranOnMain = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            loop.Post([&] { ranOnMain += loop.IsMainThread() ? 1 : 0; if (ranOnMain == 100) loop.Stop(); });
    });
    loop.RunFor(10.0);  // ends as soon as the hundredth task stops it
    worker.join();
    loop.RunUntilIdle();
    EXPECT_EQ(ranOnMain, 100);
}

TEST(DisplayLink, TicksEveryFrameIntervalAndSkipsWhilePaused)
{
    ios::Clock clock(true);
    ios::RunLoop loop(clock);
    int ticks = 0;
    ios::DisplayLink link(loop, [&] { ++ticks; });
    link.SetFrameInterval(2);  // 30 per second
    link.Start();
    loop.RunFor(1.0);
    EXPECT_EQ(ticks, 30);

    link.SetPaused(true);
    loop.RunFor(1.0);
    EXPECT_EQ(ticks, 30);

    link.SetPaused(false);
    link.SetFrameInterval(0);  // clamps to 1: 60 per second
    EXPECT_EQ(link.GetFrameInterval(), 1);
    loop.RunFor(0.5);
    EXPECT_NEAR(ticks, 60, 1);

    link.Invalidate();
    loop.RunFor(1.0);
    EXPECT_NEAR(ticks, 60, 1);
    EXPECT_FALSE(link.IsRunning());
}
