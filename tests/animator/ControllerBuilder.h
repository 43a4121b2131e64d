#pragma once
// Avatar and controller constants for the tests: a generic avatar (a chain
// of named nodes, optionally with a root-motion bone), a humanoid one over
// the test humanoid, and controllers of layers over state machines made by
// the state machine builder. Everything lives until the builder goes.
#include "GaitworkBuilder.h"
#include "HumanoidBuilder.h"
#include "StateMachineBuilder.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include "animator/gaitwork/ControllerEvaluation.h"
#include <cstdint>
#include <memory>
#include <vector>

namespace gaitworktest
{
struct LayerDesc
{
    uint32_t machine = 0; // gaitwork::kNoStateMachine for none
    uint32_t motionSet = 0;
    uint32_t blending = gaitwork::kLayerBlendingModeOverride;
    float weight = 1.0f;
    bool timing = false;
    gaitwork::HumanPoseMask mask = gaitwork::FullHumanPoseMask();
};

struct ControllerDesc
{
    std::vector<MachineDesc> machines;
    std::vector<LayerDesc> layers;
    std::vector<ValueDesc> parameters;
};

class ControllerBuilder
{
public:
    ControllerBuilder() : m_Alloc(1 << 16) {}

    // Parameters get default values 0 / false; layers and machines as given.
    gaitwork::ControllerConstant* Controller(const ControllerDesc& desc);

    // A chain of nodes named "n0", "n1", ... (node i the child of i - 1),
    // with its identity pose. rootMotionBone -1: none; otherwise the root
    // motion skeleton is the chain from the root to that bone.
    gaitwork::AvatarConstant* GenericAvatar(uint32_t nodes, int32_t rootMotionBone = -1);
    // The test humanoid; avatarSkeleton false leaves m_AvatarSkeleton null,
    // otherwise the avatar's skeleton is the humanoid skeleton itself.
    gaitwork::AvatarConstant* HumanoidAvatar(bool avatarSkeleton = true, int32_t rootMotionBone = -1);

    Humanoid& humanoid();
    StateMachineBuilder& machines() { return m_Machines; }
    ConstantBuilder& constants() { return m_Constants; }
    gaitwork::memory::ChainedAllocator& Allocator() { return m_Alloc; }

private:
    template<class T>
    T* New(uint32_t count = 1);

    gaitwork::memory::ChainedAllocator m_Alloc;
    StateMachineBuilder m_Machines;
    ConstantBuilder m_Constants;
    std::unique_ptr<Humanoid> m_Humanoid;
};

// Node name hashes of GenericAvatar.
uint32_t GenericNodeID(uint32_t node);

// A clip of the animation set and the curves that drive each bound slot
// (-1: none), per kind of slot.
struct RigClip
{
    const gaitwork::ClipMuscleConstant* clip = nullptr;
    std::vector<int16_t> positions, quaternions, scales, floats, ints;
    std::vector<int32_t> objectIDs;
};

// One Animator's controller bound and ready to step: the animation set and
// bindings over the given clips, every avatar and controller block, and the
// frame order of the update pass. The constants are checked first.
class ControllerRig
{
public:
    ControllerRig(gaitwork::ControllerConstant* controller, gaitwork::AvatarConstant* avatar,
                  const gaitwork::ValueArrayConstant* bound, std::vector<RigClip> clips, bool hierarchy = true);
    ~ControllerRig();
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    // The state machines, the layers and the avatar's move, as one frame.
    void Step(float deltaTime);
    void StepStateMachines(float deltaTime);
    void StepLayers();

    gaitwork::ValueArray& defaults() { return *m_Defaults; }
    // Copies the defaults into every layer's stored result, as the binding
    // does; call after changing defaults() before the first step.
    void ResetLayerResults();
    gaitwork::AvatarInput& input() { return *m_Input; }
    gaitwork::AvatarOutput& output() { return *m_Output; }
    gaitwork::AvatarMemory& avatarMemory() { return *m_AvatarMemory; }
    gaitwork::AvatarWorkspace& avatarWorkspace() { return *m_AvatarWorkspace; }
    gaitwork::ControllerMemory& memory() { return *m_Memory; }
    gaitwork::ControllerWorkspace& workspace() { return *m_Workspace; }
    gaitwork::ClipMemorySet& clipMemories() { return *m_ClipMemories; }
    gaitwork::ControllerBindings& bindings() { return m_Bindings; }
    gaitwork::AnimationSet& animationSet() { return m_Set; }
    gaitwork::StateMachineOutput& machineOutput(uint32_t i) { return *m_Workspace->m_StateMachineOutput[i]; }
    gaitwork::StateMachineMemory& machineMemory(uint32_t i) { return *m_Memory->m_StateMachineMemory.Get()[i]; }
    std::vector<int32_t>& parameterMap() { return m_ParameterMap; }

private:
    gaitwork::memory::GaitworkAllocator m_Heap{kMemAnimation};
    std::vector<RigClip> m_RigClips;
    std::vector<gaitwork::AnimationSetClip> m_Clips;
    std::vector<const gaitwork::ClipMuscleConstant*> m_ClipList;
    std::vector<int32_t> m_ParameterMap;
    gaitwork::AnimationSet m_Set;
    gaitwork::ControllerBindings m_Bindings;
    gaitwork::ValueArray* m_Defaults = nullptr;
    gaitwork::AvatarInput* m_Input = nullptr;
    gaitwork::AvatarOutput* m_Output = nullptr;
    gaitwork::AvatarMemory* m_AvatarMemory = nullptr;
    gaitwork::AvatarWorkspace* m_AvatarWorkspace = nullptr;
    gaitwork::ControllerMemory* m_Memory = nullptr;
    gaitwork::ControllerWorkspace* m_Workspace = nullptr;
    gaitwork::ClipMemorySet* m_ClipMemories = nullptr;
};
} // namespace gaitworktest
