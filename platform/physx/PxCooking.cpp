// Cooking of convex and triangle meshes into this layer's cooked form, and
// the checked reader that makes kit meshes from it.
#include "platform/physx/PxInternal.h"
#include <LinearMath/btConvexHull.h>
#include <cmath>
#include <cstring>

namespace physx
{
namespace
{
// Written to and read from the stream as raw memory, so field order and size are the file format:
// any change to them needs a new kPxCookedVersion, or old data would be misread. A fresh header
// already carries the right magic and version, and the cook functions fill in the rest.
// triangleCount stays 0 for a convex mesh, which the reader insists on.
struct CookedHeader
{
    PxU32 magic = kPxCookedMagic;
    PxU32 version = kPxCookedVersion;
    PxU32 kind = 0;
    PxU32 vertexCount = 0;
    PxU32 triangleCount = 0;
    PxU32 flags = 0;
};
static_assert(sizeof(CookedHeader) == 24, "the cooked header is six words");

enum { kCookedFlipped = 1 };

// A short write counts as failure. An empty block succeeds without touching the stream, since the
// data pointer of an empty vector may be null.
bool WriteAll(PxOutputStream& stream, const void* data, size_t size)
{
    return size == 0 || stream.write(data, PxU32(size)) == PxU32(size);
}

bool ReadAll(PxInputStream& stream, void* data, size_t size)
{
    return size == 0 || stream.read(data, PxU32(size)) == PxU32(size);
}

bool Finite(const PxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Copies the caller's points into a tightly packed array and fails on null data, a zero or too
// large count, or any NaN or infinite coordinate. After a failure `out` may be partly filled, so
// callers must not use it.
bool GatherPoints(const PxBoundedData& points, PxVector<PxVec3>& out)
{
    if (points.data == nullptr || points.count == 0 || points.count > kPxCookedMaxVertices)
        return false;
    // A stride of 0 means the points lie back to back.
    const PxU32 stride = points.stride != 0 ? points.stride : PxU32(sizeof(PxVec3));
    const unsigned char* bytes = static_cast<const unsigned char*>(points.data);
    out.resize(points.count);
    for (PxU32 i = 0; i < points.count; ++i)
    {
        // Copied bytewise because a caller's stride need not leave each point aligned for a
        // PxVec3. The offset is widened to size_t first so that i * stride can't wrap at 32 bits.
        std::memcpy(&out[i], bytes + size_t(i) * stride, sizeof(PxVec3));
        if (!Finite(out[i]))
            return false;
    }
    return true;
}

// Reads and checks the header and the vertices of a cooked mesh of the kind.
bool ReadHeaderAndVertices(PxInputStream& stream, PxU32 kind, CookedHeader& header, PxVector<PxVec3>& vertices)
{
    // The order matters: the fields are looked at only after the whole header was read. On success
    // the stream stands just behind the vertices, where a triangle mesh's indices begin.
    if (!ReadAll(stream, &header, sizeof(header)) || header.magic != kPxCookedMagic || header.version != kPxCookedVersion ||
        header.kind != kind || header.vertexCount == 0)
        return false;
    // The limits are checked before anything is sized from the counts, so a damaged header can't
    // ask for a huge allocation. A convex mesh must have no triangles, and a triangle mesh must
    // have at least one.
    if (kind == kPxCookedConvex ? (header.vertexCount > kPxCookedMaxHullVertices || header.triangleCount != 0)
                                : (header.vertexCount > kPxCookedMaxVertices || header.triangleCount == 0 ||
                                   header.triangleCount > kPxCookedMaxTriangles))
        return false;
    vertices.resize(header.vertexCount);
    if (!ReadAll(stream, vertices.data(), vertices.size() * sizeof(PxVec3)))
        return false;
    for (const PxVec3& v : vertices)
        if (!Finite(v))
            return false;
    return true;
}
} // namespace

bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream)
{
    PxVector<PxVec3> points;
    if (!GatherPoints(desc.points, points))
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxCooking::cookConvexMesh: no points or points out of range");
        return false;
    }
    // A limit outside 4 to kPxCookedMaxHullVertices is replaced by the maximum, not clamped to the
    // nearer end: a vertexLimit of 3 gives the maximum, not 4. Four is the fewest points that can
    // enclose a volume.
    const PxU32 limit = desc.vertexLimit >= 4 && desc.vertexLimit <= kPxCookedMaxHullVertices ? desc.vertexLimit
                                                                                              : PxU32(kPxCookedMaxHullVertices);
    // The hull is also computed without eCOMPUTE_CONVEX when there are more points than the limit.
    // Otherwise the points are stored exactly as given, in their order, with interior or duplicate
    // points kept.
    if ((desc.flags & PxConvexFlag::eCOMPUTE_CONVEX) != 0 || points.size() > limit)
    {
        btAlignedObjectArray<btVector3> input;
        input.resize(int(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            input[int(i)] = ToBt(points[i]);
        // HullDesc keeps only a pointer to the points, so `input` has to outlive CreateConvexHull.
        HullDesc hullDesc(QF_TRIANGLES, unsigned(points.size()), &input[0], sizeof(btVector3));
        hullDesc.mMaxVertices = limit;
        HullLibrary library;
        HullResult result;
        if (library.CreateConvexHull(hullDesc, result) != QE_OK || result.mNumOutputVertices == 0)
        {
            PX_REPORT(PxErrorCode::eINTERNAL_ERROR, "PxCooking::cookConvexMesh: the hull could not be computed");
            return false;
        }
        // The clamp keeps vertexCount within what ReadHeaderAndVertices accepts, even if the
        // library returned more than it was asked for.
        points.resize(std::min<size_t>(result.mNumOutputVertices, limit));
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = FromBt(result.m_OutputVertices[int(i)]);
        // The output vertices belong to `result`, so they are copied into `points` before it is
        // released.
        library.ReleaseResult(result);
    }
    CookedHeader header;
    header.kind = kPxCookedConvex;
    header.vertexCount = PxU32(points.size());
    return WriteAll(stream, &header, sizeof(header)) && WriteAll(stream, points.data(), points.size() * sizeof(PxVec3));
}

// Validates and copies everything first and writes only afterwards, so bad input leaves the stream
// untouched. The stored order is header, vertices, three 16-bit indices per triangle, then one
// 32-bit remap entry per triangle; createTriangleMesh reads it back in the same order.
bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream)
{
    PxVector<PxVec3> points;
    bool valid = GatherPoints(desc.points, points) && desc.triangles.data != nullptr && desc.triangles.count > 0 &&
                 desc.triangles.count <= kPxCookedMaxTriangles;
    PxVector<PxU16> indices;
    PxVector<PxU32> remap;
    if (valid)
    {
        const bool small = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
        // A stride of 0 means packed triangles: three 2-byte indices make 6 bytes, three 4-byte
        // ones 12. With a stride of 12, corner 1 of triangle 2 is read at byte 2 * 12 + 1 * 4 =
        // 28.
        const PxU32 stride = desc.triangles.stride != 0 ? desc.triangles.stride : PxU32(small ? 6 : 12);
        const unsigned char* bytes = static_cast<const unsigned char*>(desc.triangles.data);
        const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
        for (PxU32 t = 0; t < desc.triangles.count && valid; ++t)
        {
            PxU32 v[3];
            for (int k = 0; k < 3; ++k)
            {
                if (small)
                {
                    PxU16 index;
                    std::memcpy(&index, bytes + size_t(t) * stride + size_t(k) * 2, 2);
                    v[k] = index;
                }
                else
                    std::memcpy(&v[k], bytes + size_t(t) * stride + size_t(k) * 4, 4);
                valid &= v[k] < points.size();
            }
            // An index out of range ends the loop through its condition and fails the whole cook,
            // while a degenerate triangle is merely skipped. Degenerate means a repeated index;
            // two different indices at the same position are kept.
            if (!valid || v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
                continue;
            // Swapping two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1).
            if (flip)
                std::swap(v[1], v[2]);
            // The indices were checked against points.size(), which kPxCookedMaxVertices bounds.
            // That limit must stay at or below 65536 for the narrowing to keep their values.
            indices.push_back(PxU16(v[0]));
            indices.push_back(PxU16(v[1]));
            indices.push_back(PxU16(v[2]));
            // Grows in step with the indices, so its size is the number of kept triangles. If
            // triangle 1 of three is degenerate the table is {0, 2}; with a caller's remap of {7,
            // 8, 9} it is {7, 9}.
            remap.push_back(desc.remap != nullptr ? desc.remap[t] : t);
        }
        // A mesh whose triangles were all degenerate is refused like an empty one, as the reader
        // rejects a triangleCount of 0.
        valid &= !remap.empty();
    }
    if (!valid)
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: empty or out-of-range data");
        return false;
    }
    CookedHeader header;
    header.kind = kPxCookedTriangles;
    header.vertexCount = PxU32(points.size());
    header.triangleCount = PxU32(remap.size());
    // The indices are already reversed by now, so the flag is only a record; swapping again on
    // reading would undo the flip.
    header.flags = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0 ? kCookedFlipped : 0;
    return WriteAll(stream, &header, sizeof(header)) && WriteAll(stream, points.data(), points.size() * sizeof(PxVec3)) &&
           WriteAll(stream, indices.data(), indices.size() * sizeof(PxU16)) &&
           WriteAll(stream, remap.data(), remap.size() * sizeof(PxU32));
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    CookedHeader header;
    PxVector<PxVec3> vertices;
    if (!ReadHeaderAndVertices(stream, kPxCookedConvex, header, vertices))
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createConvexMesh: the stream holds no valid cooked convex mesh");
        return nullptr;
    }
    // The description borrows the local vector, which dies on return, so the other overload has to
    // be finished with the pointer by then.
    PxConvexMeshDesc desc;
    desc.points.data = vertices.data();
    desc.points.count = PxU32(vertices.size());
    desc.points.stride = sizeof(PxVec3);
    return createConvexMesh(desc);
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    CookedHeader header;
    PxVector<PxVec3> vertices;
    PxVector<PxU16> indices;
    PxVector<PxU32> triangles, remap;
    bool valid = ReadHeaderAndVertices(stream, kPxCookedTriangles, header, vertices);
    if (valid)
    {
        // ReadHeaderAndVertices has already bounded triangleCount, which keeps these sizes sane.
        // For 100 triangles, 600 bytes of indices are read and then 400 bytes of remap.
        indices.resize(size_t(header.triangleCount) * 3);
        remap.resize(header.triangleCount);
        valid = ReadAll(stream, indices.data(), indices.size() * sizeof(PxU16)) &&
                ReadAll(stream, remap.data(), remap.size() * sizeof(PxU32));
        triangles.resize(indices.size());
        for (size_t i = 0; i < indices.size() && valid; ++i)
        {
            // The header check doesn't cover the indices, so each is tested here before it can
            // reach the mesh. They are widened to 32 bits on the way, which is why the description
            // below uses a stride of three PxU32 and doesn't set e16_BIT_INDICES.
            valid = indices[i] < header.vertexCount;
            triangles[i] = indices[i];
        }
    }
    if (!valid)
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createTriangleMesh: the stream holds no valid cooked triangle mesh");
        return nullptr;
    }
    PxTriangleMeshDesc desc;
    desc.points.data = vertices.data();
    desc.points.count = PxU32(vertices.size());
    desc.points.stride = sizeof(PxVec3);
    desc.triangles.data = triangles.data();
    desc.triangles.count = header.triangleCount;
    desc.triangles.stride = 3 * sizeof(PxU32);
    desc.remap = remap.data();
    return createTriangleMesh(desc);
}
} // namespace physx
