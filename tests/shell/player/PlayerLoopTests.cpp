/*
 * Fills every callback slot of the player loop with a recorder and compares the resulting trace
 * with the expected order of a frame. Delayed calls write to the same trace, so their place
 * between the slots is checked as well. Time comes from a clock the tests advance, which fixes how
 * many physics steps a frame is due. Other tests put their own function into a slot, follow the
 * timing record from the loop through to the present, or check the frame rate rules without
 * running a loop.
 */
#include "tests/scene/ManagerTestSupport.h"
#include "scene/DelayedCallManager.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "shell/player/PlayerLoop.h"
#include "render/textures/SubstanceSystem.h"
#include "core/threads/Thread.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "gfx/gles/PlatformHooksGLES.h"
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Trace;

// The slot number is a template argument because a slot holds a plain function without arguments,
// which has no other way to know where it was called from.
template<int Slot>
void RecordSlot()
{
    g_Trace.push_back("slot " + std::to_string(Slot));
}

// Expands to one assignment per slot number, each with its own instance of RecordSlot.
template<int... Slots>
void InstallRecorders(std::integer_sequence<int, Slots...>)
{
    ((GetPlayerLoopCallbacks().slots[Slots] = &RecordSlot<Slots>), ...);
}

void RecordDelayedCall(Object*, void* userData)
{
    g_Trace.push_back(static_cast<const char*>(userData));
}

// Placed in a slot, this calls the loop again while the outer frame is still running.
void ReenterLoop()
{
    PlayerLoop(true, false, nullptr);
}

class PlayerLoopTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        m_Time = &InstallTimeManager();
        m_Delayed = Produce<DelayedCallManager>();
        SetManagerInTable(kDelayedCallManagerSlot, m_Delayed);
        InputManager* input = Produce<InputManager>();
        SetManagerInTable(kInputManagerSlot, input);
        InstallRecorders(std::make_integer_sequence<int, kPlayerLoopCallbackCount>());
        g_Trace.clear();
    }
    void TearDown() override
    {
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks();
        ManagerTest::TearDown();
    }
    // A delayed call for every run point, each recording its mask.
    void ScheduleMarkers()
    {
        // The delayed calls get pointers to these literals and run after this function has
        // returned, so the text has to live on. Entry i here names the mode at entry i below.
        static const char* names[] = {"mask 1", "mask 2", "mask 4", "mask 32"};
        const int modes[] = {DelayedCallManager::kRunFixedFrameRate, DelayedCallManager::kRunDynamicFrameRate,
                             DelayedCallManager::kRunStartupFrame, DelayedCallManager::kEndOfFrame};
        for (int i = 0; i < 4; ++i)
            m_Delayed->ScheduleCall(RecordDelayedCall, m_Delayed->GetInstanceID(), const_cast<char*>(names[i]), nullptr,
                                    modes[i], -1.0f, 0.0f);
    }
    void Frame(double seconds)
    {
        s_Now += seconds;
        PlayerLoop(true, true, nullptr);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
};

std::vector<std::string> Slots(std::initializer_list<int> slots)
{
    std::vector<std::string> out;
    for (int slot : slots)
        out.push_back("slot " + std::to_string(slot));
    return out;
}

TEST_F(PlayerLoopTest, OneFrameRunsEveryStepInOrderWithTwoFixedSteps)
{
    // A first frame catches the fixed clock up; the next, 0.04 s later, is
    // due two fixed steps of 0.02.
    PlayerLoop(true, true, nullptr);
    g_Trace.clear();
    ScheduleMarkers();
    Frame(0.04);

    // The slots ahead of the fixed steps, ending with the startup-frame call.
    std::vector<std::string> expected = Slots({22, 21, 32, 29, 23, 18});
    expected.push_back("mask 4");
    for (int step = 0; step < 2; ++step)
    {
        // Slot 10 belongs to the first step alone, while the other five repeat with each step.
        // "mask 1" also appears once, because its call was scheduled once and is used up by the
        // first step.
        const std::vector<std::string> fixed = step == 0 ? Slots({10, 5, 14, 6, 12, 2}) : Slots({5, 14, 6, 12, 2});
        expected.insert(expected.end(), fixed.begin(), fixed.end());
        if (step == 0)
            expected.push_back("mask 1");
    }
    for (const auto& s : Slots({7, 11, 0, 27}))
        expected.push_back(s);
    expected.push_back("mask 2");
    for (const auto& s : Slots({1, 4, 14, 3, 24, 31, 33, 26, 25, 28, 19, 20, 15, 16}))
        expected.push_back(s);
    expected.push_back("mask 32");
    expected.push_back("slot 34");
    EXPECT_EQ(g_Trace, expected);
}

TEST_F(PlayerLoopTest, TimeScaleZeroCallsSlotEight)
{
    // The scale 0.5 shows that a clock that is merely slowed doesn't trigger the hook.
    for (float scale : {0.0f, 0.5f})
    {
        m_Time->SetTimeScale(scale);
        g_Trace.clear();
        Frame(0.016);
        const bool called = std::find(g_Trace.begin(), g_Trace.end(), "slot 8") != g_Trace.end();
        EXPECT_EQ(called, scale == 0.0f) << scale;
    }
}

// With the clock stopped the physics step (slot 6) never runs; the
// time-stopped hook (slot 8) does, every frame.
TEST_F(PlayerLoopTest, StoppedTimeRunsNoFixedStep)
{
    PlayerLoop(true, true, nullptr);
    m_Time->SetTimeScale(0.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        g_Trace.clear();
        // 0.05 s would be enough for two fixed steps of 0.02 if the clock were running.
        Frame(0.05);
        EXPECT_EQ(std::count(g_Trace.begin(), g_Trace.end(), "slot 8"), 1) << frame;
        EXPECT_EQ(std::count(g_Trace.begin(), g_Trace.end(), "slot 6"), 0) << frame;
    }
}

// The player creates no procedural system: frames run without its step and
// leave none behind.
TEST_F(PlayerLoopTest, FramesRunWithoutAProceduralSystem)
{
    ASSERT_EQ(GetSubstanceSystem(), nullptr);
    g_Trace.clear();
    Frame(0.016);
    Frame(0.016);
    EXPECT_EQ(std::count(g_Trace.begin(), g_Trace.end(), "slot 29"), 2);
    EXPECT_EQ(GetSubstanceSystem(), nullptr);
}

TEST_F(PlayerLoopTest, ReentryIsReportedAndTheOuterFrameContinues)
{
    // Replaces the recorder of slot 0. The nested call logs the message and returns, and the outer
    // frame still reaches slot 34, its last.
    GetPlayerLoopCallbacks().slots[0] = &ReenterLoop;
    Frame(0.016);
    EXPECT_EQ(scenetest::CountLog("PlayerLoop called recursively!"), 1);
    EXPECT_EQ(g_Trace.back(), "slot 34");
    scenetest::ClearLog();
    Frame(0.016);
    EXPECT_EQ(scenetest::CountLog("PlayerLoop called recursively!"), 1);
}

// A delayed call that lasts until the machine clock has moved on.
void TakeSomeTicks(Object*, void*)
{
    // Waits for the tick count to change, so the measured span is above 0 even where the clock is
    // coarse.
    const uint64_t start = GetAbsoluteTimeTicks();
    while (GetAbsoluteTimeTicks() == start)
    {
    }
}

TEST_F(PlayerLoopTest, FrameTimingIsHandedToThePresentAndClearedByIt)
{
    // This frame catches the fixed clock up and the present clears its timing, so the next 0.04 s
    // give exactly two steps.
    PlayerLoop(true, true, nullptr);
    PresentFrame();
    m_Delayed->ScheduleCall(TakeSomeTicks, m_Delayed->GetInstanceID(), nullptr, nullptr,
                            DelayedCallManager::kRunDynamicFrameRate, -1.0f, 0.0f);
    Frame(0.04);
    FrameTimingRecord& timing = GetFrameTimingRecord();
    EXPECT_EQ(timing.fixedStepCount, 2);
    EXPECT_GT(timing.spans[kFrameTimingDelayedCalls], 0u);

    // A different value in each span, so that two spans swapped on the way to the stats would be
    // noticed.
    for (int i = 0; i < kFrameTimingSpanCount; ++i)
        timing.spans[i] = 1000u + uint64_t(i);
    QuarnFrameStats stats;
    // Filled with ones first: a field that was never written would fail the checks for 0 below.
    std::memset(&stats, 0xff, sizeof(stats));
    FillGLESFrameStats(stats);
    for (int i = 0; i < kFrameTimingSpanCount; ++i)
        EXPECT_EQ(stats.values[i], 1000u + uint64_t(i)) << i;
    EXPECT_EQ(stats.counts[0], 2);
    EXPECT_EQ(stats.values[7], 0u) << "no device: its figures are 0";
    EXPECT_EQ(stats.deviceCounts[7], 0);

    PresentFrame();
    EXPECT_EQ(timing.fixedStepCount, 0);
    for (int i = 0; i < kFrameTimingSpanCount; ++i)
        EXPECT_EQ(timing.spans[i], 0u) << i;
}

TEST(FrameRateRules, IntervalsAndTimeRates)
{
    // Targets of -1 and 0 mean the default of 30, and 120 is capped at 60. The creation interval
    // is 60 divided by the rate in whole numbers: 20 gives 3, and 45 gives 1. The change interval
    // takes the target itself, so -1 gives 1 there although its rate gives 2.
    struct { int target; int rate; int creationInterval; int changeInterval; } cases[] = {
        {-1, 30, 2, 1}, {0, 30, 2, 1}, {30, 30, 2, 2}, {45, 45, 1, 1}, {20, 20, 3, 3}, {60, 60, 1, 1}, {120, 60, 1, 1}};
    for (const auto& c : cases)
    {
        SetTargetFrameRate(c.target);
        EXPECT_EQ(GetDisplayLinkFrameRate(), c.rate) << c.target;
        EXPECT_EQ(GetDisplayLinkFrameInterval(GetDisplayLinkFrameRate()), c.creationInterval) << c.target;
        EXPECT_EQ(GetFramerateChangeInterval(c.target), c.changeInterval) << c.target;
    }
    SetTargetFrameRate(-1);
    // A sync count of 2 halves 60 to 30, and a refresh rate of 0 counts as 60. With a count of 0
    // the target decides: -1 gives the limit of 1000, 5000 is cut to it, and 45 stays.
    EXPECT_FLOAT_EQ(ComputeFrameTimeRate(2, 60, -1), 30.0f);
    EXPECT_FLOAT_EQ(ComputeFrameTimeRate(2, 0, -1), 30.0f);
    EXPECT_FLOAT_EQ(ComputeFrameTimeRate(0, 60, -1), 1000.0f);
    EXPECT_FLOAT_EQ(ComputeFrameTimeRate(0, 60, 5000), 1000.0f);
    EXPECT_FLOAT_EQ(ComputeFrameTimeRate(0, 60, 45), 45.0f);
}
}  // namespace
