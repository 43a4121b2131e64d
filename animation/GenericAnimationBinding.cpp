/*
 * Connects the curves of an animation set to the transforms, fields and objects below a root, and
 * writes evaluated values back to them. The create calls walk the hierarchy once, match path
 * hashes against it or the avatar's skeleton, and fill binding sets in the order of the bindings.
 * Transform records do not store their value slot: a running count per kind yields it, so binding,
 * initializing and writing must pass the records in the same order. Bound objects hold a callback
 * with the set's address, so a set must not move and has to go through its destroy call.
 */
#include "animation/GenericAnimationBinding.h"
#include "animation/AnimationBindingCache.h"
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/NameHash.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/PPtr.h"
#include "scene/Transform.h"
#include "scripting/ScriptingObjectWrapper.h"
#include <cmath>
#include <cstring>
#include <vector>

using namespace gaitwork;

// Helpers live in the module's namespace rather than an anonymous one: the
// batched build joins this file with others in one compile unit.
namespace AnimatorBinder
{
// Skinned mesh renderers carry this class ID in stored data.
constexpr int kSkinnedMeshRendererClassID = 137;

// One transform met by the walk, with the hash of its path from the root and the index its lookup
// found, or -1. The lists of candidates are local to a create call, so the raw pointers need to
// stay valid only that long.
struct TransformCandidate
{
    uint32_t pathHash;
    Transform* transform;
    int32_t nodeIndex;
};

// Decides which table nodeIndex points into. The flattened users below go on to use a name ID
// index as a skeleton node index, so both tables must list the nodes in the same order.
enum LookupMode
{
    kLookupSkeleton,  // skeleton node whose identifier is the path hash
    kLookupFlattened, // first skeleton name ID equal to the path hash
};

int32_t FindNameID(const AvatarConstant* avatar, uint32_t hash)
{
    if (avatar == nullptr)
        return -1;
    const uint32_t* ids = avatar->m_SkeletonNameIDArray.Get();
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (ids[i] == hash)
            return int32_t(i);
    return -1;
}

const Skeleton* AvatarSkeleton(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Gives -1 for a null avatar or one without a skeleton, so callers can pass the avatar on
// unchecked.
int32_t FindSkeletonNode(const AvatarConstant* avatar, uint32_t hash)
{
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    return skeleton != nullptr ? SkeletonFindNode(skeleton, hash) : -1;
}

// Depth first, a transform before its children, children in child order.
void CollectBoundTransforms(Transform& transform, uint32_t state, const AvatarConstant* avatar, LookupMode mode,
                            std::vector<TransformCandidate>& out)
{
    // The state is the unfinished hash register. It is turned into an identifier for this
    // transform only, while the children carry on from the raw state, so going one level deeper
    // costs the hash of one name and not of the whole path.
    const uint32_t hash = PathIdentifier(state);
    const int32_t node = mode == kLookupSkeleton ? FindSkeletonNode(avatar, hash) : FindNameID(avatar, hash);
    out.push_back(TransformCandidate{hash, &transform, node});
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        CollectBoundTransforms(child, AppendPathHash(state, child.GetName()), avatar, mode, out);
    }
}

std::vector<TransformCandidate> Walk(Transform& root, const AvatarConstant* avatar, LookupMode mode)
{
    std::vector<TransformCandidate> candidates;
    CollectBoundTransforms(root, kEmptyPathRegister, avatar, mode, candidates);
    return candidates;
}

// The first match in walk order wins. Two siblings with the same name have the same path hash, so
// a curve on that path binds to the earlier sibling and the later one stays untouched.
int FindCandidate(const std::vector<TransformCandidate>& candidates, uint32_t hash)
{
    for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].pathHash == hash)
            return int(i);
    return -1;
}

void EmptyRecord(BoundCurve& record) { record = BoundCurve(); }

// Tells the built-in kinds from those served by record.customBinding. A new built-in kind has to
// be listed here as well, or the object reference calls would pass its records to a custom
// binding.
bool IsCustomKind(int kind)
{
    switch (kind)
    {
    case kBoundCurveUnbound:
    case kBoundCurvePosition:
    case kBoundCurveRotation:
    case kBoundCurveScale:
    case kBoundCurveFloat:
    case kBoundCurveBool:
    case kBoundCurveGameObjectActive:
    case kBoundCurveObjectReference:
        return false;
    default:
        return true;
    }
}

// Destroy callbacks: a destroyed bound object only empties what points at it.
void OnAvatarSetTargetEvent(void* userData, Object* sender, int event)
{
    if (event != kObjectEventWillDestroy)
        return;
    AvatarBindingSet& set = *static_cast<AvatarBindingSet*>(userData);
    // Goes on after a match, because one transform can stand in several entries.
    for (uint32_t i = 0; i < set.nodeCount; ++i)
        if (set.nodeTransforms[i] == sender)
            set.nodeTransforms[i] = nullptr;
    for (uint64_t i = 0; i < set.exposedCount; ++i)
        if (set.exposedTransforms[i].transform == sender)
            set.exposedTransforms[i].transform = nullptr;
}

void OnGenericSetTargetEvent(void* userData, Object* sender, int event)
{
    if (event != kObjectEventWillDestroy)
        return;
    GenericBindingSet& set = *static_cast<GenericBindingSet*>(userData);
    // A transform record keeps its kind so that the running slot indices of
    // the later records stay right.
    for (uint64_t i = 0; i < set.transformCount; ++i)
        if (set.transformRecords[i].targetObject == sender)
        {
            set.transformRecords[i].targetObject = nullptr;
            set.transformRecords[i].targetPtr = nullptr;
        }
    // Float and object reference records can be emptied outright: their value is found by the
    // record's own index, which does not shift when a record becomes unbound.
    for (uint64_t i = 0; i < set.floatCount; ++i)
        if (set.floatRecords[i].targetObject == sender)
            EmptyRecord(set.floatRecords[i]);
    for (uint64_t i = 0; i < set.objectReferenceCount; ++i)
        if (set.objectReferenceRecords[i].targetObject == sender)
            EmptyRecord(set.objectReferenceRecords[i]);
}

// Adds the callback once per object and set. A transform with position, rotation and scale curves
// stands in three records, yet it must not be called back three times for one destroy.
void Register(Object* target, ObjectEventCallback callback, void* userData)
{
    if (target != nullptr && !target->HasEventCallback(callback, userData))
        target->AddEventCallback(callback, userData);
}

void Unregister(Object* target, ObjectEventCallback callback, void* userData)
{
    if (target != nullptr)
        target->RemoveEventCallback(callback, userData);
}

void RegisterBoundTargets(GenericBindingSet& set)
{
    for (uint64_t i = 0; i < set.transformCount; ++i)
        Register(set.transformRecords[i].targetObject, &OnGenericSetTargetEvent, &set);
    for (uint64_t i = 0; i < set.floatCount; ++i)
        Register(set.floatRecords[i].targetObject, &OnGenericSetTargetEvent, &set);
    for (uint64_t i = 0; i < set.objectReferenceCount; ++i)
        Register(set.objectReferenceRecords[i].targetObject, &OnGenericSetTargetEvent, &set);
}

void RegisterBoundTransforms(AvatarBindingSet& set)
{
    for (uint32_t i = 0; i < set.nodeCount; ++i)
        Register(set.nodeTransforms[i], &OnAvatarSetTargetEvent, &set);
    for (uint64_t i = 0; i < set.exposedCount; ++i)
        Register(set.exposedTransforms[i].transform, &OnAvatarSetTargetEvent, &set);
}

// The number of floats a curve of this kind takes up in the packed constant values: 3 for position
// and scale, 4 for rotation and 1 for the rest.
uint32_t ComponentsOfKind(int32_t kind) { return kind == kBoundCurvePosition || kind == kBoundCurveScale ? 3 : kind == kBoundCurveRotation ? 4 : 1; }

// The current value of a transform curve, in float4 form; false when there is none.
bool CurrentHierarchyValue(const Transform* transform, int32_t kind, float out[4])
{
    if (transform == nullptr)
        return false;
    if (kind == kBoundCurvePosition || kind == kBoundCurveScale)
    {
        const Vector3f v = kind == kBoundCurvePosition ? transform->GetLocalPosition() : transform->GetLocalScale();
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        return true;
    }
    if (kind == kBoundCurveRotation)
    {
        const Quaternionf q = transform->GetLocalRotation();
        out[0] = q.x;
        out[1] = q.y;
        out[2] = q.z;
        out[3] = q.w;
        return true;
    }
    return false;
}

bool CurrentPoseValue(const AvatarConstant* avatar, uint32_t pathHash, int32_t kind, float out[4])
{
    const int32_t node = FindSkeletonNode(avatar, pathHash);
    const SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    // The pose has its own count, so a node found in the skeleton is checked against it before the
    // pose is indexed.
    if (node < 0 || pose == nullptr || uint32_t(node) >= pose->m_Count)
        return false;
    const xform& x = pose->m_X.Get()[node];
    const float4& v = kind == kBoundCurvePosition ? x.t : kind == kBoundCurveRotation ? x.q : x.s;
    // The selection above falls through to the scale for other kinds, so they are turned away here
    // before anything is copied out.
    if (kind != kBoundCurvePosition && kind != kBoundCurveRotation && kind != kBoundCurveScale)
        return false;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
    return true;
}

// The bound transform curve count: the trailing constant curves that equal
// the current pose are left out. matched[i] is the candidate of binding i
// (hierarchy mode) or null (flattened mode reads the avatar's pose).
uint32_t CountBoundTransformCurves(const AnimationSetBindings& bindings, const std::vector<Transform*>* matched,
                                   const AvatarConstant* avatar)
{
    // Curves before the first constant one vary over time and stay bound. The result is a prefix
    // length, so one differing constant also keeps the equal ones before it. With 7 bindings and
    // the first constant at 4, a difference at index 5 alone gives 6: index 4 stays although it is
    // equal, and only index 6 is dropped.
    uint32_t result = std::min(bindings.firstConstantTransformCurve, bindings.transformBindingCount);
    uint32_t offset = 0;
    for (uint32_t i = result; i < bindings.transformBindingCount; ++i)
    {
        const TransformCurveBinding& binding = bindings.transformBindings[i];
        const uint32_t c = ComponentsOfKind(binding.kind);
        float current[4] = {0, 0, 0, 0};
        const bool has = matched != nullptr ? CurrentHierarchyValue((*matched)[i], binding.kind, current)
                                            : CurrentPoseValue(avatar, binding.pathHash, binding.kind, current);
        // A curve with no current value, such as one whose path matched no transform, does not
        // raise the count: there is nothing it could change.
        if (has && offset + c <= bindings.constantValueCount)
        {
            for (uint32_t k = 0; k < c; ++k)
                if (std::fabs(bindings.constantValues[offset + k] - current[k]) > 0.00001f)
                {
                    result = i + 1;
                    break;
                }
        }
        else if (offset + c > bindings.constantValueCount)
            result = i + 1; // no stored constant: the curve stays bound
        // Moves on for equal curves too, as the constants lie back to back. A position, a rotation
        // and a position start at offsets 0, 3 and 7.
        offset += c;
    }
    return result;
}

// Allocates the value arrays, the node slot table and the root motion flag of each layer. The
// avatar, controller and animation set are only pointed to and are not freed with the set, so they
// must outlive its use.
void CreateValueMask(ControllerBindings& mask, const ControllerConstant* controller, const AnimationSetBindings& bindings,
                     uint32_t valueCount, const AvatarConstant* avatar, memory::Allocator& alloc)
{
    // Without a value layout both arrays stay null, and InitializeBoundValues then returns at
    // once.
    mask.m_BoundValues = bindings.values != nullptr ? CopyValueArrayConstant(bindings.values, valueCount, alloc) : nullptr;
    mask.m_DefaultValues = mask.m_BoundValues != nullptr ? CreateValueArray(mask.m_BoundValues, alloc) : nullptr;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    if (skeleton != nullptr && skeleton->m_Count > 0)
    {
        int32_t* slots = memory::NewZeroedArray<int32_t>(alloc, size_t(skeleton->m_Count) * 3);
        // Three slots per node, for position, rotation and scale. They need -1 as the mark for "no
        // curve", because 0 is the first valid slot.
        for (uint32_t i = 0; i < skeleton->m_Count * 3; ++i)
            slots[i] = -1;
        mask.m_NodeSlots = slots;
    }
    const uint32_t layers = controller != nullptr ? controller->m_LayerCount : 0;
    if (layers > 0)
    {
        uint8_t* flags = memory::NewZeroedArray<uint8_t>(alloc, layers);
        const int32_t rootNode = avatar != nullptr ? avatar->m_RootMotionBoneIndex : -1;
        const uint32_t rootID = rootNode == -1 || skeleton == nullptr || uint32_t(rootNode) >= skeleton->m_Count
                                    ? 0u
                                    : skeleton->m_ID.Get()[rootNode];
        for (uint32_t i = 0; i < layers; ++i)
        {
            const LayerConstant* layer = controller->m_LayerArray.Get()[i].Get();
            const SkeletonMask* skeletonMask = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
            // A layer without a mask restricts nothing, so it takes part in root motion.
            if (skeletonMask == nullptr || skeletonMask->m_Count == 0)
            {
                flags[i] = 1;
                continue;
            }
            // With a mask, the layer takes part only if the first entry for the root motion bone
            // has a weight above zero. A mask that does not list the bone leaves the flag at 0.
            flags[i] = 0;
            for (uint32_t e = 0; e < skeletonMask->m_Count; ++e)
                if (skeletonMask->m_Data.Get()[e].m_PathHash == rootID)
                {
                    flags[i] = skeletonMask->m_Data.Get()[e].m_Weight > 0.0f ? 1 : 0;
                    break;
                }
        }
        mask.m_LayerRootMotion = flags;
    }
    mask.m_Avatar = avatar;
    mask.m_Controller = controller;
    mask.m_AnimationSet = bindings.animationSet;
}

// nodes[i]: the skeleton node of transform binding i, or -1.
void FillNodeCurveIndices(ControllerBindings& mask, const AnimationSetBindings& bindings, uint32_t count,
                          const std::vector<int32_t>& nodes)
{
    // The table is null when the avatar has no skeleton nodes. The mask shows it as const to its
    // readers, but the set owns the memory and may fill it here.
    int32_t* slots = const_cast<int32_t*>(mask.m_NodeSlots);
    if (slots == nullptr)
        return;
    const Skeleton* skeleton = AvatarSkeleton(mask.m_Avatar);
    int32_t running[3] = {-1, -1, -1};
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t kind = bindings.transformBindings[i].kind;
        if (kind < kBoundCurvePosition || kind > kBoundCurveScale)
            continue;
        // Counted before the node is checked, because a binding without a node still takes up a
        // value slot. If three position bindings have the nodes 5, -1 and 8, the table gets slot 0
        // at entry 15 and slot 2 at entry 24.
        const int32_t slot = ++running[kind - 1];
        const int32_t node = nodes[i];
        if (node < 0 || skeleton == nullptr || uint32_t(node) >= skeleton->m_Count)
            continue;
        slots[node * 3 + (kind - 1)] = slot;
    }
}

// Fills the default values with what the targets hold at the time of binding. Hierarchy mode reads
// the bound transforms, while flattened mode goes from the avatar's pose through the node slots,
// which must be filled by then. Floats and object references come from their bound records in both
// modes.
void InitializeBoundValues(GenericBindingSet& set, const AnimationSetBindings& bindings, bool hierarchy)
{
    ValueArray* values = const_cast<ValueArray*>(set.valueMask.m_DefaultValues);
    if (values == nullptr)
        return;
    if (hierarchy)
    {
        uint32_t running[3] = {0, 0, 0};
        for (uint64_t i = 0; i < set.transformCount; ++i)
        {
            const BoundCurve& record = set.transformRecords[i];
            if (record.customType < kBoundCurvePosition || record.customType > kBoundCurveScale)
                continue;
            // The slot is taken before the null check, so an unmatched record does not shift the
            // values of those after it.
            const uint32_t slot = running[record.customType - 1]++;
            const Transform* transform = static_cast<const Transform*>(record.targetObject);
            if (transform == nullptr)
                continue;
            if (record.customType == kBoundCurvePosition && slot < values->m_PositionCount)
            {
                const Vector3f p = transform->GetLocalPosition();
                values->m_PositionValues.Get()[slot] = float4(p.x, p.y, p.z, 0.0f);
            }
            else if (record.customType == kBoundCurveRotation && slot < values->m_QuaternionCount)
            {
                const Quaternionf q = transform->GetLocalRotation();
                values->m_QuaternionValues.Get()[slot] = float4(q.x, q.y, q.z, q.w);
            }
            else if (record.customType == kBoundCurveScale && slot < values->m_ScaleCount)
            {
                const Vector3f s = transform->GetLocalScale();
                values->m_ScaleValues.Get()[slot] = float4(s.x, s.y, s.z, 1.0f);
            }
        }
    }
    else
    {
        const AvatarConstant* avatar = set.valueMask.m_Avatar;
        const Skeleton* skeleton = AvatarSkeleton(avatar);
        const SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
        if (skeleton != nullptr && pose != nullptr && set.valueMask.m_NodeSlots != nullptr)
            SkeletonPoseToValues(skeleton, pose, set.valueMask.m_NodeSlots, values);
    }
    // Here the index of the record is also the index of the value. Unbound records keep what the
    // array was created with.
    for (uint64_t i = 0; i < set.floatCount && i < values->m_FloatCount; ++i)
        if (set.floatRecords[i].customType != kBoundCurveUnbound)
            values->m_FloatValues.Get()[i] = AnimatorBinder::ReadFloat(set.floatRecords[i]);
    for (uint64_t i = 0; i < set.objectReferenceCount && i < values->m_IntCount; ++i)
        if (set.objectReferenceRecords[i].customType != kBoundCurveUnbound)
            values->m_IntValues.Get()[i] = AnimatorBinder::ReadObjectReference(set.objectReferenceRecords[i]);
    const ControllerConstant* controller = set.valueMask.m_Controller;
    const AnimationSet* animationSet = bindings.animationSet;
    // Comes last, so that controller defaults which the parameter map sends into this array
    // replace the values read from the targets above.
    if (controller != nullptr && animationSet != nullptr && animationSet->m_ParameterMap != nullptr &&
        !controller->m_Values.IsNull() && !controller->m_DefaultValues.IsNull())
        ValueArrayScatter(controller->m_Values.Get(), controller->m_DefaultValues.Get(), set.valueMask.m_BoundValues,
                          values, animationSet->m_ParameterMap);
}

void BindRecord(const GenericBinding& binding, Transform* transform, bool objectReference, BoundCurve& record)
{
    // The record ends up either filled in or unbound, and the readers and writers skip unbound
    // ones. It is emptied again when the cache reports -1, so that nothing of a failed attempt
    // stays behind.
    EmptyRecord(record);
    AnimationBindingCache* cache = GetAnimationBindingCache();
    if (cache == nullptr || transform == nullptr)
        return;
    const int result = objectReference ? cache->BindObjectReference(binding, *transform, record)
                                       : cache->BindFloat(binding, *transform, record);
    if (result == -1)
        EmptyRecord(record);
}

// The set is built in place in memory from the allocator, so it has to be destroyed with the same
// allocator and not with delete. The transform records are left to the caller, since their number
// depends on how many constant curves are skipped.
GenericBindingSet* NewGenericSet(const AnimationSetBindings& bindings, memory::Allocator& alloc)
{
    GenericBindingSet* set = new (alloc.Allocate(sizeof(GenericBindingSet), alignof(GenericBindingSet))) GenericBindingSet();
    set->floatCount = bindings.floatBindingCount;
    set->floatRecords = memory::NewZeroedArray<BoundCurve>(alloc, bindings.floatBindingCount);
    set->objectReferenceCount = bindings.objectReferenceBindingCount;
    set->objectReferenceRecords = memory::NewZeroedArray<BoundCurve>(alloc, bindings.objectReferenceBindingCount);
    return set;
}

// The number of values left once the skipped transform curves are taken off, each counting as one
// value. With 20 values and 6 of 7 transform curves bound, 19 remain. A total smaller than the
// skipped part gives 0, as the unsigned subtraction would wrap around.
uint32_t ValueCount(const AnimationSetBindings& bindings, uint32_t boundTransformCurves)
{
    const uint32_t total = bindings.values != nullptr ? bindings.values->m_Count : 0;
    const uint32_t skipped = bindings.transformBindingCount - boundTransformCurves;
    return total >= skipped ? total - skipped : 0;
}

// Evaluated rotations need not have unit length. (0, 0, 0, 2) has a squared length of 4 and is
// scaled by 0.5 to (0, 0, 0, 1). A quaternion of length zero stays zero instead of being divided
// by zero.
inline float4 NormalizedRotation(const float4& q)
{
    const float lengthSq = dot(q, q);
    const float r = lengthSq > 0.0f ? 1.0f / std::sqrt(lengthSq) : 0.0f;
    return float4(q.x * r, q.y * r, q.z * r, q.w * r);
}

// Callers pass hasRectTransform as thresholded, so a single RectTransform among the targets moves
// the writes of the whole set, plain transforms included, to the deferred setters.
void WriteRecord(Transform& transform, int32_t kind, const float4& v, bool thresholded)
{
    if (kind == kBoundCurvePosition)
    {
        const Vector3f p(v.x, v.y, v.z);
        thresholded ? transform.SetLocalPositionDeferred(p) : transform.StoreLocalPositionPending(p);
    }
    else if (kind == kBoundCurveRotation)
    {
        const float4 n = NormalizedRotation(v);
        const Quaternionf q{n.x, n.y, n.z, n.w};
        thresholded ? transform.SetLocalRotationDeferred(q) : transform.StoreLocalRotationPending(q);
    }
    else if (kind == kBoundCurveScale)
    {
        const Vector3f s(v.x, v.y, v.z);
        thresholded ? transform.SetLocalScaleDeferred(s) : transform.StoreLocalScalePending(s);
    }
}

// Returns null for a slot beyond the array or a kind that is not a transform curve, and the
// callers then leave the target as it is.
const float4* SlotValue(const ValueArray& values, int32_t kind, uint32_t slot)
{
    switch (kind)
    {
    case kBoundCurvePosition:
        return slot < values.m_PositionCount ? &values.m_PositionValues.Get()[slot] : nullptr;
    case kBoundCurveRotation:
        return slot < values.m_QuaternionCount ? &values.m_QuaternionValues.Get()[slot] : nullptr;
    case kBoundCurveScale:
        return slot < values.m_ScaleCount ? &values.m_ScaleValues.Get()[slot] : nullptr;
    default:
        return nullptr;
    }
}
} // namespace AnimatorBinder

namespace AnimatorBinder
{
// Binds the transforms that drive a human skeleton. An avatar without a skeleton gives an empty
// set and not null, so the caller still has a set to destroy.
AvatarBindingSet* CreateSkeletonBindings(Transform& root, const AvatarConstant* avatar, memory::Allocator& alloc)
{
    const std::vector<TransformCandidate> candidates = Walk(root, avatar, kLookupSkeleton);
    AvatarBindingSet* set = new (alloc.Allocate(sizeof(AvatarBindingSet), alignof(AvatarBindingSet))) AvatarBindingSet();
    set->rootObject = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return set;
    set->nodeCount = skeleton->m_Count;
    set->nodeTransforms = memory::NewZeroedArray<Transform*>(alloc, skeleton->m_Count);
    std::vector<uint8_t> marked(skeleton->m_Count, 0);
    if (avatar->m_HumanSkeletonIndexCount > 0)
    {
        const int32_t* map = avatar->m_HumanSkeletonIndexArray.Get();
        // Marks the first human bone and its ancestors, then the loop below adds the other human
        // bones. If that bone is node 4 with parent 2 and grandparent 0, nodes 4, 2 and 0 are
        // marked, and the negative parent of node 0 ends the walk.
        for (int32_t node = map[0]; node >= 0 && uint32_t(node) < skeleton->m_Count;
             node = skeleton->m_Node.Get()[node].m_ParentId)
            marked[node] = 1;
        for (uint32_t i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
            if (map[i] >= 0 && uint32_t(map[i]) < skeleton->m_Count)
                marked[map[i]] = 1;
    }
    for (const TransformCandidate& candidate : candidates)
    {
        // The index is tested for -1 before it is used on the marks. A node that already has a
        // transform keeps it, so the first one in walk order wins, and unmarked nodes stay null
        // and are passed over when the pose is written.
        if (candidate.nodeIndex < 0 || !marked[candidate.nodeIndex] || set->nodeTransforms[candidate.nodeIndex] != nullptr)
            continue;
        set->nodeTransforms[candidate.nodeIndex] = candidate.transform;
        set->boundFlags = 3;
    }
    RegisterBoundTransforms(*set);
    return set;
}

// Binds the direct children of the root that stand for skeleton nodes in a flattened hierarchy.
// The walk covers the whole tree, but deeper transforms are dropped because they move along with
// their parents.
AvatarBindingSet* CreateTransformBindings(Transform& root, const AvatarConstant* avatar, memory::Allocator& alloc)
{
    const std::vector<TransformCandidate> candidates = Walk(root, avatar, kLookupFlattened);
    AvatarBindingSet* set = new (alloc.Allocate(sizeof(AvatarBindingSet), alignof(AvatarBindingSet))) AvatarBindingSet();
    set->rootObject = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    std::vector<ExposedTransform> kept;
    for (const TransformCandidate& candidate : candidates)
    {
        if (candidate.transform->GetParent() != &root)
            continue;
        // Both indices start out as the transform's own node. A skinned mesh with a root bone
        // takes its pose from that bone instead, while the name index stays as it was, because the
        // scale flags in BindGenericCurves are looked up by it.
        ExposedTransform exposed{candidate.transform, candidate.nodeIndex, candidate.nodeIndex};
        if (Quarn::GameObject* owner = candidate.transform->GetGameObjectPtr())
            if (SkinnedMeshRenderer* skin = static_cast<SkinnedMeshRenderer*>(owner->QueryComponentByClass(kSkinnedMeshRendererClassID)))
                if (Mesh* mesh = skin->GetMesh())
                    if (mesh->GetRootBoneNameHash() != 0)
                    {
                        const int32_t node = FindSkeletonNode(avatar, mesh->GetRootBoneNameHash());
                        if (node != -1)
                            exposed.poseNodeIndex = node;
                    }
        // A child without a pose node has nothing to follow and is left out. One whose own name is
        // unknown is still kept if its mesh supplied a node.
        if (exposed.poseNodeIndex != -1)
            kept.push_back(exposed);
    }
    set->exposedCount = kept.size();
    set->exposedTransforms = memory::NewZeroedArray<ExposedTransform>(alloc, kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        set->exposedTransforms[i] = kept[i];
    RegisterBoundTransforms(*set);
    return set;
}

// Binds a set against a full transform hierarchy: transform curves find their target by path hash,
// and float and object reference curves go through the binding cache.
GenericBindingSet* CreateGenericBindings(const AnimationSetBindings& bindings, Transform& root,
                                         const AvatarConstant* avatar, const ControllerConstant* controller,
                                         bool allowConstantSkipping, memory::Allocator& alloc)
{
    const std::vector<TransformCandidate> candidates = Walk(root, avatar, kLookupSkeleton);
    const bool human = avatar != nullptr && avatar->isHuman();
    std::vector<int> matched(bindings.transformBindingCount, -1);
    std::vector<Transform*> matchedTransforms(bindings.transformBindingCount, nullptr);
    for (uint32_t i = 0; i < bindings.transformBindingCount; ++i)
    {
        int found = FindCandidate(candidates, bindings.transformBindings[i].pathHash);
        if (found != -1 && human)
        {
            // Human bones follow the human pose, not transform curves.
            const int32_t node = candidates[found].nodeIndex;
            if (node != -1 && uint32_t(node) < avatar->m_HumanSkeletonReverseIndexCount &&
                avatar->m_HumanSkeletonReverseIndexArray.Get()[node] != -1)
                found = -1;
        }
        // A binding without a target keeps its place with a null transform. Removing it would
        // shift the value slots of all later curves of its kind.
        matched[i] = found;
        matchedTransforms[i] = found != -1 ? candidates[found].transform : nullptr;
    }
    const uint32_t n = allowConstantSkipping ? CountBoundTransformCurves(bindings, &matchedTransforms, avatar)
                                             : bindings.transformBindingCount;

    GenericBindingSet* set = NewGenericSet(bindings, alloc);
    // True only when the entire constant tail was dropped. If one constant differs from the
    // current pose and has to stay bound, n is larger than the index of the first constant.
    set->constantsSkipped = allowConstantSkipping && n == bindings.firstConstantTransformCurve;
    set->transformCount = n;
    set->transformRecords = memory::NewZeroedArray<BoundCurve>(alloc, n);
    int32_t running[3] = {-1, -1, -1};
    for (uint32_t i = 0; i < n; ++i)
    {
        BoundCurve& record = set->transformRecords[i];
        const int32_t kind = bindings.transformBindings[i].kind;
        // The kind is stored even when no target was found, because the writers count slots by it.
        record.customType = kind;
        record.targetObject = matchedTransforms[i];
        record.targetPtr = matchedTransforms[i];
        int32_t index = -1;
        // Starting from -1 and counting up first makes the first curve of a kind slot 0, the same
        // numbering the writers reach by counting after use.
        if (kind >= kBoundCurvePosition && kind <= kBoundCurveScale)
            index = ++running[kind - 1];
        Transform* target = matchedTransforms[i];
        if (target == nullptr)
            continue;
        if (target->GetClassID() == ClassID::RectTransform)
            set->hasRectTransform = true;
        set->transformFlags |= kind == kBoundCurveScale ? 11 : 3;
        // The root's slots are remembered separately, since WriteTransformValues passes the root
        // by when it is given it and WriteRootTransformValues goes straight to these three.
        if (target == &root)
        {
            if (kind == kBoundCurvePosition)
                set->rootPositionIndex = index;
            else if (kind == kBoundCurveRotation)
                set->rootRotationIndex = index;
            else if (kind == kBoundCurveScale)
                set->rootScaleIndex = index;
        }
    }
    for (uint32_t i = 0; i < bindings.floatBindingCount; ++i)
    {
        // A path that matches nothing leaves the record zeroed, as it was allocated.
        const int found = FindCandidate(candidates, bindings.floatBindings[i].path);
        if (found != -1)
            BindRecord(bindings.floatBindings[i], candidates[found].transform, false, set->floatRecords[i]);
    }
    for (uint32_t i = 0; i < bindings.objectReferenceBindingCount; ++i)
    {
        const int found = FindCandidate(candidates, bindings.objectReferenceBindings[i].path);
        if (found != -1)
            BindRecord(bindings.objectReferenceBindings[i], candidates[found].transform, true,
                       set->objectReferenceRecords[i]);
    }
    CreateValueMask(set->valueMask, controller, bindings, ValueCount(bindings, n), avatar, alloc);
    std::vector<int32_t> nodes(n, -1);
    for (uint32_t i = 0; i < n; ++i)
        nodes[i] = matched[i] != -1 ? candidates[matched[i]].nodeIndex : -1;
    FillNodeCurveIndices(set->valueMask, bindings, n, nodes);
    RegisterBoundTargets(*set);
    InitializeBoundValues(*set, bindings, true);
    return set;
}

// Binds a set against a flattened hierarchy, where most skeleton nodes need no transform of their
// own. Transform curves get no records here and are tied to skeleton nodes through the slot table
// alone. The avatar set must have its exposed transforms filled in already, as the scale flags
// made here run parallel to them.
GenericBindingSet* BindGenericCurves(const AnimationSetBindings& bindings, Transform& root,
                                     const AvatarConstant* avatar, const ControllerConstant* controller,
                                     AvatarBindingSet& avatarSet, bool allowConstantSkipping,
                                     memory::Allocator& alloc)
{
    const std::vector<TransformCandidate> candidates = Walk(root, avatar, kLookupFlattened);
    const uint32_t n = allowConstantSkipping ? CountBoundTransformCurves(bindings, nullptr, avatar)
                                             : bindings.transformBindingCount;
    GenericBindingSet* set = NewGenericSet(bindings, alloc);
    set->constantsSkipped = allowConstantSkipping && n == bindings.firstConstantTransformCurve;

    const Skeleton* skeleton = AvatarSkeleton(avatar);
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    std::vector<uint8_t> nodeFlags(nodeCount, 0);
    // Flags the nodes with a scale curve of their own. It goes over all bindings, including the
    // constant ones that were skipped above.
    for (uint32_t i = 0; i < bindings.transformBindingCount; ++i)
        if (bindings.transformBindings[i].kind == kBoundCurveScale)
        {
            const int32_t node = FindSkeletonNode(avatar, bindings.transformBindings[i].pathHash);
            if (node != -1)
                nodeFlags[node] = 1;
        }
    const bool human = avatar != nullptr && avatar->isHuman();
    // One forward pass hands the flag down to all descendants, which needs parents to come before
    // their children in the node order. With a scale curve on node 2, its child 5 and that node's
    // child 7 are flagged too. A human bone is reset to 0, so nothing is passed on through it
    // either.
    for (uint32_t node = 1; node < nodeCount; ++node)
    {
        if (human && node < avatar->m_HumanSkeletonReverseIndexCount &&
            avatar->m_HumanSkeletonReverseIndexArray.Get()[node] != -1)
            nodeFlags[node] = 0;
        else
        {
            const int32_t parent = skeleton->m_Node.Get()[node].m_ParentId;
            if (parent >= 0 && uint32_t(parent) < nodeCount && nodeFlags[parent] != 0)
                nodeFlags[node] = 1;
        }
    }
    set->exposedScaleFlagCount = avatarSet.exposedCount;
    set->exposedScaleFlags = memory::NewZeroedArray<uint8_t>(alloc, size_t(avatarSet.exposedCount));
    for (uint64_t i = 0; i < avatarSet.exposedCount; ++i)
    {
        const int32_t node = avatarSet.exposedTransforms[i].nameNodeIndex;
        set->exposedScaleFlags[i] = node >= 0 && uint32_t(node) < nodeCount ? nodeFlags[node] : 0;
    }

    // Goes from path to skeleton node to transform. In a flattened hierarchy the path of a
    // transform need not be the path the curve was made for, so comparing the two hashes directly
    // could miss it.
    auto candidateOfNode = [&](uint32_t path) -> Transform* {
        const int32_t node = FindSkeletonNode(avatar, path);
        if (node == -1)
            return nullptr;
        for (const TransformCandidate& candidate : candidates)
            if (candidate.nodeIndex == node)
                return candidate.transform;
        return nullptr;
    };
    for (uint32_t i = 0; i < bindings.floatBindingCount; ++i)
        BindRecord(bindings.floatBindings[i], candidateOfNode(bindings.floatBindings[i].path), false,
                   set->floatRecords[i]);
    for (uint32_t i = 0; i < bindings.objectReferenceBindingCount; ++i)
        BindRecord(bindings.objectReferenceBindings[i], candidateOfNode(bindings.objectReferenceBindings[i].path), true,
                   set->objectReferenceRecords[i]);

    // The order of these steps matters. The mask allocates the slot table, the next step fills it,
    // and the initial values are read through it from the avatar's pose.
    CreateValueMask(set->valueMask, controller, bindings, ValueCount(bindings, n), avatar, alloc);
    std::vector<int32_t> nodes(n, -1);
    for (uint32_t i = 0; i < n; ++i)
        nodes[i] = FindSkeletonNode(avatar, bindings.transformBindings[i].pathHash);
    FillNodeCurveIndices(set->valueMask, bindings, n, nodes);
    RegisterBoundTargets(*set);
    InitializeBoundValues(*set, bindings, false);
    return set;
}

void UnregisterBoundTransforms(AvatarBindingSet& set)
{
    for (uint32_t i = 0; i < set.nodeCount; ++i)
        Unregister(set.nodeTransforms[i], &OnAvatarSetTargetEvent, &set);
    for (uint64_t i = 0; i < set.exposedCount; ++i)
        Unregister(set.exposedTransforms[i].transform, &OnAvatarSetTargetEvent, &set);
}

void UnregisterBoundTargets(GenericBindingSet& set)
{
    for (uint64_t i = 0; i < set.transformCount; ++i)
        Unregister(set.transformRecords[i].targetObject, &OnGenericSetTargetEvent, &set);
    for (uint64_t i = 0; i < set.floatCount; ++i)
        Unregister(set.floatRecords[i].targetObject, &OnGenericSetTargetEvent, &set);
    for (uint64_t i = 0; i < set.objectReferenceCount; ++i)
        Unregister(set.objectReferenceRecords[i].targetObject, &OnGenericSetTargetEvent, &set);
}

void DestroyAvatarBindingSet(AvatarBindingSet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    // Has to come before the arrays are freed, because it finds the objects through them. A
    // callback left on a transform would write into the freed set when that transform is
    // destroyed.
    UnregisterBoundTransforms(*set);
    if (set->nodeTransforms != nullptr)
        alloc.Deallocate(set->nodeTransforms);
    if (set->exposedTransforms != nullptr)
        alloc.Deallocate(set->exposedTransforms);
    set->~AvatarBindingSet();
    alloc.Deallocate(set);
}

void DestroyGenericBindingSet(GenericBindingSet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    UnregisterBoundTargets(*set);
    // The four arrays in the mask belong to the set although they are const there, hence the
    // casts.
    ControllerBindings& mask = set->valueMask;
    DestroyValueArray(const_cast<ValueArray*>(mask.m_DefaultValues), alloc);
    DestroyValueArrayConstant(const_cast<ValueArrayConstant*>(mask.m_BoundValues), alloc);
    if (mask.m_NodeSlots != nullptr)
        alloc.Deallocate(const_cast<int32_t*>(mask.m_NodeSlots));
    if (mask.m_LayerRootMotion != nullptr)
        alloc.Deallocate(const_cast<uint8_t*>(mask.m_LayerRootMotion));
    for (BoundCurve* records : {set->objectReferenceRecords, set->transformRecords, set->floatRecords})
        if (records != nullptr)
            alloc.Deallocate(records);
    if (set->exposedScaleFlags != nullptr)
        alloc.Deallocate(set->exposedScaleFlags);
    set->~GenericBindingSet();
    alloc.Deallocate(set);
}

// Writes the bound transforms except the root, which has its own call; with a null root nothing is
// held back. It does not flush, so the changes need FlushTransformChanges or the root call, which
// ends with a flush of the root.
void WriteTransformValues(GenericBindingSet& set, const ValueArray& values, const Transform* root)
{
    uint32_t running[3] = {0, 0, 0};
    for (uint64_t i = 0; i < set.transformCount; ++i)
    {
        const BoundCurve& record = set.transformRecords[i];
        const int32_t kind = record.customType;
        if (kind < kBoundCurvePosition || kind > kBoundCurveScale)
            continue;
        // The slot is used up even when the record is skipped. With position curves on a destroyed
        // transform, the root and a third one, the third still reads slot 2.
        const uint32_t slot = running[kind - 1]++;
        Transform* target = static_cast<Transform*>(record.targetObject);
        if (target == nullptr || target == root)
            continue;
        if (const float4* v = SlotValue(values, kind, slot))
            WriteRecord(*target, kind, *v, set.hasRectTransform);
    }
}

void WriteRootTransformValues(GenericBindingSet& set, const ValueArray& values, Transform& root,
                              bool skipPositionAndRotation)
{
    // The flag leaves the root's position and rotation to the caller. Scale is written regardless.
    if (!skipPositionAndRotation)
    {
        if (set.rootPositionIndex != -1)
            if (const float4* v = SlotValue(values, kBoundCurvePosition, uint32_t(set.rootPositionIndex)))
                WriteRecord(root, kBoundCurvePosition, *v, set.hasRectTransform);
        if (set.rootRotationIndex != -1)
            if (const float4* v = SlotValue(values, kBoundCurveRotation, uint32_t(set.rootRotationIndex)))
                WriteRecord(root, kBoundCurveRotation, *v, set.hasRectTransform);
    }
    if (set.rootScaleIndex != -1)
        if (const float4* v = SlotValue(values, kBoundCurveScale, uint32_t(set.rootScaleIndex)))
            WriteRecord(root, kBoundCurveScale, *v, set.hasRectTransform);
    // Runs even if the root has no curves.
    FlushTransformChanges(root);
}

// Uses the same conditions as WriteRootTransformValues, so the two must be changed together.
bool HasRootTransformCurves(const GenericBindingSet& set, bool skipPositionAndRotation)
{
    if (set.rootScaleIndex != -1)
        return true;
    return !skipPositionAndRotation && (set.rootPositionIndex != -1 || set.rootRotationIndex != -1);
}

void FlushTransformChanges(Transform& transform) { transform.FlushPendingChanges(); }

void WriteSkeletonPose(AvatarBindingSet& set, const SkeletonPose& pose)
{
    const uint32_t count = std::min(set.nodeCount, pose.m_Count);
    // Node 0 is left out, so this call does not move the skeleton's root node. Position and
    // rotation are written and scale is not.
    for (uint32_t i = 1; i < count; ++i)
    {
        Transform* transform = set.nodeTransforms[i];
        if (transform == nullptr)
            continue;
        const xform& x = pose.m_X.Get()[i];
        transform->StoreLocalPositionPending(Vector3f(x.t.x, x.t.y, x.t.z));
        const float4 q = NormalizedRotation(x.q);
        transform->StoreLocalRotationPending(Quaternionf{q.x, q.y, q.z, q.w});
    }
}

void WriteExposedTransforms(AvatarBindingSet& avatarSet, const GenericBindingSet& set, const SkeletonPose& pose)
{
    for (uint64_t i = 0; i < avatarSet.exposedCount; ++i)
    {
        const ExposedTransform& exposed = avatarSet.exposedTransforms[i];
        if (exposed.transform == nullptr || exposed.poseNodeIndex < 0 || uint32_t(exposed.poseNodeIndex) >= pose.m_Count)
            continue;
        const xform& x = pose.m_X.Get()[exposed.poseNodeIndex];
        const float4 q = NormalizedRotation(x.q);
        exposed.transform->SetPositionAndRotation(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf{q.x, q.y, q.z, q.w});
        // The flags share the index of the exposed transforms. Scale is written only where the
        // node or one of its ancestors has a scale curve, and other transforms keep the scale they
        // have.
        if (i < set.exposedScaleFlagCount && set.exposedScaleFlags[i] != 0)
        {
            Vector3f scale(x.s.x, x.s.y, x.s.z);
            if (const Transform* parent = exposed.transform->GetParent())
            {
                const Vector3f p = parent->GetLocalScale();
                // The pose scale is turned into a local one by dividing out the local scale of the
                // direct parent: a pose scale of (2, 2, 2) under a parent of (2, 1, 1) gives (1,
                // 2, 2).
                scale = Vector3f(scale.x / p.x, scale.y / p.y, scale.z / p.z);
            }
            exposed.transform->SetLocalScale(scale);
        }
    }
}

void WriteFloatValues(GenericBindingSet& set, const ValueArray& values)
{
    // Groups the notifications: AfterLoad runs once for a run of changed records with the same
    // target. If the changed records belong to A, A and B, A is called when B comes up and B after
    // the loop. Records whose value did not change are left out.
    Object* previous = nullptr;
    for (uint64_t i = 0; i < set.floatCount && i < values.m_FloatCount; ++i)
    {
        const BoundCurve& record = set.floatRecords[i];
        if (record.customType == kBoundCurveUnbound)
            continue;
        if (!WriteFloat(record, values.m_FloatValues.Get()[i]))
            continue;
        Object* target = record.targetObject;
        if (target != nullptr && target->IsDerivedFromClassID(ClassID::RectTransform))
        {
            Transform* transform = static_cast<Transform*>(target);
            // The float went straight into the field, past the transform's setters. Storing its
            // own position again gives the transform a pending change without moving it.
            transform->StoreLocalPositionPending(transform->GetLocalPosition());
        }
        if (target != previous)
        {
            if (previous != nullptr)
                previous->AfterLoad(16);
            previous = target;
        }
    }
    if (previous != nullptr)
        previous->AfterLoad(16);
}

void WriteObjectReferenceValues(GenericBindingSet& set, const ValueArray& values)
{
    // Groups the AfterLoad calls in the same way as the float values. The integers written here
    // are instance IDs.
    Object* previous = nullptr;
    for (uint64_t i = 0; i < set.objectReferenceCount && i < values.m_IntCount; ++i)
    {
        const BoundCurve& record = set.objectReferenceRecords[i];
        if (record.customType == kBoundCurveUnbound)
            continue;
        if (!WriteObjectReference(record, values.m_IntValues.Get()[i]))
            continue;
        if (record.targetObject != previous)
        {
            if (previous != nullptr)
                previous->AfterLoad(16);
            previous = record.targetObject;
        }
    }
    if (previous != nullptr)
        previous->AfterLoad(16);
}

float ReadFloat(const BoundCurve& record)
{
    switch (record.customType)
    {
    // Transform curves have several components and are read from the transform itself, so they
    // give 0 here.
    case kBoundCurveUnbound:
    case kBoundCurvePosition:
    case kBoundCurveRotation:
    case kBoundCurveScale:
        return 0.0f;
    case kBoundCurveFloat:
        // The pointer is used unchecked. This relies on the destroy callback, which makes the
        // record unbound when its target goes away.
        return *static_cast<const float*>(record.targetPtr);
    case kBoundCurveBool:
        return *static_cast<const uint8_t*>(record.targetPtr) != 0 ? 1.0f : 0.0f;
    case kBoundCurveGameObjectActive:
        return static_cast<const Quarn::GameObject*>(record.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return record.customBinding != nullptr ? record.customBinding->GetFloatValue(record) : 0.0f;
    }
}

// Returns true only when a raw field was changed, which tells the caller to call AfterLoad on the
// target. Active state and custom bindings go through a call of their own and return false even
// though they wrote.
bool WriteFloat(const BoundCurve& record, float value)
{
    switch (record.customType)
    {
    case kBoundCurveUnbound:
    case kBoundCurvePosition:
    case kBoundCurveRotation:
    case kBoundCurveScale:
    case kBoundCurveObjectReference:
        return false;
    case kBoundCurveFloat:
    {
        float& field = *static_cast<float*>(record.targetPtr);
        // A NaN compares unequal to everything, so it is reported as a change on each write.
        const bool changed = field != value;
        field = value;
        return changed;
    }
    case kBoundCurveBool:
    {
        uint8_t& field = *static_cast<uint8_t*>(record.targetPtr);
        // Anything further than 0.001 from zero counts as true, on either side: 0.5 and -0.5 store
        // 1, and 0.0005 stores 0.
        const uint8_t stored = value > 0.001f || value < -0.001f ? 1 : 0;
        const bool changed = field != stored;
        field = stored;
        return changed;
    }
    case kBoundCurveGameObjectActive:
        static_cast<Quarn::GameObject*>(record.targetObject)->SetActive(value > 0.001f || value < -0.001f);
        return false;
    default:
        if (record.customBinding != nullptr)
            record.customBinding->SetFloatValue(record, value);
        return false;
    }
}

int ReadObjectReference(const BoundCurve& record)
{
    if (record.customType == kBoundCurveObjectReference)
    {
        ScriptingObjectPtr held = *static_cast<ScriptingObjectPtr*>(record.targetPtr);
        // An ID of 0 stands for no object.
        return held != nullptr ? ScriptingObjectGetInstanceID(held) : 0;
    }
    if (IsCustomKind(record.customType) && record.customBinding != nullptr)
        return record.customBinding->GetPPtrValue(record);
    return 0;
}

bool WriteObjectReference(const BoundCurve& record, int instanceID)
{
    if (record.customType == kBoundCurveObjectReference)
    {
        // The field is typed for the engine class the cache recorded: any
        // other object stores null.
        Object* object = PPtr<Object>(instanceID).Dereference();
        // For this kind the attribute holds the class ID of the field. If it is zero or negative
        // no object is accepted, and the field is set to null.
        const int fieldClass = int(int32_t(record.attribute));
        if (object != nullptr && (fieldClass <= 0 || !object->IsDerivedFromClassID(fieldClass)))
            object = nullptr;
        ScriptingObjectPtr wrapper = object != nullptr ? GetOrCreateScriptingObject(object) : nullptr;
        ScriptingObjectPtr& field = *static_cast<ScriptingObjectPtr*>(record.targetPtr);
        // Compares wrappers, so writing the object the field already refers to is not reported as
        // a change.
        const bool changed = field != wrapper;
        field = wrapper;
        return changed;
    }
    if (IsCustomKind(record.customType) && record.customBinding != nullptr)
        record.customBinding->SetPPtrValue(record, instanceID);
    return false;
}
} // namespace AnimatorBinder
