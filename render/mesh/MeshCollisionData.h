#pragma once
#include <cstdint>

class Mesh;

// The physics representations baked from a mesh: a convex mesh and a
// triangle mesh, made by the physics module, marked stale when the geometry
// changes (re-baking is the physics code's business) and released with the
// mesh.
class MeshCollisionData
{
public:
    MeshCollisionData() { Clear(); }
    ~MeshCollisionData() { Release(); }
    MeshCollisionData(const MeshCollisionData&) = delete;
    MeshCollisionData& operator=(const MeshCollisionData&) = delete;

    // Every field 0.
    void Clear();
    // Releases the triangle mesh, then the convex mesh, through the physics
    // module; each field becomes null.
    void Release();
    // Sets the dirty byte when either baked mesh exists.
    void MarkDirty();
    // Bakes what the mesh's usage flags ask for and is missing: the triangle
    // mesh for flag 4, the convex mesh for flag 2. Without a physics module
    // nothing is baked; a failed bake leaves the field null.
    void Prebake(Mesh& mesh);
    // Keeps a baked mesh made by the physics module, releasing the one it
    // replaces.
    void AdoptBakedMesh(bool convex, void* kitMesh);

    void* GetConvexMesh() const { return m_ConvexMesh; }
    void* GetTriangleMesh() const { return m_TriangleMesh; }
    bool IsDirty() const { return m_Dirty; }

private:
    uint64_t m_Reserved[2];
    void* m_ConvexMesh;
    void* m_TriangleMesh;
    bool m_Dirty;
};

// Usage-flag values that ask for baked physics meshes.
enum
{
    kMeshUsageConvexCollision = 2,
    kMeshUsageTriangleCollision = 4,
};

// The number of non-degenerate triangles of a 16-bit strip.
int CountStripTriangles(const uint16_t* strip, int indexCount);
// Writes the strip's non-degenerate triangles, three indices each, keeping
// the strip's winding (odd triangles have their first two indices swapped);
// answers the number of indices written.
int StripToTriangleList(const uint16_t* strip, int indexCount, uint16_t* triangles);
