#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "platform/physx/PxMath.h"
#include "platform/physx/PxMeshes.h"
#include <cstdint>

class Mesh;

namespace physics
{
// The cooking stream: either over caller bytes (not owned, read only) or
// owned memory that grows as it is written. Owned memory is freed with the
// stream.
class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // Over the caller's bytes: capacity = size, nothing can be written.
    MemoryStream(const void* bytes, uint32_t size);
    // Empty, owning a block of the requested capacity.
    explicit MemoryStream(uint32_t capacity);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Appends the bytes. When they do not fit below the capacity the block
    // grows by 4096 bytes (count at most 4096) or by twice the count. A
    // read-only stream writes nothing.
    physx::PxU32 write(const void* src, physx::PxU32 count) override;
    // Copies from the read position, fewer bytes when the data ends first.
    physx::PxU32 read(void* dest, physx::PxU32 count) override;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_Capacity; }
    void Rewind() { m_ReadPosition = 0; }

private:
    uint8_t* m_Data = nullptr;
    bool m_OwnsData = false;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};
} // namespace physics

// Scale-flag bit: the transform mirrors, so cooked triangles reverse winding.
enum { kCollisionMeshMirrored = 4 };

// The mesh's vertex positions and triangle list (strips become lists), with
// vertices of equal position merged; remap gets each original vertex's new
// index. False, with an error naming the mesh, when the mesh cannot give
// triangles; false without a message for a mesh without vertices.
bool ExtractCollisionData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                          dynamic_array<uint16_t>& remap);
// Cooks the mesh (its vertices transformed by the matrix when scaleFlags is
// not 0) as a convex hull of at most 256 vertices or as a triangle mesh.
bool CookMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags, physx::PxOutputStream& stream);
// The kit's convex or triangle mesh of the mesh, or null.
void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags);
// The cooked bytes for the target platform (empty on failure).
bool CookCollisionMesh(Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& bytes);
// A kit mesh from cooked bytes (read in place), or null when they are not a
// whole, valid cooked mesh of that kind.
void* CreateMeshFromMemory(bool convex, const void* bytes, uint32_t size);
