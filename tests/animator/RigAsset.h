#pragma once
// Controller assets for Animator tests and benchmarks, built with the test
// builders: one generic controller whose clip drives transform curves and
// float properties of a hierarchy.
#include "ControllerBuilder.h"
#include "MuscleClipBuilder.h"
#include "StateMachineTestSupport.h"
#include "animation/GenericAnimationBinding.h"
#include "animator/gaitwork/NameHash.h"
#include <string>
#include <vector>

namespace animatortest
{
// The path hash of a '/'-separated path below the root ("" is the root).
inline uint32_t PathHash(const std::string& path)
{
    uint32_t reg = gaitwork::kEmptyPathRegister;
    size_t start = 0;
    while (start < path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        reg = gaitwork::AppendPathHash(reg, path.substr(start, end - start).c_str());
        start = end + 1;
    }
    return gaitwork::PathIdentifier(reg);
}

// One transform curve of the asset: the clip's curves for it are
// v0 + slope x t per component (constant curves: slope 0 and listed as
// constant values when the curve is past the first constant one).
struct TransformCurveDesc
{
    std::string path;
    int kind; // 1 position, 2 rotation, 3 scale
    gaitwork::float4 v0;
    gaitwork::float4 slope = gaitwork::float4(0, 0, 0, 0);
};

struct FloatCurveDesc
{
    std::string path;
    int classID;
    std::string attribute;
    float v0;
    float slope = 0.0f;
    int customType = 0;
};

struct RigDesc
{
    std::vector<TransformCurveDesc> transforms;
    std::vector<FloatCurveDesc> floats;
    // Index of the first constant transform curve (transforms.size(): none).
    int firstConstant = -1;
    uint32_t layers = 1;
    std::vector<bool> ikPass;
    float clipLength = 1.0f;
    bool rootMotionCurves = false;
};

// The controller constant, the animation set and its curve bindings of one
// generic controller: one state (identifier 100) playing one clip.
class RigAsset
{
public:
    explicit RigAsset(const RigDesc& desc);

    const gaitwork::ControllerConstant* controller = nullptr;
    AnimationSetBindings bindings;
    gaitwork::AnimationSet animationSet;
    gaitwork::ClipMuscleConstant* clip = nullptr;
    gaitworktest::ControllerBuilder builder;

private:
    gaitworktest::MuscleClipBuilder m_Clips;
    std::vector<GenericBinding> m_FloatBindings;
    std::vector<TransformCurveBinding> m_TransformBindings;
    std::vector<float> m_ConstantValues;
    std::vector<gaitwork::AnimationSetClip> m_SetClips;
    std::vector<int16_t> m_Positions, m_Quaternions, m_Scales, m_FloatIndex, m_IntIndex;
    std::vector<int32_t> m_ParameterMap;
};

} // namespace animatortest
