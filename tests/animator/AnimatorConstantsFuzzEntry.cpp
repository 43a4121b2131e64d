/*
 * Turns arbitrary bytes into an avatar or controller constant and, if the conversion succeeds,
 * animates it for four frames with a partner built here. The first input byte chooses the kind,
 * the reader and the partner, and the remaining bytes are the stored form. The seed function goes
 * the other way and writes a complete constant to bytes, without that leading byte. Both entry
 * points run the initialisation first, because it registers the renames for the stored types.
 */
#include "AnimatorConstantsFuzzEntry.h"
#include "ControllerBuilder.h"
#include "MuscleClipBuilder.h"
#include "StateMachineTestSupport.h"
#include "animator/ControllerConstantStore.h"
#include "tests/support/FuzzProcess.h"
#include "tests/support/FuzzTransfer.h"
#include <memory>

using namespace gaitwork;
using namespace gaitworktest;

namespace
{
// Used both as the length of the clip list and as the clip count given to FromStored, so the two
// always agree.
constexpr uint32_t kClipCount = 8;

// Clips of every kind the leaves meet: a muscle clip with root motion and a
// looping, loop-blended generic clip of two floats and a position.
struct Clips
{
    // The list keeps pointers to the clips these builders make, so the builders are members and
    // live as long as it does.
    MuscleClipBuilder humanBuilder, genericBuilder;
    std::vector<RigClip> list;

    Clips()
    {
        const ClipMuscleConstant* human = humanBuilder.Channel(0, 0.0f, 1.0f)
                                              .Channel(7 + 1, 1.0f)
                                              .Channel(42 + 3, 0.1f, 0.2f)
                                              .Channel(14 + 1, 0.2f)
                                              .Build();
        ClipMuscleConstant* generic =
            genericBuilder.StreamedCurves(5).Frame(0.0f, {{0, 0, 0, 1, 0}, {1, 0, 0, 2, 1}, {2, 0, 1, 0, 0}}).Build();
        generic->m_LoopTime = true;
        generic->m_LoopBlend = true;
        for (uint32_t c = 0; c < kClipCount; ++c)
        {
            RigClip clip;
            // Even slots share the muscle clip and odd slots the generic one, so a blend of clips
            // 0 and 1 mixes both kinds.
            clip.clip = c % 2 == 0 ? human : generic;
            clip.floats = {0, 1};
            clip.positions = {2};
            clip.ints = {4};
            clip.objectIDs = {11, 12};
            list.push_back(clip);
        }
    }
};

// A small controller for a fuzzed avatar: two states, a one-dimensional blend and an additive
// layer that uses motion set 1 of the same machine.
ControllerConstant* PartnerController(ControllerBuilder& builder)
{
    NodeDesc root;
    root.type = kBlend1D;
    root.parameter = kSpeed;
    root.children = {1, 2};
    root.thresholds = {0.0f, 1.0f};
    StateDesc a = PlayState(100, 0, {When(1, kTrigger, 0.3f)});
    a.trees = {TreeDesc{{root, Leaf(0), Leaf(1)}}};
    MachineDesc machine;
    machine.states = {a, PlayState(200, 2, {When(0, kGo, 0.2f)})};
    machine.motionSets = 2;
    ControllerDesc desc;
    desc.machines = {machine};
    LayerDesc synced;
    synced.motionSet = 1;
    synced.blending = kLayerBlendingModeAdditive;
    synced.timing = true;
    desc.layers = {LayerDesc(), synced};
    desc.parameters = {{kGo, kBoolType}, {kTrigger, kTriggerType}, {kSpeed, kFloatType}};
    return builder.Controller(desc);
}

// Covers more than the partner above, adding a 2D blend, an any-state transition, a selector and
// an int parameter. It also supplies the controller seed, so a change here changes the seed bytes.
ControllerConstant* FullController(ControllerBuilder& builder)
{
    NodeDesc root;
    root.type = kBlend2DFreeformDirectional;
    root.parameter = kSpeed;
    root.parameterY = kCycle;
    root.children = {1, 2, 3};
    root.positions = {{0, 0}, {1, 0}, {0, 1}};
    StateDesc a = PlayState(100, 0, {When(1, kGo, 0.25f), When(30000, kC)});
    a.trees = {TreeDesc{{root, Leaf(0), Leaf(1), Leaf(2)}}};
    SelectorDesc selector;
    selector.id = 500;
    selector.transitions = {{1, {{kConditionModeIf, kD}}}};
    MachineDesc machine;
    machine.states = {a, PlayState(200, 3)};
    machine.anyState = {When(0, kTrigger, 0.1f)};
    machine.selectors = {selector};
    machine.motionSets = 2;
    ControllerDesc desc;
    desc.machines = {machine};
    LayerDesc synced;
    synced.motionSet = 1;
    synced.blending = kLayerBlendingModeAdditive;
    synced.weight = 0.75f;
    synced.timing = true;
    desc.layers = {LayerDesc(), synced};
    desc.parameters = {{kGo, kBoolType}, {kC, kBoolType}, {kD, kBoolType}, {kTrigger, kTriggerType},
                       {kSpeed, kFloatType}, {kCycle, kFloatType}, {kCount, kIntType}};
    return builder.Controller(desc);
}

AvatarConstant* FullAvatar(ControllerBuilder& builder)
{
    return builder.HumanoidAvatar();
}

// The passes share one output, memory and workspace and run in a fixed order: the controller step,
// retargeting, IK, then the skeleton pose.
void Evaluate(ControllerConstant* controller, AvatarConstant* avatar, const Clips& clips, ControllerBuilder& builder)
{
    ValueArrayConstant* bound = builder.constants().Values(
        {{1, kFloatType}, {2, kFloatType}, {3, kPositionType}, {4, kIntType}, {5, kQuaternionType}});
    ControllerRig rig(controller, avatar, bound, clips.list, false);
    rig.input().m_FeetStabilisation = true;
    ValueArray* parameters = rig.memory().m_Values.Get();
    for (int frame = 0; frame < 4; ++frame)
    {
        // The controller may come from fuzzed data, so the parameter values can be absent.
        if (parameters != nullptr)
        {
            // Each bool flips every frame and neighbours are opposite: bool 0 runs false, true,
            // false, true. The floats go 0, 0.4, 0.8, 1.2, which ends past the top blend threshold
            // of 1.
            for (uint32_t b = 0; b < parameters->m_BoolCount; ++b)
                parameters->m_BoolValues.Get()[b] = ((frame + b) & 1) != 0;
            for (uint32_t f = 0; f < parameters->m_FloatCount; ++f)
                parameters->m_FloatValues.Get()[f] = 0.4f * float(frame);
        }
        // The third frame passes a zero time step, so the evaluation also has to cope with no time
        // going by.
        rig.Step(frame == 2 ? 0.0f : 0.1f);
        EvaluateRetarget(avatar, rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller);
        EvaluateIK(avatar, &rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller, frame == 0);
        EvaluateSkeletonPose(avatar, &rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller);
    }
}
} // namespace

void AnimatorConstantsFuzzInitialize()
{
    InitializeFuzzReadingProcess();
    static bool initialized = false;
    // Only the renames are guarded; the process setup above runs on every call.
    if (initialized)
        return;
    initialized = true;
    RegisterAvatarConstantRenames();
    RegisterControllerConstantRenames();
    RegisterStateConstantRenames();
}

// Bit 0 of the first byte picks controller over avatar, bits 1 and 2 the reader, and bit 3 the
// richer partner. For example, 13 reads a controller with reader 2 and pairs it with the humanoid
// avatar.
int AnimatorConstantsFuzzOne(const uint8_t* data, size_t size)
{
    AnimatorConstantsFuzzInitialize();
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // An input of one byte leaves this empty, and the reader still runs on it.
    bytes.assign(data + 1, data + size);
    const int reader = (selector >> 1) & 3;
    const bool humanoidPartner = (selector & 8) != 0;
    ControllerBuilder builder;
    Clips clips;
    // Holds the converted constant, so it has to outlive the Evaluate call.
    memory::ChainedAllocator alloc(4096);
    if ((selector & 1) == 0)
    {
        controllerstore::StoredAvatarConstant stored;
        TypeTree tree;
        // Readers 2 and 3 get a type tree, taken from a default-constructed prototype. For the
        // other two it stays empty.
        if (reader >= 2)
        {
            controllerstore::StoredAvatarConstant prototype;
            tree = fuzztransfer::TreeOf(prototype);
        }
        fuzztransfer::Read(stored, reader, bytes, tree);
        // A null result means the data was not accepted, and nothing is evaluated.
        if (AvatarConstant* avatar = controllerstore::FromStored(stored, alloc, 0))
            Evaluate(humanoidPartner ? FullController(builder) : PartnerController(builder), avatar, clips, builder);
    }
    else
    {
        controllerstore::StoredControllerConstant stored;
        TypeTree tree;
        if (reader >= 2)
        {
            controllerstore::StoredControllerConstant prototype;
            tree = fuzztransfer::TreeOf(prototype);
        }
        fuzztransfer::Read(stored, reader, bytes, tree);
        if (ControllerConstant* controller = controllerstore::FromStored(stored, kClipCount, alloc, 0))
            Evaluate(controller, humanoidPartner ? builder.HumanoidAvatar() : builder.GenericAvatar(4, 2), clips, builder);
    }
    return 0;
}

// Swapped bytes need an odd reader: a swapped controller seed goes with a first byte such as 3,
// which selects reader 1.
std::string AnimatorConstantsFuzzWriteSeed(bool controller, bool swapped)
{
    AnimatorConstantsFuzzInitialize();
    ControllerBuilder builder;
    if (controller)
    {
        controllerstore::StoredControllerConstant stored;
        controllerstore::ToStored(*FullController(builder), stored);
        return fuzztransfer::Write(stored, swapped);
    }
    controllerstore::StoredAvatarConstant stored;
    controllerstore::ToStored(*FullAvatar(builder), stored);
    return fuzztransfer::Write(stored, swapped);
}
