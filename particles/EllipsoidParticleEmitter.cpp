/*
 * Places new legacy particles at random in an ellipsoid or its outer shell and adds velocity along
 * directions taken from the spot each one got. InitParticles runs from index first to the end of
 * the array and grows the frame bounds by each start position. InitParticle takes its random
 * values from one shared generator, so reordering its steps changes what a given seed produces.
 */
#include "particles/EllipsoidParticleEmitter.h"
#include "particles/LegacyParticlesModule.h"
#include "scene/GameObject.h"
#include <cmath>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(EllipsoidParticleEmitter)

namespace
{
const float kTwoPi = 6.2831855f;

// The direction scaled to unit length; zero when not longer than 1e-5.
Vector3f DirectionOrZero(const Vector3f& direction, float length)
{
    // The length test avoids a division by zero: a particle at the very centre gets no outward
    // push, and one on the y axis none around it.
    return length > 1e-5f ? direction / length : Vector3f(0, 0, 0);
}
} // namespace

void EllipsoidParticleEmitter::InitializeClass() { RegisterLegacyRandomReset(&ResetLegacyEllipsoidRandom); }
void EllipsoidParticleEmitter::CleanupClass() { UnregisterLegacyRandomReset(&ResetLegacyEllipsoidRandom); }

void EllipsoidParticleEmitter::InitParticles(LegacyParticleArray& particles, const Vector3f& velocity,
                                             const Matrix3x3f& particleMatrix, int first)
{
    const float deltaTime = GetFrameDeltaTime();
    for (size_t i = size_t(first); i < particles.size(); ++i)
    {
        InitParticle(particles[i], velocity, particleMatrix, deltaTime);
        m_FrameInfo.bounds.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::InitParticle(LegacyParticle& p, const Vector3f& velocity, const Matrix3x3f& particleMatrix,
                                            float deltaTime)
{
    XorshiftRandom& random = GetLegacyEllipsoidRandom();
    // Must come before the ellipsoid offset, which is added to the position this leaves.
    InitPathPosition(random, p, velocity, deltaTime);

    // Uniform in volume between the ellipsoid scaled by the cube root of the
    // minimum range and the ellipsoid itself.
    const float z = 1.0f - 2.0f * random.GetLegacyFloat();
    const float theta = (1.0f - random.GetLegacyFloat()) * kTwoPi;
    // A minimum range of 0.125 gives radii from 0.5 to 1, as the cube root of 0.125 is 0.5.
    const float rho = std::pow(random.GetLegacyRange(m_MinEmitterRange, 1.0f), 0.33333334f);
    const float s = std::sqrt(1.0f - z * z);
    const Vector3f o(std::cos(theta) * s * m_Ellipsoid.x * rho, std::sin(theta) * s * m_Ellipsoid.y * rho,
                     z * m_Ellipsoid.z * rho);
    p.position = p.position + particleMatrix.MultiplyVector3(o);
    // Assigned, not added, so the random and tangent parts have to follow it.
    p.velocity = velocity;

    InitRandomVelocity(random, p, particleMatrix);
    InitRotation(random, p);

    // Around the y axis, the second direction in the x-y plane, and outward.
    const Vector3f around = DirectionOrZero(Vector3f(o.z, 0, -o.x), std::sqrt(o.x * o.x + o.z * o.z));
    const Vector3f second = DirectionOrZero(Vector3f(o.x, 0, -o.y), std::sqrt(o.x * o.x + o.y * o.y));
    // Points away from the centre, which on a stretched ellipsoid is not the surface normal.
    const Vector3f outward = DirectionOrZero(o, Magnitude(o));
    p.velocity = p.velocity + particleMatrix.MultiplyVector3(around * m_TangentVelocity.x);
    p.velocity = p.velocity + particleMatrix.MultiplyVector3(second * m_TangentVelocity.y);
    p.velocity = p.velocity + particleMatrix.MultiplyVector3(outward * m_TangentVelocity.z);

    InitSizeAndColor(random, p);
}
