/*
 * Holds the two opaque physics meshes of a render mesh and turns triangle strips into lists.
 * Prebake and AdoptBakedMesh fill the pointers, and Release hands them back through the physics
 * module, which may be absent. Clear just zeroes the fields, so pointers still held must go
 * through Release first. The strip helpers share one degeneracy test, so CountStripTriangles times
 * three is exactly the room StripToTriangleList needs.
 */
#include "render/mesh/MeshCollisionData.h"
#include "core/math/Matrix4x4.h"
#include "physics/IPhysics.h"
#include "render/mesh/Mesh.h"
#include "core/utility/ModuleInterfaces.h"
#include <cstring>

void MeshCollisionData::Clear()
{
    std::memset(m_Reserved, 0, sizeof(m_Reserved));
    m_ConvexMesh = nullptr;
    m_TriangleMesh = nullptr;
    m_Dirty = false;
}

void MeshCollisionData::Release()
{
    if (m_TriangleMesh == nullptr && m_ConvexMesh == nullptr)
        return;
    IPhysics* physics = GetIPhysics();
    if (m_TriangleMesh != nullptr)
    {
        if (physics != nullptr)
            physics->ReleaseKitObject(m_TriangleMesh);
        m_TriangleMesh = nullptr;
    }
    if (m_ConvexMesh != nullptr)
    {
        if (physics != nullptr)
            physics->ReleaseKitObject(m_ConvexMesh);
        m_ConvexMesh = nullptr;
    }
}

void MeshCollisionData::MarkDirty()
{
    if (m_ConvexMesh != nullptr || m_TriangleMesh != nullptr)
        m_Dirty = true;
}

void MeshCollisionData::Prebake(Mesh& mesh)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    const int flags = mesh.GetMeshUsageFlags();
    // A pointer already set is kept even when marked dirty, so repeated calls do not bake again.
    if (m_TriangleMesh == nullptr && (flags & kMeshUsageTriangleCollision) != 0)
        m_TriangleMesh = physics->CreateCollisionMesh(mesh, false, identity, 0);
    if (m_ConvexMesh == nullptr && (flags & kMeshUsageConvexCollision) != 0)
        m_ConvexMesh = physics->CreateCollisionMesh(mesh, true, identity, 0);
}

void MeshCollisionData::AdoptBakedMesh(bool convex, void* kitMesh)
{
    void*& field = convex ? m_ConvexMesh : m_TriangleMesh;
    // Adopting the pointer already held must not release it, or the field would keep a released
    // mesh.
    if (field != nullptr && field != kitMesh)
        if (IPhysics* physics = GetIPhysics())
            physics->ReleaseKitObject(field);
    field = kitMesh;
}

namespace
{
bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}
} // namespace

int CountStripTriangles(const uint16_t* strip, int indexCount)
{
    int count = 0;
    for (int j = 0; j + 2 < indexCount; ++j)
        if (!IsDegenerate(strip[j], strip[j + 1], strip[j + 2]))
            ++count;
    return count;
}

int StripToTriangleList(const uint16_t* strip, int indexCount, uint16_t* triangles)
{
    int written = 0;
    for (int j = 0; j + 2 < indexCount; ++j)
    {
        const uint16_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Parity follows the strip position j, not the triangles written, so dropped triangles do
        // not flip later ones: 0 1 2 2 3 4 gives 0 1 2, then 3 2 4 from j = 3.
        triangles[written++] = (j & 1) ? b : a;
        triangles[written++] = (j & 1) ? a : b;
        triangles[written++] = c;
    }
    return written;
}
