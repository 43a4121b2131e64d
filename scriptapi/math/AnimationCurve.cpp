#include "scriptapi/math/AnimationCurve.h"
#include "core/memory/MemoryManager.h"
#include "core/math/AnimationCurve.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/OwnedNativeValue.h"
#include <algorithm>

namespace icall
{
void AnimationCurve_Init(QuarnEngine::AnimationCurve* self, mrt::ArrayOf<QuarnEngine::Keyframe>* keys)
{
    ::AnimationCurve* curve = CreateOwnedNativeValue<::AnimationCurve>(self);
    if (keys != nullptr)
    {
        // The keys are copied, then ordered by time (keys of equal time in
        // no defined order).
        const int32_t count = keys->Length();
        curve->m_Curve.resize_initialized(size_t(count));
        for (int32_t i = 0; i < count; ++i)
        {
            const QuarnEngine::Keyframe& key = keys->Items()[i];
            ::Keyframe& stored = curve->m_Curve[size_t(i)];
            stored.time = key.m_Time;
            stored.value = key.m_Value;
            stored.inSlope = key.m_InTangent;
            stored.outSlope = key.m_OutTangent;
        }
        curve->InvalidateCache();
        std::sort(curve->m_Curve.begin(), curve->m_Curve.end(),
                  [](const ::Keyframe& a, const ::Keyframe& b) { return a.time < b.time; });
        curve->InvalidateCache();
    }
}

void AnimationCurve_Cleanup(QuarnEngine::AnimationCurve* self)
{
    FreeOwnedNativeValue<::AnimationCurve>(self);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

void AnimationCurve::Constructor() { QUARN_ICALL(AnimationCurve_Init)(this, nullptr); }

void AnimationCurve::Finalize()
{
    FinalizeAfterCleanup(this, [this] { QUARN_ICALL(AnimationCurve_Cleanup)(this); });
}

MRT_CLASS(AnimationCurve, mrt::Object, kQuarnEngineImage, "QuarnEngine", "AnimationCurve")
{
    c.Field("m_Ptr", &AnimationCurve::m_Ptr, kFieldPrivate);
    c.Method<&AnimationCurve::Constructor>(".ctor", kManagedSpecial);
    c.Method<&AnimationCurve::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

void RegisterAnimationCurveInternalCalls() { QUARN_ANIMATIONCURVE_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
