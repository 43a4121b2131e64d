#include "AnimationFuzzEntry.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "scene/GameObject.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include "tests/support/FuzzProcess.h"

namespace
{
template<class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

template<class T>
void Read(T& object, int reader, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    const bool swapped = (reader & 1) != 0;
    const uint32_t flags = swapped ? uint32_t(kTransferSwapEndianess) : 0u;
    if (reader < 2)
    {
        if (swapped)
        {
            SwappedStreamReadVisitor transfer(flags, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            transfer.Transfer(object, "Base");
        }
        else
        {
            StreamReadVisitor transfer(flags, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            transfer.Transfer(object, "Base");
        }
        return;
    }
    // The stored type tree is the class's own, generated from a fresh object.
    T* prototype = Make<T>();
    TypeTree tree;
    TypeTreeGenerateVisitor generate(tree, 0);
    generate.Transfer(*prototype, "Base");
    DestroySingleObject(prototype);
    SafeReadVisitor transfer;
    transfer.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), flags, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    transfer.Transfer(object, "Base");
}

template<class T>
std::string Write(T& object, bool swapped)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteVisitor transfer(swapped ? uint32_t(kTransferSwapEndianess) : 0u);
    transfer.GetCachedWriter().Init(&sink);
    transfer.Transfer(object, "Base");
    transfer.GetCachedWriter().End();
    return std::string(bytes.begin(), bytes.end());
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
