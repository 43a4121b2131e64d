#pragma once
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/HumanNames.h"
#include <cstdint>

namespace gaitwork
{
// Where a hand or foot wants to be, with its weights and the knee or elbow
// hint.
struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float4 m_HintT = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_HintWeightT = 0.0f;
};

// Finger muscle values, finger-major (finger f, muscle m at f * 4 + m), and
// the grab controls.
struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;
};

// The humanoid pose in muscle space. A default-constructed pose is neutral:
// identity transforms, zero weights, muscles and finger values.
struct HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    HumanGoal m_GoalArray[kHumanGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kHumanMuscleCount] = {};
};

// Which parts of a pose an operation touches: bit 0 the root, bits 1-52
// muscles 0-51, bits 53-56 the transforms of goals 0-3, bit 57 the left-hand
// and bit 58 the right-hand finger values.
struct HumanPoseMask
{
    enum
    {
        kRootBit = 0,
        kFirstMuscleBit = 1,
        kFirstGoalBit = 53,
        kLeftHandBit = 57,
        kRightHandBit = 58,
        kBitCount = 59,
    };
    uint32_t word[2] = {0, 0};

    bool test(int bit) const { return (word[bit / 32] >> (bit % 32) & 1u) != 0; }
    void set(int bit, bool on = true)
    {
        if (on)
            word[bit / 32] |= 1u << (bit % 32);
        else
            word[bit / 32] &= ~(1u << (bit % 32));
    }
    bool operator==(const HumanPoseMask& o) const { return word[0] == o.word[0] && word[1] == o.word[1]; }
    bool operator!=(const HumanPoseMask& o) const { return !(*this == o); }
};

// All 59 bits.
inline HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word[0] = 0xFFFFFFFFu;
    mask.word[1] = (1u << (HumanPoseMask::kBitCount - 32)) - 1u;
    return mask;
}
inline bool HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask) { return mask.test(int(HumanPoseMask::kFirstGoalBit) + int(kLeftFootGoal)); }
inline bool HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask) { return mask.test(int(HumanPoseMask::kFirstGoalBit) + int(kRightFootGoal)); }

// The operations touch the root, the goal transforms, the muscles and the
// finger values; look-at data, goal weights and hints and the grab fields
// stay as they are unless said otherwise. Copy, add, sub, weight and the
// layer blends allow dst to be one of the inputs.
void HandPoseCopyDoF(const HandPose& src, HandPose& dst);
void HumanPoseClear(HumanPose& pose);
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly = false);
// What the mask selects; the rest neutral (identity transforms, zero values).
void HumanPoseMaskedCopy(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float weight);
// Mirrors left to right in place.
void HumanPoseMirror(HumanPose& pose);
// Weighted blend; dst must not be one of the poses.
void HumanPoseBlend(HumanPose& dst, const HumanPose* const* poses, const float* weights, uint32_t count);
// Do nothing unless the weight is above 0.
void HumanPoseLayerOverride(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight);
void HumanPoseLayerAdditive(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight);
} // namespace gaitwork
