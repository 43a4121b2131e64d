#pragma once
// The bindings of an Animator's evaluated values to its scene: skeleton
// nodes of the avatar to transforms, transform curves of the controller to
// transforms, and float and object-reference curves to properties (through
// the binding cache). Built when the Animator binds, written every evaluated
// frame, emptied entry by entry when a bound object is destroyed.
#include "animation/AnimationClip.h"
#include "animation/IAnimationBinding.h"
#include "animator/gaitwork/AnimationSet.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include <cstdint>

class Transform;

// Kinds of a bound value record.
enum BoundCurveKind
{
    kBoundCurveUnbound = 0,
    kBoundCurvePosition = 1,
    kBoundCurveRotation = 2,
    kBoundCurveScale = 3,
    kBoundCurveFloat = 5,
    kBoundCurveBool = 6,
    kBoundCurveGameObjectActive = 7,
    kBoundCurveObjectReference = 9,
};

struct TransformCurveBinding
{
    uint32_t pathHash;
    int32_t kind; // 1 position, 2 rotation, 3 scale
};

// What a controller offers for binding its clips' curves. The value
// constant lists the float records first, then the int (object-reference)
// records, then one record per transform binding in binding order, so that
// the trailing constant transform curves that are not bound are its last
// records.
struct AnimationSetBindings
{
    uint32_t floatBindingCount = 0;
    const GenericBinding* floatBindings = nullptr;
    uint32_t objectReferenceBindingCount = 0;
    const GenericBinding* objectReferenceBindings = nullptr;
    uint32_t firstConstantTransformCurve = 0;
    uint32_t transformBindingCount = 0;
    const TransformCurveBinding* transformBindings = nullptr;
    // 3 per position or scale, 4 per rotation, from the first constant curve on.
    uint32_t constantValueCount = 0;
    const float* constantValues = nullptr;
    const gaitwork::ValueArrayConstant* values = nullptr;
    const gaitwork::AnimationSet* animationSet = nullptr;
};

struct ExposedTransform
{
    Transform* transform;
    int32_t nameNodeIndex;
    int32_t poseNodeIndex;
};

struct AvatarBindingSet
{
    uint32_t nodeCount = 0;
    Transform** nodeTransforms = nullptr;
    int32_t boundFlags = 0;
    int32_t rootObject = 0;
    uint64_t exposedCount = 0;
    ExposedTransform* exposedTransforms = nullptr;
};

struct GenericBindingSet
{
    uint64_t transformCount = 0;
    BoundCurve* transformRecords = nullptr;
    uint64_t floatCount = 0;
    BoundCurve* floatRecords = nullptr;
    uint64_t objectReferenceCount = 0;
    BoundCurve* objectReferenceRecords = nullptr;
    uint64_t exposedScaleFlagCount = 0;
    uint8_t* exposedScaleFlags = nullptr;
    int32_t transformFlags = 0;
    bool hasRectTransform = false;
    // The evaluation's view of the bound values: the bound value constant
    // (a copy of the first bound records), the values the scene had at
    // binding, the skeleton node slots and the layer root-motion flags.
    gaitwork::ControllerBindings valueMask;
    bool constantsSkipped = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};

// The Animator's binding functions: building the bound records of an avatar
// and a controller, and reading and writing their values (apart from the
// legacy component's AnimationBinding records).
namespace AnimatorBinder
{
// --- building ---
AvatarBindingSet* CreateSkeletonBindings(Transform& root, const gaitwork::AvatarConstant* avatar,
                                         gaitwork::memory::Allocator& alloc);
AvatarBindingSet* CreateTransformBindings(Transform& root, const gaitwork::AvatarConstant* avatar,
                                          gaitwork::memory::Allocator& alloc);
GenericBindingSet* CreateGenericBindings(const AnimationSetBindings& bindings, Transform& root,
                                         const gaitwork::AvatarConstant* avatar,
                                         const gaitwork::ControllerConstant* controller, bool allowConstantSkipping,
                                         gaitwork::memory::Allocator& alloc);
GenericBindingSet* BindGenericCurves(const AnimationSetBindings& bindings, Transform& root,
                                     const gaitwork::AvatarConstant* avatar,
                                     const gaitwork::ControllerConstant* controller, AvatarBindingSet& avatarSet,
                                     bool allowConstantSkipping, gaitwork::memory::Allocator& alloc);
void DestroyAvatarBindingSet(AvatarBindingSet* set, gaitwork::memory::Allocator& alloc);
void DestroyGenericBindingSet(GenericBindingSet* set, gaitwork::memory::Allocator& alloc);
void UnregisterBoundTransforms(AvatarBindingSet& set);
void UnregisterBoundTargets(GenericBindingSet& set);

// --- write-back ---
void WriteTransformValues(GenericBindingSet& set, const gaitwork::ValueArray& values, const Transform* root);
void WriteRootTransformValues(GenericBindingSet& set, const gaitwork::ValueArray& values, Transform& root,
                              bool skipPositionAndRotation);
bool HasRootTransformCurves(const GenericBindingSet& set, bool skipPositionAndRotation);
void FlushTransformChanges(Transform& transform);
void WriteSkeletonPose(AvatarBindingSet& set, const gaitwork::SkeletonPose& pose);
void WriteExposedTransforms(AvatarBindingSet& avatarSet, const GenericBindingSet& set, const gaitwork::SkeletonPose& pose);
void WriteFloatValues(GenericBindingSet& set, const gaitwork::ValueArray& values);
void WriteObjectReferenceValues(GenericBindingSet& set, const gaitwork::ValueArray& values);

// --- one record ---
float ReadFloat(const BoundCurve& record);
// True when the stored value changed.
bool WriteFloat(const BoundCurve& record, float value);
int ReadObjectReference(const BoundCurve& record);
bool WriteObjectReference(const BoundCurve& record, int instanceID);
} // namespace AnimatorBinder
