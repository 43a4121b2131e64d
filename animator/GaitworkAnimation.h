#pragma once
#include "animator/IAnimation.h"

// The animation module's IAnimation. Bones resolve against the avatar
// skeleton of an Animator that does not keep its transform hierarchy;
// binding registrations go to the animation binding cache; the fence is the
// Animator's binding fence.
class GaitworkAnimation : public IAnimation
{
public:
    bool ResolveBoneIndices(Animator& animator, const uint32_t* boneHashes, int count, uint16_t* outIndices) override;
    void RegisterBinding(int classID, int bindingType, IAnimationBinding* binding) override;
    JobFence& GetBindingFence(Animator& animator) override;
};
