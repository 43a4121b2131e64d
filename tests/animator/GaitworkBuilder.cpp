/*
 * Turns short descriptions into the value constants and human poses that the tests feed to the
 * library. A constant and its records are two allocations from the builder's allocator, joined by
 * a pointer in the constant, so callers get a raw pointer that they must not delete or use after
 * the builder is gone. Poses are returned by value and depend on the seed alone: one running
 * number feeds every field, and the axis-angle helper makes the rotations.
 */
#include "GaitworkBuilder.h"
#include <cmath>
#include <new>

namespace gaitworktest
{
using namespace gaitwork;

ValueArrayConstant* ConstantBuilder::Values(std::initializer_list<ValueDesc> values)
{
    return Values(std::vector<ValueDesc>(values));
}

ValueArrayConstant* ConstantBuilder::Values(const std::vector<ValueDesc>& values)
{
    ValueArrayConstant* constant = new (m_Alloc.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    constant->m_Count = uint32_t(values.size());
    // An empty list makes no second allocation and leaves the record pointer as constructed.
    if (values.size() == 0)
        return constant;
    ValueConstant* records = static_cast<ValueConstant*>(m_Alloc.Allocate(values.size() * sizeof(ValueConstant), 4));
    uint32_t next[16] = {};
    uint32_t i = 0;
    for (const ValueDesc& v : values)
    {
        // Triggers count as bools, and type codes of 16 and above share counter 15, which keeps
        // the lookup inside the array.
        const uint32_t kind = v.type == kTriggerType ? uint32_t(kBoolType) : (v.type < 16 ? v.type : 15);
        // A given index does not advance the counter: after a first value with index 4, the next
        // one of that kind without an index still gets 0.
        const uint32_t slot = v.index >= 0 ? uint32_t(v.index) : next[kind]++;
        records[i++] = ValueConstant{v.id, 0, v.type, slot};
    }
    constant->m_ValueArray.Set(records);
    return constant;
}

float4 AxisAngle(float x, float y, float z, float radians)
{
    // The axis must not be zero, since its length is a divisor. For (0, 0, 2) and a half turn, s
    // is 1/2, which gives z = 1 and w = 0.
    const float length = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(radians * 0.5f) / length;
    return float4(x * s, y * s, z * s, std::cos(radians * 0.5f));
}

HumanPose MakePose(float seed)
{
    HumanPose pose;
    float v = seed;
    auto next = [&v]() { return v += 0.0137f; };
    auto transform = [&](xform& x) {
        x.t = float4(next(), -next(), next(), 0.0f);
        // The fixed 1 in the middle keeps the axis away from zero length.
        x.q = AxisAngle(next(), 1.0f, -next(), 0.3f + next());
        x.s = float4(1.0f + next(), 1.0f + next(), 1.0f + next(), 1.0f);
    };
    transform(pose.m_RootX);
    pose.m_LookAtPosition = float4(next(), next(), next(), 0.0f);
    pose.m_LookAtWeight = float4(next(), next(), next(), next());
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        transform(goal.m_X);
        goal.m_WeightT = next();
        goal.m_WeightR = next();
        goal.m_HintT = float4(next(), next(), next(), 0.0f);
        goal.m_HintWeightT = next();
    }
    for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        transform(hand->m_GrabX);
        for (float& f : hand->m_DoFArray)
            f = next();
        hand->m_Override = next();
        hand->m_CloseOpen = next();
        hand->m_InOut = next();
        hand->m_Grab = next();
    }
    for (int i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = (i % 2 == 0 ? 1.0f : -1.0f) * next();
    return pose;
}
} // namespace gaitworktest
