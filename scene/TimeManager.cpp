/*
 * Advances a scaled game clock from a real clock and runs a fixed-step clock behind it. Update
 * must come first in a frame, because StepFixedTime compares the fixed time with the dynamic time
 * that Update has just set; the caller repeats StepFixedTime until it returns false. Both copy the
 * clock in force into m_ActiveTime, which the getters for current time and delta read. The origin
 * m_ZeroTime moves with every frame that advances, so time cut off by the limits or the scale is
 * not caught up later.
 */
#include "scene/TimeManager.h"
#include "core/log/LogOutput.h"
#include "core/threads/Thread.h"
#include "scene/ManagerContext.h"
#include <cmath>

namespace
{
const float kDefaultFixedStep = TimeManager::kDefaultFixedStep;
const float kDefaultMaximumStep = TimeManager::kDefaultMaximumStep;
// The step of a frame after a pause, and the smallest step of any frame.
const float kStepAfterPause = 0.02f;
const float kMinimumStep = 0.00001f;
const float kSmoothingFactor = 0.2f;

TimeManager::RealtimeClock g_RealtimeClock = nullptr;
} // namespace

void TimeManager::SetRealtimeClock(RealtimeClock clock)
{
    g_RealtimeClock = clock;
}

double TimeManager::GetRealtimeClock()
{
    return g_RealtimeClock != nullptr ? g_RealtimeClock() : GetTimeSinceStartup();
}

TimeManager::TimeManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_FirstFrame(true),
      m_FirstFrameAfterPause(true),
      m_FirstFixedFrame(true),
      m_FrameCount(0),
      m_RenderFrameCount(0),
      m_ZeroTime(0.0),
      m_RealZeroTime(0.0),
      m_LevelLoadOffset(0.0),
      m_Realtime(0.0),
      m_RealDeltaTime(0.0),
      m_ActiveStep(false),
      m_TimeScale(1.0f),
      m_MaximumTimestep(kDefaultMaximumStep)
{
    // Set before ClearClocks, which divides by this step.
    m_FixedTime.m_DeltaTime = kDefaultFixedStep;
    ClearClocks(IsInPlayMode());
}

void TimeManager::ClearClocks(bool playMode)
{
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_DeltaTime = playMode ? kStepAfterPause : 0.0f;
    m_DynamicTime.m_InvDeltaTime = playMode ? 1.0f / kStepAfterPause : 0.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;

    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrame = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrame = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_ZeroTime = GetRealtimeClock();
    m_RealZeroTime = m_ZeroTime;
    m_Realtime = 0.0;
    m_RealDeltaTime = 0.0;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison also catches a not-a-number step, which a plain less-than would let
    // through. The fixed step is settled first because the maximum step is measured against it.
    if (!(m_FixedTime.m_DeltaTime >= 0.0001f))
        m_FixedTime.m_DeltaTime = 0.0001f;
    if (m_FixedTime.m_DeltaTime > 10.0f)
        m_FixedTime.m_DeltaTime = 10.0f;
    if (!(m_MaximumTimestep >= m_FixedTime.m_DeltaTime))
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = GetRealtimeClock();
    const double realtime = now - m_RealZeroTime;
    m_RealDeltaTime = realtime - m_Realtime;
    m_Realtime = realtime;

    // On a first frame only the frame counts and the real clock move; the dynamic time stands
    // still.
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }

    const double cur = m_DynamicTime.m_CurFrameTime;
    double t;
    if (m_FirstFrameAfterPause)
        t = cur + double(kStepAfterPause * m_TimeScale);
    else
    {
        // m_ZeroTime was left at the last now minus the last t, so this is the real time since
        // that frame. With a last now of 10 and t of 4 the origin is 6; at now 10.05 the result is
        // 0.05, and a scale of 2 makes t 4.1.
        const double elapsed = (now - m_ZeroTime) - cur;
        if (elapsed > double(m_MaximumTimestep))
            t = cur + double(m_MaximumTimestep * m_TimeScale);
        else if (elapsed < double(kMinimumStep))
            t = cur + double(kMinimumStep * m_TimeScale);
        else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
            t = now - m_ZeroTime;
        else
            t = cur + double(float(elapsed) * m_TimeScale);
    }

    m_DynamicTime.m_LastFrameTime = cur;
    m_DynamicTime.m_CurFrameTime = t;
    m_DynamicTime.m_DeltaTime = float(t - cur);
    m_DynamicTime.m_InvDeltaTime = m_DynamicTime.m_DeltaTime > kMinimumStep ? 1.0f / m_DynamicTime.m_DeltaTime : 1.0f;

    // The weight starts at 0 and tends to 1: first 0.2, then 0.36. The new delta's share is
    // therefore 1 on the first frame, about 0.56 on the second, and settles near 0.2.
    m_DynamicTime.m_SmoothingWeight = m_DynamicTime.m_SmoothingWeight * 0.8f + kSmoothingFactor;
    const float newWeight = kSmoothingFactor / m_DynamicTime.m_SmoothingWeight;
    m_DynamicTime.m_SmoothDeltaTime = (1.0f - newWeight) * m_DynamicTime.m_SmoothDeltaTime + newWeight * m_DynamicTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_ZeroTime = now - t;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // The next frame's smoothed delta starts again from its own delta.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    // Starting from 0 with a step of 0.02 and a dynamic time of 0.05, the loop runs at 0 (the
    // first step does not advance), at 0.02 and at 0.04, then stops because 0.06 lies ahead.
    const double next = m_FixedTime.m_CurFrameTime + double(m_FixedTime.m_DeltaTime);
    if (next > m_DynamicTime.m_CurFrameTime)
    {
        if (!m_FirstFixedFrame)
        {
            m_ActiveTime = m_DynamicTime;
            m_ActiveStep = false;
            return false;
        }
        // The first fixed step runs once without advancing the fixed time.
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
        m_ActiveTime = m_FixedTime;
        m_ActiveStep = true;
        m_FirstFixedFrame = false;
        return true;
    }

    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrame)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_ActiveStep = true;
    m_FirstFixedFrame = false;
    return true;
}

void TimeManager::SetTimeScale(float scale)
{
    // A not-a-number scale fails the range test and is reported too.
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        ReportError(LogModeError, __LINE__, "Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::SetTimeResetFlags()
{
    // Makes GetTimeSinceLevelLoad start from 0. With both flags set, the next Update does not move
    // the game clock and the one after it steps by 0.02 times the scale, so the length of the load
    // does not enter the game time.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_FirstFrame = true;
    m_FirstFrameAfterPause = true;
}

TimeManager& GetTimeManager()
{
    return static_cast<TimeManager&>(GetManagerFromTable(kTimeManagerSlot));
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(TimeManager)
