/*
 * Turns a render mesh into a PhysX collision mesh in two stages joined by a byte stream.
 * ExtractCollisionData and CookMesh write the cooked form, and CreateFromStream builds the PhysX
 * object from it. CreateCollisionMesh runs both stages, CookCollisionMesh stops at the bytes, and
 * CreateMeshFromMemory starts from them. The cooking object is shared, so a change to its
 * parameters has to be undone after use.
 */
#include "physics/CollisionMeshCooking.h"
#include "platform/ios/ShownText.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "physics/PhysicsManager.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshCollisionData.h"
#include "scene/GameObject.h"
#include "scene/MergeDuplicateVertices.h"
#include <cstdio>
#include <cstring>
#include <string>

using namespace physx;

namespace physics
{
// The const is cast away because m_Data serves both modes; write returns before touching memory
// that is not owned. The caller's bytes must outlive the stream.
MemoryStream::MemoryStream(const void* bytes, uint32_t size)
    : m_Data(static_cast<uint8_t*>(const_cast<void*>(bytes))), m_OwnsData(false), m_Size(size), m_Capacity(size)
{
}

MemoryStream::MemoryStream(uint32_t capacity) : m_OwnsData(true), m_Capacity(capacity)
{
    // Capacity 0 leaves the data null, and the first write allocates the block.
    if (capacity > 0)
        m_Data = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemPhysics, capacity, 16));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsData && m_Data != nullptr)
        QUARN_FREE(kMemPhysics, m_Data);
}

PxU32 MemoryStream::write(const void* src, PxU32 count)
{
    if (!m_OwnsData)
        return 0;
    // The sum is taken in 64 bits so it cannot wrap. An exact fit grows the block as well.
    if (uint64_t(m_Size) + count >= m_Capacity)
    {
        // From capacity 0, writing 100 bytes gives a block of 4096. Writing 5000 more then needs
        // 5100, so the block becomes 4096 + 2 * 5000 = 14096. Either step adds at least the count,
        // so one growth is enough.
        const uint64_t grown = uint64_t(m_Capacity) + (count <= 4096 ? 4096u : 2ull * count);
        // A block too large for the 32-bit capacity is refused before anything changes, and the
        // stream keeps its contents.
        if (grown > UINT32_MAX)
            return 0;
        uint8_t* block = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemPhysics, size_t(grown), 16));
        // An empty stream may have a null block, which must not be handed to memcpy.
        if (m_Size > 0)
            std::memcpy(block, m_Data, m_Size);
        if (m_Data != nullptr)
            QUARN_FREE(kMemPhysics, m_Data);
        m_Data = block;
        m_Capacity = uint32_t(grown);
    }
    if (count > 0)
        std::memcpy(m_Data + m_Size, src, count);
    m_Size += count;
    return count;
}

PxU32 MemoryStream::read(void* dest, PxU32 count)
{
    // The read position never passes the size, so this cannot wrap; at the end of the data it is 0
    // and read returns 0.
    const uint32_t available = m_Size - m_ReadPosition;
    const uint32_t n = count < available ? count : available;
    if (n > 0)
        std::memcpy(dest, m_Data + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}
} // namespace physics

namespace
{
const char* TopologyName(int topology)
{
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    // Values outside the table get a fixed text, so an unexpected topology can still be reported.
    return topology >= 0 && topology < 6 ? kNames[topology] : "Unknown type";
}

// The hierarchy path of the mesh's owner, the asset path (empty in the
// player) and the mesh name.
std::string MeshContext(const Mesh& mesh)
{
    const Object* owner = mesh.GetOwnerInstanceID() != 0 ? FindObjectInInstanceIDMap(mesh.GetOwnerInstanceID()) : nullptr;
    return Quarn::GetHierarchyPathForLog(owner) + ", Mesh asset path \"\" Mesh name \"" + ios::ShownText(mesh.GetName(), true) + "\"";
}

void ReportMeshError(const Mesh& mesh, const std::string& message)
{
    const std::string text = message + " " + MeshContext(mesh);
    LogOutput(text.c_str(), 0, "", 0, LogModeError, mesh.GetInstanceID(), 0);
}
} // namespace

bool ExtractCollisionData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                          dynamic_array<uint16_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (!mesh.GetIsReadable())
    {
        ReportMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    // Sized first because GetVertices writes straight into the buffer.
    vertices.resize_uninitialized(vertexCount);
    mesh.GetVertices(vertices.data());
    indices.clear();
    char buffer[512];
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMeshRecord(s);
        const uint16_t* source = mesh.GetSubMeshIndices16(s);
        // One bad submesh fails the whole mesh. The output arrays may be partly filled by then, so
        // callers use them only after a true result.
        if (source == nullptr)
        {
            std::snprintf(buffer, sizeof(buffer), "Failed getting triangles. Submesh %u has no indices.", unsigned(s));
            ReportMeshError(mesh, buffer);
            return false;
        }
        if (subMesh.topology == kPrimitiveTriangles)
            indices.insert(indices.end(), source, source + subMesh.indexCount);
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            // The old size marks where this submesh's triangles begin. The write pointer is taken
            // after the resize, since growing may move the data. A strip counted as 2 triangles
            // adds 6 indices.
            const size_t start = indices.size();
            indices.resize_uninitialized(start + size_t(CountStripTriangles(source, int(subMesh.indexCount))) * 3);
            StripToTriangleList(source, int(subMesh.indexCount), indices.data() + start);
        }
        else
        {
            std::snprintf(buffer, sizeof(buffer),
                          "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use "
                          "either \"%s\" or \"%s\".",
                          unsigned(s), TopologyName(subMesh.topology), "TriangleStrip", "Triangles");
            std::string message = buffer;
            if (subMesh.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            ReportMeshError(mesh, message);
            return false;
        }
    }
    // Every index must name a vertex (the cook checks it again).
    if (!MergeDuplicateVertices(vertices, indices, remap))
    {
        // Without a merge, each vertex maps to itself (7 to 7), so remap is filled in both cases.
        remap.resize_uninitialized(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            remap[i] = uint16_t(i);
    }
    return true;
}

bool CookMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags, PxOutputStream& stream)
{
    PxCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    if (!ExtractCollisionData(mesh, vertices, indices, remap))
        return false;
    // With scaleFlags 0 the matrix is ignored. The transform runs after merging, so each remaining
    // vertex is transformed once.
    if (scaleFlags != 0)
        for (Vector3f& v : vertices)
            v = transform.MultiplyPoint3(v);
    // PhysX computes the hull from the points alone and the triangle list is not passed on, yet a
    // mesh whose triangles cannot be extracted has already failed above.
    if (convex)
    {
        PxConvexMeshDesc desc;
        desc.points.data = vertices.data();
        desc.points.count = PxU32(vertices.size());
        // Three floats per position.
        desc.points.stride = 12;
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    PxTriangleMeshDesc desc;
    desc.points.data = vertices.data();
    desc.points.count = PxU32(vertices.size());
    desc.points.stride = 12;
    desc.triangles.data = indices.data();
    // 36 indices make 12 triangles, each spanning three 16-bit indices, or 6 bytes.
    desc.triangles.count = PxU32(indices.size() / 3);
    desc.triangles.stride = 6;
    // A mirroring transform reverses the winding, so the normals are flipped back. Flags 5 contain
    // bit 4 and flip; flags 1 transform the vertices without flipping.
    desc.flags = PxMeshFlag::e16_BIT_INDICES | ((scaleFlags & kCollisionMeshMirrored) != 0 ? PxMeshFlag::eFLIPNORMALS : 0);
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

namespace
{
void* CreateFromStream(bool convex, physics::MemoryStream& stream)
{
    PxPhysics* sdk = GetDynamicsSDK();
    if (sdk == nullptr)
        return nullptr;
    if (convex)
        return static_cast<PxBase*>(sdk->createConvexMesh(stream));
    return static_cast<PxBase*>(sdk->createTriangleMesh(stream));
}
} // namespace

void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags)
{
    // The same stream is written and then read. The read position is separate from the size and
    // still 0 after cooking, so no rewind is needed.
    physics::MemoryStream stream(0u);
    if (!CookMesh(mesh, convex, transform, scaleFlags, stream))
        return nullptr;
    return CreateFromStream(convex, stream);
}

bool CookCollisionMesh(Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
    PxCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
        return false;
    // A copy of the shared settings, put back below whether or not the cook succeeded; otherwise
    // later cooks would use this target platform.
    const PxCookingParams remembered = cooking->getParams();
    PxCookingParams params = remembered;
    params.targetPlatform = PxPlatform::Enum(targetPlatform);
    cooking->setParams(params);
    physics::MemoryStream stream(0u);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Identity with flags 0 cooks the mesh unscaled.
    const bool cooked = CookMesh(mesh, convex, identity, 0, stream);
    if (cooked)
        bytes.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    cooking->setParams(remembered);
    return cooked;
}

void* CreateMeshFromMemory(bool convex, const void* bytes, uint32_t size)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    // Reads copy out of the caller's bytes, which have to stay valid until this call returns.
    physics::MemoryStream stream(bytes, size);
    return CreateFromStream(convex, stream);
}
