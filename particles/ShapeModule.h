#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleSystemState.h"
#include "render/mesh/Mesh.h"
#include "scene/PPtr.h"
#include <cstdint>

class ParticleBuffer;
class ParticleSystem;

// Where a new particle starts and where it moves: a sphere, hemisphere,
// cone, box, disc, line or mesh around the emitter. Draws its random values
// from a generator of its own.
class ShapeModule : public ParticleSystemModule
{
public:
    enum ShapeType
    {
        kShapeSphereVolume = 0,
        kShapeSphereSurface = 1,
        kShapeHemisphereVolume = 2,
        kShapeHemisphereSurface = 3,
        kShapeConeBase = 4,
        kShapeBox = 5,
        kShapeMesh = 6,
        kShapeConeBaseRim = 7,
        kShapeConeVolume = 8,
        kShapeConeSurface = 9,
        kShapeDisc = 10,
        kShapeDiscRim = 11,
        kShapeLine = 12,
    };
    enum { kMeshPlacementVertex = 0, kMeshPlacementEdge = 1, kMeshPlacementTriangle = 2 };

    int32_t type = kShapeConeBase;
    float radius = 1.0f;
    float angle = 25.0f;   // cone half-angle, degrees
    float length = 5.0f;   // cone length of the cone-volume types
    float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
    float arc = 360.0f;    // disc arc, degrees
    int32_t placementMode = kMeshPlacementVertex;
    PPtr<Mesh> m_Mesh;
    bool randomDirection = false;

    ShapeModule() : ParticleSystemModule(true), m_Random(0) {}

    // Places the particles [first, count): moves them from the emission
    // origin by the shape's point and turns their velocity to the shape's
    // direction, keeping its length. The mesh type places nothing while the
    // module has no mesh data.
    void Start(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, const Matrix4x4f& emissionMatrix, size_t first);
    // The box of possible particle positions for the emitter scale and the
    // two travel distances (largest lifetime × smallest and largest speed).
    void CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, float minTravel, float maxTravel) const;

    void AfterLoad(ParticleSystem& system, const ParticleSystemState& state)
    {
        m_Owner = &system;
        ResetSeed(state);
    }
    void ResetSeed(const ParticleSystemState& state);
    void CheckConsistency();
    const XorshiftRandom& GetRandom() const { return m_Random; }

    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
        // Cones stored before the random direction existed always had one.
        if (transfer.IsOldVersion(1) && type == kShapeConeBase)
            randomDirection = true;
        // The clamps run after every transfer form; after a write the object
        // in memory is clamped, the written values are not.
        CheckConsistency();
    }

private:
    float Next() { return m_Random.GetLegacyFloat(); }
    // A uniform point of the unit disc from two draws.
    void DiscPoint(float& x, float& y);
    void BasePoint(bool onDisc, float& x, float& y);
    void PlaceParticle(const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t i, const Matrix4x4f& m, Vector3f p, Vector3f d, bool random);

    ParticleSystem* m_Owner = nullptr;
    XorshiftRandom m_Random;
};
