#pragma once
#include "scene/GlobalGameManager.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/StoredValueChecks.h"
#include <algorithm>
#include <cmath>

// The game clock. Once per frame Update advances the dynamic time from the
// real clock, scaled by the time scale and limited by the maximum step; the
// fixed-step loop then advances the fixed time in equal steps until it
// catches up with the dynamic time. The active holder is the fixed one inside
// a fixed step and the dynamic one elsewhere; scripts read the active one.
class TimeManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(TimeManager, GlobalGameManager)
public:
    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0f;
        float m_SmoothDeltaTime = 0.0f;
        float m_SmoothingWeight = 0.0f;
        float m_InvDeltaTime = 0.0f;
    };

    // The real clock: seconds since start-up. The engine's monotonic clock
    // unless another one is installed (virtual time); null restores it.
    typedef double (*RealtimeClock)();
    static void SetRealtimeClock(RealtimeClock clock);
    static double GetRealtimeClock();

    static constexpr float kDefaultFixedStep = 0.02f;
    static constexpr float kDefaultMaximumStep = 1.0f / 3.0f;
    // The steps a frame can run on (a step nearer 0 never lets the fixed
    // loop catch up with the frame), and the time scales a stored setting can
    // start at (a scale of 0 stops every frame's time: the game never leaves
    // its first frame; scripts still set 0 to pause).
    static constexpr float kMinimumStoredStep = 0.0001f;
    static constexpr float kMaximumStoredStep = 10.0f;
    static constexpr float kMinimumStoredTimeScale = 0.01f;
    static constexpr float kMaximumTimeScale = 100.0f;
    // The most fixed steps one frame catches up with (the maximum step over
    // the fixed step): a stored maximum step further from the fixed step
    // asks as many physics steps of every slow frame.
    static constexpr float kMaximumFixedStepsPerFrame = 1000.0f;

    TimeManager(MemLabelIdentifier label, ObjectCreationMode mode);

    void AfterLoad(int loadMode) override;
    // Fixed step into [0.0001, 10]; the maximum step at least the fixed step.
    void CheckConsistency() override;

    // Dynamic and fixed clocks to zero, both frame counts 0, the three
    // first-frame flags set, the real-time origin now.
    void ClearClocks(bool playMode);
    // The frame-time step, first in every player-loop step.
    void Update();
    // One step of the fixed-step loop: true when a fixed step runs now.
    bool StepFixedTime();

    // Stores 0..100; anything else is reported and the scale kept.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }
    void SetFixedDeltaTime(float step) { m_FixedTime.m_DeltaTime = step; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    // The whole frame rate of the vertical sync, 0 without vertical sync;
    // written by the player loop's frame-time step.
    void SetVSyncFrameRate(int rate) { m_VSyncFrameRate = rate; }
    int GetVSyncFrameRate() const { return m_VSyncFrameRate; }
    void SetMaximumTimestep(float step) { m_MaximumTimestep = step; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }

    // At the end of every level load.
    void SetTimeResetFlags();
    // On every change of the pause state.
    void SetFirstFrameAfterPause() { m_FirstFrameAfterPause = true; }

    double GetRealtimeSinceStartup() const { return GetRealtimeClock() - m_RealZeroTime; }
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_DynamicTime.m_CurFrameTime + m_LevelLoadOffset; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_ActiveStep; }
    double GetRealtime() const { return m_Realtime; }
    double GetUnscaledDeltaTime() const { return m_RealDeltaTime; }

    const TimeHolder& GetFixedTime() const { return m_FixedTime; }
    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrame;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrame;
    int m_FrameCount;
    int m_RenderFrameCount;
    double m_ZeroTime;
    double m_RealZeroTime;
    double m_LevelLoadOffset;
    double m_Realtime;
    double m_RealDeltaTime;
    bool m_ActiveStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    int m_VSyncFrameRate = 0;
};

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", 0);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", 0);
    transfer.Transfer(m_TimeScale, "m_TimeScale", 0);
    // Stored steps and scales that no frame can run on are damage: a fixed
    // step of 0 or less, or nearer 0 than the smallest, never catches up with
    // the frame's time, and a scale past the largest asks the same of it.
    CheckStoredFloatRange(transfer, m_FixedTime.m_DeltaTime, "Fixed Timestep", kMinimumStoredStep, kMaximumStoredStep,
                          kDefaultFixedStep, StoredRangeRead::Fallback);
    // The maximum step bounds the fixed steps of a frame with the (checked)
    // fixed step: at most kMaximumFixedStepsPerFrame of them.
    // (The product in double, and one float step up: a maximum stored as the
    // fixed step times the count, 0.1 for 0.0001, is kept, though the fixed
    // step's float lies just under the decimal it was written as.)
    const float maximumStep = std::min(
        kMaximumStoredStep,
        std::nextafter(float(double(m_FixedTime.m_DeltaTime) * double(kMaximumFixedStepsPerFrame)), kMaximumStoredStep));
    CheckStoredFloatRange(transfer, m_MaximumTimestep, "Maximum Allowed Timestep", kMinimumStoredStep, maximumStep,
                          std::min(kDefaultMaximumStep, maximumStep), StoredRangeRead::Fallback);
    // The scale multiplies the time a slow frame catches up with: with the
    // (checked) steps, the frame's fixed steps stay at most
    // kMaximumFixedStepsPerFrame (at least 1, as the maximum step is at most
    // that many fixed steps).
    const float largestScale =
        std::min(kMaximumTimeScale, std::nextafter(float(double(m_FixedTime.m_DeltaTime) *
                                                         double(kMaximumFixedStepsPerFrame) / double(m_MaximumTimestep)),
                                                   kMaximumTimeScale));
    CheckStoredFloatRange(transfer, m_TimeScale, "m_TimeScale", kMinimumStoredTimeScale, largestScale, 1.0f,
                          StoredRangeRead::Fallback);
}

// The manager in slot 7 (no null check).
TimeManager& GetTimeManager();
