/*
 * Plays one clip for an animation component: advances and wraps its time, fires the events it
 * passes and moves its weight along fades. UpdateTime drives a step, firing events through
 * FireEvents and ending in UpdateFading; a true result means the state just stopped and can be
 * sampled once more between BeginFinalSample and EndFinalSample. A cursor into the clip's events
 * is kept between steps. SetTime and Stop mark it for a new search, and that mark also tells a
 * running step that an event handler moved the state. Each state is linked into its clip's list,
 * through which OnClipChanged reaches it.
 */
#include "animation/AnimationState.h"
#include "animation/Animation.h"
#include "scene/Transform.h"
#include "core/log/LogOutput.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Shared by all states. While it is null, events are passed over silently but the cursors still
// move on.
AnimationEventDispatch g_EventDispatch = nullptr;

// A range with nothing between its ends: every time wraps to its start.
bool IsEmptyRange(std::pair<float, float> range) { return !(range.second > range.first); }

const float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

void SetAnimationEventDispatch(AnimationEventDispatch dispatch) { g_EventDispatch = dispatch; }

float WrapTime(std::pair<float, float> range, int mode, float t)
{
    const float start = range.first;
    const float stop = range.second;
    // The stop is excluded on purpose: exactly at it, looping returns the start, while the once,
    // clamp and ping-pong modes return the stop.
    if (start <= t && t < stop)
        return t;
    // Must come before the modes below, which divide by the range's length.
    if (IsEmptyRange(range))
        return start;
    switch (mode)
    {
    case kWrapModeOnce:
    case kWrapModeClampForever:
        return t < start ? start : stop;
    case kWrapModeLoop:
    {
        const float d = t - start;
        const float length = stop - start;
        // For the range 1 to 3 and t = 6: d is 5, two whole lengths are removed, 1 remains and the
        // result is 2. Because floor rounds down, times before the start work too: t = 0 also
        // gives 2.
        return start + (d - length * std::floor(d / length));
    }
    case kWrapModePingPong:
    {
        const float d = t - start;
        const float length = stop - start;
        // r is the distance from the turning point at the stop. For the range 0 to 2 and t = 3: |3
        // - 0 - 2| = 1, so the result is 2 - 1 = 1, on the way back.
        const float r = std::fabs(d - 2.0f * length * std::floor(d / (2.0f * length)) - length);
        return start + (length - r);
    }
    default:
        return t;
    }
}

AnimationState::AnimationState() : m_ClipNode(this) {}

// Leaves the clip's list and detaches the script wrapper, so that neither keeps a pointer to the
// destroyed state.
AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Name.clear();
    FreeCurves();
    m_ClipNode.RemoveFromList();
    ReleaseManagedHandle();
}

// Leaves the state disabled, at weight 0 and speed 1; the caller has to enable it and give it
// weight. The first UpdateTime measures its step from startTime. Without a clip, the name and
// range are not set here.
void AnimationState::Init(const std::string& name, AnimationClip* clip, int wrapMode, bool isClone, double startTime)
{
    m_Clip = clip;
    m_StateFlags = uint16_t(m_StateFlags & ~(kHasEvents | kIsClone));
    if (isClone)
        m_StateFlags |= kIsClone;
    if (clip != nullptr)
    {
        m_ClipRange = clip->GetRange();
        clip->GetAttachedStates().PushBack(m_ClipNode);
        m_Name = name;
        if (clip->HasEvents())
            m_StateFlags |= kHasEvents;
    }
    m_BlendMode = 0;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_Time = 0.0;
    m_Layer = 0;
    m_EventCursor = -1;
    m_LastGlobalTime = startTime;
    m_Speed = m_EffectiveSpeed = 1.0f;
    m_StateFlags = uint16_t(m_StateFlags & ~(kFading | kEnabled | kStopWhenFadedOut | kDestroyWhenStopped |
                                            kAutoFadeOutStarted | kMarkedForDeletion | kCursorMask));
    m_StateFlags |= kCursorReseek;
    // Comes after the range and speed are set, since the auto-stop time is derived from both.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(m_ClipRange, m_WrapMode, 0.0f);
    SetCursorState(kCursorReseek);
    m_StateDirty = kRebind | kResort;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(m_ClipRange, mode, float(m_Time));
    // Only these two modes end by themselves, at the end that playback is heading for: with the
    // range 0 to 2 that is 2 at speed 1 and 0 at speed -1. The other modes get an infinite time,
    // which is never reached.
    if (mode == kWrapModeDefault || mode == kWrapModeOnce)
        m_AutoStopTime = m_Speed >= 0.0f ? m_ClipRange.second : m_ClipRange.first;
    else
        m_AutoStopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

// Events between the old and new time are not fired. The next FireEvents searches for its place
// again from the new time.
void AnimationState::SetTime(float time)
{
    m_Time = double(time);
    m_WrappedTime = WrapTime(m_ClipRange, m_WrapMode, time);
    SetCursorState(kCursorReseek);
}

void AnimationState::SetEnabled(bool on)
{
    // The time spent disabled must not count as playback. A state enabled at 15 s after stopping
    // at 10 s advances by 0.02 at 15.02, not by 5.02. If it is already enabled, the clock is left
    // alone so that no elapsed time is lost.
    if (on && !IsEnabled())
        m_LastGlobalTime = GetAnimationEngineTime();
    if (on)
        m_StateFlags |= kEnabled;
    else
        m_StateFlags = uint16_t(m_StateFlags & ~kEnabled);
}

void AnimationState::Stop()
{
    // Only marks the state; UpdateAnimation deletes it while walking its list. A state that was
    // already disabled is not marked.
    if (IsEnabled() && (m_StateFlags & kDestroyWhenStopped) != 0)
        m_StateFlags |= kMarkedForDeletion;
    m_Time = 0.0;
    m_WrappedTime = WrapTime(m_ClipRange, m_WrapMode, 0.0f);
    m_StateFlags = uint16_t(m_StateFlags & ~(kFading | kEnabled | kStopWhenFadedOut | kCursorMask));
    m_StateFlags |= kCursorReseek;
}

void AnimationState::StartFade(bool stopWhenDone, float target, float length)
{
    const float delta = target - m_Weight;
    // From weight 0.2 to 1 in 0.4 s gives a speed of 2 per second. Very short lengths avoid the
    // division and get a speed so high that the fade ends almost at once.
    const float speed = length > 0.001f ? delta / length : delta * 100000.0f;
    // Keeps a repeated call from slowing the fade down. Halfway through a one-second fade from 0
    // to 1, asking for the same fade again would compute 0.5 per second; the running speed of 1 is
    // faster and stays.
    const bool keepRunningSpeed = (m_StateFlags & kFading) != 0 && std::fabs(m_FadeTarget - target) <= 0.0001f &&
                                  std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepRunningSpeed)
        m_FadeSpeed = speed;
    // A weight already at its target gives speed 0, with which StepFade would never see the target
    // passed. The large positive speed completes the fade on the next step that has a positive dt,
    // and with it a requested stop.
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_FadeTarget = target;
    m_StateFlags = uint16_t(m_StateFlags & ~(kFading | kStopWhenFadedOut | kAutoFadeOutStarted));
    m_StateFlags |= kFading;
    if (stopWhenDone)
        m_StateFlags |= kStopWhenFadedOut;
}

void AnimationState::SetWeightImmediate(bool stopWhenDone, float weight)
{
    m_Weight = weight;
    m_StateFlags = uint16_t(m_StateFlags & ~(kFading | kStopWhenFadedOut | kAutoFadeOutStarted));
    if (stopWhenDone)
        m_StateFlags |= kStopWhenFadedOut;
}

// Returns true only if the finished fade also stopped the state. The weight has to pass the
// target, not just reach it, and is then set exactly to it; snap finishes regardless of the
// weight.
bool AnimationState::StepFade(bool snap, float dt)
{
    m_Weight += m_FadeSpeed * dt;
    const bool complete =
        snap || (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!complete)
        return false;
    m_Weight = m_FadeTarget;
    const bool stop = (m_StateFlags & kStopWhenFadedOut) != 0;
    m_StateFlags = uint16_t(m_StateFlags & ~(kFading | kAutoFadeOutStarted));
    if (!stop)
        return false;
    // Stop resets the wrapped time, so the last one is saved first. BeginFinalSample swaps it back
    // in for the closing sample.
    m_SavedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFading(float dt)
{
    bool stopped = false;
    if ((m_StateFlags & kAutoFadeOutStarted) == 0 && (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce))
    {
        // Measures how far the time has gone past the point where the fade-out must begin. With
        // the end at 2, a fade length of 0.5 and time 1.6, it began 0.1 ago, so the catch-up step
        // takes weight 1 to 0.8. Backwards playback mirrors this. A fade length of 0 snaps,
        // stopping the state as soon as it passes the end.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (double(m_AutoStopTime) - double(m_FadeOutLength))
                                                  : (double(m_AutoStopTime) + double(m_FadeOutLength)) - m_Time;
        const float over = float(overshoot);
        if (over > 0.0f)
        {
            StartFade(true, 0.0f, m_FadeOutLength);
            m_StateFlags |= kAutoFadeOutStarted;
            stopped = StepFade(m_FadeOutLength == 0.0f, over);
        }
    }
    if ((m_StateFlags & kFading) != 0)
        return StepFade(false, dt);
    return stopped;
}

int AnimationState::PingPongCycle(double time) const
{
    const double length = double(m_ClipRange.second) - double(m_ClipRange.first);
    if (!(length > 0.0))
        return 0;
    // Counts range lengths since the start; even cycles run in the playback direction, odd ones
    // against it. For the range 0 to 2, time 3 gives 1.5 and cycle 1. The conversion to int cuts
    // towards zero, so negative values are shifted first: time -1 gives -0.5 and cycle -1, not 0.
    float quotient = float((time - double(m_ClipRange.first)) / length);
    if (quotient < 0.0f)
        quotient -= 0.99999994f;
    return int(quotient);
}

bool AnimationState::UpdateTime(Animation& component, double now)
{
    const float dt = float(now - m_LastGlobalTime);
    m_LastGlobalTime = now;
    const float step = m_EffectiveSpeed * dt;
    if (step != 0.0f)
    {
        const double timeBefore = m_Time;
        m_Time += double(step);
        // m_WrappedTime keeps this old value while events fire, so a cursor search starts from
        // where the step began and does not skip the events within it.
        const float old = m_WrappedTime;
        float w = old + step;
        const bool forward = m_EffectiveSpeed >= 0.0f;
        const float start = m_ClipRange.first;
        const float stop = m_ClipRange.second;
        const bool hasEvents = (m_StateFlags & kHasEvents) != 0 && m_Clip != nullptr;
        const double length = double(stop) - double(start);
        // Loop wrap computed in double precision; an empty range holds its start.
        auto loopWrap = [&]() -> float {
            if (!(length > 0.0))
                return start;
            const double d = m_Time - double(start);
            return float(double(start) + (d - length * std::floor(d / length)));
        };

        switch (m_WrapMode)
        {
        case kWrapModeDefault:
            if (hasEvents)
                FireEvents(forward, component, w);
            break;
        case kWrapModeOnce:
        case kWrapModeClampForever:
            w = m_Time < double(start) ? start : (m_Time > double(stop) ? stop : float(m_Time));
            if (hasEvents)
                FireEvents(forward, component, float(m_Time));
            break;
        case kWrapModeLoop:
            if (w >= stop)
            {
                w = loopWrap();
                // A wrap fires in two parts. For the range 0 to 2, stepping from 1.9 by 0.2 first
                // fires up to 2, then restarts at the first event and fires up to 0.1. A false
                // result means a handler moved the state or the clip is gone, so the second part
                // is dropped.
                if (hasEvents && FireEvents(forward, component, stop))
                {
                    m_EventCursor = 0;
                    SetCursorState(0);
                    FireEvents(forward, component, w);
                }
            }
            else if (w >= start)
            {
                if (hasEvents)
                    FireEvents(forward, component, w);
            }
            else
            {
                w = loopWrap();
                if (hasEvents && FireEvents(forward, component, start))
                {
                    // The clip can be used here because FireEvents returns true only while m_Clip
                    // is still set. With no events the cursor becomes -1, which fires nothing.
                    m_EventCursor = int(m_Clip->m_Events.size()) - 1;
                    SetCursorState(0);
                    FireEvents(forward, component, w);
                }
            }
            break;
        case kWrapModePingPong:
        {
            const float t = float(m_Time);
            const float lengthF = stop - start;
            if (IsEmptyRange(m_ClipRange))
                w = start;
            else
                w = start + (lengthF - std::fabs((t - start) - 2.0f * lengthF * std::floor((t - start) / (2.0f * lengthF)) -
                                                 lengthF));
            if (hasEvents)
            {
                const int c0 = PingPongCycle(timeBefore);
                const int c1 = PingPongCycle(m_Time);
                // This is the direction after the step. If the cycle changed and it is now
                // forward, the turn was at the start, otherwise at the stop.
                const bool dir = (c1 & 1) != 0 ? !forward : forward;
                if (c0 == c1)
                    FireEvents(dir, component, w);
                else if (dir)
                {
                    // Bounced at the range start.
                    if (FireEvents(false, component, start))
                    {
                        const AnimationVector<AnimationEvent>& events = m_Clip->m_Events;
                        // The first part already fired an event lying exactly on the turning
                        // point, so the way back begins one further on; otherwise it would fire
                        // twice.
                        m_EventCursor = !events.empty() && events.front().time == start ? 1 : 0;
                        SetCursorState(0);
                        FireEvents(true, component, w);
                    }
                }
                else
                {
                    // Bounced at the range stop.
                    if (FireEvents(true, component, stop))
                    {
                        const AnimationVector<AnimationEvent>& events = m_Clip->m_Events;
                        const int count = int(events.size());
                        m_EventCursor = !events.empty() && events.back().time == stop ? count - 2 : count - 1;
                        SetCursorState(0);
                        FireEvents(false, component, w);
                    }
                }
            }
            break;
        }
        default:
            LogOutput("Unknown wrapMode", 0, "", 522, LogModeError, 0, 0);
            break;
        }
        // An event handler that moved the state keeps the time it set.
        if (m_WrappedTime == old)
            m_WrappedTime = w;
    }
    // Outside the step test so that a state at speed 0 still fades. dt is not scaled by the speed
    // here.
    return UpdateFading(dt);
}

// Fires events from the cursor up to and including end. Returns true when it got through and false
// when the rest of the step's events no longer apply.
bool AnimationState::FireEvents(bool forward, Animation& component, float end)
{
    // A clip that a handler unloaded has no events left to fire: the wrap
    // stops here and the cursor stays where it was.
    if (m_Clip == nullptr)
        return false;
    const AnimationVector<AnimationEvent>& events = m_Clip->m_Events;
    // Finds the nearest event in the playing direction. With events at 0.5, 1.0 and 1.5 and the
    // time at 0.7, the cursor becomes 1 forwards and 0 backwards.
    if (GetCursorState() == kCursorReseek)
    {
        int found = -1;
        if (forward)
        {
            for (size_t i = 0; i < events.size() && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = int(i);
        }
        else
        {
            for (size_t i = events.size(); i > 0 && found < 0; --i)
                if (events[i - 1].time <= m_WrappedTime)
                    found = int(i - 1);
        }
        if (found >= 0)
        {
            m_EventCursor = found;
            SetCursorState(0);
        }
        else
            SetCursorState(kCursorNoEvent);
    }
    if (m_EventCursor < 0)
        return true;
    while (m_EventCursor < int(m_Clip->m_Events.size()))
    {
        // Looked up again on each pass, because the handler called below may have changed the clip
        // or its events.
        AnimationEvent& event = m_Clip->m_Events[size_t(m_EventCursor)];
        if (forward ? event.time > end : event.time < end)
            return true;
        if (g_EventDispatch != nullptr)
            g_EventDispatch(event, component, this);
        // The handler called SetTime or Stop, or lost the clip. The cursor is not advanced, since
        // its position no longer means anything for this step.
        if (GetCursorState() == kCursorReseek || m_Clip == nullptr)
            return false;
        m_EventCursor += forward ? 1 : -1;
        if (m_EventCursor < 0)
            return true;
    }
    return true;
}

// Undoes the reset done by Stop for one sample: the saved time returns, the state counts as
// enabled and its weight is replaced by a fixed value given as a bit pattern. The saved time comes
// from StepFade, so this is meant for states whose UpdateTime returned true.
void AnimationState::BeginFinalSample()
{
    std::swap(m_WrappedTime, m_SavedWrappedTime);
    m_SavedWeight = m_Weight;
    uint32_t bits = 0x38D1ECC8u;
    std::memcpy(&m_Weight, &bits, sizeof(bits));
    m_StateFlags |= kEnabled;
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_SavedWrappedTime);
    m_Weight = m_SavedWeight;
    m_StateFlags = uint16_t(m_StateFlags & ~kEnabled);
}

// A null clip means it is going away: the states drop their pointer but keep the last range, so
// their time can still be wrapped. Otherwise the range and event flag are refreshed. Either way
// the curves must be bound again.
void AnimationState::OnClipChanged(AnimationClip* clip, AnimationStateList& states)
{
    for (ListNode<AnimationState>* node = states.Begin(); node != states.End(); node = node->GetNext())
    {
        AnimationState& state = *node->GetOwner();
        if (clip != nullptr)
        {
            state.m_ClipRange = state.m_Clip != nullptr ? state.m_Clip->GetRange() : state.m_ClipRange;
            if (state.m_Clip != nullptr && state.m_Clip->HasEvents())
                state.m_StateFlags |= kHasEvents;
            else
                state.m_StateFlags = uint16_t(state.m_StateFlags & ~kHasEvents);
        }
        else
        {
            state.m_Clip = nullptr;
            state.m_StateFlags = uint16_t(state.m_StateFlags & ~kHasEvents);
        }
        state.m_StateDirty |= kRebind;
    }
    // Unlinking waits until the loop is done, since the loop follows the same links.
    if (clip == nullptr)
        states.UnlinkAll();
}

ScriptingObjectPtr AnimationState::GetOrCreateManagedWrapper(ScriptingClassPtr klass)
{
    return GetOrCreateGCHandleObject(&m_ManagedHandle, klass);
}

void AnimationState::ReleaseManagedHandle()
{
    if (m_ManagedHandle == 0)
        return;
    // The wrapper can outlive the state, so a pointer slot inside it is cleared. This must precede
    // freeing the handle, through which the wrapper is found.
    if (ScriptingObjectPtr wrapper = ScriptingGCHandleGetTarget(m_ManagedHandle))
    {
        void* none = nullptr;
        std::memcpy(reinterpret_cast<char*>(wrapper) + 16, &none, sizeof(none));
    }
    ScriptingGCHandleFree(m_ManagedHandle);
    m_ManagedHandle = 0;
}

// One slot per binding, indexed like the component's m_Bindings; null means the state does not
// animate that binding. At least one slot is allocated, so a count of 0 does not ask for zero
// bytes.
void AnimationState::AllocateCurves(int count)
{
    FreeCurves();
    m_Curves = static_cast<const void**>(QUARN_MALLOC(kMemAnimation, sizeof(void*) * size_t(count > 0 ? count : 1)));
    for (int i = 0; i < count; ++i)
        m_Curves[i] = nullptr;
    m_StateFlags |= kOwnsCurves;
}

void AnimationState::FreeCurves()
{
    // A borrowed array is only forgotten, never freed; the flag tells the two cases apart.
    if ((m_StateFlags & kOwnsCurves) != 0 && m_Curves != nullptr)
        QUARN_FREE(kMemAnimation, m_Curves);
    m_Curves = nullptr;
    m_StateFlags = uint16_t(m_StateFlags & ~kOwnsCurves);
}

// Borrows the array without taking ownership, so the other state must keep its array for as long
// as this one uses it.
void AnimationState::ShareCurvesOf(const AnimationState& other)
{
    FreeCurves();
    m_Curves = other.m_Curves;
}

bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    // An empty list places no restriction. Otherwise one matching entry is enough: a recursive
    // entry admits its transform and everything below it, a plain one just the transform itself.
    if (m_MixingTransforms.empty())
        return true;
    for (const std::pair<int, bool>& entry : m_MixingTransforms)
    {
        if (entry.second)
        {
            // Entries hold instance IDs, not pointers, so one whose object no longer exists simply
            // matches nothing. The class is checked before the cast because an ID alone does not
            // prove the type.
            Object* object = FindObjectInInstanceIDMap(entry.first);
            if (object != nullptr && object->IsDerivedFromClassID(ClassID::Transform) &&
                transform.IsChildOrSameTransform(static_cast<Transform*>(object)))
                return true;
        }
        else if (entry.first == transform.GetInstanceID())
            return true;
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert(std::make_pair(transform.GetInstanceID(), recursive));
    // Which curves the state uses depends on this list, so the change takes effect at the next
    // rebind.
    m_StateDirty |= kRebind;
}
