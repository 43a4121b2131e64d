#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleSystemState.h"
#include "render/mesh/Mesh.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/LinkedList.h"
#include "scene/PPtr.h"
#include <cstdint>

class ParticleBuffer;
class ParticleSystem;

// One vertex of the emission mesh as the shape reads it.
struct ShapeMeshVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
};

// One triangle of the emission mesh's sub-mesh 0.
struct ShapeMeshTriangle
{
    float area;
    uint16_t indices[3];
};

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
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    // Places the particles [first, count): moves them from the emission
    // origin by the shape's point and turns their velocity to the shape's
    // direction, keeping its length. The mesh type places nothing while the
    // module has no mesh data.
    void Start(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, const Matrix4x4f& emissionMatrix, size_t first);
    // The box of possible particle positions for the emitter scale and the
    // two travel distances (largest lifetime × smallest and largest speed).
    void CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, float minTravel, float maxTravel) const;

    // Takes the owner, resolves the emission mesh and joins its users,
    // rebuilds the mesh data and reseeds.
    void AfterLoad(ParticleSystem& system, const ParticleSystemState& state);
    void ResetSeed(const ParticleSystemState& state);
    // The vertex cache and the area-sorted triangles of sub-mesh 0 from the
    // resolved mesh; without one (or with sub-mesh 0 neither a triangle list
    // nor a strip) the mesh type places nothing.
    void BuildMeshData();
    // The mesh is going away: it is no longer read.
    void ClearMesh() { m_MeshPtr = nullptr; }
    // Leaves the mesh's list of users.
    void UnlinkMesh() { m_MeshNode.RemoveFromList(); }
    const Mesh* GetMeshPtr() const { return m_MeshPtr; }
    const dynamic_array<ShapeMeshVertex>& GetMeshVertices() const { return m_Vertices; }
    const dynamic_array<ShapeMeshTriangle>& GetMeshTriangles() const { return m_Triangles; }
    float GetMeshTotalArea() const { return m_TotalArea; }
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
    // A point, normal and colour on an area-weighted random triangle: inside
    // it, or on one of its edges from the third vertex.
    void SampleMeshTriangle(bool onEdge, Vector3f& position, Vector3f& normal, ColorRGBA32& color);
    void PlaceParticle(const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t i, const Matrix4x4f& m, Vector3f p, Vector3f d, bool random);

    ParticleSystem* m_Owner = nullptr;
    Mesh* m_MeshPtr = nullptr;
    dynamic_array<ShapeMeshVertex> m_Vertices;
    dynamic_array<ShapeMeshTriangle> m_Triangles; // largest area first
    float m_TotalArea = 0.0f;
    ListNode<Object> m_MeshNode;
    XorshiftRandom m_Random;
};
