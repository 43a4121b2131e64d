/*
 * Builds avatar and controller constants in the builder's own allocator and binds them, with a set
 * of clips, into a rig that tests can step frame by frame. The rig's constructor validates the
 * controller and the avatar before it creates any memory, workspace or output from them, and the
 * controller blocks share one clip set and one layout of bound values. A frame has two halves: the
 * state machine step leaves its results in the workspace and the layer step reads them there, so
 * their order is fixed. A test may run one half, change the shared memory, input or output, and
 * then run the other.
 */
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
    // A count of 0 still allocates room for one element, so an empty list gets a real block while
    // the loop below constructs nothing. The alignment is raised to at least 16.
    T* p = static_cast<T*>(m_Alloc.Allocate(sizeof(T) * (count == 0 ? 1 : count), alignof(T) < 16 ? 16 : alignof(T)));
    for (uint32_t i = 0; i < count; ++i)
        new (p + i) T();
    return p;
}

uint32_t GenericNodeID(uint32_t node)
{
    // Node 2 hashes the text n2. GenericAvatar takes its IDs from here too, so a test can name a
    // node by its number.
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
        // The index is stored as given, kNoStateMachine included. Two layers with the same index
        // share one machine, which is how synchronized layers are made.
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
    // The default values take their layout from the parameter list, so that list has to be built
    // first.
    controller->m_DefaultValues = CreateValueArray(parameters, m_Alloc);
    return controller;
}

AvatarConstant* ControllerBuilder::GenericAvatar(uint32_t nodes, int32_t rootMotionBone)
{
    std::vector<SkeletonNode> list(nodes);
    std::vector<uint32_t> ids(nodes);
    for (uint32_t i = 0; i < nodes; ++i)
    {
        // Node 0 gets parent -1 and is the root; node 2 gets parent 1.
        list[i].m_ParentId = int32_t(i) - 1;
        ids[i] = GenericNodeID(i);
    }
    Skeleton* skeleton = BuildSkeleton(m_Alloc, list, ids);
    SkeletonPose* pose = CreateSkeletonPose(skeleton, m_Alloc);
    Skeleton* rootMotion = nullptr;
    if (rootMotionBone >= 0)
    {
        // Bone 2 needs nodes 0 to 2, so three entries are copied. The bone has to be less than the
        // node count, or the ranges run past the end of both lists.
        const uint32_t chain = uint32_t(rootMotionBone) + 1;
        rootMotion = BuildSkeleton(m_Alloc, std::vector<SkeletonNode>(list.begin(), list.begin() + chain),
                                   std::vector<uint32_t>(ids.begin(), ids.begin() + chain));
    }
    return CreateAvatarConstant(skeleton, pose, pose, nullptr, rootMotion, rootMotionBone, xform(), m_Alloc);
}

Humanoid& ControllerBuilder::humanoid()
{
    // Made on first use and then kept, so all humanoid avatars of one builder are made over the
    // same body, and a test can adjust that body before it asks for an avatar.
    if (!m_Humanoid)
        m_Humanoid = std::make_unique<Humanoid>();
    return *m_Humanoid;
}

AvatarConstant* ControllerBuilder::HumanoidAvatar(bool avatarSkeleton, int32_t rootMotionBone)
{
    Humanoid& body = humanoid();
    Skeleton* skeleton = avatarSkeleton ? body.human().m_Skeleton.Get() : nullptr;
    SkeletonPose* pose = avatarSkeleton ? body.human().m_SkeletonPose.Get() : nullptr;
    // Without an avatar skeleton this is null even when a bone index is given.
    Skeleton* rootMotion = rootMotionBone >= 0 ? skeleton : nullptr;
    return CreateAvatarConstant(skeleton, pose, pose, &body.human(), rootMotion, rootMotionBone, xform(), m_Alloc);
}
} // namespace gaitworktest

namespace gaitworktest
{
ControllerRig::ControllerRig(ControllerConstant* controller, AvatarConstant* avatar,
                             const ValueArrayConstant* bound, std::vector<RigClip> clips, bool hierarchy)
    : m_RigClips(std::move(clips))
{
    for (uint32_t i = 0; i < m_RigClips.size(); ++i)
    {
        // The set's entries keep raw pointers into the vectors of this element, so m_RigClips must
        // not grow, nor its maps be resized, once this loop is done.
        RigClip& rc = m_RigClips[i];
        AnimationSetClip entry;
        entry.m_Clip = rc.clip;
        // A null clip keeps its place in the set and counts no curves, which lets tests play a
        // clip that is absent.
        entry.m_BoundCurveCount = rc.clip != nullptr ? ClipCurveCount(*rc.clip) : 0;
        entry.m_ClipIndex = int32_t(i);
        // Every map covers its kind's slots; missing entries are -1.
        rc.positions.resize(bound->m_Count, -1);
        // Each list is sized by the full count of bound values, whatever its kind. With three
        // bound values a list of {0} becomes {0, -1, -1}. The pointers below are taken after the
        // resizing, since that may move the data.
        rc.quaternions.resize(bound->m_Count, -1);
        rc.scales.resize(bound->m_Count, -1);
        rc.floats.resize(bound->m_Count, -1);
        rc.ints.resize(bound->m_Count, -1);
        entry.m_PositionIndex = rc.positions.data();
        entry.m_QuaternionIndex = rc.quaternions.data();
        entry.m_ScaleIndex = rc.scales.data();
        entry.m_FloatIndex = rc.floats.data();
        entry.m_IntIndex = rc.ints.data();
        entry.m_ObjectIDs = reinterpret_cast<const uint8_t*>(rc.objectIDs.data());
        entry.m_ObjectIDCount = uint32_t(rc.objectIDs.size());
        m_Clips.push_back(entry);
        m_ClipList.push_back(rc.clip);
    }
    m_Set.m_ClipCount = uint32_t(m_Clips.size());
    // The evaluation trusts checked constants only.
    ValidateControllerConstant(*controller, m_Set.m_ClipCount, 0);
    ValidateAvatarConstant(*avatar, 0);
    // Taken after the last push_back, because growing the vector can move its entries.
    m_Set.m_Clips = m_Clips.data();
    m_Set.m_LayerCount = controller->m_LayerCount;
    bool curves = false;
    for (const RigClip& rc : m_RigClips)
        curves = curves || (rc.clip != nullptr && HasMotionCurves(*rc.clip));
    m_Set.m_HasRootMotionCurves = curves;
    const ValueArrayConstant* parameters = controller->m_Values.Get();
    m_ParameterMap.assign(parameters != nullptr ? parameters->m_Count : 0, -1);
    m_Set.m_ParameterMap = m_ParameterMap.data();

    // One flag decides this for the memory, the workspace and the motion output, so the three
    // agree. For a generic avatar without a root-motion bone, a single clip with motion curves is
    // enough to turn it on.
    const bool rootMotion = avatar->isHuman() || avatar->m_RootMotionBoneIndex != -1 || curves;
    m_Defaults = CreateValueArray(bound, m_Heap);
    m_Bindings.m_BoundValues = bound;
    m_Bindings.m_DefaultValues = m_Defaults;
    m_Bindings.m_Avatar = avatar;
    m_Bindings.m_Controller = controller;
    m_Bindings.m_AnimationSet = &m_Set;

    m_AvatarMemory = CreateAvatarMemory(avatar, m_Heap);
    m_Input = CreateAvatarInput(avatar, m_Heap);
    m_AvatarWorkspace = CreateAvatarWorkspace(avatar, m_Heap);
    m_Output = CreateAvatarOutput(avatar, hierarchy, m_Heap);
    m_Memory = CreateControllerMemory(controller, avatar, &m_Set, bound, rootMotion, m_Heap);
    // The evaluation calls get only the avatar's memory and workspace, and reach the controller's
    // blocks through these two links, so both must be set before the first step.
    m_AvatarMemory->m_ControllerMemory = m_Memory;
    m_Workspace = CreateControllerWorkspace(controller, avatar, &m_Set, bound, rootMotion, m_Heap);
    m_AvatarWorkspace->m_ControllerWorkspace = m_Workspace;
    m_ClipMemories = CreateClipMemorySet(&m_Set, false, m_Heap);
    m_Output->m_DynamicValuesOutput = CreateValueArray(bound, m_Heap);
    if (rootMotion)
        m_Output->m_MotionOutput = new (m_Heap.Allocate(sizeof(RootMotionRecord), 16)) RootMotionRecord();
    const uint32_t layers = controller->m_LayerCount;
    if (layers != 0)
    {
        m_Input->m_GotoStateInfos =
            static_cast<GotoStateRequest*>(m_Heap.Allocate(sizeof(GotoStateRequest) * layers, alignof(GotoStateRequest)));
        for (uint32_t i = 0; i < layers; ++i)
            new (&m_Input->m_GotoStateInfos[i]) GotoStateRequest();
    }
}

void ControllerRig::ResetLayerResults()
{
    for (uint32_t i = 0; i < m_Memory->m_LayerCount; ++i)
    {
        ValueArrayCopy(m_Defaults, m_Memory->m_BlendingStateArray.Get()[i].m_DynamicValuesBlending.Get());
        ValueArrayCopy(m_Defaults, m_Memory->m_InteruptedTransitionsBlendingStateArray.Get()[i].m_DynamicValuesBlending.Get());
    }
}

ControllerRig::~ControllerRig()
{
    DestroyClipMemorySet(m_ClipMemories, m_Heap);
    DestroyControllerWorkspace(m_Workspace, m_Heap);
    DestroyAvatarOutput(m_Output, m_Heap);
    DestroyAvatarInput(m_Input, m_Heap);
    DestroyControllerMemory(m_Memory, m_Heap);
    FreeBlock(m_AvatarMemory, m_Heap);
    DestroyAvatarWorkspace(m_AvatarWorkspace, m_Heap);
    DestroyValueArray(m_Defaults, m_Heap);
}

void ControllerRig::StepStateMachines(float deltaTime)
{
    // Counts 0, 1, 2 and then stays at 2, so the first step can be told from the later ones.
    m_Memory->m_FirstEval = m_Memory->m_FirstEval == 0 ? 1 : 2;
    m_Input->m_DeltaTime = deltaTime;
    EvaluateStateMachines(m_Bindings.m_Avatar, *m_Input, m_Output, *m_AvatarMemory, *m_AvatarWorkspace,
                          m_Bindings.m_Controller, m_ClipList.data());
}

void ControllerRig::StepLayers()
{
    EvaluateControllerLayers(m_Bindings, *m_Input, *m_Output, *m_AvatarMemory, *m_AvatarWorkspace, *m_ClipMemories);
    ApplyRootMotionToAvatar(m_Bindings.m_Avatar, m_Input, *m_Output, *m_AvatarMemory, m_AvatarWorkspace);
    // Cleared last, so that both calls above still see the first frame as such. It is a different
    // flag from the one in the controller memory.
    m_AvatarMemory->m_FirstEval = false;
}

void ControllerRig::Step(float deltaTime)
{
    StepStateMachines(deltaTime);
    StepLayers();
}
} // namespace gaitworktest
