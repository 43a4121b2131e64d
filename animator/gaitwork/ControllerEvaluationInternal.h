#pragma once
// What the files of the controller evaluation share (LayerEvaluation.cpp,
// LeafEvaluation.cpp, ControllerEvaluation.cpp, AvatarOutputStages.cpp) and
// nothing else includes: the motion mode of the bindings, the layer lookup and
// the foot speeds, and a node's parts in the generic values.
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/ValueArray.h"
#include "animator/gaitwork/VectorOps.h"
#include <cmath>
#include <cstdint>

namespace gaitwork
{
enum MotionMode
{
    kNoMotion,
    kGenericMotion,
    kHumanoidMotion,
};

inline MotionMode GetMotionMode(const ControllerBindings& bindings)
{
    const AvatarConstant* avatar = bindings.m_Avatar;
    if (avatar != nullptr && avatar->isHuman())
        return kHumanoidMotion;
    const bool rootMotionBone = avatar != nullptr && avatar->m_RootMotionBoneIndex != -1;
    const bool curves = bindings.m_AnimationSet != nullptr && bindings.m_AnimationSet->m_HasRootMotionCurves;
    return rootMotionBone || curves ? kGenericMotion : kNoMotion;
}

inline const LayerConstant* LayerAt(const ControllerConstant& controller, uint32_t i)
{
    return controller.m_LayerArray.Get()[i].Get();
}

// The rotation vector of a unit quaternion through the half-angle tangents.
inline float4 TangentRotationVector(const float4& q)
{
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    return float4(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f);
}

inline float FootLinearSpeed(const xform& delta, const xform& goal, const xform& previous, float deltaTime)
{
    const float4 p = delta.t + quatRotate(delta.q, goal.t * delta.s);
    const float4 local = quatRotate(quatConj(previous.q), p - previous.t);
    const float4 s = previous.s;
    const float4 scaled(s.x != 0.0f ? local.x / s.x : 0.0f, s.y != 0.0f ? local.y / s.y : 0.0f,
                        s.z != 0.0f ? local.z / s.z : 0.0f, 0.0f);
    return length3(scaled) / deltaTime;
}

inline float FootAngularSpeed(const xform& delta, const xform& goal, const xform& previous, float deltaTime)
{
    const float4 r = quatMul(quatConj(previous.q), quatMul(delta.q, goal.q));
    return length3(TangentRotationVector(r)) / deltaTime;
}

// A node's parts from the value slots of its triple (position, rotation,
// scale): each part whose slot is set and inside the values.
inline void ReadNodeSlots(const ValueArray* values, const int32_t* slots, xform& x)
{
    if (slots[0] >= 0 && uint32_t(slots[0]) < values->m_PositionCount)
        x.t = values->m_PositionValues.Get()[slots[0]];
    if (slots[1] >= 0 && uint32_t(slots[1]) < values->m_QuaternionCount)
        x.q = values->m_QuaternionValues.Get()[slots[1]];
    if (slots[2] >= 0 && uint32_t(slots[2]) < values->m_ScaleCount)
        x.s = values->m_ScaleValues.Get()[slots[2]];
}

// A node's parts into the value slots of its triple, each whose slot is set
// and inside the values.
inline void WriteNodeSlots(ValueArray* values, const int32_t* slots, const xform& x)
{
    if (slots[0] >= 0 && uint32_t(slots[0]) < values->m_PositionCount)
        values->m_PositionValues.Get()[slots[0]] = x.t;
    if (slots[1] >= 0 && uint32_t(slots[1]) < values->m_QuaternionCount)
        values->m_QuaternionValues.Get()[slots[1]] = x.q;
    if (slots[2] >= 0 && uint32_t(slots[2]) < values->m_ScaleCount)
        values->m_ScaleValues.Get()[slots[2]] = x.s;
}
} // namespace gaitwork
