#include "AnimationFuzzEntry.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "animation/AnimationStateNetworkProvider.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include <algorithm>
#include <limits>
#include <vector>
#include "tests/support/FuzzProcess.h"
#include "tests/support/FuzzTransfer.h"

namespace
{
template<class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The safe reader uses the class's own tree, generated from a fresh object.
template<class T>
void Read(T& object, int reader, const dynamic_array<uint8_t>& bytes)
{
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
    clip.m_Legacy = true;
    Quarn::GameObject& root = CreateGameObjectWithComponents("Root", "Transform", "Animation", nullptr);
    Quarn::GameObject& a = CreateGameObjectWithComponents("A", "Transform", "MeshRenderer", nullptr);
    a.GetTransformPtr()->SetParent(root.GetTransformPtr());
    Quarn::GameObject& b = CreateGameObjectWithComponents("B", "Transform", "MonoBehaviour", nullptr);
    b.GetTransformPtr()->SetParent(a.GetTransformPtr());
    MeshRenderer* renderer = a.QueryComponent<MeshRenderer>();
    std::vector<int> materials;
    renderer->SetMaterialCount(2);
    for (int i = 0; i < 2; ++i)
    {
        Quarn::Material* material = Make<Quarn::Material>();
        materials.push_back(material->GetInstanceID());
        renderer->SetMaterialID(i, material->GetInstanceID());
    }
    Animation* animation = root.QueryComponent<Animation>();
    animation->m_Animations.push_back(PPtr<AnimationClip>(&clip));
    animation->m_Animations.push_back(PPtr<AnimationClip>(&clip));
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
        const float times[] = {0.0f, 0.5f, range.second, -3.0f, 1.0e6f};
        for (float time : times)
        {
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
        clips[i]->AfterLoad(0);
        animation->m_Animations.push_back(PPtr<AnimationClip>(clips[i]));
    }
    root.Activate();
    const int count = int(bytes.size() / sizeof(AnimationStateNetworkRecord));
    provider->ReadStates(*animation, bytes.data(), count);
    animation->UpdateAnimation(GetAnimationEngineTime() + 0.25);
    animation->Sample();
    AnimationStateNetworkRecord written[2];
    provider->WriteStates(*animation, written, std::min(2, provider->GetStateCount(*animation)));
    DestroyObjectWithChecks(&root, true);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}
} // namespace

void AnimationFuzzInitialize()
{
    InitializeFuzzReadingProcess();
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    AnimationClip::InitializeClass();
    Animation::InitializeClass();
}

int AnimationFuzzOne(const uint8_t* data, size_t size)
{
    AnimationFuzzInitialize();
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const int reader = (selector >> 1) & 3;
    if ((selector & 1) != 0 && (selector & 8) != 0)
        ReadNetworkStates(bytes);
    else if ((selector & 1) == 0)
    {
        AnimationClip* clip = Make<AnimationClip>();
        Read(*clip, reader, bytes);
        clip->AfterLoad(0);
        clip->GetRange();
        SampleOnHierarchy(*clip);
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
        animation->GetStateCount();
        DestroySingleObject(animation);
    }
    return 0;
}

std::string AnimationFuzzWriteSeed(bool component, bool swapped, bool compressed)
{
    AnimationFuzzInitialize();
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName("Seed");
    clip->m_Legacy = true;
    clip->m_Compressed = compressed;
    QuaternionCurve rotation;
    rotation.path = "A";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    clip->m_RotationCurves.push_back(rotation);
    Vector3Curve position;
    position.path = "A/B";
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 2.0f, 3.0f)));
    clip->m_PositionCurves.push_back(position);
    clip->m_ScaleCurves.push_back(position);
    FloatCurve value;
    value.attribute = "m_Alpha";
    value.curve.AddKey(Keyframe(0.5f, 1.0f));
    clip->m_FloatCurves.push_back(value);
    FloatCurve color;
    color.path = "A";
    color.classID = 21;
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
    active.curve.AddKey(Keyframe(0.0f, 0.0f));
    clip->m_FloatCurves.push_back(active);
    PPtrCurve sprite;
    sprite.attribute = "m_Sprite";
    sprite.curve.push_back(PPtrKeyframe());
    clip->m_PPtrCurves.push_back(sprite);
    clip->m_ClipBindingConstant.genericBindings.push_back(GenericBinding());
    clip->m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>());
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "OnStep";
    clip->m_Events.push_back(event);
    std::string bytes;
    if (component)
    {
        Animation* animation = Make<Animation>();
        animation->m_Animation = PPtr<AnimationClip>(clip);
        animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
        animation->m_Animations.push_back(PPtr<AnimationClip>());
        animation->m_CullingType = 2;
        bytes = Write(*animation, swapped);
        DestroySingleObject(animation);
    }
    else
        bytes = Write(*clip, swapped);
    DestroySingleObject(clip);
    return bytes;
}
