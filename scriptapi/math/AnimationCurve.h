#pragma once
// QuarnEngine.AnimationCurve: a curve of keyframes; its data is the engine curve it points at.
// The address of the engine value is the first instance field, right after
// the object header (script-field serialization reads and writes the value
// through it). The parameterless constructor creates the engine value
// ("Init"); the finalizer frees it ("Cleanup").
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstddef>

namespace QuarnEngine
{
struct AnimationCurve : mrt::Object
{
    void* m_Ptr;

    void Constructor();
    void Finalize();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AnimationCurve, m_Ptr) == 16, "the engine value's address is the first instance field");
#pragma GCC diagnostic pop
} // namespace QuarnEngine

#define QUARN_ANIMATIONCURVE_INTERNAL_CALLS(X)                                                                             \
    X(AnimationCurve_Init, "QuarnEngine.AnimationCurve::Init(QuarnEngine.Keyframe[])")                                                                                     \
    X(AnimationCurve_Cleanup, "QuarnEngine.AnimationCurve::Cleanup()")

namespace icall
{
void AnimationCurve_Init(QuarnEngine::AnimationCurve* self, mrt::ArrayOf<QuarnEngine::Keyframe>* keys);
void AnimationCurve_Cleanup(QuarnEngine::AnimationCurve* self);
} // namespace icall

QUARN_ANIMATIONCURVE_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterAnimationCurveInternalCalls();
