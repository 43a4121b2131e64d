#pragma once
// What the legacy animation component's source files share and nothing else
// includes.
#include "animation/AnimationState.h"

namespace AnimationInternal
{
// Below this weight a state does not take part in sampling.
const float kWeightEpsilon = 0.0001f;

inline bool ContributesToSample(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon;
}
} // namespace AnimationInternal
