#pragma once
// What the controller blocks read of a controller's animation set: per clip
// its muscle constant and the number of curves its bindings use, and whether
// its clips carry root-motion curves.
#include "animator/gaitwork/MuscleClip.h"
#include <cstdint>

namespace gaitwork
{
struct AnimationSetClip
{
    const ClipMuscleConstant* m_Clip = nullptr; // null where the set has no clip
    uint32_t m_BoundCurveCount = 0;
};

struct AnimationSet
{
    uint32_t m_ClipCount = 0;
    const AnimationSetClip* m_Clips = nullptr;
    bool m_HasRootMotionCurves = false;
};
} // namespace gaitwork
