/*
 * Holds a surface's friction and restitution coefficients and how each is to be merged with the
 * other surface's in a contact. The setters store what they are given without clamping, and the
 * getters hand it back; friction and restitution carry separate combine modes.
 */
#pragma once
// Materials: friction and restitution with their combine modes.
#include "platform/physx/PxMath.h"

namespace physx
{
class PxPhysics;

struct PxCombineMode
{
    // For two coefficients 0.2 and 0.6 the modes stand for 0.4, 0.2, 0.12 and 0.6, in this order.
    enum Enum { eAVERAGE = 0, eMIN = 1, eMULTIPLY = 2, eMAX = 3 };
};

class PxMaterial
{
public:
    void release();
    void setStaticFriction(PxReal v) { m_StaticFriction = v; }
    PxReal getStaticFriction() const { return m_StaticFriction; }
    void setDynamicFriction(PxReal v) { m_DynamicFriction = v; }
    PxReal getDynamicFriction() const { return m_DynamicFriction; }
    void setRestitution(PxReal v) { m_Restitution = v; }
    PxReal getRestitution() const { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) { m_FrictionCombine = mode; }
    PxCombineMode::Enum getFrictionCombineMode() const { return m_FrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) { m_RestitutionCombine = mode; }
    PxCombineMode::Enum getRestitutionCombineMode() const { return m_RestitutionCombine; }
    void* userData = nullptr;

    PxPhysics* m_Physics = nullptr;
    PxReal m_StaticFriction = 0, m_DynamicFriction = 0, m_Restitution = 0;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
};
} // namespace physx
