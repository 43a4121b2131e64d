/*
 * Connects the legacy animation classes that scripts see to the engine's animation component and
 * states. Members go through their slots to natives, which unwrap the component from its managed
 * object, or the state from the pointer held in its wrapper. States found by name or by index come
 * back as managed wrappers, and the enumerator is built on the state count and the lookup by
 * index. The name hash for Animator stands apart and needs no object.
 */
#include "scriptapi/animation/AnimationBindings.h"
#include "animation/Animation.h"
#include "animator/gaitwork/NameHash.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>
#include <string>

namespace
{
// The engine state of a managed state; null raises "GetRef".
::AnimationState& GetRef(QuarnEngine::AnimationState* self)
{
    // Catches both a null reference from the script and a wrapper whose engine pointer is not set.
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<::AnimationState*>(self->m_Ptr);
}

// The wrapper is obtained from the state itself, which creates one only when it has none, so
// looking a state up twice does not make two. Null passes through, which lets a lookup by name
// answer null.
QuarnEngine::AnimationState* WrapState(::AnimationState* state)
{
    if (state == nullptr)
        return nullptr;
    return reinterpret_cast<QuarnEngine::AnimationState*>(
        state->GetOrCreateManagedWrapper(mrt::GetClass<QuarnEngine::AnimationState>()));
}

// Null becomes the empty text, so playing or looking up a null name acts as if the name were
// empty.
std::string ToUtf8(mrt::String* text) { return text != nullptr ? ScriptingStringToCpp(text) : std::string(); }
} // namespace

namespace icall
{
QuarnEngine::AnimationClip* Animation_get_clip(QuarnEngine::Animation* self)
{
    ::Animation* animation = UnwrapSelfOrRaise<::Animation>(self);
    return WrapperOf<QuarnEngine::AnimationClip>(animation->m_Animation.DereferenceChecked());
}

void Animation_INTERNAL_CALL_Sample(QuarnEngine::Animation* self) { UnwrapSelfOrRaise<::Animation>(self)->Sample(); }

// The mode goes to the component as the plain integer; the PlayMode values are not checked here.
int32_t Animation_Play(QuarnEngine::Animation* self, mrt::String* animation, int32_t mode)
{
    ::Animation* component = UnwrapSelfOrRaise<::Animation>(self);
    return ScriptingBool(component->Play(ToUtf8(animation), mode));
}

QuarnEngine::AnimationState* Animation_GetState(QuarnEngine::Animation* self, mrt::String* name)
{
    return WrapState(UnwrapSelfOrRaise<::Animation>(self)->GetState(ToUtf8(name)));
}

QuarnEngine::AnimationState* Animation_GetStateAtIndex(QuarnEngine::Animation* self, int32_t index)
{
    ::AnimationState* state = UnwrapSelfOrRaise<::Animation>(self)->GetStateAtIndex(index);
    // Raised before wrapping, because WrapState would turn the missing state into a quiet null. A
    // lookup by name differs on purpose of use: there null is an ordinary answer.
    if (state == nullptr)
        RaiseQuarnException("Animation State out of bounds!");
    return WrapState(state);
}

int32_t Animation_GetStateCount(QuarnEngine::Animation* self)
{
    return UnwrapSelfOrRaise<::Animation>(self)->GetStateCount();
}

// Narrowed to float because the managed property is a System.Single.
float AnimationState_get_time(QuarnEngine::AnimationState* self) { return float(GetRef(self).GetTime()); }
void AnimationState_set_time(QuarnEngine::AnimationState* self, float value) { GetRef(self).SetTime(value); }
// The length is the second value of the clip's range pair: a pair of (0, 2.5) gives 2.5.
float AnimationState_get_length(QuarnEngine::AnimationState* self) { return GetRef(self).GetClipRange().second; }

int32_t Animator_StringToHash(mrt::String* name)
{
    // The animation library's name hash, over the UTF-8 bytes up to the
    // first NUL.
    const std::string text = ToUtf8(name);
    // The managed side has a signed integer, so a hash with its top bit set shows up as negative
    // while its bits stay the same: 0xFFFFFFFF becomes -1. A null name hashes like the empty text.
    return int32_t(gaitwork::NameHash(text.c_str()));
}
} // namespace icall

namespace QuarnEngine
{
namespace
{
const uint16_t kPublic = mrt::kMethodPublic | mrt::kMethodHideBySig;
// For methods that implement an interface: virtual so that interface calls reach them, final so
// that they cannot be overridden.
const uint16_t kVirtualFinal = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodFinal | mrt::kMethodHideBySig;
} // namespace

float AnimationState::get_time() { return QUARN_ICALL(AnimationState_get_time)(this); }
void AnimationState::set_time(float value) { QUARN_ICALL(AnimationState_set_time)(this, value); }
float AnimationState::get_length() { return QUARN_ICALL(AnimationState_get_length)(this); }

AnimationClip* Animation::get_clip() { return QUARN_ICALL(Animation_get_clip)(this); }
void Animation::Sample() { QUARN_ICALL(Animation_INTERNAL_CALL_Sample)(this); }
bool Animation::Play(mrt::String* animation, int32_t mode) { return QUARN_ICALL(Animation_Play)(this, animation, mode) != 0; }
AnimationState* Animation::get_Item(mrt::String* name) { return QUARN_ICALL(Animation_GetState)(this, name); }
AnimationState* Animation::GetStateAtIndex(int32_t index) { return QUARN_ICALL(Animation_GetStateAtIndex)(this, index); }
int32_t Animation::GetStateCount() { return QUARN_ICALL(Animation_GetStateCount)(this); }

// Each call makes a new enumerator, so nested loops over one animation do not disturb each other.
// It starts at -1, before the first state, and the cast relies on the interface being declared in
// the class registration below.
mrt::corlib::IEnumerator* Animation::GetEnumerator()
{
    AnimationEnumerator* enumerator = NewOrRaise<AnimationEnumerator>();
    enumerator->m_Outer = this;
    enumerator->m_CurrentIndex = -1;
    return reinterpret_cast<mrt::corlib::IEnumerator*>(enumerator);
}

// Steps first and tests afterwards. With two states the index goes from -1 to 0 and 1, both true,
// then to 2, which is false. The count is asked for anew at each step, so it follows changes made
// during the loop.
bool AnimationEnumerator::MoveNext()
{
    ++m_CurrentIndex;
    return m_CurrentIndex < NotNull(m_Outer)->GetStateCount();
}

// Valid only after MoveNext has returned true; before the first step, or past the end, the index
// lookup raises its out-of-bounds exception.
mrt::Object* AnimationEnumerator::get_Current() { return NotNull(m_Outer)->GetStateAtIndex(m_CurrentIndex); }
void AnimationEnumerator::Reset() { m_CurrentIndex = -1; }

int32_t Animator::StringToHash(mrt::String* name) { return QUARN_ICALL(Animator_StringToHash)(name); }

// These two have no members to register, but they give the runtime the inheritance chain from
// Object through Motion to AnimationClip.
MRT_CLASS(Motion, Object, kQuarnEngineImage, "QuarnEngine", "Motion") {}
MRT_CLASS(AnimationClip, Motion, kQuarnEngineImage, "QuarnEngine", "AnimationClip") {}

MRT_CLASS(AnimationState, NativeObjectReference, kQuarnEngineImage, "QuarnEngine", "AnimationState")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&AnimationState::get_time>("get_time", kManagedSpecial);
    c.Method<&AnimationState::set_time>("set_time", kManagedSpecial);
    c.Method<&AnimationState::get_length>("get_length", kManagedSpecial);
}

MRT_CLASS(Animation, Behaviour, kQuarnEngineImage, "QuarnEngine", "Animation")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&Animation::get_clip>("get_clip", kManagedSpecial);
    c.Method<&Animation::Sample>("Sample", kPublic);
    // Play is overloaded, so the cast picks the version with a mode; the one-argument form is only
    // a C++ convenience in the header.
    c.Method<static_cast<bool (Animation::*)(mrt::String*, int32_t)>(&Animation::Play)>("Play", kPublic);
    c.Method<&Animation::get_Item>("get_Item", kManagedSpecial);
    // Private to scripts, which reach states by index through the enumerator.
    c.Method<&Animation::GetStateAtIndex>("GetStateAtIndex", kManagedPrivate);
    c.Method<&Animation::GetStateCount>("GetStateCount", kPublic);
    c.Method<&Animation::GetEnumerator>("GetEnumerator", kPublic);
}

// The slash in the name marks a class nested in Animation. Scripts do not see the class itself,
// only the IEnumerator it implements.
MRT_CLASS(AnimationEnumerator, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Animation/Enumerator")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Implements<mrt::corlib::IEnumerator>();
    c.Field("m_Outer", &AnimationEnumerator::m_Outer, mrt::kFieldPrivate);
    c.Field("m_CurrentIndex", &AnimationEnumerator::m_CurrentIndex, mrt::kFieldPrivate);
    c.Method<&AnimationEnumerator::MoveNext>("MoveNext", kVirtualFinal);
    // The special-name flag marks this as the accessor of the Current property.
    c.Method<&AnimationEnumerator::get_Current>("get_Current", kVirtualFinal | mrt::kMethodSpecialName);
    c.Method<&AnimationEnumerator::Reset>("Reset", kVirtualFinal);
}
} // namespace QuarnEngine

void RegisterAnimationInternalCalls() { QUARN_ANIMATION_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
