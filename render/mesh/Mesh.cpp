/*
 * Stores mesh geometry in a reference-counted record, edits it and feeds the device buffers from
 * it. Editing methods make the record their own through UnshareMeshData before writing, so other
 * holders, such as a device with pending uploads, keep seeing the old data. Edits then set dirty
 * flags and tell the linked users; UploadMeshData, reached from GetDrawBuffers or UploadAndUnload,
 * consumes the flags. The sub-meshes are consecutive ranges of one 16-bit index buffer, so
 * resizing one moves those after it. CPU copies can be dropped after the upload, so readers have
 * to cope with empty buffers.
 */
#include "render/mesh/Mesh.h"
#include "render/mesh/IntermediateRenderer.h"
#include "core/log/LogOutput.h"
#include "core/math/Matrix3x3.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/InitializeAndCleanup.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "serialize/ObjectImage.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// AfterLoad and ReleaseBeforeDelete hold this object's mutex while they take or return an ID. If
// no pool exists, the mesh simply keeps ID 0, which stands for none.
LazyStaticObject<MeshIDPool> s_MeshIDPool(kMemGeometry, "Mesh", "MeshIDPool", kLazyCreateAtInitialize);

// The shared record is allocated under the vertex-data label, alignment 16.
void* AllocateSharedMeshData()
{
    return NewWithLabel(sizeof(SharedMeshData), kMemVertexData, true, 16, "", __LINE__);
}

// Flags of the device buffer uploads: the data stays valid until the device
// has consumed it (no copy needed), or it must be copied at once.
const uint32_t kUploadDataStaysValid = 1;
const uint32_t kUploadDataCopyNow = 0;

const AABB kZeroBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Goes through memcpy because channel data is addressed by byte pointer and stride, which promises
// neither the type nor the alignment of a Vector3f.
inline Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
inline void WriteVector3(uint8_t* p, const Vector3f& v) { std::memcpy(p, &v, sizeof(v)); }

// Centre and extent of the folded range, each a sum or difference times 0.5.
AABB BoundsFromMinMax(const AABBMinMax& range)
{
    // A range from (-1, 0, 0) to (3, 4, 6) gives centre (1, 2, 3) and extent (2, 2, 3); the extent
    // is half the size.
    return AABB((range.min + range.max) * 0.5f, (range.max - range.min) * 0.5f);
}

// Divides by the length when it is above 0.00001, else the zero vector.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    // The threshold keeps a direction that a matrix has collapsed, for example by a zero scale,
    // from being divided by a length near 0.
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
}
} // namespace

MeshIDPool* GetMeshIDPool()
{
    return s_MeshIDPool.Get();
}

SharedMeshData::SharedMeshData(MemLabelIdentifier label)
    : ThreadSharedObject(kMemVertexData), m_IndexBuffer(kMemVertexData), m_BindPose(label), m_Skin(label),
      m_BoneWeights2(label), m_BoneWeights1(label)
{
}

// The base is constructed anew, so the reference count is not taken over from the other record.
// The reduced bone weight caches are copied with the skin they were made from and so still match
// it.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(kMemVertexData), m_VertexData(other.m_VertexData, other.m_VertexData.GetChannelMask()),
      m_IndexBuffer(other.m_IndexBuffer), m_BindPose(other.m_BindPose), m_Skin(other.m_Skin),
      m_BoneWeights2(other.m_BoneWeights2), m_BoneWeights1(other.m_BoneWeights1)
{
}

SharedMeshData::~SharedMeshData() = default;

Mesh::Mesh(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SharedData(nullptr), m_SubMeshes(kMemGeometry), m_BoneNameHashes(label)
{
    // Constructed in place in labelled memory, which is why each Release of the record has to name
    // the same kMemVertexData label.
    m_SharedData = new (AllocateSharedMeshData()) SharedMeshData(label);
    // Starts with one empty sub-mesh, so that indices can be set for sub-mesh 0 without a call to
    // SetSubMeshCount.
    m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    // Both calls skip null buffers, so they do nothing when ReleaseBeforeDelete has already run.
    ReleaseGpuBuffers();
    ReleaseSkinBuffers();
    // ReleaseBeforeDelete has normally dropped the record already.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    m_SharedData = nullptr;
}

void Mesh::ReportMeshError(const char* message) const
{
    LogOutput(message, 0, "", 0, LogModeError, GetInstanceID(), 0);
}

// Life cycle -----------------------------------------------------------------

void Mesh::ReleaseBeforeDelete()
{
    // The users are told before anything is released, so they can still look at the mesh. The
    // lists are unlinked only afterwards, since an unlinked node would not be reached by the walk.
    SendMessageToObjectUsers(kDidDeleteMesh);
    m_ObjectUsers.UnlinkAll();
    NotifyObjectUsers(kMeshUsersDeleted);
    m_IntermediateUsers.UnlinkAll();
    m_CollisionMesh.Release();
    ReleaseGpuBuffers();
    ReleaseSkinBuffers();
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    // From here on the mesh has no record, and methods that read vertices, indices or skin must
    // not be called any more.
    m_SharedData = nullptr;
    if (m_InternalMeshID != 0)
    {
        Mutex::AutoLock lock(s_MeshIDPool.GetMutex());
        if (MeshIDPool* pool = s_MeshIDPool.Get())
            pool->FreeIndex(m_InternalMeshID);
        m_InternalMeshID = 0;
    }
}

void Mesh::AfterLoad(int loadMode)
{
    (void)loadMode;
    // Runs on each load, whereas the ID below is taken only once: a mesh that already has one
    // keeps it when it is loaded again.
    UploadAndUnload();
    if (m_InternalMeshID != 0)
        return;
    Mutex::AutoLock lock(s_MeshIDPool.GetMutex());
    if (MeshIDPool* pool = s_MeshIDPool.Get())
        m_InternalMeshID = pool->AllocateIndex();
}

void Mesh::AfterLoadOnWorker()
{
    m_CollisionMesh.Prebake(*this);
}

// Shared data ----------------------------------------------------------------

void Mesh::UnshareMeshData()
{
    // Acquire: once the other holders are gone, their last reads of the
    // record happen before this mesh writes it.
    if (m_SharedData->GetRefCountAcquire() == 1)
        return;
    void* storage = AllocateSharedMeshData();
    if (storage == nullptr)
        return;
    // The copy is made before this mesh gives up its reference, because that reference keeps the
    // source alive while it is being read. References into the record that were taken before this
    // call may belong to the old record afterwards, so callers fetch them again.
    SharedMeshData* copy = new (storage) SharedMeshData(*m_SharedData);
    m_SharedData->Release(kMemVertexData);
    m_SharedData = copy;
}

SharedMeshData* Mesh::AcquireSharedMeshData()
{
    // The caller has to release this reference. While it is held the count is above 1, so the next
    // edit of the mesh works on a copy and leaves the returned record unchanged.
    m_SharedData->AddRef();
    return m_SharedData;
}

// Sub-meshes -----------------------------------------------------------------

DrawBuffersRange Mesh::GetSubMesh(int index, bool stripsAsTriangles) const
{
    // The index is not checked; it must be from 0 to GetSubMeshCount() - 1.
    const SubMesh& subMesh = m_SubMeshes[index];
    DrawBuffersRange range;
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = subMesh.baseVertex;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    range.instanceCount = subMesh.instanceCount;
    // Strips use their triangle version when the flag is set, quads when it is not; other cases
    // keep the original range. The converted range is filled in by TriangulateSubMeshIndices
    // during the upload and refers to the device's index buffer, since the CPU buffer does not
    // hold the added triangles.
    if ((stripsAsTriangles && subMesh.topology == kPrimitiveTriangleStrip) ||
        (!stripsAsTriangles && subMesh.topology == kPrimitiveQuads))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = subMesh.convertedFirstByte;
        range.indexCount = subMesh.convertedIndexCount;
    }
    return range;
}

const uint16_t* Mesh::GetSubMeshIndices16(int index) const
{
    const dynamic_array<uint8_t, 16>& buffer = m_SharedData->m_IndexBuffer;
    const SubMesh& subMesh = m_SubMeshes[index];
    // Computed in 64 bits so that a large count cannot wrap round. In a buffer of 12 bytes, a
    // sub-mesh starting at byte 6 fits with 3 indices (end 12) but yields null with 4 (end 14).
    const uint64_t end = uint64_t(subMesh.firstByte) + 2 * uint64_t(subMesh.indexCount);
    if (buffer.empty() || subMesh.firstByte >= buffer.size() || end > buffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(buffer.data() + subMesh.firstByte);
}

uint16_t* Mesh::GetSubMeshIndices16(int index)
{
    // Shares the range check of the const overload. It does not unshare the record, so a caller
    // that writes through the pointer has to call UnshareMeshData first.
    return const_cast<uint16_t*>(static_cast<const Mesh*>(this)->GetSubMeshIndices16(index));
}

// Indices --------------------------------------------------------------------

bool Mesh::CheckIndices(const void* indices, uint32_t count, int topology, int flags) const
{
    if (indices == nullptr && count != 0 && (flags & kMeshIndicesNoData) == 0)
    {
        ReportMeshError("failed setting triangles. triangles is NULL");
        return false;
    }
    // Only triangle lists have this rule: 7 indices are refused here but accepted as a strip.
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ReportMeshError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    if ((flags & kMeshIndicesNoData) == 0)
    {
        // The indices are compared with the vertices present now, so a mesh built from scratch
        // needs its vertices before its indices. With kMeshIndicesNoData there are no values to
        // compare.
        const uint32_t vertexCount = GetVertexCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t index = (flags & kMeshIndices16Bit) ? static_cast<const uint16_t*>(indices)[i]
                                                               : static_cast<const uint32_t*>(indices)[i];
            if (index >= vertexCount)
            {
                char message[256];
                snprintf(message, sizeof(message),
                         "Failed setting triangles. Some indices are referencing out of bounds vertices. "
                         "IndexCount: %d, VertexCount: %d",
                         int(count), int(vertexCount));
                ReportMeshError(message);
                return false;
            }
        }
    }
    return true;
}

bool Mesh::SetIndices(const void* indices, uint32_t count, int subMesh, int topology, int flags)
{
    UnshareMeshData();
    if (indices == nullptr && count != 0 && (flags & kMeshIndicesNoData) == 0)
    {
        ReportMeshError("failed setting triangles. triangles is NULL");
        return false;
    }
    // The sub-mesh must exist already; SetSubMeshCount adds them.
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ReportMeshError("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (!CheckIndices(indices, count, topology, flags))
        return false;
    SetIndicesInternal(subMesh, count, indices, topology, flags);
    // Has to follow SetIndicesInternal, because both this and the bounds below read the new
    // indices back from the buffer.
    UpdateSubMeshVertexRange(subMesh);
    if ((flags & kMeshIndicesKeepBounds) == 0)
    {
        // Only the sub-mesh's box is folded again. The box of the whole mesh covers all vertices,
        // whether indexed or not, so new indices do not change it.
        RecalculateSubMeshBounds(subMesh);
        BoundsChanged();
    }
    // No vertex channel changed, so a mask of 0 avoids another vertex upload.
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetTriangles(const uint32_t* indices, uint32_t count, int subMesh, int topology)
{
    return SetIndices(indices, count, subMesh, topology, 0);
}

bool Mesh::SetTriangles(const uint16_t* indices, uint32_t count, int subMesh, int topology)
{
    return SetIndices(indices, count, subMesh, topology, kMeshIndices16Bit);
}

// Resizes the sub-mesh's range in place and shifts what follows. Example: sub-meshes of 6 and 3
// indices start at bytes 0 and 12 in a buffer of 18. Giving the first one 9 indices inserts 6
// bytes at byte 12, so the buffer grows to 24 and the second one starts at byte 18. The arguments
// must have passed the checks in SetIndices.
void Mesh::SetIndicesInternal(int subMesh, uint32_t count, const void* indices, int topology, int flags)
{
    dynamic_array<uint8_t, 16>& buffer = m_SharedData->m_IndexBuffer;
    SubMesh& target = m_SubMeshes[subMesh];
    const size_t oldBytes = size_t(target.indexCount) * 2;
    const size_t newBytes = size_t(count) * 2;
    // A buffer that lost its data (dropped after upload) is padded back to
    // the range first, so the range is always inside it.
    if (target.firstByte + oldBytes > buffer.size())
        buffer.resize_initialized(target.firstByte + oldBytes, 0);
    // What matters is that the bytes behind the range move by the difference in size; the range
    // itself is normally overwritten below.
    if (newBytes > oldBytes)
        buffer.insert(buffer.begin() + target.firstByte + oldBytes, newBytes - oldBytes, uint8_t(0));
    else if (newBytes < oldBytes)
        buffer.erase(buffer.begin() + target.firstByte, buffer.begin() + target.firstByte + (oldBytes - newBytes));
    target.indexCount = count;
    target.topology = topology;
    // Each start is derived from its predecessor, so the loop has to run upwards and the ranges
    // have to lie without gaps.
    for (int j = subMesh + 1; j < GetSubMeshCount(); ++j)
        m_SubMeshes[j].firstByte = m_SubMeshes[j - 1].firstByte + 2 * m_SubMeshes[j - 1].indexCount;
    // The size test catches a buffer that could not grow, which the copy below would otherwise
    // overrun.
    if ((flags & kMeshIndicesNoData) != 0 || count == 0 || buffer.size() < target.firstByte + newBytes)
        return;
    uint8_t* destination = buffer.data() + target.firstByte;
    if (flags & kMeshIndices16Bit)
        std::memcpy(destination, indices, newBytes);
    else
    {
        const uint32_t* source = static_cast<const uint32_t*>(indices);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Keeps the low 16 bits. CheckIndices has held each value below the vertex count, so
            // nothing is lost while that count is at most 65536.
            const uint16_t index = uint16_t(source[i]);
            std::memcpy(destination + 2 * i, &index, 2);
        }
    }
}

void Mesh::UpdateSubMeshVertexRange(int subMesh)
{
    SubMesh& target = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndices16(subMesh);
    // Also taken when the index data has been dropped or does not cover the range; the vertex
    // range is then empty.
    if (target.indexCount == 0 || indices == nullptr)
    {
        target.firstVertex = 0;
        target.vertexCount = 0;
        return;
    }
    uint32_t lowest = 0xFFFF, highest = 0;
    for (uint32_t i = 0; i < target.indexCount; ++i)
    {
        lowest = indices[i] < lowest ? indices[i] : lowest;
        highest = indices[i] > highest ? indices[i] : highest;
    }
    target.firstVertex = lowest;
    // Both ends count: indices 4, 7 and 5 give a first vertex of 4 and a count of 4, including
    // vertex 6, which no index names.
    target.vertexCount = highest - lowest + 1;
}

void Mesh::SetSubMeshCount(int count, bool recomputeBounds)
{
    UnshareMeshData();
    dynamic_array<uint8_t, 16>& buffer = m_SharedData->m_IndexBuffer;
    const int current = GetSubMeshCount();
    // Leaves no sub-mesh at all, unlike Clear, which puts one empty sub-mesh back.
    if (count <= 0)
    {
        buffer.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < current)
    {
        // The first removed sub-mesh marks the cut, since the removed ones lie at the end of the
        // buffer. The size test covers a buffer that was already dropped after an upload.
        const uint32_t end = m_SubMeshes[count].firstByte;
        if (end < buffer.size())
            buffer.resize_uninitialized(end);
        m_SubMeshes.resize_uninitialized(size_t(count));
        return;
    }
    if (count == current)
        return;
    SubMesh added;
    added.topology = kPrimitiveTriangles;
    // All added sub-meshes are empty and start at the end of the buffer. Setting indices for one
    // of them inserts at that point and moves the starts of those after it.
    added.firstByte = uint32_t(buffer.size());
    m_SubMeshes.resize_initialized(size_t(count), added);
    if (recomputeBounds)
    {
        RecalculateBoundsInternal();
        BoundsChanged();
    }
}

void Mesh::SwapIndexBytes()
{
    dynamic_array<uint8_t, 16>& buffer = m_SharedData->m_IndexBuffer;
    // Reverses the byte order of each 16-bit index, so 0x1234 becomes 0x3412; a single byte left
    // at the end stays as it is.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

// Vertices -------------------------------------------------------------------

void Mesh::GetStreamsLayout(uint32_t streamMasks[kMaxVertexStreams]) const
{
    // A mesh with a skin or blend shapes gets the fixed skinned arrangement, whatever its present
    // one is.
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
    {
        std::memcpy(streamMasks, kSkinnedStreamMasks, sizeof(kSkinnedStreamMasks));
        return;
    }
    GetVertexData().GetStreamMasks(streamMasks);
    // Stream 0 takes each channel that streams 1 to 3 do not claim, including absent ones, so a
    // channel added later has a place. With 0x08 in stream 1 and nothing in 2 and 3, stream 0 gets
    // 0xF7.
    streamMasks[0] = 0xFF & ~(streamMasks[1] | streamMasks[2] | streamMasks[3]);
}

// The channel mask is the complete set wanted: present channels missing from it are removed.
void Mesh::ResizeVertices(uint32_t count, uint32_t channels)
{
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    ResizeVertexData(count, channels, 0, kDefaultChannelFormats, streams);
}

void Mesh::ResizeVerticesWithFormats(uint32_t count, uint32_t channels, uint32_t forcedChannels,
                                     const ChannelFormat formats[kShaderChannelCount])
{
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    ResizeVertexData(count, channels, forcedChannels, formats, streams);
}

void Mesh::ResizeVertexData(uint32_t count, uint32_t channels, uint32_t forcedChannels,
                            const ChannelFormat formats[kShaderChannelCount],
                            const uint32_t streamMasks[kMaxVertexStreams])
{
    const uint32_t current = GetAvailableChannels();
    // With 0x03 present and 0x09 wanted, 0x08 is added and 0x02 removed. Forced channels are set
    // even when present, which is how an existing channel can get another format.
    const uint32_t toSet = (channels & ~current) | forcedChannels;
    const uint32_t toRemove = current & ~channels;
    // Returning before the unshare spares a shared record from being copied when nothing changes.
    if (count == GetVertexCount() && toSet == 0 && toRemove == 0)
        return;
    UnshareMeshData();
    m_SharedData->m_VertexData.Resize(count, toSet, toRemove, streamMasks, formats);
    if (!m_SharedData->m_Skin.empty())
    {
        // The skin has one entry per vertex, so it follows the vertex count; added vertices get
        // zero weights and bone 0. The reduced weights made for the old count are then dropped.
        BoneInfluence none = {};
        m_SharedData->m_Skin.resize_initialized(count, none);
        ClearSkinCache();
    }
    m_VerticesDirty = true;
}

void Mesh::RemoveVertexChannel(int channel)
{
    // Leaves unsharing the record and marking the channel dirty to the caller; SetUv does both.
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    m_SharedData->m_VertexData.Resize(GetVertexCount(), 0, 1u << channel, streams, kDefaultChannelFormats);
}

bool Mesh::CheckVertexLimitForIndices(uint32_t count) const
{
    const dynamic_array<uint8_t, 16>& buffer = m_SharedData->m_IndexBuffer;
    // Scans the whole buffer, so the indices of all sub-meshes count. With a highest index of 7, 8
    // vertices pass and 7 are refused; an empty buffer accepts any count.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
    {
        uint16_t index;
        std::memcpy(&index, buffer.data() + i, 2);
        if (index >= count)
            return false;
    }
    return true;
}

void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    // Both refusals come before the first change, so a rejected call leaves the mesh as it was.
    if (count > kMeshMaxVertices)
    {
        ReportMeshError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    // Only a smaller count can leave indices without a vertex, so the scan is skipped otherwise.
    if (count < oldCount && !CheckVertexLimitForIndices(count))
    {
        ReportMeshError("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                        "referenced by the triangles array.");
        return;
    }
    UnshareMeshData();
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    if (count != oldCount)
    {
        // Keeps the present channels and adds the positions, so other vertex data survives a
        // change of count.
        ResizeVertexData(count, GetAvailableChannels() | (1u << kShaderChannelVertex), 0, kDefaultChannelFormats, streams);
        // New vertices get default values in every other channel, also when
        // the mesh had no vertices before: the block is not initialised.
        const uint32_t others = GetAvailableChannels() & ~(1u << kShaderChannelVertex);
        if (count > oldCount && others != 0)
            m_SharedData->m_VertexData.FillDefaultValues(oldCount, count - oldCount, others);
    }
    // Taken only after the calls that may replace the record, so that it refers to the one this
    // mesh now owns.
    VertexData& vertexData = m_SharedData->m_VertexData;
    // Also needed when the count is unchanged: it adds the position channel if the mesh does not
    // have one yet.
    vertexData.Resize(count, 1u << kShaderChannelVertex, 0, streams, kDefaultChannelFormats);
    ChannelIterator it = vertexData.MakeChannelIterator(kShaderChannelVertex, 0);
    if (it.pointer != nullptr)
        for (uint32_t v = 0; v < count; ++v, it.pointer += it.stride)
            std::memcpy(it.pointer, positions + v, sizeof(Vector3f));
    SetChannelsDirty(1u << kShaderChannelVertex, false);
    // With an unchanged count the boxes stay as they are, and a caller that moved the vertices can
    // refresh them with RecalculateBounds.
    if (count != oldCount)
    {
        RecalculateBoundsInternal();
        BoundsChanged();
    }
}

void Mesh::SetUv(int set, const float* values, uint32_t count, int dimension)
{
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return;
    UnshareMeshData();
    const int channel = kShaderChannelTexCoord0 + set;
    // No data means that the set is removed, not that it is filled with zeros.
    if (values == nullptr || count == 0)
    {
        RemoveVertexChannel(channel);
        SetChannelsDirty(1u << channel, false);
        return;
    }
    if (count != GetVertexCount())
    {
        ::ReportError(LogModeError, __LINE__,
                      "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                      set == 1 ? "uv2" : "uv");
        return;
    }
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // Only this entry differs from the defaults, and only this channel is passed as one to set, so
    // the other channels are not reformatted.
    formats[channel] = ChannelFormat{kChannelFormatFloat, uint8_t(dimension)};
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    VertexData& vertexData = m_SharedData->m_VertexData;
    vertexData.Resize(count, 1u << channel, 0, streams, formats);
    ChannelIterator it = vertexData.MakeChannelIterator(channel, 0);
    const size_t bytes = sizeof(float) * size_t(dimension);
    // The source is tightly packed while the target steps by its stride: with dimension 3, vertex
    // 2 is read from float 6 onwards.
    if (it.pointer != nullptr)
        for (uint32_t v = 0; v < count; ++v, it.pointer += it.stride)
            std::memcpy(it.pointer, values + size_t(v) * dimension, bytes);
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetBounds(const AABB& bounds)
{
    // Replaces only the box of the whole mesh; the sub-mesh boxes stay until they are
    // recalculated.
    m_LocalAABB = bounds;
    BoundsChanged();
}

void Mesh::GetVertices(Vector3f* out) const
{
    // Writes one vector for each vertex, so the output needs room for GetVertexCount() entries.
    ReadChannelAsFloats(GetVertexData(), kShaderChannelVertex, out, 3);
}

void Mesh::GetColors(float* outRgba) const
{
    ReadChannelAsFloats(GetVertexData(), kShaderChannelColor, outRgba, 4);
}

void Mesh::GetUv(int set, float* out, int dimension) const
{
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return;
    ReadChannelAsFloats(GetVertexData(), kShaderChannelTexCoord0 + set, out, dimension);
}

ChannelIterator Mesh::GetChannelIterator(int channel, int format, int minimumDimension) const
{
    const ChannelInfo& info = GetVertexData().GetChannel(channel);
    // Callers read the memory directly in the format they asked for, so a channel stored
    // differently is reported by a null pointer, which they have to test.
    if (info.format != format || info.dimension < minimumDimension)
        return ChannelIterator{nullptr, 0};
    return GetVertexData().MakeChannelIterator(channel, 0);
}

ChannelIterator Mesh::GetChannelIteratorEnd(int channel, int format, int minimumDimension) const
{
    const ChannelInfo& info = GetVertexData().GetChannel(channel);
    // Uses the same test as the begin iterator. On a mismatch both are null, and a loop from begin
    // to end does not run.
    if (info.format != format || info.dimension < minimumDimension)
        return ChannelIterator{nullptr, 0};
    return GetVertexData().MakeChannelIterator(channel, GetVertexCount());
}

// Bounds ---------------------------------------------------------------------

void Mesh::RecalculateBoundsInternal()
{
    // Folds the boxes but tells nobody; RecalculateBounds, SetVertices and SetSubMeshCount call
    // BoundsChanged after it.
    AABBMinMax range;
    bool folded = false;
    const uint32_t vertexCount = GetVertexCount();
    const ChannelIterator positions = GetChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (positions.pointer != nullptr)
    {
        const uint8_t* p = positions.pointer;
        for (uint32_t v = 0; v < vertexCount; ++v, p += positions.stride)
            range.Encapsulate(ReadVector3(p));
        // Every shape frame's offsets count, whatever the weights.
        for (const BlendShapeVertex& shape : m_Shapes.vertices)
            if (shape.index < vertexCount)
                range.Encapsulate(ReadVector3(positions.pointer + size_t(shape.index) * positions.stride) + shape.vertex);
        folded = vertexCount != 0;
    }
    // Without positions in float form there is nothing to fold: zero bounds.
    m_LocalAABB = folded ? BoundsFromMinMax(range) : kZeroBounds;
    // The sub-mesh boxes are folded from the stored positions alone, without the blend shape
    // offsets used above.
    for (int i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBounds(i);
}

void Mesh::RecalculateSubMeshBounds(int subMesh)
{
    SubMesh& target = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndices16(subMesh);
    const ChannelIterator positions = GetChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    const uint32_t vertexCount = GetVertexCount();
    AABBMinMax range;
    bool folded = false;
    if (indices != nullptr && positions.pointer != nullptr)
    {
        // Only indices that name a vertex are folded.
        for (uint32_t i = 0; i < target.indexCount; ++i)
        {
            if (indices[i] >= vertexCount)
                continue;
            range.Encapsulate(ReadVector3(positions.pointer + size_t(indices[i]) * positions.stride));
            folded = true;
        }
    }
    // The zero box covers a sub-mesh with no usable index, for which the range was never grown.
    target.localAABB = folded ? BoundsFromMinMax(range) : kZeroBounds;
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    BoundsChanged();
}

// Whole mesh -----------------------------------------------------------------

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_SharedData->m_IndexBuffer.clear_dealloc();
    // Read before the vertex data is emptied, so that the dirty mask at the end still names the
    // channels that were there.
    const uint32_t channels = GetAvailableChannels();
    if (GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            ChannelFormat formats[kShaderChannelCount];
            GetVertexData().GetChannelFormats(formats);
            uint32_t streams[kMaxVertexStreams];
            GetStreamsLayout(streams);
            // Drops the vertices but keeps channels and formats, so vertices set later use the
            // same layout.
            ResizeVertexData(0, channels, 0, formats, streams);
        }
        else
        {
            VertexData empty;
            // The old block moves into the local object and is freed when that goes out of scope.
            m_SharedData->m_VertexData.Swap(empty);
            m_VerticesDirty = true;
        }
    }
    if (!m_SharedData->m_Skin.empty())
        m_SharedData->m_Skin.clear_dealloc();
    ClearSkinCache();
    SetChannelsDirty(channels, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Comes before the comparison of records below: a mesh that shares its record with the source
    // gets its own copy here. Equal records then stand for a mesh that is transformed in place,
    // where nothing needs copying.
    UnshareMeshData();
    const VertexData& from = source.GetVertexData();
    VertexData& to = m_SharedData->m_VertexData;
    const uint32_t channels = from.GetChannelMask();
    const uint32_t count = from.GetVertexCount();
    const bool sameRecord = source.m_SharedData == m_SharedData;
    if (!sameRecord)
    {
        uint32_t streams[kMaxVertexStreams];
        ChannelFormat formats[kShaderChannelCount];
        from.GetStreamMasks(streams);
        from.GetChannelFormats(formats);
        // The last mask removes the channels that the source does not have, so both layouts match
        // before the data is copied.
        to.Resize(count, channels, ~channels & 0xFF, streams, formats);
    }

    // Channels not carried by the matrix are copied as they are. Carried
    // channels are copied first (keeping any further component) and then
    // transformed in place.
    uint32_t copied = channels & 0x7C;
    // Only positions stored as at least three floats can be transformed; in another form they join
    // the channels copied unchanged.
    if (source.GetChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3).pointer != nullptr)
    {
        if (!sameRecord)
            CopyVertexChannels(count, 1u << kShaderChannelVertex, from, to);
        ChannelIterator out = to.MakeChannelIterator(kShaderChannelVertex, 0);
        for (uint32_t v = 0; v < count && out.pointer != nullptr; ++v, out.pointer += out.stride)
            WriteVector3(out.pointer, matrix.MultiplyPoint3(ReadVector3(out.pointer)));
    }
    else
        copied |= channels & (1u << kShaderChannelVertex);

    Matrix3x3f directions;
    directions.FromMatrix4x4(matrix);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With a scale of
    // (2, 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0) and the surface direction (1, -1, 0) becomes
    // (2, -1, 0); their dot product is still 0.
    Matrix3x3f normalMatrix = directions;
    normalMatrix.InvertTranspose();

    // Normals by the inverse transpose, tangents' xyz by the matrix (their w
    // kept); both normalised.
    const auto carryDirections = [&](int channel, int dimension, const Matrix3x3f& carry) {
        if (source.GetChannelIterator(channel, kChannelFormatFloat, dimension).pointer == nullptr)
        {
            // For an absent channel the masked bit is 0, so nothing is added.
            copied |= channels & (1u << channel);
            return;
        }
        if (!sameRecord)
            CopyVertexChannels(count, 1u << channel, from, to);
        ChannelIterator out = to.MakeChannelIterator(channel, 0);
        for (uint32_t v = 0; v < count && out.pointer != nullptr; ++v, out.pointer += out.stride)
            WriteVector3(out.pointer, NormalizeOrZero(carry.MultiplyVector3(ReadVector3(out.pointer))));
    };
    // Runs before the bulk copy below, since it may still add channels to the copied mask.
    carryDirections(kShaderChannelNormal, 3, normalMatrix);
    carryDirections(kShaderChannelTangent, 4, directions);

    if (!sameRecord)
    {
        m_SharedData->m_IndexBuffer = source.m_SharedData->m_IndexBuffer;
        m_SharedData->m_Skin = source.m_SharedData->m_Skin;
        CopyVertexChannels(count, copied, from, to);
    }
    if (&source != this)
        m_SubMeshes = source.m_SubMeshes;
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionMesh.MarkDirty();
    SetChannelsDirty(channels, true);
    // Reduced weights and influence buffers were made from the previous skin and must not be used
    // with the new one.
    ClearSkinCache();
}

// Users and change notification ---------------------------------------------

void Mesh::SendMessageToObjectUsers(const MessageIdentifier& message)
{
    MessageData data = MessageData::ObjectPointer(ClassID::Mesh, this);
    ListNode<Object>* node = m_ObjectUsers.Begin();
    while (node != nullptr && node != m_ObjectUsers.End())
    {
        // Read first: the user may unlink its node while it is told.
        ListNode<Object>* next = node->GetNext();
        if (Object* user = node->GetOwner())
            Quarn::SendMessageToObject(*user, message, data);
        node = next;
    }
}

void Mesh::NotifyObjectUsers(int kind)
{
    ListNode<IntermediateRenderer>* node = m_IntermediateUsers.Begin();
    while (node != nullptr && node != m_IntermediateUsers.End())
    {
        // Read before the callback, which may unlink the renderer's node from the list.
        ListNode<IntermediateRenderer>* next = node->GetNext();
        if (IntermediateRenderer* renderer = node->GetOwner())
        {
            if (kind == kMeshUsersDeleted)
                renderer->OnMeshDeleted();
            else
                renderer->OnMeshModified();
        }
        node = next;
    }
}

void Mesh::BoundsChanged()
{
    // Two separate lists are told: linked objects receive a message, intermediate renderers a
    // direct call.
    SendMessageToObjectUsers(kDidModifyBounds);
    NotifyObjectUsers(kMeshUsersModified);
}

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    // The flags are only ever set here, so several edits add up until UploadMeshData clears them.
    // A mask of 0 without changed indices leaves just the message to the users.
    if (channelMask != 0)
        m_VerticesDirty = true;
    if (indicesChanged)
        m_IndicesDirty = true;
    // Collision data depends on positions and indices alone, so a change of colours or texture
    // coordinates does not force it to be built again.
    if ((channelMask & (1u << kShaderChannelVertex)) != 0 || indicesChanged)
        m_CollisionMesh.MarkDirty();
    SendMessageToObjectUsers(kDidModifyMesh);
}

void Mesh::ClearSkinCache()
{
    m_SharedData->m_BoneWeights2.clear_dealloc();
    m_SharedData->m_BoneWeights1.clear_dealloc();
    // -1 makes VerifyBoneIndices scan the skin again. The device buffers go as well, because they
    // hold copies of the influences.
    m_MaxBoneIndex = -1;
    ReleaseSkinBuffers();
}

// Device buffers ---------------------------------------------------------------

void TriangulateSubMeshIndices(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    for (SubMesh& subMesh : subMeshes)
    {
        const size_t first = subMesh.firstByte / 2;
        // A range that is not fully covered by the data is skipped and its converted fields are
        // left untouched.
        if (first + size_t(subMesh.indexCount) > indices.size())
            continue;
        // The triangles are appended behind the existing indices, so the original ranges of all
        // sub-meshes stay valid.
        const size_t start = indices.size();
        if (subMesh.topology == kPrimitiveTriangleStrip && subMesh.indexCount > 2)
        {
            // Each index from the third on closes a triangle, and odd steps swap the first two to
            // keep the winding: the strip 0 1 2 3 becomes 0 1 2 and 2 1 3.
            for (uint32_t k = 0; k + 2 < subMesh.indexCount; ++k)
            {
                // Read through the index: appending may move the array.
                const uint16_t a = indices[first + k], b = indices[first + k + 1], c = indices[first + k + 2];
                // Triangles with a repeated index have no area; strips use them as joints. The
                // swap follows k and not the number of triangles written, so leaving them out does
                // not flip later ones.
                if (a == b || b == c || a == c)
                    continue;
                indices.push_back(k % 2 == 0 ? a : b);
                indices.push_back(k % 2 == 0 ? b : a);
                indices.push_back(c);
            }
        }
        else if (subMesh.topology == kPrimitiveQuads && subMesh.indexCount > 3)
        {
            // The quad 4 5 6 7 becomes 4 5 6 and 4 6 7; up to three indices left over at the end
            // are ignored.
            for (uint32_t q = 0; q + 4 <= subMesh.indexCount; q += 4)
            {
                uint16_t quad[4];
                for (int k = 0; k < 4; ++k)
                    quad[k] = indices[first + q + k];
                const uint16_t triangles[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
                for (uint16_t index : triangles)
                    indices.push_back(index);
            }
        }
        else
            continue;
        // The start is stored in bytes: a lone strip of 4 indices gets its triangles at index 4,
        // so this is 8 and the count is 6.
        subMesh.convertedFirstByte = uint32_t(2 * start);
        subMesh.convertedIndexCount = uint32_t(indices.size() - start);
    }
}

void Mesh::UploadMeshData()
{
    if (!m_VerticesDirty && !m_IndicesDirty)
        return;
    // The dirty flags stay set without a device, so a later call can upload, and UploadAndUnload
    // can tell that the CPU copies are still needed.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The device's reference: the record stays alive and, through
    // copy-on-write, unchanged until the device has run these uploads.
    SharedMeshData* shared = AcquireSharedMeshData();
    const char* name = GetName();
    if (m_VerticesDirty)
    {
        const VertexData& vertices = shared->m_VertexData;
        const uint32_t count = vertices.GetVertexCount();
        ReleaseSkinBuffers();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const VertexStream& stream = vertices.GetStream(s);
            // A stream that is empty now may have had a buffer before, which must not be bound any
            // longer.
            if (stream.channelMask == 0 || count < 1 || vertices.GetDataPtr() == nullptr)
            {
                ReleaseVertexStreamBuffer(s);
                continue;
            }
            VertexStreamSource& slot = m_GpuBuffers.streams[s];
            // An existing buffer is used again; a new one is created only for a stream that has
            // none.
            if (slot.buffer == nullptr)
                slot.buffer = device.CreateVertexBuffer();
            if (slot.buffer == nullptr)
                continue;
            // The streams lie in one block, each at its own offset. The data may be read later
            // without a copy because of the reference taken above.
            device.UpdateVertexBuffer(slot.buffer, 0, m_BufferMode, size_t(stream.stride) * count,
                                      vertices.GetDataPtr() + stream.offset, kUploadDataStaysValid);
            device.SetVertexBufferName(slot.buffer, name);
            slot.stride = stream.stride;
        }
        // Depends on the layout, so it is looked up again with each vertex upload.
        m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.GetLayoutKey());
    }
    if (m_IndicesDirty)
    {
        const dynamic_array<uint8_t, 16>& bytes = shared->m_IndexBuffer;
        const size_t count = bytes.size() / 2;
        if (count < 1)
            ReleaseIndexBufferGPU();
        else
        {
            if (m_GpuBuffers.indexBuffer == nullptr)
                m_GpuBuffers.indexBuffer = device.CreateIndexBuffer();
            if (m_GpuBuffers.indexBuffer != nullptr)
            {
                // One strip or quad sub-mesh is enough to send the whole buffer through the
                // temporary copy, as the triangles have to follow the original indices in the same
                // device buffer.
                bool convert = false;
                for (const SubMesh& subMesh : m_SubMeshes)
                    convert |= subMesh.topology == kPrimitiveTriangleStrip || subMesh.topology == kPrimitiveQuads;
                if (convert)
                {
                    dynamic_array<uint16_t> converted(kMemTempAlloc);
                    if (converted.resize_uninitialized(count))
                    {
                        memcpy(converted.data(), bytes.data(), count * 2);
                        TriangulateSubMeshIndices(m_SubMeshes, converted);
                        // Has to be copied at once, because the temporary array is freed right
                        // after the call.
                        device.UpdateIndexBuffer(m_GpuBuffers.indexBuffer, 0, m_BufferMode, converted.size() * 2,
                                                 converted.data(), kUploadDataCopyNow);
                    }
                    converted.clear_dealloc();
                }
                else
                    device.UpdateIndexBuffer(m_GpuBuffers.indexBuffer, 0, m_BufferMode, count * 2, bytes.data(),
                                             kUploadDataStaysValid);
                device.SetIndexBufferName(m_GpuBuffers.indexBuffer, name);
            }
        }
    }
    // Released through the device and not directly, so that the reference ends only after the
    // uploads queued above.
    device.ReleaseSharedMeshData(shared);
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    ReleaseSkinBuffers();
}

void Mesh::ReportStreamOverflowOnce(uint8_t kind, const char* message)
{
    // Each kind is one bit, so a mesh drawn every frame logs each problem once. The message must
    // contain exactly one %s, for the mesh name.
    if ((m_ReportedOverflows & kind) != 0)
        return;
    m_ReportedOverflows |= kind;
    char text[512];
    snprintf(text, sizeof(text), message, GetName());
    ReportMeshError(text);
}

bool Mesh::GetDrawBuffers(MeshDrawBuffers& buffers, uint32_t neededChannels, const Mesh* additional)
{
    // When neither flag is set the CPU vertices may be gone, and uploading such a mesh would
    // release its stream buffers for lack of data.
    if (m_IsReadable || m_KeepVertices)
        UploadMeshData();
    buffers.Clear();
    // There is no vertex format before the first vertex upload, so such a mesh cannot be drawn.
    if (m_VertexFormat == nullptr || GetVertexCount() == 0)
        return false;
    uint32_t available = GetAvailableChannels();
    buffers.indexBuffer = m_GpuBuffers.indexBuffer;
    // Stops at the first stream without a buffer, so the used streams have to be the leading ones.
    for (int s = 0; s < kMaxVertexStreams && m_GpuBuffers.streams[s].buffer != nullptr; ++s)
        buffers.streams[buffers.streamCount++] = m_GpuBuffers.streams[s];
    const MeshVertexFormat* second = nullptr;
    if (additional != nullptr && additional->m_VertexFormat != nullptr)
    {
        uint32_t extra = 0;
        while (extra < kMaxVertexStreams && additional->m_GpuBuffers.streams[extra].buffer != nullptr)
            ++extra;
        // Either all additional streams are taken or none: 3 own streams and 2 additional ones
        // make 5, over the limit of four.
        if (buffers.streamCount + extra > kMaxVertexStreams)
        {
            // Using only some of its streams would leave the declaration
            // naming streams that are not bound: the mesh is not used.
            ReportStreamOverflowOnce(1, "Mesh '%s': the additional vertex streams do not fit the four streams of a draw "
                                        "and are not used.");
        }
        else if (extra != 0)
        {
            for (uint32_t s = 0; s < extra; ++s)
                buffers.streams[buffers.streamCount++] = additional->m_GpuBuffers.streams[s];
            // Counted as available before the defaults are added, so no default stream is bound
            // for a channel the additional mesh supplies.
            available |= additional->GetAvailableChannels();
            second = additional->m_VertexFormat;
        }
    }
    if (!AddDefaultVertexStreams(buffers, GetVertexCount(), neededChannels, available))
    {
        ReportStreamOverflowOnce(2, "Mesh '%s': the default vertex streams the shader needs do not fit the four streams "
                                    "of a draw; the draw is skipped.");
        buffers.Clear();
        return false;
    }
    // Made last, when it is settled whether the additional mesh takes part, so that the
    // declaration fits the streams bound above.
    buffers.declaration = m_VertexFormat->GetVertexDeclaration(neededChannels, second);
    return buffers.indexBuffer != nullptr || buffers.streamCount != 0;
}

void Mesh::GetVertexBufferData(MeshVertexBufferData& data) const
{
    const VertexData& vertices = GetVertexData();
    memcpy(data.channels, vertices.GetChannels(), sizeof(data.channels));
    memcpy(data.streams, vertices.GetStreams(), sizeof(data.streams));
    // The descriptions are copied, but this pointer still refers to the mesh's own block and is
    // valid only until the vertex data is changed or released.
    data.buffer = vertices.GetDataPtr();
    data.bufferSize = vertices.GetDataSize();
    data.vertexCount = vertices.GetVertexCount();
}

void Mesh::UploadAndUnload()
{
    ClearSkinCache();
    // Has to come before the upload, as the device would otherwise receive formats it does not
    // support.
    FixChannelFormatsForDevice();
    UploadMeshData();
    // Without an upload the CPU copies are all there is: they stay.
    if (m_VerticesDirty || m_IndicesDirty)
        return;
    // Readable meshes and those with a skin keep their CPU copies.
    if (m_IsReadable || !m_SharedData->m_Skin.empty())
        return;
    // The device may still hold the record for the uploads just queued. Unsharing first means that
    // only this mesh's copy is emptied.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.Deallocate();
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear_dealloc();
}

void Mesh::FixChannelFormatsForDevice()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ChannelFormat formats[kShaderChannelCount];
    GetVertexData().GetChannelFormats(formats);
    uint32_t convert = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        ChannelFormat& format = formats[i];
        // A dimension of 0 marks an absent channel.
        if (format.dimension == 0)
            continue;
        if ((format.format == kChannelFormatFloat16 && !caps.hasHalfFloatVertices) ||
            (format.format == kChannelFormatByte && !caps.hasByteVertices))
        {
            format.format = kChannelFormatFloat;
            convert |= 1u << i;
        }
        // Tests the format after the widening above, so a half-float normal of dimension 4 on a
        // device without half floats ends up as three floats in one pass.
        if (i == kShaderChannelNormal && format.format == kChannelFormatFloat && format.dimension != 3)
        {
            format.dimension = 3;
            convert |= 1u << i;
        }
    }
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    uint32_t current[kMaxVertexStreams];
    GetVertexData().GetStreamMasks(current);
    // Only the present channels decide whether the arrangement changes.
    bool relay = false;
    // Example: a wanted mask of 0xFF against a present 0x0B differs by 0xF4, but with only 0x0B
    // available the result is 0 and nothing is moved.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        relay |= ((streams[s] ^ current[s]) & GetAvailableChannels()) != 0;
    if (convert == 0 && !relay)
        return;
    UnshareMeshData();
    // The count stays the same; the call converts the marked channels and arranges the streams
    // anew.
    m_SharedData->m_VertexData.Resize(GetVertexCount(), convert, 0, streams, formats);
    m_VerticesDirty = true;
}

void Mesh::ReleaseIndexBufferGPU()
{
    // Returning early also means that the device is not touched for a mesh that was never
    // uploaded.
    if (m_GpuBuffers.indexBuffer == nullptr)
        return;
    GetGfxDevice().DeleteIndexBuffer(m_GpuBuffers.indexBuffer);
    m_GpuBuffers.indexBuffer = nullptr;
}

void Mesh::ReleaseVertexStreamBuffer(int stream)
{
    VertexStreamSource& slot = m_GpuBuffers.streams[stream];
    if (slot.buffer != nullptr)
        GetGfxDevice().DeleteVertexBuffer(slot.buffer);
    slot.buffer = nullptr;
    slot.stride = 0;
}

void Mesh::ReleaseGpuBuffers()
{
    ReleaseIndexBufferGPU();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        ReleaseVertexStreamBuffer(s);
}

void Mesh::ReleaseSkinBuffers()
{
    // Iterates by reference so that each slot is really nulled and a second call finds nothing to
    // delete.
    for (VertexBuffer*& buffer : m_SkinBuffers)
    {
        if (buffer != nullptr)
            GetGfxDevice().DeleteVertexBuffer(buffer);
        buffer = nullptr;
    }
}

// Skin ---------------------------------------------------------------------------

bool Mesh::VerifyBoneIndices(int boneCount)
{
    // m_MaxBoneIndex caches the scan: -1 is not scanned yet, -2 means a negative bone index was
    // found, and other values are the largest index.
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex != -1)
        return m_MaxBoneIndex < boneCount;
    // Set before the loop, so that the early return for a negative index leaves the failure
    // cached.
    m_MaxBoneIndex = -2;
    int32_t largest = 0;
    for (const BoneInfluence& influence : m_SharedData->m_Skin)
        for (int32_t bone : influence.boneIndex)
        {
            if (bone < 0)
                return false;
            largest = std::max(largest, bone);
        }
    m_MaxBoneIndex = largest;
    // With a largest index of 5, 6 bones pass and 5 do not. An empty skin counts as 0 and so needs
    // at least one bone.
    return largest < boneCount;
}

const void* Mesh::GetBoneInfluences(int bonesPerVertex)
{
    SharedMeshData& shared = *m_SharedData;
    const size_t count = shared.m_Skin.size();
    if (count == 0)
        return nullptr;
    // Four influences are the stored skin itself; the versions for two and one are built at the
    // first request and kept until ClearSkinCache. Other counts, such as 3, yield null.
    switch (bonesPerVertex)
    {
        case 4:
            return shared.m_Skin.data();
        case 2:
            if (shared.m_BoneWeights2.empty())
            {
                if (!shared.m_BoneWeights2.resize_uninitialized(count))
                    return nullptr;
                for (size_t v = 0; v < count; ++v)
                {
                    const BoneInfluence& in = shared.m_Skin[v];
                    TwoBoneInfluence& out = shared.m_BoneWeights2[v];
                    // The first two influences are taken in stored order and scaled to a sum of 1:
                    // weights 0.5 and 0.3 become 0.625 and 0.375.
                    const float sum = in.weight[0] + in.weight[1];
                    // Two zero weights: the first bone takes the vertex.
                    const float scale = sum != 0.0f ? 1.0f / sum : 0.0f;
                    out.weight0 = sum != 0.0f ? in.weight[0] * scale : 1.0f;
                    out.weight1 = sum != 0.0f ? in.weight[1] * scale : 0.0f;
                    out.index0 = in.boneIndex[0];
                    out.index1 = in.boneIndex[1];
                }
            }
            return shared.m_BoneWeights2.data();
        case 1:
            if (shared.m_BoneWeights1.empty())
            {
                if (!shared.m_BoneWeights1.resize_uninitialized(count))
                    return nullptr;
                // With a single bone only the first index is kept; it carries the full weight, so
                // none is stored.
                for (size_t v = 0; v < count; ++v)
                    shared.m_BoneWeights1[v] = shared.m_Skin[v].boneIndex[0];
            }
            return shared.m_BoneWeights1.data();
        default:
            return nullptr;
    }
}

VertexBuffer* Mesh::GetSkinInfluenceBuffer(int bonesPerVertex)
{
    const void* influences = GetBoneInfluences(bonesPerVertex);
    if (influences == nullptr)
        return nullptr;
    MeshDrawBuffers buffers;
    // Called before the cached buffer is looked up, because it may upload the mesh, and an upload
    // deletes the influence buffers. Looking first could return a deleted buffer.
    GetDrawBuffers(buffers, GetAvailableChannels(), nullptr);
    if (buffers.indexBuffer == nullptr)
        return nullptr;
    const int slot = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    if (m_SkinBuffers[slot] != nullptr)
        return m_SkinBuffers[slot];
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    static const size_t kSizes[5] = {0, 4, 16, 1, 32};
    // For example, 100 vertices with two bones each take 16 x 100 = 1600 bytes.
    const size_t perVertex = bonesPerVertex >= 1 && bonesPerVertex <= 4 ? kSizes[bonesPerVertex] : 4;
    // Copied at once, since no reference is held here that would keep the influences alive for the
    // device.
    device.UpdateVertexBuffer(buffer, 0, 0, perVertex * m_SharedData->m_Skin.size(), influences,
                              kUploadDataCopyNow);
    m_SkinBuffers[slot] = buffer;
    return buffer;
}

// Creation -------------------------------------------------------------------

Mesh* CreateMeshFromCode(MemLabelIdentifier label, int awakeMode)
{
    Object* object = ProduceObject(ClassID::Mesh, 0, label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetToDefaults();
    // The load step comes after the defaults: it gives the mesh its ID and uploads what is there.
    object->AfterLoad(awakeMode);
    return static_cast<Mesh*>(object);
}

Mesh* InstantiateMeshForOwner(Mesh* mesh, Object& owner)
{
    const int ownerID = owner.GetInstanceID();
    // A mesh that already belongs to this owner is returned as it is, so repeated calls do not
    // pile up copies.
    if (mesh != nullptr && mesh->GetOwnerInstanceID() == ownerID)
        return mesh;
    // Only logs; the instance is still made.
    if (!IsInPlayMode())
        LogOutput("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please "
                  "use MeshFilter.sharedMesh instead.",
                  0, "", 0, LogModeError, ownerID, 0);
    // Copying needs the vertex data on the CPU, which may have been dropped after the upload.
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Object* object = ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        Mesh* copy = static_cast<Mesh*>(object);
        CopySerializedObject(*mesh, *copy);
        // Name and owner are set after the copy, which would otherwise be free to overwrite them
        // with the source's values.
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->SetOwnerInstanceID(ownerID);
        return copy;
    }
    // Without a source mesh the owner gets a new one, which is then reset to defaults and named
    // after the owner.
    if (mesh == nullptr)
    {
        mesh = static_cast<Mesh*>(ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        if (mesh == nullptr)
            return nullptr;
    }
    mesh->ResetToDefaults();
    mesh->SetName(owner.GetName());
    mesh->SetOwnerInstanceID(ownerID);
    mesh->AfterLoad(4);
    return mesh;
}
