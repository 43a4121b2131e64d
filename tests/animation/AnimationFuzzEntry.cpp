#include "AnimationFuzzEntry.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "scene/GameObject.h"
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
    if ((selector & 1) == 0)
    {
        AnimationClip* clip = Make<AnimationClip>();
        Read(*clip, reader, bytes);
        clip->AfterLoad(0);
        clip->GetRange();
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

std::string AnimationFuzzWriteSeed(bool component, bool swapped)
{
    AnimationFuzzInitialize();
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName("Seed");
    clip->m_Legacy = true;
    QuaternionCurve rotation;
    rotation.path = "Hips";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    clip->m_RotationCurves.push_back(rotation);
    Vector3Curve position;
    position.path = "Hips";
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 2.0f, 3.0f)));
    clip->m_PositionCurves.push_back(position);
    clip->m_ScaleCurves.push_back(position);
    FloatCurve value;
    value.attribute = "m_Alpha";
    value.curve.AddKey(Keyframe(0.5f, 1.0f));
    clip->m_FloatCurves.push_back(value);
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
