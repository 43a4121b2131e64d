#pragma once
#include "core/threads/JobScheduler.h"
#include "scene/Object.h"
#include <cstdint>

class Animator;
class IAnimationBinding;
class SharedMeshData;
class Matrix4x4f;

// The skeletal animation module's services for renderers that skin against
// an animator's skeleton. The module installs its implementation in the
// module interface record (SetIAnimation) when it starts and removes it at
// clean-up; while GetIAnimation answers null there is no skeleton to bind.
class IAnimation : public NonCopyable
{
public:
    // Maps each bone name hash to the index of the skeleton node of that
    // name; false (with a report) unless every hash is found.
    virtual bool ResolveBoneIndices(Animator& animator, const uint32_t* boneHashes, int count, uint16_t* outIndices) = 0;
    // Makes the binding answer for the animated properties of that kind on
    // objects of the class.
    virtual void RegisterBinding(int classID, int bindingType, IAnimationBinding* binding) = 0;
    // The fence of the work pending on the animator's bound data: skin-matrix
    // jobs run after it, and a renderer that schedules one stores the job's
    // fence here, so that the animator waits for it before its next pass
    // rewrites the pose (or its bindings are released).
    virtual JobFence& GetBindingFence(Animator& animator) = 0;
    virtual ~IAnimation() = default;
};

// The record of one skin-matrix job. The renderer allocates it under
// kMemTempJobAlloc (it is freed on a worker thread) and the job frees it.
// The job writes boneCount matrices: the root's inverse world pose times each
// bone's world pose, times the bone's bind pose when skinData is set; it then
// drops the record's reference to skinData.
struct AnimatedPoseJobRecord
{
    Animator* animator;
    const uint16_t* boneIndices;  // skeleton node of each bone
    int32_t rootIndex;            // skeleton node of the renderer
    int32_t boneCount;
    SharedMeshData* skinData;     // one reference held by the record, or null
    Matrix4x4f* outMatrices;
};

// The skin-matrix job function the animation module installs when it starts
// (null while it is absent or after its clean-up).
JobFunc* GetAnimatedPoseJobFunction();
void SetAnimatedPoseJobFunction(JobFunc* function);
