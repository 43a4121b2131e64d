#pragma once
#include "animator/IAnimation.h"

// The animation module's IAnimation. Binding registrations go to the
// animation binding cache. Until animators keep their evaluated skeletons,
// no bone resolves (renderers then bind no skeleton) and every animator's
// binding fence is the empty fence.
class GaitworkAnimation : public IAnimation
{
public:
    bool ResolveBoneIndices(Animator& animator, const uint32_t* boneHashes, int count, uint16_t* outIndices) override;
    void RegisterBinding(int classID, int bindingType, IAnimationBinding* binding) override;
    const JobFence& GetBindingFence(Animator& animator) override;

private:
    JobFence m_EmptyFence;
};
