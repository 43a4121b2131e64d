#include "animator/GaitworkAnimation.h"
#include "animation/AnimationBindingCache.h"

bool GaitworkAnimation::ResolveBoneIndices(Animator&, const uint32_t*, int, uint16_t*)
{
    return false;
}

void GaitworkAnimation::RegisterBinding(int classID, int bindingType, IAnimationBinding* binding)
{
    if (AnimationBindingCache* cache = GetAnimationBindingCache())
        cache->AddBinding(classID, bindingType, binding);
}

const JobFence& GaitworkAnimation::GetBindingFence(Animator&)
{
    return m_EmptyFence;
}
