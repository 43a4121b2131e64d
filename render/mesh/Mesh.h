#pragma once
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/math/Vector4.h"
#include "core/math/Matrix4x4.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/HandleTable.h"
#include "core/utility/LinkedList.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/mesh/BlendShapeData.h"
#include "render/mesh/MeshCollisionData.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/mesh/SharedMeshData.h"
#include "scene/MessageIdentifier.h"
#include "scene/NamedObject.h"
#include "serialize/StoredValueChecks.h"
#include "serialize/TransferVisitorsFwd.h"
#include <cstdint>

class IntermediateRenderer;

// One sub-mesh: a range of the index buffer with its topology, the range of
// vertices its indices reference and its bounds. The first seven fields are
// the draw range handed to the device.
struct SubMesh
{
    int32_t topology = -1;  // GfxPrimitiveType; -1 marks the placeholder of a new or cleared mesh
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;     // always 0 in a mesh
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;  // always 0 in a mesh
    // Where the triangle-list form of a strip or quad sub-mesh lies in the
    // uploaded index buffer.
    uint32_t convertedFirstByte = 0;
    uint32_t convertedIndexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    // Version 2; version 1 stores "isTriStrip" after the bounds in place of
    // the topology.
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        if (transfer.IsOldVersion(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
        // A topology the device has no primitive for reads as triangles
        // (the placeholder's -1 stays).
        CheckStoredEnumeration(transfer, topology, "topology", -1, kPrimitivePoints, int32_t(kPrimitiveTriangles));
    }
};

// The device buffers of a mesh: the index buffer of all sub-meshes and one
// vertex buffer per non-empty stream, with the stride it was uploaded with.
struct MeshGpuBuffers
{
    IndexBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[kMaxVertexStreams];
};

// A snapshot of a mesh's vertex layout and block, for batching.
struct MeshVertexBufferData
{
    ChannelInfo channels[kShaderChannelCount];
    VertexStream streams[kMaxVertexStreams];
    uint8_t* buffer;
    uint32_t bufferSize;
    uint32_t vertexCount;
};

// Appends a triangle-list form of every strip and quad sub-mesh to indices
// and records where it lies (convertedFirstByte, convertedIndexCount).
// Degenerate strip triangles are dropped; quad indices after the last whole
// quad are ignored.
void TriangulateSubMeshIndices(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);

// The pool of mesh IDs: slot 0 is reserved, so IDs start at 1, and the last
// ID returned is the next one taken.
class MeshIDPool : public HandleTable
{
public:
    MeshIDPool() : HandleTable(kMemGeometry) {}
};

// The largest vertex count SetVertices accepts (indices are 16-bit).
enum { kMeshMaxVertices = 65535 };

// Flags of Mesh::SetIndices.
enum
{
    kMeshIndices16Bit = 1,          // 16-bit input, else 32-bit
    kMeshIndicesNoData = 8,         // size the range with zero bytes, copy nothing
    kMeshIndicesKeepBounds = 0x20,  // leave the sub-mesh's bounds and send no bounds message
};

// Kinds of Mesh::NotifyObjectUsers.
enum { kMeshUsersDeleted = 0, kMeshUsersModified = 1 };

// Triangle geometry: one vertex block with up to eight channels, a 16-bit
// index buffer cut into sub-meshes, per-sub-mesh and whole-mesh bounds, blend
// shapes and skin. What other threads may read lives in the shared record;
// every change first makes that record private to the mesh (copy-on-write).
// The mesh and its editing belong to the main thread.
class Mesh : public NamedObject
{
    QUARN_DECLARE_OBJECT(Mesh, NamedObject)
public:
    enum { kTransferVersion = 8 };
    QUARN_DECLARE_OBJECT_TRANSFERS
    // The stored form: raw vertex data, indices and skin, or (with a
    // compression level, except when cloning) a compressed mesh in their
    // place. Reading checks what it takes: see the notes in the transfer.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Mesh(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Mesh() override;

    // Tells the users, unlinks them, releases physics meshes and the shared
    // record, returns the mesh ID.
    void ReleaseBeforeDelete() override;
    // Uploads the mesh (dropping the CPU copies of a non-readable one), then
    // takes a mesh ID when the mesh has none; the load mode is not looked at.
    void AfterLoad(int loadMode) override;
    // Bakes the physics meshes the usage flags ask for.
    void AfterLoadOnWorker() override;
    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // Shared data -----------------------------------------------------------
    // Makes the shared record private to the mesh: copies it when another
    // holder has a reference.
    void UnshareMeshData();
    // One more reference to the current record; the caller releases it.
    SharedMeshData* AcquireSharedMeshData();
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }

    // Sub-meshes ------------------------------------------------------------
    int GetSubMeshCount() const { return int(m_SubMeshes.size()); }
    const SubMesh& GetSubMeshRecord(int index) const { return m_SubMeshes[index]; }
    // The draw range of a valid sub-mesh. Strips (with stripsAsTriangles) and
    // quads (without) give their converted triangle-list range.
    DrawBuffersRange GetSubMesh(int index, bool stripsAsTriangles) const;
    // The sub-mesh's first index, or null unless its whole range lies inside
    // the index buffer.
    const uint16_t* GetSubMeshIndices16(int index) const;
    uint16_t* GetSubMeshIndices16(int index);

    // Indices and sub-meshes ----------------------------------------------------
    // Validates and stores the indices of one sub-mesh (flags kMeshIndices*).
    // Reports and answers false, with indices and sub-meshes unchanged, for a
    // null array, a bad sub-mesh index, a triangle count that is not a
    // multiple of 3 or an index at or above the vertex count.
    bool SetIndices(const void* indices, uint32_t count, int subMesh, int topology, int flags);
    // The checks of SetIndices but the sub-mesh index: reports the first
    // fault and answers false, changing nothing.
    bool CheckIndices(const void* indices, uint32_t count, int topology, int flags) const;
    bool SetTriangles(const uint32_t* indices, uint32_t count, int subMesh, int topology = kPrimitiveTriangles);
    bool SetTriangles(const uint16_t* indices, uint32_t count, int subMesh, int topology = kPrimitiveTriangles);
    // Resizes the sub-mesh's range inside the one buffer, moves the later
    // ranges and copies the indices; no checks.
    void SetIndicesInternal(int subMesh, uint32_t count, const void* indices, int topology, int flags);
    // The smallest referenced vertex and the span up to the largest.
    void UpdateSubMeshVertexRange(int subMesh);
    // Grows (Triangles sub-meshes without indices) or shrinks the sub-mesh
    // list; 0 leaves no sub-mesh at all.
    void SetSubMeshCount(int count, bool recomputeBounds);
    // Reverses the bytes of every index.
    void SwapIndexBytes();

    // Vertices --------------------------------------------------------------
    // The stream masks the mesh lays its channels out with.
    void GetStreamsLayout(uint32_t streamMasks[kMaxVertexStreams]) const;
    void ResizeVertices(uint32_t count, uint32_t channels);
    void ResizeVerticesWithFormats(uint32_t count, uint32_t channels, uint32_t forcedChannels,
                                   const ChannelFormat formats[kShaderChannelCount]);
    void ResizeVertexData(uint32_t count, uint32_t channels, uint32_t forcedChannels,
                          const ChannelFormat formats[kShaderChannelCount],
                          const uint32_t streamMasks[kMaxVertexStreams]);
    // Relays the vertex data without the channel; neither unshares nor marks
    // anything dirty (the caller does both).
    void RemoveVertexChannel(int channel);

    // Positions, three floats each. Refuses more than kMeshMaxVertices and
    // fewer vertices than the indices reference.
    void SetVertices(const Vector3f* positions, uint32_t count);
    // Texture coordinate set 0-3 with dimension 1-4 (other values are
    // ignored); no values removes the channel; a count other than the vertex
    // count is refused.
    void SetUv(int set, const float* values, uint32_t count, int dimension);
    void SetUv(int set, const float* values, uint32_t count) { SetUv(set, values, count, 2); }
    void SetBounds(const AABB& bounds);
    // Replaces the vertices by whole arrays, as the stored arrays of older
    // versions load: the vertex count is that of vertices, each non-empty
    // array makes its channel (default formats), and vertices an array does
    // not reach take the channel's default values. Neither indices nor
    // bounds change.
    void SetVertexArrays(const dynamic_array<Vector3f>& vertices, const dynamic_array<Vector2f>& uv,
                         const dynamic_array<Vector2f>& uv1, const dynamic_array<Vector4f>& tangents,
                         const dynamic_array<Vector3f>& normals, const dynamic_array<ColorRGBA32>& colors);

    // Read-back into arrays of the vertex count, converted to floats; a
    // channel the mesh does not have reads as zeros.
    void GetVertices(Vector3f* out) const;
    void GetColors(float* outRgba) const;
    void GetUv(int set, float* out, int dimension) const;

    // The strided iterators of a channel at vertex 0 and at the vertex count;
    // (null, 0) when the channel has another format or fewer components.
    ChannelIterator GetChannelIterator(int channel, int format, int minimumDimension) const;
    ChannelIterator GetChannelIteratorEnd(int channel, int format, int minimumDimension) const;

    // Bounds ----------------------------------------------------------------
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(int subMesh);
    void RecalculateBounds();
    const AABB& GetLocalAABB() const { return m_LocalAABB; }

    // Whole mesh --------------------------------------------------------------
    void Clear(bool keepVertexLayout);
    // Becomes a copy of source with positions, normals and tangents carried
    // by the matrix.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // Users and change notification --------------------------------------------
    // Links a user component's node (its owner is the component).
    void AddObjectUser(ListNode<Object>& node) { m_ObjectUsers.PushBack(node); }
    void AddIntermediateUser(ListNode<IntermediateRenderer>& node) { m_IntermediateUsers.PushBack(node); }
    // Delivers the message (data: class 43, this mesh) to every user; a user
    // may unlink itself while it is told.
    void SendMessageToObjectUsers(const MessageIdentifier& message);
    // kMeshUsersDeleted or kMeshUsersModified to the one-frame users.
    void NotifyObjectUsers(int kind);
    // Marks the changed data for the next upload and the physics meshes as
    // stale, then sends "OnDidModifyMesh".
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    // Drops the influence caches derived from the skin.
    void ClearSkinCache();

    // Device buffers --------------------------------------------------------
    // Uploads the dirty vertex streams and indices to the current device.
    void UploadMeshData();
    // Fills the record for a draw reading neededChannels, with the streams of
    // additional (or null) after the mesh's own; uploads first when the mesh
    // keeps its data. False when there is nothing to draw or the scratch
    // streams the pass needs do not fit the record (the draw is skipped).
    bool GetDrawBuffers(MeshDrawBuffers& buffers, uint32_t neededChannels, const Mesh* additional);
    void GetVertexBufferData(MeshVertexBufferData& data) const;
    // The load-time upload: converts channel formats the device cannot read,
    // uploads, and frees the CPU copies of a non-readable mesh without skin.
    void UploadAndUnload();
    void FixChannelFormatsForDevice();
    void ReleaseIndexBufferGPU();
    void ReleaseVertexStreamBuffer(int stream);
    void ReleaseGpuBuffers();
    void ReleaseSkinBuffers();
    const MeshGpuBuffers& GetGpuBuffers() const { return m_GpuBuffers; }
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }

    // Skin ------------------------------------------------------------------
    // Whether every bone index is below boneCount; the largest index is kept.
    bool VerifyBoneIndices(int boneCount);
    // The influences for 4 (BoneInfluence), 2 (TwoBoneInfluence) or 1 (int32)
    // bones per vertex, derived from the skin once; null without skin.
    const void* GetBoneInfluences(int bonesPerVertex);
    // The device buffer of those influences, made on first request.
    VertexBuffer* GetSkinInfluenceBuffer(int bonesPerVertex);

    // Fields ----------------------------------------------------------------
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint32_t GetInternalMeshID() const { return m_InternalMeshID; }
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = uint8_t(level); }
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    void SetOwnerInstanceID(int instanceID) { m_OwnerInstanceID = instanceID; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }
    int GetMaxBoneIndex() const { return m_MaxBoneIndex; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    MeshCollisionData& GetCollisionData() { return m_CollisionMesh; }

private:
    friend struct MeshTestAccess;
    friend class CompressedMesh;
    // After a read: reports and takes out what would make later code read
    // past the data (vertex data, sub-meshes, blend shapes). The sub-mesh
    // and blend shape checks answer false when they dropped something.
    // The field whose loaded data does not agree with the rest (the vertex
    // data, the sub-meshes, the blend shapes), each such part dropped; null
    // when all agree.
    const char* CheckLoadedData(int vertexDataResult);
    bool CheckLoadedSubMeshes();
    bool CheckLoadedBlendShapes();
    // The vertex arrays of versions up to 5.
    template<class TransferFunction>
    void TransferLegacyVertexArrays(TransferFunction& transfer);
    // Hands baked collision bytes to the physics module (dropped without one).
    void LoadBakedCollisionMeshes(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles);
    void ReportMeshError(const char* message) const;
    // Reports a draw-buffers overflow (bit of kind) once per mesh.
    void ReportStreamOverflowOnce(uint8_t kind, const char* message);
    // "OnDidModifyMeshBounds" to the users, then the one-frame users.
    void BoundsChanged();
    bool CheckVertexLimitForIndices(uint32_t count) const;

    SharedMeshData* m_SharedData;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint32_t m_InternalMeshID = 0;
    int32_t m_MeshUsageFlags = 0;
    dynamic_array<SubMesh> m_SubMeshes;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    AABB m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    MeshCollisionData m_CollisionMesh;
    List<Object> m_ObjectUsers;
    List<IntermediateRenderer> m_IntermediateUsers;
    int32_t m_OwnerInstanceID = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    uint8_t m_BufferMode = 0;
    uint8_t m_ReportedOverflows = 0;
    MeshGpuBuffers m_GpuBuffers;
    MeshVertexFormat* m_VertexFormat = nullptr;
    VertexBuffer* m_SkinBuffers[3] = {nullptr, nullptr, nullptr};  // 4, 2 and 1 bones per vertex
};

// A mesh made by engine code: produced under the label with a new instance
// ID, reset, then AfterLoad with the awake mode (4 for objects made by code).
Mesh* CreateMeshFromCode(MemLabelIdentifier label = kMemBaseObject, int awakeMode = 4);

// The owner's private copy of a mesh (owner is a component): the mesh itself
// when the owner has it already; a copy named "<name> Instance" of a mesh with
// vertex data; else the mesh (a new one when null) taken over and named after
// the owner.
Mesh* InstantiateMeshForOwner(Mesh* mesh, Object& owner);

// The global mesh ID pool (exists between engine start-up and clean-up); its
// lock serialises every use.
MeshIDPool* GetMeshIDPool();
