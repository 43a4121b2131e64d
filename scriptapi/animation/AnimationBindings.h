#pragma once
// QuarnEngine.Animation, QuarnEngine.AnimationState and the clip classes: the
// legacy animation as scripts see it (play by name, sample now, look up a
// state by name or index and enumerate them, read and set a state's time),
// and Animator.StringToHash.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstddef>

#define QUARN_ANIMATION_INTERNAL_CALLS(X)                                                                              \
    X(Animation_get_clip, "QuarnEngine.Animation::get_clip()")                                                         \
    X(Animation_INTERNAL_CALL_Sample, "QuarnEngine.Animation::INTERNAL_CALL_Sample(QuarnEngine.Animation)")            \
    X(Animation_Play, "QuarnEngine.Animation::Play(System.String,QuarnEngine.PlayMode)")                               \
    X(Animation_GetState, "QuarnEngine.Animation::GetState(System.String)")                                            \
    X(Animation_GetStateAtIndex, "QuarnEngine.Animation::GetStateAtIndex(System.Int32)")                               \
    X(Animation_GetStateCount, "QuarnEngine.Animation::GetStateCount()")                                               \
    X(AnimationState_get_time, "QuarnEngine.AnimationState::get_time()")                                               \
    X(AnimationState_set_time, "QuarnEngine.AnimationState::set_time(System.Single)")                                  \
    X(AnimationState_get_length, "QuarnEngine.AnimationState::get_length()")                                           \
    X(Animator_StringToHash, "QuarnEngine.Animator::StringToHash(System.String)")

namespace QuarnEngine
{
struct Motion : Object {};
struct AnimationClip : Motion {};

// The managed face of an engine animation state: its one field (from the
// native-reference base) is the engine state, kept alive by the state's
// handle slot.
struct AnimationState : NativeObjectReference
{
    float get_time();
    void set_time(float value);
    float get_length();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AnimationState, m_Ptr) == 16, "the engine state is the first instance field");
#pragma GCC diagnostic pop

// Play modes of Animation.Play.
enum PlayMode : int32_t
{
    kPlayModeStopSameLayer = 0,
    kPlayModeStopAll = 4,
};

struct Animation : Behaviour
{
    AnimationClip* get_clip();
    void Sample();
    bool Play(mrt::String* animation, int32_t mode);
    bool Play(mrt::String* animation) { return Play(animation, kPlayModeStopSameLayer); }
    // The indexer: the state of that name, or null.
    AnimationState* get_Item(mrt::String* name);
    // "Animation State out of bounds!" outside 0 .. count - 1.
    AnimationState* GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
    mrt::corlib::IEnumerator* GetEnumerator();
};

// Walks an animation's states by index.
struct AnimationEnumerator : mrt::Object
{
    Animation* m_Outer;
    int32_t m_CurrentIndex;

    bool MoveNext();
    mrt::Object* get_Current();
    void Reset();
};
} // namespace QuarnEngine

namespace icall
{
QuarnEngine::AnimationClip* Animation_get_clip(QuarnEngine::Animation* self);
void Animation_INTERNAL_CALL_Sample(QuarnEngine::Animation* self);
int32_t Animation_Play(QuarnEngine::Animation* self, mrt::String* animation, int32_t mode);
QuarnEngine::AnimationState* Animation_GetState(QuarnEngine::Animation* self, mrt::String* name);
QuarnEngine::AnimationState* Animation_GetStateAtIndex(QuarnEngine::Animation* self, int32_t index);
int32_t Animation_GetStateCount(QuarnEngine::Animation* self);
float AnimationState_get_time(QuarnEngine::AnimationState* self);
void AnimationState_set_time(QuarnEngine::AnimationState* self, float value);
float AnimationState_get_length(QuarnEngine::AnimationState* self);
int32_t Animator_StringToHash(mrt::String* name);
} // namespace icall

QUARN_ANIMATION_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterAnimationInternalCalls();
