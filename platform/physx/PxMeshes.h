#pragma once
// Meshes: the descriptions of convex and triangle meshes, the byte streams and
// the stored form of cooked meshes, the mesh objects and their geometries.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxGeometry.h"

namespace physx
{
// Meshes: made by the layer from vertex and index data (the cooking and the
// meshes' stored format sit above it).
struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

struct PxConvexFlag
{
    enum Enum { eCOMPUTE_CONVEX = 1 << 2 };
};

struct PxConvexMeshDesc
{
    // PxVec3 points.
    PxBoundedData points;
    // With eCOMPUTE_CONVEX cooking keeps only the hull of the points, at most
    // vertexLimit of them.
    PxU32 flags = 0;
    PxU16 vertexLimit = 256;
};

struct PxMeshFlag
{
    enum Enum { eFLIPNORMALS = 1 << 0, e16_BIT_INDICES = 1 << 1 };
};

struct PxTriangleMeshDesc
{
    // PxVec3 points and triangles of three PxU32 indices (PxU16 with
    // e16_BIT_INDICES).
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    PxReal convexEdgeThreshold = 0.001f;
    // For each triangle, the index of the source triangle it came from; null
    // keeps the identity.
    const PxU32* remap = nullptr;
};

// Byte streams of the cooking: cooked meshes are written to an output stream
// and read back from an input stream.
class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    // Answers the number of bytes written.
    virtual PxU32 write(const void* src, PxU32 count) = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    // Answers the number of bytes read (fewer at the end of the data).
    virtual PxU32 read(void* dest, PxU32 count) = 0;
};

// The cooked form of this layer. A header of six little-endian words:
// magic "QCMH", version, kind (1 convex, 2 triangle mesh), vertex count,
// triangle count (0 for convex), flags (bit 0: triangles flipped). Then the
// vertices as three floats each; a triangle mesh follows them with three
// 16-bit indices per triangle and one 32-bit source-triangle index per
// triangle (the remap table).
enum
{
    kPxCookedMagic = 0x484D4351, // "QCMH"
    kPxCookedVersion = 1,
    kPxCookedConvex = 1,
    kPxCookedTriangles = 2,
    kPxCookedMaxHullVertices = 256,
    kPxCookedMaxVertices = 65536,
    kPxCookedMaxTriangles = 1 << 21,
};

struct PxMeshImpl;

// Kit objects the engine holds without knowing their kind (meshes): each
// releases itself.
class PxBase
{
public:
    virtual ~PxBase() = default;
    virtual void release() = 0;
};

class PxConvexMesh : public PxBase
{
public:
    void release() override;
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxMeshImpl* m_Impl = nullptr;
};

class PxTriangleMesh : public PxBase
{
public:
    void release() override;
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxU32 getNbTriangles() const;
    // Three indices per triangle.
    const PxU32* getTriangles() const;
    // The source triangle of each triangle.
    const PxU32* getTrianglesRemap() const;
    PxMeshImpl* m_Impl = nullptr;
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh) : PxGeometry(PxGeometryType::eCONVEXMESH), convexMesh(mesh) {}
    PxConvexMesh* convexMesh = nullptr;
};

// Triangle meshes are for static and kinematic actors.
class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh) : PxGeometry(PxGeometryType::eTRIANGLEMESH), triangleMesh(mesh) {}
    PxTriangleMesh* triangleMesh = nullptr;
};
} // namespace physx
