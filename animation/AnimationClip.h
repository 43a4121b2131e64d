#pragma once
#include "animation/Motion.h"

// Animation curves of an animation.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the legacy animation.
class AnimationClip : public Motion
{
    QUARN_DECLARE_OBJECT(AnimationClip, Motion)
public:
    AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode) : Motion(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
