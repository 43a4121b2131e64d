#pragma once
#include "animation/AnimationEvent.h"
#include "animation/Motion.h"
#include "animator/gaitwork/Allocator.h"
#include "core/log/LogOutput.h"
#include "core/math/AABB.h"
#include "core/math/AnimationCurve.h"
#include "core/memory/DynamicArray.h"
#include "core/memory/LabelledAllocator.h"
#include "core/utility/LinkedList.h"
#include "render/mesh/PackedBitVector.h"
#include "scene/PPtr.h"
#include "serialize/TransferVisitorsFwd.h"
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include "serialize/StoredValueChecks.h"

class AnimationState;
namespace Quarn
{
class Component;
}
namespace gaitwork
{
struct ClipMuscleConstant;
}
namespace muscleclipstore
{
struct StoredClipMuscleConstant;
}

// Containers of the clip's records, under the animation label.
template<class T>
using AnimationVector = std::vector<T, LabelledAllocator<T>>;

// A curve of a transform channel: the curve, then the transform's path.
template<class Curve>
struct TransformCurve
{
    Curve curve;
    std::string path;
    // The hash of the curve's binding key; 0 until the binder computes it.
    mutable uint32_t hash = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
        transfer.Align();
    }
};

// A rotation curve of the transform at path.
struct QuaternionCurve : TransformCurve<AnimationCurveQuat>
{
    static const char* GetTypeString() { return "QuaternionCurve"; }
};

// A position or scale curve of the transform at path.
struct Vector3Curve : TransformCurve<AnimationCurveVec3>
{
    static const char* GetTypeString() { return "Vector3Curve"; }
};

// A curve of a property of another kind: the attribute of the component of
// classID (and script) at path.
template<class Curve>
struct AttributeCurve
{
    Curve curve;
    std::string attribute;
    std::string path;
    int classID = 0;
    PPtr<Object> script;
    // The hash of the curve's binding key; 0 until the binder computes it.
    mutable uint32_t hash = 0;

    AttributeCurve() = default;
    explicit AttributeCurve(Curve initial) : curve(std::move(initial)) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Align();
        transfer.Transfer(path, "path");
        transfer.Align();
        transfer.Transfer(classID, "classID");
        transfer.TransferWithTypeName(script, "script", "PPtr<MonoScript>");
    }
};

// A curve of a float property.
struct FloatCurve : AttributeCurve<AnimationCurve>
{
    static const char* GetTypeString() { return "FloatCurve"; }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

// A curve that switches an object reference at its key times.
struct PPtrCurve : AttributeCurve<AnimationVector<PPtrKeyframe>>
{
    PPtrCurve() : AttributeCurve(AnimationVector<PPtrKeyframe>(LabelledAllocator<PPtrKeyframe>(kMemAnimation))) {}
    static const char* GetTypeString() { return "PPtrCurve"; }
};

// A rotation curve packed into bit vectors: key times in hundredths (as
// differences), quaternion values, and slopes in 6 bits.
struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedBitVectorInt m_Times{kMemAnimation};
    PackedBitVectorQuat m_Values{kMemAnimation};
    PackedBitVectorFloat m_Slopes{kMemAnimation};
    int m_PreInfinity = 0;
    int m_PostInfinity = 0;

    void CompressQuatCurve(const QuaternionCurve& curve);
    // Rebuilds the curve's keys (times relative to the earliest key or 0,
    // whichever is smaller), wrap modes and path, and empties its caches.
    // Keys stop at the shortest of the three streams.
    void DecompressQuatCurve(QuaternionCurve& curve) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Align();
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

// One value of the muscle clip tied to a path hash and an attribute.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemAnimation};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemAnimation};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

typedef List<AnimationState> AnimationStateList;
// Told when a clip was (re)loaded (the clip) or is going away (null), with
// the states that play it.
typedef void (*AnimationClipChangedHook)(class AnimationClip* clip, AnimationStateList& states);
void SetAnimationClipChangedHook(AnimationClipChangedHook hook);

// Keyframed curves for transform positions, rotations and scales and for
// other properties, object-reference curves and animation events. Legacy
// states attach to the clip they play and take their time range from it.
class AnimationClip : public Motion
{
    QUARN_DECLARE_OBJECT(AnimationClip, Motion)
public:
    enum
    {
        kTransferVersion = 6,
        // With this transfer flag a compressed clip stores no compressed
        // rotation curves at all.
        kTransferSkipCompressedCurves = 1 << 25,
    };

    AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimationClip() override;

    // Class hooks run by the class registry: the stored field renames.
    static void InitializeClass();
    static void CleanupClass() {}

    bool IsLegacy() const override { return m_Legacy; }
    // Answered from the muscle clip: 0, the zero vector or false without one.
    float GetLength() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsLooping() const override;
    // The clips this motion plays: the clip alone.
    dynamic_array<PPtr<AnimationClip>> CollectClips();

    // The runtime muscle clip (null until a transfer creates one), in the
    // clip's chained allocator.
    gaitwork::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClip; }
    gaitwork::memory::ChainedAllocator& GetMuscleClipAllocator() { return m_MuscleClipAllocator; }
    // The muscle clip, made (default, with a block of m_MuscleClipSize bytes
    // reserved first) when there is none; null when memory runs out.
    gaitwork::ClipMuscleConstant* CreateMuscleClip();
    // True at the first float curve of the Animator class whose attribute
    // names a goal, muscle or finger channel; motion and root channels alone
    // do not count.
    bool IsHumanMotion() const override;

    // First and last time the clip covers; computed once after each load.
    std::pair<float, float> GetRange();
    bool HasEvents() const { return !m_Events.empty(); }

    // Dispatches every event the play head passed between the previous and
    // the current time to the receiver's scripts, with the caller's state
    // and clip records. includeStart makes an event exactly at the previous
    // time count; reverse says the play head moves backwards. A previous
    // time after the current one (before it, in reverse) means the head
    // wrapped around the clip. Handlers may change the event list: each
    // event's time is read again after its call and the walk never reads
    // past the list's current end.
    void FireAnimationEvents(Quarn::Component& receiver, const void* stateInfo, const AnimatorClipInfo* clipInfo,
                             bool includeStart, bool reverse, float previousTime, float currentTime);

    // The packed form of every rotation curve (one element per curve);
    // reports once when a curve starts before time 0, which the packed
    // times cannot hold.
    void CompressRotationCurves(AnimationVector<CompressedAnimationCurve>& out) const;
    // Rebuilds the rotation curves from their packed form.
    void DecompressRotationCurves(const AnimationVector<CompressedAnimationCurve>& packed);

    // Tells the users and the attached states that the data changed and
    // drops the cached range.
    void AfterLoad(int loadMode) override;
    // Detaches the attached states and drops the user links.
    void ReleaseBeforeDelete() override;
    // A different name counts as a change of the motion.
    void SetName(const char* name) override;

    AnimationStateList& GetAttachedStates() { return m_AttachedStates; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int m_WrapMode = 0;
    AnimationVector<QuaternionCurve> m_RotationCurves;
    AnimationVector<Vector3Curve> m_PositionCurves;
    AnimationVector<Vector3Curve> m_ScaleCurves;
    AnimationVector<FloatCurve> m_FloatCurves;
    AnimationVector<PPtrCurve> m_PPtrCurves;
    // In ascending time order as stored; nothing sorts them.
    AnimationVector<AnimationEvent> m_Events;
    bool m_Legacy = false;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    AABB m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

private:
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferMuscleClipSize(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferMuscleClipImpl(TransferFunction& transfer);
    // The muscle-clip step of each back end: the allocator as the transfer's
    // user data, the size, a muscle clip made when there is none, then the
    // muscle clip itself.
    void TransferMuscleClip(StreamWriteVisitor& transfer);
    void TransferMuscleClip(StreamReadVisitor& transfer);
    void TransferMuscleClip(SwappedStreamReadVisitor& transfer);
    void TransferMuscleClip(SafeReadVisitor& transfer);
    void TransferMuscleClip(TypeTreeGenerateVisitor& transfer);
    void TransferMuscleClip(PPtrRemapVisitor& transfer);
    // Rebuilds the muscle clip from what a read back end found.
    void ReadMuscleClipBack(const muscleclipstore::StoredClipMuscleConstant& stored, bool found, class CachedStreamReader& reader);
    // Old stored data: motion curves of clips that are not human were root
    // curves, and the bindings of the muscle clip's values are derived.
    void RenameOldMotionCurves();
    void AddBindingsFromMuscleClip();

    gaitwork::memory::ChainedAllocator m_MuscleClipAllocator{4096};
    gaitwork::ClipMuscleConstant* m_MuscleClip = nullptr;

    AnimationStateList m_AttachedStates;
    // (+infinity, -infinity) until computed.
    std::pair<float, float> m_CachedRange;
};

template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    const bool skipCompressed = (transfer.GetFlags() & kTransferSkipCompressedCurves) != 0;
    if (!m_Compressed)
    {
        // Plain rotation curves; the packed array is stored empty (and
        // dropped when read).
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", 1);
        AnimationVector<CompressedAnimationCurve> none{LabelledAllocator<CompressedAnimationCurve>(kMemTempAlloc)};
        transfer.Transfer(none, "m_CompressedRotationCurves", 1);
        return;
    }
    // A compressed clip stores the plain array empty and its rotation curves
    // packed; with the skip flag the packed array is left out altogether.
    AnimationVector<QuaternionCurve> plain{LabelledAllocator<QuaternionCurve>(kMemTempAlloc)};
    transfer.Transfer(plain, "m_RotationCurves", 1);
    if (skipCompressed)
        return;
    AnimationVector<CompressedAnimationCurve> packed{LabelledAllocator<CompressedAnimationCurve>(kMemTempAlloc)};
    if (transfer.IsWriting())
        CompressRotationCurves(packed);
    transfer.Transfer(packed, "m_CompressedRotationCurves", 1);
    if (transfer.IsReading())
        DecompressRotationCurves(packed);
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClipSize(TransferFunction& transfer)
{
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (requires { transfer.GetCachedReader().BytesLeft(); transfer.GetCachedReader().ReportCorrupted(); })
    {
        // The size reserves storage for the muscle clip: a size larger than
        // the data that remains cannot be true. The field is named before the
        // read stops.
        const size_t left = transfer.GetCachedReader().BytesLeft();
        if (transfer.IsReading() && m_MuscleClipSize > left)
        {
            ReportDamagedStoredValue(transfer, "m_MuscleClipSize",
                                     "the size " + std::to_string(m_MuscleClipSize) + ", more than the " +
                                         std::to_string(left) + " bytes left of the object: the rest of it is not read");
            transfer.GetCachedReader().ReportCorrupted();
            m_MuscleClipSize = 0;
        }
    }
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", 16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 16);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", 1);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", 1);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", 1);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", 1);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    CheckStoredEnumeration(transfer, m_WrapMode, "m_WrapMode", {0, 1, 2, 4, 8}, 0);
    CheckStoredFloat(transfer, m_SampleRate, "m_SampleRate", kMaxStoredCoordinate, 60.0f);
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
    {
        if (transfer.IsVersionAtMost(4))
            RenameOldMotionCurves();
        // Clips stored before the legacy flag name their kind instead:
        // 1 legacy (the kind of a clip that stores none).
        if (transfer.IsVersionAtMost(5))
        {
            int animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
        AddBindingsFromMuscleClip();
    transfer.Transfer(m_Events, "m_Events", 1);
}
