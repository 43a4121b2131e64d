#pragma once
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"

// Base of the sixteen particle system modules. A module takes part in the
// simulation while enabled is set; the system calls each module's
// operations directly, only the destructor is virtual.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool inEnabled) : enabled(inEnabled) {}
    virtual ~ParticleSystemModule() = default;

    bool enabled;

    // The stored header of every module: "enabled", then alignment to 4.
    template<class TransferFunction>
    void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};

// A box of travel written in world space, as the system's local space sees
// it: the travel turns with the inverse of the local-to-world matrix and
// never moves with its translation.
inline AABBMinMax WorldTravelInLocalSpace(const AABBMinMax& box, const Matrix4x4f& localToWorld)
{
    Matrix4x4f inverse;
    localToWorld.InvertAffine(inverse);
    inverse[12] = inverse[13] = inverse[14] = 0.0f;
    AABBMinMax out;
    TransformAABBSlow(box, inverse, out);
    return out;
}
