/*
 * Implements an animation clip's load, save, range query, event dispatch and rotation-curve
 * packing. During a transfer the muscle clip is built inside the clip's own chained allocator, and
 * the length, speed and loop queries answer from it, while GetRange works from the keyed curves
 * and events. AfterLoad marks the cached range as uncomputed and tells motion users and the hook
 * about the change; ReleaseBeforeDelete tells them again with a null clip and detaches the states.
 * Event dispatch walks the list by index and checks again after every handler, because a handler
 * may shrink the list or unload the clip.
 */
#include "animation/AnimationClip.h"
#include "animation/MuscleClipTransfer.h"
#include "animator/gaitwork/MuscleClip.h"
#include "animator/gaitwork/MuscleCurveNames.h"
#include "animator/gaitwork/NameHash.h"
#include "core/utility/StringUtility.h"
#include "scene/Object.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// One hook serves all clips; while it is null, loading and deleting skip the call.
AnimationClipChangedHook g_ClipChangedHook = nullptr;

const float kInfinity = std::numeric_limits<float>::infinity();

// The inverted pair doubles as the identity for min and max, so the first real range merged into
// it replaces both ends.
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
    // The constant lives in the allocator's memory, so the pointer is cleared before Reset gives
    // that memory up.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_MuscleClipAllocator.Reset();
    m_AttachedStates.UnlinkAll();
}

void AnimationClip::InitializeClass()
{
    // Lets data stored under the first field name load into the field that now has the second
    // name.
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
        // front() and back() are undefined on an empty vector, so a curve without keys must be
        // passed over here.
        if (curve.curve.empty())
            continue;
        start = std::min(start, curve.curve.front().time);
        // With a sample rate of 10 and a last key at 2.0, the curve ends at 2.1.
        stop = std::max(stop, curve.curve.back().time + lastKeyLength);
    }
    if (!m_Events.empty())
    {
        // Only the first and last events are looked at, which is correct only while the list is in
        // ascending time order.
        start = std::min(start, m_Events.front().time);
        stop = std::max(stop, m_Events.back().time);
    }
    // Nothing contributed a time, so the clip gets the range 0 to 1. Caching the infinities
    // instead would also read as uncomputed and repeat the whole scan on each call.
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
    // Has to precede the hook, so that a hook asking for the range gets one computed from the
    // newly loaded curves.
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
    if (g_ClipChangedHook != nullptr)
        g_ClipChangedHook(this, m_AttachedStates);
}

void AnimationClip::ReleaseBeforeDelete()
{
    // Runs before UnlinkAll, while the list still holds the states the hook has to be told about.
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
        // Indices up to kLastRootCurve are motion and root channels, which clips that are not
        // human can carry too, so only a higher index decides.
        if (gaitwork::FindMuscleCurveIndex(hash) > gaitwork::kLastRootCurve)
            return true;
    }
    return false;
}

void AnimationClip::SetName(const char* name)
{
    // Compared before the base class stores the new name, since afterwards both sides would be
    // equal. A null name counts as the empty string.
    const bool changed = std::strcmp(GetName(), name != nullptr ? name : "") != 0;
    Super::SetName(name);
    if (changed)
        SendDidModifyMotion();
}

// Independent of GetRange: a clip with keyed curves but no muscle clip has length 0 here, although
// GetRange still covers its keys.
float AnimationClip::GetLength() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const gaitwork::float4& v = m_MuscleClip->m_AverageSpeed;
    return Vector3f(v.x, v.y, v.z);
}

// Scales the linear speed by one plus the square of half the angular speed. A speed of 2 with an
// angular speed of 1 gives 2 * (1 + 0.25) = 2.5; a clip that turns in place still yields 0.
float AnimationClip::GetApparentSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float s = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
    const float a = GetAverageAngularSpeed() * 0.5f;
    return float(double(s) * (1.0 + double(a) * double(a)));
}

bool AnimationClip::IsLooping() const { return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime; }

dynamic_array<PPtr<AnimationClip>> AnimationClip::CollectClips()
{
    dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
    clips.push_back(PPtr<AnimationClip>(this));
    return clips;
}

gaitwork::ClipMuscleConstant* AnimationClip::CreateMuscleClip()
{
    if (m_MuscleClip != nullptr)
        return m_MuscleClip;
    // Uses the size as last transferred, so the size has to be read before this call for the
    // reservation to fit the stored data.
    m_MuscleClipAllocator.ReserveBlock(m_MuscleClipSize);
    void* block = m_MuscleClipAllocator.Allocate(sizeof(gaitwork::ClipMuscleConstant), 16);
    // On a failed allocation the member stays null, and callers must test the result.
    if (block != nullptr)
        m_MuscleClip = new (block) gaitwork::ClipMuscleConstant();
    return m_MuscleClip;
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClipImpl(TransferFunction& transfer)
{
    gaitwork::memory::Allocator* allocator = &m_MuscleClipAllocator;
    transfer.SetUserData(allocator);
    // The size goes first because CreateMuscleClip reserves that many bytes, and because it
    // precedes the muscle clip in the stored order.
    TransferMuscleClipSize(transfer);
    if (m_MuscleClip == nullptr)
        CreateMuscleClip();
    muscleclipstore::StoredClipMuscleConstant stored;
    if (m_MuscleClip == nullptr)
    {
        // No memory for the constant: the stored one is read past.
        transfer.Transfer(stored, "m_MuscleClip");
        return;
    }
    if (transfer.IsWriting())
        muscleclipstore::EnsureClip(*m_MuscleClip, *allocator);
    // The stored form is filled from the runtime constant in every direction, so writing sends the
    // current values and reading starts from them.
    muscleclipstore::ToStored(*m_MuscleClip, stored);
    transfer.Transfer(stored, "m_MuscleClip");
    // Compiled only for visitors whose cached reader can report corruption; for the others the
    // transfer ends with the stored form.
    if constexpr (requires { transfer.GetCachedReader().ReportCorrupted(); })
        ReadMuscleClipBack(stored, transfer.DidReadLastField(), transfer.GetCachedReader());
}

void AnimationClip::ReadMuscleClipBack(const muscleclipstore::StoredClipMuscleConstant& stored, bool found,
                                       CachedStreamReader& reader)
{
    // The field was absent from the data, so the muscle clip keeps the values it had.
    if (!found)
        return;
    gaitwork::memory::Allocator* allocator = &m_MuscleClipAllocator;
    // The result is a bit mask, so several problems can be reported for one clip. Damaged curves
    // or bindings are logged and loading goes on, whereas running out of memory marks the read
    // itself as corrupted.
    const int problems = muscleclipstore::FromStored(stored, *m_MuscleClip, *allocator);
    if (problems & muscleclipstore::kRebuildBadStreamedData)
        LogOutputOnce("An AnimationClip's muscle clip holds damaged streamed curve data; its streamed curves are left out.",
                      LogModeError, GetInstanceID());
    if (problems & muscleclipstore::kRebuildBadValueConstant)
        LogOutputOnce("An AnimationClip's muscle clip binds a value outside the values of its type; that binding is left out.",
                      LogModeError, GetInstanceID());
    if (problems & muscleclipstore::kRebuildOutOfMemory)
        reader.ReportCorrupted();
}

void AnimationClip::TransferMuscleClip(StreamWriteVisitor& transfer) { TransferMuscleClipImpl(transfer); }
void AnimationClip::TransferMuscleClip(StreamReadVisitor& transfer) { TransferMuscleClipImpl(transfer); }
void AnimationClip::TransferMuscleClip(SwappedStreamReadVisitor& transfer) { TransferMuscleClipImpl(transfer); }
void AnimationClip::TransferMuscleClip(SafeReadVisitor& transfer)
{
    TransferMuscleClipImpl(transfer);
    // The safe read makes the constant even when nothing was stored.
    if (m_MuscleClip != nullptr)
        muscleclipstore::EnsureClip(*m_MuscleClip, m_MuscleClipAllocator);
}
void AnimationClip::TransferMuscleClip(TypeTreeGenerateVisitor& transfer) { TransferMuscleClipImpl(transfer); }
void AnimationClip::TransferMuscleClip(PPtrRemapVisitor& transfer)
{
    // The muscle clip holds no references.
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
}

void AnimationClip::RenameOldMotionCurves()
{
    static const char* const kOld[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    static const char* const kNew[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
    // The human test covers the whole clip before any rename, because a human clip keeps its
    // motion curves apart from its root curves.
    if (m_FloatCurves.empty() || IsHumanMotion())
        return;
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != ClassID::Animator)
            continue;
        // The two tables run in parallel, so their order must match: "MotionQ.w" at index 6
        // becomes "RootQ.w".
        for (size_t i = 0; i < 7; ++i)
            if (curve.attribute == kOld[i])
            {
                curve.attribute = kNew[i];
                break;
            }
    }
}

void AnimationClip::AddBindingsFromMuscleClip()
{
    if (m_MuscleClip == nullptr || m_MuscleClip->m_Clip.IsNull())
        return;
    const gaitwork::ValueArrayConstant* values = m_MuscleClip->m_Clip->m_Binding.Get();
    if (values == nullptr || values->m_Count == 0)
        return;
    const uint32_t position = gaitwork::NameHash("PositionX");
    const uint32_t rotation = gaitwork::NameHash("QuaternionX");
    const uint32_t scale = gaitwork::NameHash("ScaleX");
    const gaitwork::ValueConstant* records = values->m_ValueArray.Get();
    // A transform channel takes several consecutive records but yields one binding, made from its
    // first record. Three position values, four rotation values and one other value are visited at
    // 0, 3 and 7, giving three bindings from eight records. The loop header has no increment
    // because the step depends on the kind.
    for (uint32_t i = 0; i < values->m_Count;)
    {
        const gaitwork::ValueConstant& v = records[i];
        GenericBinding binding;
        if (v.m_TypeID == position || v.m_TypeID == rotation || v.m_TypeID == scale)
        {
            // For a transform record the ID is the path hash; for any other record, below, it is
            // the attribute and the path stays 0.
            binding.path = v.m_ID;
            binding.attribute = v.m_TypeID == position ? 1 : (v.m_TypeID == rotation ? 2 : 3);
            binding.classID = uint16_t(ClassID::Transform);
            i += v.m_TypeID == rotation ? 4 : 3;
        }
        else
        {
            binding.attribute = v.m_ID;
            binding.classID = uint16_t(ClassID::Animator);
            i += 1;
        }
        m_ClipBindingConstant.genericBindings.push_back(binding);
    }
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(AnimationClip)

// ---------------------------------------------------------------------------
// Events

void AnimationClip::FireAnimationEvents(Quarn::Component& receiver, const void* stateInfo, const AnimatorClipInfo* clipInfo,
                                        bool includeStart, bool reverse, float previousTime, float currentTime)
{
    const float p = previousTime;
    const float c = currentTime;
    // A head that did not move fires nothing, even with includeStart set.
    if (p == c)
        return;
    // The count is taken once; the list's current size bounds every read, as
    // a handler may remove events. A handler may also unload the clip: once
    // its instance ID no longer names it, the pass ends without reading it.
    const int n = int(m_Events.size());
    // Taken before any handler runs, as asking an unloaded clip for its ID would already touch
    // freed memory.
    const int self = GetInstanceID();
    bool unloaded = false;
    auto fire = [&](int i) {
        FireAnimationEvent(m_Events[size_t(i)], receiver, nullptr, stateInfo, clipInfo);
        // Compares pointers without following them. An ID of 0 cannot be looked up, so for such a
        // clip unloading goes undetected.
        unloaded = self != 0 && FindObjectInInstanceIDMap(self) != this;
    };
    // The unloaded flag must be tested first: it keeps m_Events from being touched once the clip
    // is gone.
    auto exists = [&](int i) { return !unloaded && i >= 0 && i < int(m_Events.size()); };

    if (!reverse && p < c)
    {
        for (int i = 0; i < n && exists(i); ++i)
        {
            const float t = m_Events[size_t(i)].time;
            // Moving from 0.2 to 0.5 fires events at 0.3 and 0.5; one at 0.2 fires only with
            // includeStart.
            if ((p < t || (includeStart && p <= t)) && t <= c)
                fire(i);
            // The time is read again because the handler may have put another event at this index.
            // Stopping early relies on ascending times.
            if (exists(i) && m_Events[size_t(i)].time > c)
                break;
        }
    }
    else if (!reverse)
    {
        // The head wrapped: going from 0.9 to 0.1 first fires the tail, such as 0.95, then the
        // beginning, such as 0.05. Two loops keep the events in playing order.
        for (int i = 0; i < n && exists(i); ++i)
            if (m_Events[size_t(i)].time > p)
                fire(i);
        for (int i = 0; i < n && exists(i); ++i)
            if (m_Events[size_t(i)].time < c)
                fire(i);
    }
    else if (c < p)
    {
        for (int i = n - 1; i >= 0; --i)
        {
            // Skips rather than stops, since after removals the high indices are gone while lower
            // ones may still hold events to fire.
            if (!exists(i))
                continue;
            const float t = m_Events[size_t(i)].time;
            if (c <= t && (t < p || (includeStart && t <= p)))
                fire(i);
            // Ends below the current time, so that every event exactly at
            // it fires, as the forward pass fires all of them.
            if (exists(i) && m_Events[size_t(i)].time < c)
                break;
        }
    }
    else
    {
        // Wrapped backwards, from 0.1 to 0.9: events before 0.1 fire first, then those after 0.9,
        // each group from late to early.
        for (int i = n - 1; i >= 0; --i)
            if (exists(i) && m_Events[size_t(i)].time < p)
                fire(i);
        for (int i = n - 1; i >= 0; --i)
            if (exists(i) && m_Events[size_t(i)].time > c)
                fire(i);
    }
}

// ---------------------------------------------------------------------------
// Compressed rotation curves

void AnimationClip::CompressRotationCurves(AnimationVector<CompressedAnimationCurve>& out) const
{
    out.clear();
    out.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        // The small tolerance lets rounding noise just below zero pass. One message is logged per
        // call however many curves start early, and those curves are still packed.
        if (!reported && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < -0.00001f)
        {
            const std::string message = FormatString(
                "Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as "
                "negative time keys are not supported in compressed animation clips!",
                GetName());
            LogOutput(message.c_str(), 0, "", 1986, LogModeLog, GetInstanceID(), 0);
            reported = true;
        }
        out[i].CompressQuatCurve(curve);
    }
}

void AnimationClip::DecompressRotationCurves(const AnimationVector<CompressedAnimationCurve>& packed)
{
    // Clearing before the resize makes every element a fresh curve, so no path or binding hash
    // from the earlier curves survives.
    m_RotationCurves.clear();
    m_RotationCurves.resize(packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i].DecompressQuatCurve(m_RotationCurves[i]);
}
