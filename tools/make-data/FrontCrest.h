#pragma once
// The pursuing front's crest, shared by the content builder (the "Front"
// prefab) and its tests: a child whose legacy clip, played from the start
// and held at its ends, raises it with the front's phases. The front sets
// the clip's time from its phase schedule, one second of clip a phase.
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"

namespace frontcrest
{
inline constexpr const char* kObjectName = "Front Crest";
inline constexpr const char* kClipName = "front crest rise";

// The crest's height scale: 1, 1.5 and 2 at times 0, 1 and 2, straight
// between them; x and z stay 1.
inline AnimationClip* MakeClip()
{
    AnimationClip* clip = static_cast<AnimationClip*>(ProduceObject(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(kClipName);
    clip->m_Legacy = true;
    clip->m_WrapMode = kWrapModeClampForever;
    Vector3Curve scale;
    scale.path = "";
    const float heights[] = {1.0f, 1.5f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        KeyframeTpl<Vector3f> key(float(i), Vector3f(1.0f, heights[i], 1.0f));
        const float slope = 0.5f;
        key.inSlope = Vector3f(0.0f, slope, 0.0f);
        key.outSlope = Vector3f(0.0f, slope, 0.0f);
        scale.curve.AddKey(key);
    }
    clip->m_ScaleCurves.push_back(scale);
    return clip;
}

// The crest's component plays the clip automatically, held at its ends.
inline void SetUp(Animation& animation, AnimationClip& clip)
{
    animation.m_Animation = PPtr<AnimationClip>(&clip);
    animation.m_Animations.push_back(PPtr<AnimationClip>(&clip));
    animation.m_PlayAutomatically = true;
    animation.m_WrapMode = kWrapModeClampForever;
}
} // namespace frontcrest
