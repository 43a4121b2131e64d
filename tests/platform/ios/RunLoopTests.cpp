#include "platform/ios/RunLoop.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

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

// Timers that ran or were cancelled leave their places to later ones: a
// timer that re-arms itself every turn, with others scheduled, cancelled and
// run around it, keeps due order, identifiers and cancelling right.
TEST(RunLoop, TimersThatReArmThemselvesKeepOrderAndCancelling)
{
    ios::Clock clock(true);
    ios::RunLoop loop(clock);
    std::string order;
    int ticks = 0;
    std::function<void()> tick;
    tick = [&] {
        ++ticks;
        order += "t";
        if (ticks < 40)
            loop.PerformAfterDelay(0.25, tick);
        if (ticks % 8 == 0)
        {
            ios::RunLoop::TimerID gone = loop.PerformAfterDelay(0.1, [&] { order += "x"; });
            loop.PerformAfterDelay(0.1, [&] { order += "k"; });
            EXPECT_TRUE(loop.Cancel(gone));
            EXPECT_FALSE(loop.Cancel(gone));
        }
    };
    loop.PerformAfterDelay(0.25, tick);
    loop.RunFor(20.0);
    EXPECT_EQ(ticks, 40);
    std::string expected;
    for (int i = 1; i <= 40; ++i)
        expected += i % 8 == 0 && i < 40 ? "tk" : "t";
    expected += "k";
    EXPECT_EQ(order, expected);
    EXPECT_LT(loop.NextTimerTime(), 0.0) << "nothing left";
}

// A series of timers scheduled one at a time, each as the one before runs,
// with identifiers set aside at the start, runs among a timer that re-arms
// itself as if the whole series had been scheduled at the start: at equal
// times it goes first, though the re-armed timer was scheduled before it.
TEST(RunLoop, ReservedIdentifiersKeepTheirPlaceAmongEqualTimes)
{
    const std::vector<double> series = {0.75, 1.0, 1.0, 2.0};
    auto play = [&](bool lazily) {
        ios::Clock clock(true);
        ios::RunLoop loop(clock);
        std::string order;
        size_t next = 0;
        std::function<void()> step;
        const ios::RunLoop::TimerID first = lazily ? loop.ReserveTimerIDs(series.size()) : 0;
        step = [&] {
            const size_t i = next++;
            if (lazily && next < series.size())
            {
                EXPECT_EQ(loop.PerformAt(first + next, series[next], [&] { step(); }), first + next);
            }
            order += "s" + std::to_string(i);
        };
        if (lazily)
            EXPECT_EQ(loop.PerformAt(first, series[0], [&] { step(); }), first);
        else
            for (double time : series)
                loop.PerformAt(time, [&] { step(); });
        // Re-arms every half second, as a frame ticker does.
        std::function<void()> frame;
        frame = [&] {
            order += "f";
            if (clock.Now() < 2.0)
                loop.PerformAfterDelay(0.5, frame);
        };
        loop.PerformAfterDelay(0.5, frame);
        loop.RunFor(3.0);
        return order;
    };
    EXPECT_EQ(play(false), "fs0s1s2ffs3f");
    EXPECT_EQ(play(true), play(false));
}

TEST(RunLoop, AReservedIdentifierIsScheduledOnceAndCanBeCancelled)
{
    ios::Clock clock(true);
    ios::RunLoop loop(clock);
    EXPECT_EQ(loop.ReserveTimerIDs(0), 0u);
    const ios::RunLoop::TimerID first = loop.ReserveTimerIDs(2);
    ASSERT_NE(first, 0u);
    const ios::RunLoop::TimerID plain = loop.PerformAt(5.0, [] {});
    EXPECT_EQ(plain, first + 2) << "the plain timers' identifiers follow the block";
    std::string order;
    EXPECT_EQ(loop.PerformAt(first + 1, 1.0, [&] { order += "b"; }), first + 1);
    struct Refused
    {
        ios::RunLoop::TimerID id;
        const char* why;
    };
    for (const Refused& refused : {Refused{0, "no identifier"}, Refused{first + 1, "scheduled already"},
                                   Refused{plain, "a plain timer's, scheduled"}, Refused{plain + 1, "not handed out"}})
        EXPECT_EQ(loop.PerformAt(refused.id, 1.0, [&] { order += "x"; }), 0u) << refused.why;
    EXPECT_EQ(loop.PerformAt(first, 1.0, [&] { order += "a"; }), first);
    EXPECT_TRUE(loop.Cancel(first + 1));
    EXPECT_EQ(loop.PerformAt(first + 1, 1.0, [&] { order += "c"; }), first + 1) << "its timer is gone";
    loop.RunFor(2.0);
    EXPECT_EQ(order, "ac");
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

// Given frame times, ticks come at them in turn from the start, and the
// list starts over after its last; the frame interval is not used. An empty
// list goes back to the refreshes.
TEST(DisplayLink, TicksAtGivenFrameTimesInTurn)
{
    ios::Clock clock(true);
    ios::RunLoop loop(clock);
    std::vector<double> times;
    ios::DisplayLink link(loop, [&] { times.push_back(clock.Now()); });
    link.SetFrameInterval(2);
    link.SetFrameTimes({0.25, 0.5});
    link.Start();
    loop.RunFor(1.6);
    EXPECT_EQ(times, (std::vector<double>{0.25, 0.75, 1.0, 1.5}));

    link.SetFrameTimes({});
    times.clear();
    loop.RunFor(1.0);
    ASSERT_FALSE(times.empty());
    // The tick already scheduled at 1.75 s comes, then every second refresh.
    EXPECT_DOUBLE_EQ(times[0], 1.75);
    ASSERT_GE(times.size(), 2u);
    EXPECT_NEAR(times[1] - times[0], 2.0 / 60.0, 1e-9);
}

// Paced virtual time: a frame waits for its moment on the wall clock, while
// virtual time still reads the exact tick times.
TEST(RunLoop, PacedVirtualTimeWaitsForTheWallClock)
{
    ios::Clock clock(true);
    ios::RunLoop loop(clock);
    // Taken before pacing starts: the pace counts from that call, so the
    // sixth tick is at least 6/60 s after this however late the loop runs.
    const auto start = std::chrono::steady_clock::now();
    loop.SetWallClockPacing(true);
    std::vector<double> times;
    ios::DisplayLink link(loop, [&] {
        times.push_back(clock.Now());
        if (times.size() == 6)
            loop.Stop();
    });
    link.Start();
    loop.Run();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(times.size(), 6u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_DOUBLE_EQ(times[i], double(i + 1) / 60.0);
    EXPECT_GE(elapsed, 5.0 / 60.0);

    // Unpaced, the same ticks take no wall time to speak of.
    link.Invalidate();
    loop.SetWallClockPacing(false);
    times.clear();
    link.Start();
    loop.RunFor(10.0);
    EXPECT_GE(times.size(), 6u);
}
