#include "ControllerBuilder.h"
#include "animator/gaitwork/NameHash.h"
#include <new>
#include <string>

using namespace gaitwork;

namespace gaitworktest
{
template<class T>
T* ControllerBuilder::New(uint32_t count)
{
    T* p = static_cast<T*>(m_Alloc.Allocate(sizeof(T) * (count == 0 ? 1 : count), alignof(T) < 16 ? 16 : alignof(T)));
    for (uint32_t i = 0; i < count; ++i)
        new (p + i) T();
    return p;
}

uint32_t GenericNodeID(uint32_t node)
{
    return NameHash(("n" + std::to_string(node)).c_str());
}

ControllerConstant* ControllerBuilder::Controller(const ControllerDesc& desc)
{
    ControllerConstant* controller = New<ControllerConstant>();
    controller->m_StateMachineCount = uint32_t(desc.machines.size());
    auto* machines = New<OffsetPtr<StateMachineConstant>>(controller->m_StateMachineCount);
    for (uint32_t i = 0; i < controller->m_StateMachineCount; ++i)
        machines[i] = m_Machines.Machine(desc.machines[i]);
    controller->m_StateMachineArray = machines;

    controller->m_LayerCount = uint32_t(desc.layers.size());
    auto* layers = New<OffsetPtr<LayerConstant>>(controller->m_LayerCount);
    for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
    {
        const LayerDesc& d = desc.layers[i];
        LayerConstant* layer = New<LayerConstant>();
        layer->m_StateMachineIndex = d.machine;
        layer->m_StateMachineMotionSetIndex = d.motionSet;
        layer->m_BodyMask = d.mask;
        layer->m_SkeletonMask = New<SkeletonMask>();
        layer->m_LayerBlendingMode = d.blending;
        layer->m_DefaultWeight = d.weight;
        layer->m_SyncedLayerAffectsTiming = d.timing;
        layers[i] = layer;
    }
    controller->m_LayerArray = layers;

    ValueArrayConstant* parameters = m_Constants.Values(desc.parameters);
    controller->m_Values = parameters;
    controller->m_DefaultValues = CreateValueArray(parameters, m_Alloc);
    return controller;
}

AvatarConstant* ControllerBuilder::GenericAvatar(uint32_t nodes, int32_t rootMotionBone)
{
    std::vector<SkeletonNode> list(nodes);
    std::vector<uint32_t> ids(nodes);
    for (uint32_t i = 0; i < nodes; ++i)
    {
        list[i].m_ParentId = int32_t(i) - 1;
        ids[i] = GenericNodeID(i);
    }
    Skeleton* skeleton = BuildSkeleton(m_Alloc, list, ids);
    SkeletonPose* pose = CreateSkeletonPose(skeleton, m_Alloc);
    Skeleton* rootMotion = nullptr;
    if (rootMotionBone >= 0)
    {
        const uint32_t chain = uint32_t(rootMotionBone) + 1;
        rootMotion = BuildSkeleton(m_Alloc, std::vector<SkeletonNode>(list.begin(), list.begin() + chain),
                                   std::vector<uint32_t>(ids.begin(), ids.begin() + chain));
    }
    return CreateAvatarConstant(skeleton, pose, pose, nullptr, rootMotion, rootMotionBone, xform(), m_Alloc);
}

Humanoid& ControllerBuilder::humanoid()
{
    if (!m_Humanoid)
        m_Humanoid = std::make_unique<Humanoid>();
    return *m_Humanoid;
}

AvatarConstant* ControllerBuilder::HumanoidAvatar(bool avatarSkeleton, int32_t rootMotionBone)
{
    Humanoid& body = humanoid();
    Skeleton* skeleton = avatarSkeleton ? body.human().m_Skeleton.Get() : nullptr;
    SkeletonPose* pose = avatarSkeleton ? body.human().m_SkeletonPose.Get() : nullptr;
    Skeleton* rootMotion = rootMotionBone >= 0 ? skeleton : nullptr;
    return CreateAvatarConstant(skeleton, pose, pose, &body.human(), rootMotion, rootMotionBone, xform(), m_Alloc);
}
} // namespace gaitworktest
