// Playback of the legacy animation component: playing states by name, with
// fades and cross-fades, the queue of states that wait for the running ones,
// stopping, and the synchronisation of a layer's times.
#include "animation/Animation.h"
#include "animation/AnimationInternal.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include <algorithm>
#include <limits>
#include <tuple>

namespace
{
void ReportStateNotFound(Animation& component, const std::string& name, int line)
{
    const std::string message = FormatString(
        "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip "
        "with the name '%s' or call this function only for existing animations.",
        name.c_str(), name.c_str());
    LogOutput(message.c_str(), 0, "", line, LogModeError, component.GetInstanceID(), 0);
}

void ReportStateNotAttached(Animation& component, const std::string& name, int line)
{
    const std::string message = FormatString(
        "The animation state %s could not be played because it is not attached to the animation component!\nYou have "
        "to provide an animation state that is attached to the same animation component.",
        name.c_str());
    LogOutput(message.c_str(), 0, "", line, LogModeError, component.GetInstanceID(), 0);
}
} // namespace

// ---------------------------------------------------------------------------
// Playback

bool Animation::Play(const std::string& name, int mode)
{
    if (mode == kPlayQueued)
        PlayQueuedByName(name);
    else
        PlayByName(name, mode, 0.0f);
    // The result is true even for an unknown name; that failure only shows in the log.
    return true;
}

void Animation::PlayByName(const std::string& name, int mode, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        PlayState(*state, mode, true, fadeLength);
    else
        ReportStateNotFound(*this, name, 421);
}

void Animation::PlayQueuedByName(const std::string& name)
{
    // With mode 0 and no fade, the clone waits for its own layer only and starts once nothing is
    // left to play there.
    if (AnimationState* state = GetState(name))
        QueueState(*state, false, 0, 0.0f);
    else
        ReportStateNotFound(*this, name, 430);
}

void Animation::PlayStateWithMode(AnimationState& state, int mode)
{
    if (mode == kPlayQueued)
        QueueState(state, false, 0, 0.0f);
    else
        PlayState(state, mode, true, 0.0f);
}

// Brings the target to full weight and takes the others out. Without kPlayStopAll this concerns
// the target's layer alone, so states on other layers play on.
void Animation::PlayState(AnimationState& target, int mode, bool dropQueued, float fadeLength)
{
    const bool allLayers = (mode & kPlayStopAll) != 0;
    bool found = false;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState& state = *m_States[i];
        if (!allLayers && state.GetLayer() != target.GetLayer())
            continue;
        if (&state == &target)
        {
            state.SetEnabled(true);
            // Fades of 0.001 or less switch at once. With 0.3 the target fades to weight 1 while
            // the others fade to 0 over the same length; with 0 the others are stopped and their
            // weight is cleared directly.
            if (fadeLength > 0.001f)
                state.StartFade(false, 1.0f, fadeLength);
            else
                state.SetWeightImmediate(false, 1.0f);
            state.SetFadeOutLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001f)
            state.StartFade(true, 0.0f, fadeLength);
        else
        {
            state.Stop();
            state.SetWeight(0.0f);
        }
    }
    // A direct play drops what was waiting on the affected layers. ProcessQueue passes false,
    // since starting one queued state must not throw away those queued behind it.
    if (dropQueued)
    {
        for (size_t i = 0; i < m_PlayQueue.size();)
        {
            AnimationState& queued = *m_PlayQueue[i].state;
            if (!allLayers && queued.GetLayer() != target.GetLayer())
            {
                ++i;
                continue;
            }
            // The clone is only stopped and flagged here. It stays in m_States, so it must not be
            // deleted at this point.
            queued.Stop();
            queued.SetFlags(AnimationState::kDestroyWhenStopped | AnimationState::kMarkedForDeletion);
            // Erasing moves the next entry to index i, so i advances only for entries that are
            // kept.
            m_PlayQueue.erase(m_PlayQueue.begin() + i);
        }
    }
    // The target always passes the layer test against itself, so it is missed only when it is not
    // in m_States.
    if (!found)
        ReportStateNotAttached(*this, target.GetName(), 516);
}

AnimationState* Animation::CloneStateForQueue(AnimationState& state)
{
    // The state list is brought up to date before the search, so the membership test runs against
    // current states.
    RebuildStates();
    if (std::find(m_States.begin(), m_States.end(), &state) == m_States.end())
        return nullptr;
    // A queued playback gets a state of its own, because the source may still be playing with its
    // own time and weight. A state "walk" gives "walk - Queued Clone" with the parent name "walk".
    AnimationState* clone = QuarnNew<AnimationState>(kMemAnimation);
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), true, GetAnimationEngineTime());
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    // The clone takes over the source's curves and its dirty mark is cleared, so adding it asks
    // for a re-sort but not for a rebind.
    clone->ShareCurvesOf(state);
    clone->ClearStateDirty();
    m_States.push_back(clone);
    m_DirtyFlags |= kDirtyResort;
    return clone;
}

AnimationState* Animation::QueueState(AnimationState& state, bool playNow, int mode, float fadeLength)
{
    AnimationState* clone = CloneStateForQueue(state);
    if (clone == nullptr)
    {
        ReportStateNotAttached(*this, state.GetName(), 524);
        return nullptr;
    }
    // The flag marks the clone as temporary. It is set before playback, so it applies both to a
    // clone played now and to one that waits.
    clone->SetFlags(AnimationState::kDestroyWhenStopped);
    if (playNow)
        PlayState(*clone, mode, true, fadeLength);
    else
    {
        QueuedPlayback entry;
        entry.mode = mode;
        entry.fadeLength = fadeLength;
        entry.state = clone;
        m_PlayQueue.push_back(entry);
    }
    return clone;
}

void Animation::PlayDefaultClip(int mode)
{
    AnimationClip* clip = m_Animation.DereferenceChecked();
    if (clip == nullptr)
        return;
    // The default clip is played through an existing state. If no state uses it, a message is
    // logged and nothing changes.
    if (AnimationState* state = GetStateWithClip(clip))
        PlayStateWithMode(*state, mode);
    else
        LogOutput("Default clip could not be found in attached animations list.", 0, "", 400, LogModeLog,
                  GetInstanceID(), 0);
}

void Animation::StopAll()
{
    // Queued clones are in m_States as well, so this loop stops them too before the queue forgets
    // them.
    for (AnimationState* state : m_States)
        state->Stop();
    m_PlayQueue.clear();
}

// Returns the longest remaining time over all layers and over the given one, 0 when nothing is
// enabled. Wrap modes other than default and once have no end and count as infinite. For layer 0,
// a once state at 1.5 of 2 and a looping state on layer 1 give infinity and 0.5.
std::pair<float, float> Animation::GetRemainingPlayTime(int layer) const
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    float all = 0.0f;
    float onLayer = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled())
            continue;
        const bool sameLayer = state->GetLayer() == layer;
        if (state->GetWrapMode() == kWrapModeDefault || state->GetWrapMode() == kWrapModeOnce)
        {
            const float left = state->GetClipRange().second - float(state->GetTime());
            all = std::max(all, left);
            if (sameLayer)
                onLayer = std::max(onLayer, left);
        }
        else
        {
            all = kInfinity;
            if (sameLayer)
                onLayer = kInfinity;
        }
    }
    return {all, onLayer};
}

void Animation::ProcessQueue(bool& sampleNeeded)
{
    // A negative value means not computed yet, which cannot clash with a result, as
    // GetRemainingPlayTime starts from 0 and only goes up. The times are kept between entries and
    // computed again when an entry waits for a different layer.
    float remainingAll = -1.0f;
    float remainingLayer = -1.0f;
    int cachedLayer = -1;
    for (size_t i = 0; i < m_PlayQueue.size();)
    {
        // The entry is copied because it is erased from the queue before it is played.
        const QueuedPlayback entry = m_PlayQueue[i];
        const int layer = entry.state->GetLayer();
        float remaining;
        if ((entry.mode & kPlayStopAll) != 0)
        {
            if (remainingAll < 0.0f)
            {
                std::tie(remainingAll, remainingLayer) = GetRemainingPlayTime(layer);
                cachedLayer = layer;
            }
            remaining = remainingAll;
        }
        else
        {
            if (cachedLayer != layer || remainingLayer < 0.0f)
            {
                std::tie(remainingAll, remainingLayer) = GetRemainingPlayTime(layer);
                cachedLayer = layer;
            }
            remaining = remainingLayer;
        }
        // The state starts when its fade covers what is left: a fade of 0.3 starts at 0.25
        // remaining and waits at 0.5. Behind a looping state the rest is infinite, so an ordinary
        // fade keeps waiting until that state is disabled.
        if (entry.fadeLength >= remaining)
        {
            m_PlayQueue.erase(m_PlayQueue.begin() + i);
            PlayState(*entry.state, entry.mode, false, entry.fadeLength);
            sampleNeeded = true;
            // The state just started now counts as playing, so the times are computed afresh. Of
            // two clones queued on one layer, the second therefore waits for the first instead of
            // starting in the same pass.
            remainingAll = remainingLayer = -1.0f;
        }
        else
            ++i;
    }
}

// Gives the enabled states of a layer the same relative position and pace, as weighted means. With
// equal weights, speed 1, time 0.5 and stops 1 and 2, the means are 0.75 for speed and 0.375 for
// time. The first state gets speed 0.75 and time 0.375, the second 1.5 and 0.75.
void Animation::SyncLayerTime(int layer)
{
    float speedSum = 0.0f;
    float timeSum = 0.0f;
    float weightSum = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const float stop = state->GetClipRange().second;
        // A clip without length cannot be synced by its stop time.
        if (stop == 0.0f)
            continue;
        // A negative weight counts as 0, so it cannot pull the means the wrong way.
        const float w = std::max(state->GetWeight(), 0.0f);
        speedSum += w * (state->GetSpeed() / stop);
        timeSum += w * float(state->GetTime() / double(stop));
        weightSum += w;
    }
    // Prevents a division by a sum near zero. Written as a negation, the test also returns when
    // the sum is not a number.
    if (!(weightSum > AnimationInternal::kWeightEpsilon))
        return;
    // An enabled state of weight 0 had no part in the means but is still moved to the common time,
    // so it is in step when it fades in.
    for (AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const float stop = state->GetClipRange().second;
        if (stop == 0.0f)
            continue;
        state->SetEffectiveSpeed((speedSum / weightSum) * stop);
        state->SetTime((timeSum / weightSum) * stop);
    }
}
