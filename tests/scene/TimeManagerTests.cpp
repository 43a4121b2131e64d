#include "ManagerTestSupport.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FileDataRead.h"
#include <cmath>
#include <cstring>
#include <limits>

using namespace scenetest;

namespace
{
class TimeManagerTest : public ManagerTest
{
protected:
    // Runs the fixed-step loop of one frame; answers the number of steps.
    static int RunFixedSteps(TimeManager& time)
    {
        int steps = 0;
        while (time.StepFixedTime())
        {
            EXPECT_TRUE(time.IsUsingFixedTimeStep());
            EXPECT_EQ(time.GetCurTime(), time.GetFixedTime().m_CurFrameTime);
            ++steps;
            if (steps > 100)
                break;
        }
        EXPECT_FALSE(time.IsUsingFixedTimeStep());
        EXPECT_EQ(time.GetCurTime(), time.GetDynamicTime().m_CurFrameTime);
        return steps;
    }
};

TEST_F(TimeManagerTest, FirstFrameStandsStillAndTheSecondAdvancesByTheFixedAmount)
{
    TimeManager* time = Produce<TimeManager>();
    time->SetTimeScale(2.0f);
    AdvanceFrame(*time, 7.0);
    EXPECT_EQ(time->GetCurTime(), 0.0);
    EXPECT_EQ(time->GetFrameCount(), 1);
    AdvanceFrame(*time, 5.0); // whatever real time passed
    EXPECT_FLOAT_EQ(time->GetDeltaTime(), 0.04f);
    EXPECT_FLOAT_EQ(time->GetSmoothDeltaTime(), 0.04f);
    EXPECT_DOUBLE_EQ(time->GetRealtimeSinceStartup(), 12.0);
    EXPECT_DOUBLE_EQ(time->GetUnscaledDeltaTime(), 5.0);
    EXPECT_EQ(time->GetRenderFrameCount(), 2);
}

TEST_F(TimeManagerTest, FrameStepsFollowTheClockTheScaleAndTheLimits)
{
    const float third = 1.0f / 3.0f;
    const struct
    {
        float scale;
        double realStep;
        float expectedDelta;
    } cases[] = {
        {1.0f, 0.05, 0.05f},           // real time itself
        {2.0f, 0.1, 0.2f},             // scaled
        {2.0f, 0.5, third * 2.0f},     // the maximum step, scaled
        {1.0f, 5.0, third},            // a suspended application
        {0.0f, 0.05, 0.0f},            // standing still
        {1.0f, 0.000001, 0.00001f},    // the smallest step
        {3.0f, 0.000001, 0.00003f},
    };
    for (const auto& c : cases)
    {
        TimeManager& time = InstallTimeManager();
        time.SetTimeScale(c.scale);
        const double before = time.GetCurTime();
        AdvanceFrame(time, c.realStep);
        EXPECT_NEAR(time.GetDeltaTime(), c.expectedDelta, 1e-6) << c.scale << " " << c.realStep;
        EXPECT_NEAR(time.GetCurTime() - before, c.expectedDelta, 1e-6);
        EXPECT_EQ(time.GetDynamicTime().m_LastFrameTime, before);
        Destroy(&time);
    }
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameTimeAfterOneStillStep)
{
    TimeManager* time = Produce<TimeManager>();
    time->Update();
    EXPECT_EQ(RunFixedSteps(*time), 1); // the first fixed step does not advance
    EXPECT_EQ(time->GetFixedTime().m_CurFrameTime, 0.0);

    AdvanceFrame(*time, 0.05); // the frame after start-up advances 0.02
    EXPECT_EQ(RunFixedSteps(*time), 1);

    AdvanceFrame(*time, 0.05);
    EXPECT_NEAR(time->GetCurTime(), 0.07, 1e-7);
    EXPECT_EQ(RunFixedSteps(*time), 2);
    EXPECT_NEAR(time->GetFixedTime().m_CurFrameTime, 0.06, 1e-7);

    AdvanceFrame(*time, 0.05);
    EXPECT_NEAR(time->GetCurTime(), 0.12, 1e-7);
    EXPECT_EQ(RunFixedSteps(*time), 3);
    EXPECT_NEAR(time->GetFixedTime().m_CurFrameTime, 0.12, 1e-7);

    AdvanceFrame(*time, 10.0); // limited to a third of a second
    EXPECT_EQ(RunFixedSteps(*time), 16);

    time->SetTimeScale(0.0f);
    AdvanceFrame(*time, 0.5);
    EXPECT_EQ(RunFixedSteps(*time), 0);
}

TEST_F(TimeManagerTest, SmoothingRestartsAfterAPauseAndThenAverages)
{
    TimeManager& time = InstallTimeManager();
    time.SetFirstFrameAfterPause();
    AdvanceFrame(time, 3.0); // a pause: exactly 0.02
    EXPECT_FLOAT_EQ(time.GetDeltaTime(), 0.02f);
    AdvanceFrame(time, 0.05);
    EXPECT_FLOAT_EQ(time.GetSmoothDeltaTime(), time.GetDeltaTime()); // restarted
    const float first = time.GetDeltaTime();
    AdvanceFrame(time, 0.1);
    const float weight = 0.2f * 0.8f + 0.2f;
    const float expected = (1.0f - 0.2f / weight) * first + (0.2f / weight) * time.GetDeltaTime();
    EXPECT_FLOAT_EQ(time.GetSmoothDeltaTime(), expected);
}

TEST_F(TimeManagerTest, ALevelLoadStopsTheNextFrameAndStartsTheLevelClock)
{
    TimeManager& time = InstallTimeManager();
    AdvanceFrame(time, 0.25);
    const double atLoad = time.GetCurTime();
    time.SetTimeResetFlags();
    EXPECT_EQ(time.GetTimeSinceLevelLoad(), 0.0);
    AdvanceFrame(time, 1.0);
    EXPECT_EQ(time.GetCurTime(), atLoad);
    AdvanceFrame(time, 1.0);
    EXPECT_FLOAT_EQ(float(time.GetTimeSinceLevelLoad()), 0.02f);
}

TEST_F(TimeManagerTest, TimeScaleOutsideZeroToHundredIsRefused)
{
    TimeManager* time = Produce<TimeManager>();
    const struct
    {
        float scale;
        bool accepted;
    } cases[] = {{0.0f, true}, {100.0f, true}, {100.5f, false}, {-0.1f, false}, {0.5f, true}};
    for (const auto& c : cases)
    {
        time->SetTimeScale(7.0f);
        ClearLog();
        time->SetTimeScale(c.scale);
        EXPECT_EQ(time->GetTimeScale(), c.accepted ? c.scale : 7.0f) << c.scale;
        EXPECT_EQ(CountLog("Time.timeScale is out of range. Needs to be between 0 and 100."), c.accepted ? 0 : 1);
    }
}

TEST_F(TimeManagerTest, ConsistencyClampsTheStoredSteps)
{
    TimeManager* time = Produce<TimeManager>();
    const struct
    {
        float fixedStep, maximumStep, expectedFixed, expectedMaximum;
    } cases[] = {
        {0.0f, 0.5f, 0.0001f, 0.5f},
        {20.0f, 0.5f, 10.0f, 10.0f},
        {0.02f, 0.01f, 0.02f, 0.02f},
        {0.05f, 1.0f, 0.05f, 1.0f},
    };
    for (const auto& c : cases)
    {
        time->SetFixedDeltaTime(c.fixedStep);
        time->SetMaximumTimestep(c.maximumStep);
        time->CheckConsistency();
        EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), c.expectedFixed);
        EXPECT_FLOAT_EQ(time->GetMaximumTimestep(), c.expectedMaximum);
    }
}

TEST_F(TimeManagerTest, SerializesItsThreeSettingsInOrder)
{
    TimeManager* time = Produce<TimeManager>();
    time->SetFixedDeltaTime(0.01f);
    time->SetTimeScale(3.0f);
    FieldStoreTransfer writer(false);
    time->Transfer(writer);
    EXPECT_EQ(writer.m_Order, (std::vector<std::string>{"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"}));
    EXPECT_FLOAT_EQ(std::any_cast<float>(writer.m_Fields["Maximum Allowed Timestep"]), 0.33333334f);

    TimeManager* read = Produce<TimeManager>();
    FieldStoreTransfer reader = writer.ToReader();
    read->Transfer(reader);
    read->AfterLoad(3);
    EXPECT_FLOAT_EQ(read->GetFixedDeltaTime(), 0.01f);
    EXPECT_FLOAT_EQ(read->GetTimeScale(), 3.0f);
    EXPECT_FLOAT_EQ(read->GetFixedTime().m_InvDeltaTime, 100.0f);
}
} // namespace

namespace
{
// Stored steps and scales that no frame can run on (a fixed step of 0 or
// less or nearer 0 than 0.0001, which never lets the fixed loop catch up;
// a maximum step of more than a thousand fixed steps; a scale past 100) are
// damage of the data file: named once with the file and the field, and read
// as the defaults. Steps and scales at the edges are kept.
TEST_F(TimeManagerTest, StoredStepsAndScalesNoFrameCanRunOnAreNamedAndReadAsTheDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float thousandSmallestSteps =
        std::nextafter(float(double(TimeManager::kMinimumStoredStep) * 1000.0), TimeManager::kMaximumStoredStep);
    const struct
    {
        float fixedStep, maximumStep, scale;
        const char* field;  // null: kept
        float readFixed, readMaximum, readScale;
    } cases[] = {
        {0.0f, 0.5f, 1.0f, "Fixed Timestep", 0.02f, 0.5f, 1.0f},
        {-1.0f, 0.5f, 1.0f, "Fixed Timestep", 0.02f, 0.5f, 1.0f},
        {1e-7f, 0.5f, 1.0f, "Fixed Timestep", 0.02f, 0.5f, 1.0f},
        {nan, 0.5f, 1.0f, "Fixed Timestep", 0.02f, 0.5f, 1.0f},
        {0.02f, 0.0f, 1.0f, "Maximum Allowed Timestep", 0.02f, 1.0f / 3.0f, 1.0f},
        {0.02f, -1.0f, 1.0f, "Maximum Allowed Timestep", 0.02f, 1.0f / 3.0f, 1.0f},
        {0.02f, 1e30f, 1.0f, "Maximum Allowed Timestep", 0.02f, 1.0f / 3.0f, 1.0f},
        {0.02f, 0.5f, 1e8f, "m_TimeScale", 0.02f, 0.5f, 1.0f},
        {0.02f, 0.5f, -1.0f, "m_TimeScale", 0.02f, 0.5f, 1.0f},
        {0.02f, 0.5f, nan, "m_TimeScale", 0.02f, 0.5f, 1.0f},
        {0.02f, 0.5f, 0.0f, "m_TimeScale", 0.02f, 0.5f, 1.0f},
        // Each step in its range, but the pair asks more than a thousand
        // fixed steps of a slow frame: the maximum step is named and reads as
        // the default, or as the most the fixed step allows.
        {0.0001f, 10.0f, 1.0f, "Maximum Allowed Timestep", 0.0001f, thousandSmallestSteps, 1.0f},
        {0.0001f, 1.0f / 3.0f, 1.0f, "Maximum Allowed Timestep", 0.0001f, thousandSmallestSteps, 1.0f},
        {0.005f, 10.0f, 1.0f, "Maximum Allowed Timestep", 0.005f, 1.0f / 3.0f, 1.0f},
        // Each in its range, but the scale makes a slow frame catch up with
        // more than a thousand fixed steps: the scale is named and reads as 1.
        {0.0005f, 0.5f, 100.0f, "m_TimeScale", 0.0005f, 0.5f, 1.0f},
        {0.02f, 1.0f / 3.0f, 100.0f, "m_TimeScale", 0.02f, 1.0f / 3.0f, 1.0f},
        {0.0005f, 0.05f, 10.0f, nullptr, 0.0005f, 0.05f, 10.0f},
        // At the bound, written as decimals: a thousand steps of 0.0001.
        {0.0001f, 0.1f, 1.0f, nullptr, 0.0001f, 0.1f, 1.0f},
        {0.02f, 1.0f / 3.0f, 50.0f, nullptr, 0.02f, 1.0f / 3.0f, 50.0f},
        {0.02f, 10.0f, 1.0f, nullptr, 0.02f, 10.0f, 1.0f},
        {0.02f, 1.0f / 3.0f, 1.0f, nullptr, 0.02f, 1.0f / 3.0f, 1.0f},
        {10.0f, 10.0f, 0.01f, nullptr, 10.0f, 10.0f, 0.01f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field != nullptr ? c.field : "kept");
        TimeManager* stored = Produce<TimeManager>();
        stored->SetFixedDeltaTime(c.fixedStep);
        stored->SetMaximumTimestep(c.maximumStep);
        // The setter refuses a scale past its range: the stored bytes (the
        // last field's) hold it.
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*stored, image, 0);
        ASSERT_GE(image.size(), 4u);
        std::memcpy(image.data() + image.size() - 4, &c.scale, 4);
        ResetDataFaults();
        ClearLog();
        TimeManager* read = Produce<TimeManager>();
        testsupport::ReadObjectAsFileData(*read, image, 0, "mainData");
        EXPECT_EQ(read->GetFixedDeltaTime(), c.readFixed);
        EXPECT_EQ(read->GetMaximumTimestep(), c.readMaximum);
        EXPECT_EQ(read->GetTimeScale(), c.readScale);
        if (c.field == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u) << GetFirstDataFault();
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault().rfind(std::string("the file 'mainData' has in object 0, field ") + c.field + ", ", 0), 0u)
            << GetFirstDataFault();
        EXPECT_EQ(TakeLog().size(), 1u);
    }
    ResetDataFaults();
}
} // namespace
