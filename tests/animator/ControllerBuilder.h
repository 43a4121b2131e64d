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
} // namespace gaitworktest
