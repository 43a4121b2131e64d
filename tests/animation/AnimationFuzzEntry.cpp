/*
 * Turns one byte string into a stored animation object, loads it and runs it, and also writes
 * well-formed strings to start from. The first byte selects the object and the reader; the rest
 * goes through that reader into a new clip, component or Animator, or straight to the network
 * provider as records. A clip is then played on a small scene hierarchy and sampled again through
 * its muscle clip. The public functions run the initialisation first, so they can be called in any
 * order. Paths in the seed clip match the hierarchy it is later played on, so the two have to
 * change together.
 */
#include "AnimationFuzzEntry.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "animation/AnimationStateNetworkProvider.h"
#include "core/utility/ModuleInterfaces.h"
#include "animation/MuscleClipTransfer.h"
#include "animator/Animator.h"
#include "animator/AnimatorAssets.h"
#include "animator/gaitwork/MuscleClip.h"
#include "animator/gaitwork/NameHash.h"
#include "animator/gaitwork/RootMotion.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>
#include "tests/support/FuzzProcess.h"
#include "tests/support/FuzzTransfer.h"

namespace
{
// T gives both the class ID and the result type, so the cast holds only while T::kClassID names T
// itself. The caller owns the object and has to destroy it.
template<class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The safe reader uses the class's own tree, generated from a fresh object.
template<class T>
void Read(T& object, int reader, const dynamic_array<uint8_t>& bytes)
{
    // Stays empty for readers 0 and 1; only the type-tree readers 2 and 3 fill it. It is held by
    // value, so the prototype can go before the read starts.
    TypeTree tree;
    if (reader >= 2)
    {
        T* prototype = Make<T>();
        tree = fuzztransfer::TreeOf(*prototype);
        DestroySingleObject(prototype);
    }
    fuzztransfer::Read(object, reader, bytes, tree);
}

using fuzztransfer::Write;

// Plays the clip (forced legacy) on a fixed hierarchy, Root (Animation) /
// A (MeshRenderer with two materials) / A/B (a script behaviour), once
// blended and once additive on a higher layer, and samples it at a few
// times. Everything made here is destroyed again.
void SampleOnHierarchy(AnimationClip& clip)
{
    // Overrides whatever the stored bytes said, so that the Animation component below can play the
    // clip.
    clip.m_Legacy = true;
    Quarn::GameObject& root = CreateGameObjectWithComponents("Root", "Transform", "Animation", nullptr);
    Quarn::GameObject& a = CreateGameObjectWithComponents("A", "Transform", "MeshRenderer", nullptr);
    a.GetTransformPtr()->SetParent(root.GetTransformPtr());
    Quarn::GameObject& b = CreateGameObjectWithComponents("B", "Transform", "MonoBehaviour", nullptr);
    b.GetTransformPtr()->SetParent(a.GetTransformPtr());
    MeshRenderer* renderer = a.QueryComponent<MeshRenderer>();
    // Holds instance IDs, not pointers, so that the clean-up can look each material up again and
    // skip one that is already gone.
    std::vector<int> materials;
    renderer->SetMaterialCount(2);
    for (int i = 0; i < 2; ++i)
    {
        Quarn::Material* material = Make<Quarn::Material>();
        materials.push_back(material->GetInstanceID());
        renderer->SetMaterialID(i, material->GetInstanceID());
    }
    Animation* animation = root.QueryComponent<Animation>();
    // The same clip is listed twice to get two states from it, one for the blended and one for the
    // additive role.
    animation->m_Animations.push_back(PPtr<AnimationClip>(&clip));
    animation->m_Animations.push_back(PPtr<AnimationClip>(&clip));
    // Indices 0 and 1 are used without further checks below, so both states have to exist.
    if (animation->GetStateCount() == 2)
    {
        AnimationState* blended = animation->GetStateAtIndex(0);
        AnimationState* additive = animation->GetStateAtIndex(1);
        blended->SetEnabled(true);
        blended->SetWeight(1.0f);
        additive->SetEnabled(true);
        additive->SetWeight(0.5f);
        additive->SetLayer(1);
        additive->SetBlendMode(kBlendModeAdditive);
        const std::pair<float, float> range = clip.GetRange();
        // Covers the start, a time inside, the clip's own end, a time before the start and one far
        // past the end. The end comes from the bytes that were read, so it can be any value the
        // clip computes.
        const float times[] = {0.0f, 0.5f, range.second, -3.0f, 1.0e6f};
        for (float time : times)
        {
            // All states get the same time before the one Sample call, so blended and additive
            // values meet at the same place in the clip.
            for (int i = 0; i < animation->GetStateCount(); ++i)
                animation->GetStateAtIndex(i)->SetTime(time);
            animation->Sample();
            // A curve may switch a game object of the hierarchy off (and so
            // stop the states): play them again for the next time.
            root.SetActive(true);
            a.SetActive(true);
            b.SetActive(true);
            for (int i = 0; i < animation->GetStateCount(); ++i)
                animation->GetStateAtIndex(i)->SetEnabled(true);
        }
    }
    // Sampling gives the renderer its own copies of the materials.
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Object* material = renderer->GetMaterial(i).Dereference();
        if (material != nullptr && std::find(materials.begin(), materials.end(), material->GetInstanceID()) == materials.end())
            materials.push_back(material->GetInstanceID());
    }
    // Only the root is destroyed here, and A and B go with it as its children. The materials are
    // not part of the hierarchy and follow one by one, after the renderer that refers to them.
    DestroyObjectWithChecks(&root, true);
    for (int id : materials)
        if (Object* material = FindObjectInInstanceIDMap(id))
            DestroySingleObject(material);
}
// A component with two playing states, fed the bytes as network state
// records (as many whole records as there are, more than the states), then
// stepped and sampled.
void ReadNetworkStates(const dynamic_array<uint8_t>& bytes)
{
    // Installed by Animation::InitializeClass, so the initialisation has to come before this.
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return;
    Quarn::GameObject& root = CreateGameObjectWithComponents("Net", "Transform", "Animation", nullptr);
    Animation* animation = root.QueryComponent<Animation>();
    AnimationClip* clips[2];
    for (int i = 0; i < 2; ++i)
    {
        clips[i] = Make<AnimationClip>();
        clips[i]->SetName(i == 0 ? "One" : "Two");
        clips[i]->m_Legacy = true;
        FloatCurve x;
        x.classID = 4;
        x.attribute = "m_LocalPosition.x";
        x.curve.AddKey(Keyframe(0.0f, 0.0f));
        x.curve.AddKey(Keyframe(1.0f, 1.0f));
        clips[i]->m_FloatCurves.push_back(x);
        AnimationEvent event;
        event.time = 0.5f;
        event.functionName = "OnStep";
        clips[i]->m_Events.push_back(event);
        // Comes after the curve and the event are added, because loading works out the clip's
        // range from its curves.
        clips[i]->AfterLoad(0);
        animation->m_Animations.push_back(PPtr<AnimationClip>(clips[i]));
    }
    // Activated only once both clips are listed, so the component never runs with half of them.
    root.Activate();
    // A rest smaller than one record is dropped: with 12-byte records, 30 bytes give a count of 2
    // and leave 6 unread. Fewer than 12 bytes give 0. The count may exceed the two states, and the
    // provider has to stop at the last one.
    const int count = int(bytes.size() / sizeof(AnimationStateNetworkRecord));
    provider->ReadStates(*animation, bytes.data(), count);
    // Steps a quarter of a second past the engine's present time, so that states enabled by the
    // records have time to advance.
    animation->UpdateAnimation(GetAnimationEngineTime() + 0.25);
    animation->Sample();
    AnimationStateNetworkRecord written[2];
    // The array has room for two records, so the count is capped at 2 whatever the provider
    // reports.
    provider->WriteStates(*animation, written, std::min(2, provider->GetStateCount(*animation)));
    // The component goes before the clips, since its states still point at them.
    DestroyObjectWithChecks(&root, true);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}

// Samples the clip's muscle clip over a few times before, inside and past
// its range, and runs generic and humanoid root motion across each step.
void SampleMuscleClip(AnimationClip& clip)
{
    using namespace gaitwork;
    // A clip without a muscle clip is normal here, for instance when the bytes ended early, and
    // there is nothing to sample then.
    const ClipMuscleConstant* constant = clip.GetMuscleClip();
    if (constant == nullptr || constant->m_Clip.IsNull())
        return;
    // Memory and output come from this allocator and are not released one by one, so neither may
    // be used outside this function.
    memory::ChainedAllocator alloc(4096);
    // Both buffers are sized by the same curve count, which has to belong to the clip evaluated
    // below.
    const uint32_t count = ClipCurveCount(*constant);
    ClipMemory* memory = CreateClipMemory(*constant->m_Clip, count, alloc);
    ClipOutput* output = CreateClipOutput(count, alloc);
    // Record, pose and clip memory are kept across the loop, so each step builds on what the one
    // before left in them.
    RootMotionRecord record;
    HumanPose pose;
    // Fractions of the clip's length, where 0 is the start and 1 the stop. The order matters as
    // well: 2.6 to 0.3 jumps back, the second 0.3 is a step of no length, and 40 is a long leap
    // forward.
    const float times[] = {-1.5f, -0.25f, 0.0f, 0.3f, 0.9f, 1.1f, 2.6f, 0.3f, 0.3f, 40.0f};
    float previous = 0.0f;
    int step = 0;
    for (float t : times)
    {
        // Maps the fraction to clip time: with a start of 1 and a stop of 3, t = 1.1 gives 1 + 1.1
        // * 2 = 3.2, a little past the stop.
        const float clipTime = constant->m_StartTime + t * (constant->m_StopTime - constant->m_StartTime);
        EvaluateClip(*constant->m_Clip, clipTime, *memory, *output);
        ClipMotionInput input;
        input.m_PreviousTime = previous;
        input.m_CurrentTime = t;
        // Every third step aims at the end of the clip, the others at a point derived from t: t =
        // -0.25 gives 0.575, while t = 0.9 gives 1.15, beyond the end.
        input.m_TargetTime = step % 3 == 0 ? 1.0f : t * 0.5f + 0.7f;
        // The remainders differ for index, speed and mirroring, so the ten steps mix them: indices
        // run 0 to 5 and then 0 to 3, speed is negative at steps 3 and 7, and odd steps are
        // mirrored.
        input.m_TargetIndex = step % 6;
        input.m_Speed = step % 4 == 3 ? -1.0f : 1.0f;
        input.m_Mirror = uint8_t(step & 1);
        // The three calls share the record and the memory, so their order is part of the result.
        // The humanoid call also reads the values that EvaluateClip has just put into output.
        EvaluateGenericRootMotion(*constant, input, record, *memory);
        PrimePreviousTransforms(*constant, input, record, *memory);
        EvaluateHumanRootMotion(*constant, input, output->m_Values, output->m_Count, record, pose, *memory);
        previous = t;
        ++step;
    }
}

// A muscle clip with streamed, dense and constant curves and value
// constants, for the seeds.
void FillSeedMuscleClip(AnimationClip& clip)
{
    using namespace muscleclipstore;
    StoredClipMuscleConstant s;
    gaitwork::ClipMuscleConstant fresh;
    // Starting from a default constant gives every field not set below its usual value.
    ToStored(fresh, s);
    // The stream is an array of 32-bit words holding both floats and plain integers, so a float
    // goes in by its bit pattern: 1.0f becomes 0x3F800000, not 1.
    auto word = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    };
    s.m_Clip.data.m_StreamedClip.data = NumberArray<uint32_t>({word(0.0f), 2, 0, word(0.5f), 0, word(1.0f), 0, 1, 0, 0,
                                                               word(-1.0f), word(1.0f), word(0.5f), 1, 1, 0, 0, word(2.0f), 0,
                                                               word(1e30f), 0},
                                                              kMemTempAlloc);
    s.m_Clip.data.m_StreamedClip.curveCount = 2;
    // Three frames of two curves need exactly six samples; at a rate of 4 the frames lie 0.25 s
    // apart.
    s.m_Clip.data.m_DenseClip.m_FrameCount = 3;
    s.m_Clip.data.m_DenseClip.m_CurveCount = 2;
    s.m_Clip.data.m_DenseClip.m_SampleRate = 4.0f;
    s.m_Clip.data.m_DenseClip.m_SampleArray = NumberArray<float>({0.0f, 0.5f, 0.1f, 0.6f, 0.2f, 0.7f}, kMemTempAlloc);
    // Two constant values bring the total to six curves: two streamed, two dense and two constant.
    // The index and delta arrays below count on that six.
    s.m_Clip.data.m_ConstantClip.data = NumberArray<float>({1.0f, 0.25f}, kMemTempAlloc);
    // The second and third entries are equal, so the seed also holds a repeated binding.
    s.m_Clip.data.m_Binding.data.m_ValueArray = {{1, gaitwork::NameHash("PositionX"), gaitwork::kPositionType, 0},
                                                 {1, gaitwork::NameHash("PositionX"), 5, 0},
                                                 {1, gaitwork::NameHash("PositionX"), 5, 0},
                                                 {2, 0, gaitwork::kFloatType, 0}};
    // The first six slots take curves 0 to 5 in turn, so slot 12 gets curve 3. Slots 21 and 50
    // reuse curves 1 and 5, which makes two slots read one curve.
    const int channels[] = {0, 7, 8, 12, 13, 14, 21, 50};
    for (size_t i = 0; i < 6; ++i)
        s.m_IndexArray[channels[i]] = int32_t(i);
    s.m_IndexArray[channels[6]] = 1;
    s.m_IndexArray[channels[7]] = 5;
    // One entry per curve; curve 5, for example, gets {0.5, 1.0}.
    s.m_ValueArrayDelta.resize(6);
    for (size_t i = 0; i < 6; ++i)
        s.m_ValueArrayDelta[i] = {float(i) * 0.1f, float(i) * 0.2f};
    s.m_LoopTime = s.m_LoopBlend = s.m_HeightFromFeet = true;
    s.m_OrientationOffsetY = 30.0f;
    s.m_DeltaPose.m_RootX.t = {0.5f, 0.0f, 0.0f, 0.0f};
    clip.m_MuscleClipSize = 256;
    // The constant is built in the clip's own allocator, so it outlives the temporary arrays of s.
    // Without a constant the seed simply goes without a muscle clip.
    if (gaitwork::ClipMuscleConstant* constant = clip.CreateMuscleClip())
        FromStored(s, *constant, clip.GetMuscleClipAllocator());
}

// The Animator's stored form read by one reader into a free component; its
// settings then go to an Animator on an active game object, which is loaded
// and bound once (no avatar or controller resolves: the default avatar
// constant is bound).
void ReadAnimator(int reader, const dynamic_array<uint8_t>& bytes)
{
    Animator* stored = Make<Animator>();
    Read(*stored, reader, bytes);
    // Runs while the component has no game object, so loading has to cope with that; the same call
    // is made again below on an attached one.
    stored->AfterLoad(0);
    Quarn::GameObject& object = CreateGameObjectWithComponents("Fuzz", "Transform", "Animator", nullptr);
    Quarn::GameObject& child = CreateGameObjectWithComponents("Child", "Transform", "MeshRenderer", nullptr);
    child.GetTransformPtr()->SetParent(object.GetTransformPtr());
    object.Activate();
    Animator* animator = object.QueryComponent<Animator>();
    // Settings are copied one by one because the read object stays free of any game object. A new
    // stored setting has to be added here to reach the bound Animator.
    animator->m_Avatar = stored->m_Avatar;
    animator->m_Controller = stored->m_Controller;
    animator->m_CullingMode = stored->m_CullingMode;
    animator->m_UpdateMode = stored->m_UpdateMode;
    animator->m_ApplyRootMotion = stored->m_ApplyRootMotion;
    animator->m_LinearVelocityBlending = stored->m_LinearVelocityBlending;
    animator->m_HasTransformHierarchy = stored->m_HasTransformHierarchy;
    animator->m_AllowConstantClipSamplingOptimization = stored->m_AllowConstantClipSamplingOptimization;
    DestroySingleObject(stored);
    animator->AfterLoad(0);
    // Comes after the settings are in place, so the binding is made from the values that were
    // read.
    animator->Rebind();
    // Sent after the binding, so the change notice reaches an Animator that is already bound.
    animator->OnTransformChanged(11);
    DestroyObjectWithChecks(&object, true);
}
} // namespace

void AnimationFuzzInitialize()
{
    // Called every time, outside the guard below, which covers only the class hooks.
    InitializeFuzzReadingProcess();
    static bool initialized = false;
    if (initialized)
        return;
    // Set before the hooks run; a second pass would install the animation classes' hooks again.
    initialized = true;
    AnimationClip::InitializeClass();
    Animation::InitializeClass();
}

int AnimationFuzzOne(const uint8_t* data, size_t size)
{
    AnimationFuzzInitialize();
    // Without a first byte there is no selector to read, so empty input ends here. A single byte
    // goes on with an empty body.
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    // Selector 6 gives reader 3. Bits 1 and 2 are ignored for network records, which no reader
    // handles.
    const int reader = (selector >> 1) & 3;
    // Bit 4 wins over the others: 0x19 is still an Animator. Next, bits 0 and 3 together (9) mean
    // network records. Bit 3 alone changes nothing, so 8 reads a clip just as 0 does.
    if ((selector & 0x10) != 0)
        ReadAnimator(reader, bytes);
    else if ((selector & 1) != 0 && (selector & 8) != 0)
        ReadNetworkStates(bytes);
    else if ((selector & 1) == 0)
    {
        AnimationClip* clip = Make<AnimationClip>();
        Read(*clip, reader, bytes);
        clip->AfterLoad(0);
        // The result is dropped; the call is there to run the range computation on the curves as
        // read.
        clip->GetRange();
        SampleOnHierarchy(*clip);
        SampleMuscleClip(*clip);
        // Last, since both sampling functions work on the clip and the first one's component
        // refers to it.
        DestroySingleObject(clip);
    }
    else
    {
        Animation* animation = Make<Animation>();
        Read(*animation, reader, bytes);
        // Only references to objects that exist are followed (a stored
        // reference is otherwise an instance ID of no object).
        for (PPtr<AnimationClip>& clip : animation->m_Animations)
            if (FindObjectInInstanceIDMap(clip.GetInstanceID()) == nullptr)
                clip = PPtr<AnimationClip>();
        if (FindObjectInInstanceIDMap(animation->m_Animation.GetInstanceID()) == nullptr)
            animation->m_Animation = PPtr<AnimationClip>();
        // Called for its effect: asking for the count makes the component build its states from
        // the clips left in the list.
        animation->GetStateCount();
        DestroySingleObject(animation);
    }
    return 0;
}

std::string AnimationFuzzWriteAnimatorSeed(bool swapped)
{
    AnimationFuzzInitialize();
    Animator* animator = Make<Animator>();
    // A reference by ID alone, with no avatar made for it; writing needs only the ID.
    animator->m_Avatar = PPtr<Avatar>(77);
    animator->m_CullingMode = 2;
    animator->m_UpdateMode = 1;
    animator->m_ApplyRootMotion = true;
    animator->m_HasTransformHierarchy = false;
    const std::string bytes = Write(*animator, swapped);
    DestroySingleObject(animator);
    return bytes;
}

std::string AnimationFuzzWriteSeed(bool component, bool swapped, bool compressed)
{
    AnimationFuzzInitialize();
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName("Seed");
    clip->m_Legacy = true;
    clip->m_Compressed = compressed;
    QuaternionCurve rotation;
    // Paths name the objects SampleOnHierarchy creates: A holds the renderer, A/B the script
    // behaviour, and a curve without a path belongs to the root.
    rotation.path = "A";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    clip->m_RotationCurves.push_back(rotation);
    Vector3Curve position;
    position.path = "A/B";
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 2.0f, 3.0f)));
    clip->m_PositionCurves.push_back(position);
    // The same curve serves as position and as scale: one key at time 1 with the value (1, 2, 3).
    clip->m_ScaleCurves.push_back(position);
    FloatCurve value;
    value.attribute = "m_Alpha";
    value.curve.AddKey(Keyframe(0.5f, 1.0f));
    clip->m_FloatCurves.push_back(value);
    FloatCurve color;
    color.path = "A";
    color.classID = 21;
    // The bracketed index picks one of the renderer's materials, which is why SampleOnHierarchy
    // gives it two.
    color.attribute = "[1]._Color.a";
    color.curve.AddKey(Keyframe(0.0f, 0.5f));
    color.curve.AddKey(Keyframe(1.0f, 1.0f));
    clip->m_FloatCurves.push_back(color);
    FloatCurve enabled;
    enabled.path = "A/B";
    enabled.classID = 114;
    enabled.attribute = "m_Enabled";
    enabled.curve.AddKey(Keyframe(0.0f, 1.0f));
    clip->m_FloatCurves.push_back(enabled);
    FloatCurve active;
    active.path = "A/B";
    active.classID = 1;
    active.attribute = "m_IsActive";
    // Switches B off at time 0, the case for which SampleOnHierarchy turns its objects and states
    // on again after each sample.
    active.curve.AddKey(Keyframe(0.0f, 0.0f));
    clip->m_FloatCurves.push_back(active);
    PPtrCurve sprite;
    sprite.attribute = "m_Sprite";
    // A default key holds no object, so the reference list is filled without needing a sprite.
    sprite.curve.push_back(PPtrKeyframe());
    clip->m_PPtrCurves.push_back(sprite);
    // Default entries keep the two binding lists from being empty, so their elements are written
    // too.
    clip->m_ClipBindingConstant.genericBindings.push_back(GenericBinding());
    clip->m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>());
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "OnStep";
    clip->m_Events.push_back(event);
    FillSeedMuscleClip(*clip);
    std::string bytes;
    if (component)
    {
        Animation* animation = Make<Animation>();
        animation->m_Animation = PPtr<AnimationClip>(clip);
        animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
        // An empty second reference, so a reader also meets a list entry without a clip.
        animation->m_Animations.push_back(PPtr<AnimationClip>());
        animation->m_CullingType = 2;
        // Only the component's own bytes go into this seed, with the clip as a reference. It is
        // written while the clip still exists; by the time the seed is read back, the clip has
        // been destroyed.
        bytes = Write(*animation, swapped);
        DestroySingleObject(animation);
    }
    else
        bytes = Write(*clip, swapped);
    DestroySingleObject(clip);
    return bytes;
}
