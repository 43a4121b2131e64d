#pragma once
// What the evaluation reads of a controller's animation set and of the
// Animator's controller bindings: per clip its muscle constant, its place in
// the Animator's clip list and the maps from bound value slots to its
// curves; per layer the values it may write; the map from parameters to
// bound values.
#include "animator/gaitwork/MuscleClip.h"
#include "animator/gaitwork/ValueArray.h"
#include <cstdint>

namespace gaitwork
{
struct AvatarConstant;
struct ControllerConstant;

struct AnimationSetClip
{
    const ClipMuscleConstant* m_Clip = nullptr; // null where the clip failed to load
    uint32_t m_BoundCurveCount = 0;
    int32_t m_ClipIndex = -1; // in the Animator's clip list
    // Per bound slot of each kind, the first clip curve driving it, or -1
    // (positions and scales three curves, rotations four). Each array holds
    // as many entries as the bound value constant has slots of its kind.
    const int16_t* m_PositionIndex = nullptr;
    const int16_t* m_QuaternionIndex = nullptr;
    const int16_t* m_ScaleIndex = nullptr;
    const int16_t* m_FloatIndex = nullptr;
    const int16_t* m_IntIndex = nullptr;
    // Object identifiers the int slots index, m_ObjectIDStride bytes apart.
    const uint8_t* m_ObjectIDs = nullptr;
    uint32_t m_ObjectIDCount = 0;
};

struct AnimationSet
{
    uint32_t m_ClipCount = 0;
    const AnimationSetClip* m_Clips = nullptr;
    uint32_t m_LayerCount = 0;
    ValueArrayMask* const* m_LayerValueMasks = nullptr; // per layer, or null: every value
    // Per parameter record, the bound value record that drives it, or -1.
    const int32_t* m_ParameterMap = nullptr;
    int32_t m_GravityWeightIndex = -1; // bound float slot, -1 none
    uint32_t m_ObjectIDStride = 4;
    bool m_HasRootMotionCurves = false;
};

// The Animator's bindings of a controller as the evaluation reads them.
struct ControllerBindings
{
    const ValueArrayConstant* m_BoundValues = nullptr;
    const ValueArray* m_DefaultValues = nullptr;
    // Per avatar skeleton node: position, rotation and scale slot, -1 none.
    const int32_t* m_NodeSlots = nullptr;
    // Per layer: the layer may move the root (its skeleton mask keeps the
    // root-motion node).
    const uint8_t* m_LayerRootMotion = nullptr;
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const AnimationSet* m_AnimationSet = nullptr;
};
} // namespace gaitwork
