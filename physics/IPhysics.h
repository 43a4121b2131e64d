#pragma once
#include "core/math/Vector3.h"
#include "scene/Object.h"
#include <cstddef>
#include <cstdint>

class Cloth;
class Matrix4x4f;
class Mesh;

// The physics module's services for modules that do not link against
// physics. The physics module installs its implementation in the module
// interface record (SetIPhysics) and removes it at clean-up; while GetIPhysics
// answers null there is no physics and callers skip the service. Kit objects
// are opaque here.
class IPhysics : public NonCopyable
{
public:
    virtual ~IPhysics() = default;

    // Cooks the mesh into a convex mesh (convex true) or a triangle mesh,
    // transformed by the matrix as the scale flags say; null on failure.
    virtual void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags) = 0;
    // Drives the cloth with a skinned renderer's vertices this frame: the
    // positions (and normals, when given) of every vertex, `stride` bytes
    // apart; with readBack the simulated positions are written back into the
    // same buffers at once.
    virtual void UpdateCloth(Cloth& cloth, void* vertices, void* normals, size_t stride, bool readBack) = 0;
    // Releases a kit object made by the module.
    virtual void ReleaseKitObject(void* kitObject) = 0;
    // Builds a convex mesh (convex true) or a triangle mesh from baked bytes
    // (read in place, not kept); null on failure.
    virtual void* CreateMeshFromMemory(bool convex, const void* bytes, uint32_t size) = 0;
    // The physics manager's gravity (world space).
    virtual Vector3f GetGravity() = 0;
};
