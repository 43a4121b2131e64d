#include "animation/AnimationClip.h"
#include "animator/gaitwork/MuscleCurveNames.h"
#include "animator/gaitwork/NameHash.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include <algorithm>
#include <cstring>

namespace
{
AnimationClipChangedHook g_ClipChangedHook = nullptr;

const float kInfinity = std::numeric_limits<float>::infinity();

bool IsUncomputedRange(const std::pair<float, float>& range)
{
    return range.first == kInfinity && range.second == -kInfinity;
}

template<class Curves>
void ExtendByCurves(const Curves& curves, float& start, float& stop)
{
    for (const auto& curve : curves)
    {
        const std::pair<float, float> range = curve.curve.GetRange();
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    }
}
} // namespace

void SetAnimationClipChangedHook(AnimationClipChangedHook hook) { g_ClipChangedHook = hook; }

AnimationClip::AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Motion(label, mode)
    , m_RotationCurves(LabelledAllocator<QuaternionCurve>(kMemAnimation))
    , m_PositionCurves(LabelledAllocator<Vector3Curve>(kMemAnimation))
    , m_ScaleCurves(LabelledAllocator<Vector3Curve>(kMemAnimation))
    , m_FloatCurves(LabelledAllocator<FloatCurve>(kMemAnimation))
    , m_PPtrCurves(LabelledAllocator<PPtrCurve>(kMemAnimation))
    , m_Events(LabelledAllocator<AnimationEvent>(kMemAnimation))
    , m_CachedRange(0.0f, 0.0f)
{
}

AnimationClip::~AnimationClip()
{
    m_MuscleClipSize = 0;
    m_AttachedStates.UnlinkAll();
}

void AnimationClip::InitializeClass()
{
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (!IsUncomputedRange(m_CachedRange))
        return m_CachedRange;
    float start = kInfinity;
    float stop = -kInfinity;
    ExtendByCurves(m_RotationCurves, start, stop);
    ExtendByCurves(m_PositionCurves, start, stop);
    ExtendByCurves(m_ScaleCurves, start, stop);
    ExtendByCurves(m_FloatCurves, start, stop);
    // A reference curve holds its last key for one sample; a clip without a
    // sample rate adds nothing after it.
    const float lastKeyLength = m_SampleRate != 0.0f ? 1.0f / m_SampleRate : 0.0f;
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        start = std::min(start, curve.curve.front().time);
        stop = std::max(stop, curve.curve.back().time + lastKeyLength);
    }
    if (!m_Events.empty())
    {
        start = std::min(start, m_Events.front().time);
        stop = std::max(stop, m_Events.back().time);
    }
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = std::make_pair(start, stop);
    return m_CachedRange;
}

void AnimationClip::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    SendDidModifyMotion();
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
    if (g_ClipChangedHook != nullptr)
        g_ClipChangedHook(this, m_AttachedStates);
}

void AnimationClip::ReleaseBeforeDelete()
{
    if (g_ClipChangedHook != nullptr)
        g_ClipChangedHook(nullptr, m_AttachedStates);
    m_AttachedStates.UnlinkAll();
    SendDidModifyMotion();
    Super::ReleaseBeforeDelete();
}

bool AnimationClip::IsHumanMotion() const
{
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != ClassID::Animator)
            continue;
        const uint32_t hash = gaitwork::NameHash(curve.attribute.c_str());
        if (gaitwork::FindMuscleCurveIndex(hash) > gaitwork::kLastRootCurve)
            return true;
    }
    return false;
}

void AnimationClip::SetName(const char* name)
{
    const bool changed = std::strcmp(GetName(), name != nullptr ? name : "") != 0;
    Super::SetName(name);
    if (changed)
        SendDidModifyMotion();
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(AnimationClip)
