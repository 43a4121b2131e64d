// The device's own geometry paths, written against its slots so every back
// end inherits them: immediate-mode primitives and the debug shapes, draws
// from indices in memory, vertex buffers filled by jobs and dynamic batches
// of small meshes merged into one chunk of the DynamicVBO.
#include "core/log/LogOutput.h"
#include "core/math/Vector3.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/JobScheduler.h"
#include "core/threads/Thread.h"
#include "core/utility/HandleTable.h"
#include "gfx/device/BatchTransformVertices.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicBatching.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/mesh/SharedMeshData.h"
#include <algorithm>
#include <cmath>
#include <cstring>

// One immediate-mode vertex: every channel as floats, no tangent.
struct ImmediateModeVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBAf color;
    Vector3f texCoords[4];
};
// Position 12, normal 12, colour 16 and four texture coordinates of 12 bytes each make 88.
// GetImmediateLayout spells out the matching offsets by hand, so a change to the struct has to be
// made there as well.
static_assert(sizeof(ImmediateModeVertex) == 88, "88-byte immediate vertices");

// State of the run between ImmediateBegin and ImmediateEnd, plus the device buffers that later
// runs reuse. The struct has no destructor that frees those buffers; DestroyImmediateBuffers does
// that.
struct ImmediateModeData
{
    enum
    {
        // 768 divides by 2, 3 and 4, so a full buffer holds whole lines, triangles or quads (384,
        // 256 or 192) and a list can be split there without cutting a primitive.
        kMaxVertices = 768,
        kBufferBytes = kMaxVertices * sizeof(ImmediateModeVertex),
        kQuadIndexCount = kMaxVertices / 4 * 6,
    };

    ChannelAssigns channels;
    ChannelAssigns defaultChannels;
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* quadIndexBuffer = nullptr;
    // Start of the mapped storage, not a moving cursor: vertices go to writePointer[vertexCount].
    // Non-null means a run is open; null makes ImmediateVertex and DrawImmediate do nothing.
    ImmediateModeVertex* writePointer = nullptr;
    int vertexCount = 0;
    // Collects normal, colour and texture coordinates between vertices; giving a position copies
    // the whole record into the storage.
    ImmediateModeVertex current;
    // Second-to-last vertex of a full triangle strip, kept on the CPU side because the storage has
    // been given back by the time the strip is continued.
    ImmediateModeVertex saved;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    bool useDynamicVBO = false;
};

// One mapped vertex buffer and the job that fills it. A non-null buffer means that its write still
// has to be ended, which must wait for the fence.
struct VertexWriteJobEntry
{
    VertexBuffer* buffer = nullptr;
    uint32_t size = 0;
    JobFence fence;
};

// An entry is found by the index part of its job handle. Entries stay in place when a handle is
// freed, and a later handle with the same index reuses them.
struct VertexWriteJobTable
{
    VertexWriteJobTable() : entries(kMemGfxDevice), handles(kMemGfxDevice) { entries.reserve(64); }

    dynamic_array<VertexWriteJobEntry> entries;
    HandleTable handles;
};

namespace
{
// The one dynamic batch of the process (only one can be open at a time).
struct DynamicBatchState
{
    bool open = false;
    uint64_t startTicks = 0;
    ChannelAssigns channels;
    uint32_t availableChannels = 0;
    int stride = 0;
    int maxVertices = 0;
    // Counted after triangulation: for quads this is already the six-per-quad figure, so it
    // compares directly with indicesWritten.
    int maxIndices = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    VertexDeclaration* declaration = nullptr;
    // Both write pointers move forward with each appended mesh and are null while no batch is
    // open.
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    // Kept beside verticesWritten because DynamicBatchMeshIndexed works out its own vertex size,
    // which need not equal the batch stride.
    size_t vertexBytesWritten = 0;
    int verticesWritten = 0;
    int indicesWritten = 0;
    int meshes = 0;
};
DynamicBatchState gBatch;

const int kIndexBytes = 2;

ImmediateModeVertex MakeDefaultImmediateVertex()
{
    ImmediateModeVertex vertex;
    vertex.position = Vector3f(0, 0, 0);
    vertex.normal = Vector3f(0, 0, 0);
    vertex.color = ColorRGBAf(1, 1, 1, 1);
    for (Vector3f& texCoord : vertex.texCoords)
        texCoord = Vector3f(0, 0, 0);
    return vertex;
}

// The immediate vertex format, reduced to the channels a pass reads.
VertexChannelsLayout GetImmediateLayout(uint32_t sourceMask)
{
    // Each entry reads stream, byte offset, format, component count. The offsets follow
    // ImmediateModeVertex: position 0, normal 12, colour 24, texture coordinates 40, 52, 64 and
    // 76. The last channel is empty because the vertex has no tangent.
    static const ChannelInfo kChannels[kShaderChannelCount] = {
        {0, 0, kChannelFormatFloat, 3},  {0, 12, kChannelFormatFloat, 3}, {0, 24, kChannelFormatFloat, 4},
        {0, 40, kChannelFormatFloat, 3}, {0, 52, kChannelFormatFloat, 3}, {0, 64, kChannelFormatFloat, 3},
        {0, 76, kChannelFormatFloat, 3}, {0, 0, 0, 0},
    };
    VertexChannelsLayout layout = {};
    // A mask of 5 (bits 0 and 2) yields position at 0 and colour at 24. Offsets are not packed
    // together, since the stride stays 88 whatever the pass reads.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if ((sourceMask >> channel & 1u) != 0)
            layout.channels[channel] = kChannels[channel];
    return layout;
}

// Primitives of a dynamic batch from its (already triangulated) indices.
int GetBatchPrimitiveCount(int indices, GfxPrimitiveType topology)
{
    switch (topology)
    {
        case kPrimitiveTriangles:
        case kPrimitiveQuads: return indices / 3;
        // An empty strip gives -2 here (and a line strip -1), so the caller has to clamp the
        // result to zero.
        case kPrimitiveTriangleStrip: return indices - 2;
        case kPrimitiveLines: return indices / 2;
        case kPrimitiveLineStrip: return indices - 1;
        case kPrimitivePoints: return indices;
    }
    return 0;
}

// The twenty unit vertex directions of a regular dodecahedron and its twelve
// faces, each as five vertex indices in order around the face.
struct Dodecahedron
{
    Vector3f vertices[20];
    int faces[12][5];

    // Builds the shape from the golden ratio: eight cube corners plus twelve points on the
    // coordinate planes, each at distance sqrt(3) from the centre before scaling. For (0, 1/phi,
    // phi) the squares are about 0.382 + 2.618 = 3.
    Dodecahedron()
    {
        const float phi = (1.0f + std::sqrt(5.0f)) * 0.5f;
        const float invPhi = 1.0f / phi;
        int n = 0;
        for (int x = -1; x <= 1; x += 2)
            for (int y = -1; y <= 1; y += 2)
                for (int z = -1; z <= 1; z += 2)
                    vertices[n++] = Vector3f(float(x), float(y), float(z));
        for (int a = -1; a <= 1; a += 2)
            for (int b = -1; b <= 1; b += 2)
            {
                vertices[n++] = Vector3f(0, a * invPhi, b * phi);
                vertices[n++] = Vector3f(a * invPhi, b * phi, 0);
                vertices[n++] = Vector3f(a * phi, 0, b * invPhi);
            }
        for (Vector3f& v : vertices)
            v = v * (1.0f / std::sqrt(3.0f));
        // Face centres lie in the directions of an icosahedron's vertices.
        Vector3f centres[12];
        int c = 0;
        for (int a = -1; a <= 1; a += 2)
            for (int b = -1; b <= 1; b += 2)
            {
                centres[c++] = Vector3f(0, a * phi, float(b));
                centres[c++] = Vector3f(float(a), 0, b * phi);
                centres[c++] = Vector3f(a * phi, float(b), 0);
            }
        for (int f = 0; f < 12; ++f)
        {
            // Every centre has length sqrt(1 + phi * phi), about 1.902, so this makes a unit axis
            // and the dot products below are cosines.
            const Vector3f axis = centres[f] * (1.0f / std::sqrt(1.0f + phi * phi));
            int chosen[5] = {};
            int count = 0;
            // A face's own five vertices have a cosine of about 0.795 with its axis and the next
            // nearest about 0.188, so 0.75 separates them with ample room for rounding.
            for (int v = 0; v < 20 && count < 5; ++v)
                if (Dot(vertices[v], axis) > 0.75f)
                    chosen[count++] = v;
            // Order the five around the axis.
            const Vector3f u = Normalize(vertices[chosen[0]] - axis * Dot(vertices[chosen[0]], axis));
            const Vector3f w = Cross(axis, u);
            float angles[5];
            for (int k = 0; k < 5; ++k)
            {
                const Vector3f d = vertices[chosen[k]];
                angles[k] = std::atan2(Dot(d, w), Dot(d, u));
            }
            // Selection sort by angle that swaps angles and vertex indices together. Rising angles
            // run counter-clockwise around the outward axis, the same winding as the cube faces in
            // ImmediateShape.
            for (int k = 0; k < 5; ++k)
            {
                int smallest = k;
                for (int j = k + 1; j < 5; ++j)
                    if (angles[j] < angles[smallest])
                        smallest = j;
                std::swap(angles[k], angles[smallest]);
                std::swap(chosen[k], chosen[smallest]);
                faces[f][k] = chosen[k];
            }
        }
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

void GfxDevice::CreateGeometryData()
{
    m_ImmediateMode = QuarnNew<ImmediateModeData>(kMemGfxDevice);
    ImmediateModeData& immediate = *m_ImmediateMode;
    immediate.defaultChannels.Bind(kShaderChannelVertex, 0);
    immediate.defaultChannels.Bind(kShaderChannelColor, 1);
    immediate.defaultChannels.Bind(kShaderChannelNormal, 2);
    for (int set = 0; set < 4; ++set)
        immediate.defaultChannels.Bind(kShaderChannelTexCoord0 + set, 4 + set);
    immediate.current = MakeDefaultImmediateVertex();
    immediate.saved = immediate.current;
    immediate.useDynamicVBO = GetGraphicsCaps().useDynamicVBOForImmediate;
    m_VertexWriteJobs = QuarnNew<VertexWriteJobTable>(kMemGfxDevice);
}

// Frees the device buffers but keeps the state object. ImmediateBegin and DrawImmediate create the
// buffers again when they find them null, so immediate mode can go on afterwards.
void GfxDevice::DestroyImmediateBuffers()
{
    ImmediateModeData& immediate = *m_ImmediateMode;
    // A vertex buffer that is still mapped has its write ended with zero bytes before it is
    // deleted; the vertices collected so far are dropped, not drawn.
    if (immediate.writePointer != nullptr && !immediate.useDynamicVBO && immediate.vertexBuffer != nullptr)
        EndWriteVertices(immediate.vertexBuffer, 0);
    immediate.writePointer = nullptr;
    immediate.vertexCount = 0;
    if (immediate.vertexBuffer != nullptr)
    {
        DeleteVertexBuffer(immediate.vertexBuffer);
        immediate.vertexBuffer = nullptr;
    }
    if (immediate.quadIndexBuffer != nullptr)
    {
        DeleteIndexBuffer(immediate.quadIndexBuffer);
        immediate.quadIndexBuffer = nullptr;
    }
}

// Deletes just the CPU-side objects. DestroyImmediateBuffers and WaitOnAllVertexWriteJobs have to
// come first, since the buffer pointers and the job fences are lost with them. Clearing the
// pointers lets the methods that test for null still be called.
void GfxDevice::DestroyGeometryData()
{
    QuarnDelete(m_ImmediateMode, kMemGfxDevice);
    m_ImmediateMode = nullptr;
    QuarnDelete(m_VertexWriteJobs, kMemGfxDevice);
    m_VertexWriteJobs = nullptr;
}

// ---------------------------------------------------------------------------
// Draws from indices in memory

void GfxDevice::DrawCustomIndexed(const uint16_t* indices, int indexCount, const VertexStreamSource* streams,
                                  int streamCount, int firstVertex, int vertexCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels)
{
    if (indexCount <= 0)
        return;
    const size_t bytes = size_t(indexCount) * kIndexBytes;
    if (m_CustomIndexBuffer == nullptr)
        m_CustomIndexBuffer = CreateIndexBuffer();
    // Rounds up to a power of two so that slowly growing draws do not resize the buffer each time:
    // 100 indices need 200 bytes and ask for 256.
    size_t wanted = 1;
    while (wanted < bytes)
        wanted *= 2;
    if (m_CustomIndexBuffer != nullptr && m_CustomIndexBuffer->GetBufferSize() < wanted)
        UpdateIndexBuffer(m_CustomIndexBuffer, 1, 1, wanted, nullptr, 0);
    // Catches both a failed creation and a failed resize; without it the copy below could run past
    // the end of a buffer that stayed too small.
    if (m_CustomIndexBuffer == nullptr || m_CustomIndexBuffer->GetBufferSize() < bytes)
    {
        ReportError(LogModeError, __LINE__, "Could not create custom index buffer of size %ld", long(wanted));
        return;
    }
    void* destination = BeginWriteIndices(m_CustomIndexBuffer, 0, bytes);
    if (destination == nullptr)
    {
        ReportError(LogModeError, __LINE__, "Failed to lock custom index buffer");
        return;
    }
    memcpy(destination, indices, bytes);
    // The write has to be ended before the draw, which reads the same buffer.
    EndWriteIndices(m_CustomIndexBuffer, bytes);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = uint32_t(indexCount);
    range.firstVertex = uint32_t(firstVertex);
    range.vertexCount = uint32_t(vertexCount);
    DrawBuffers(m_CustomIndexBuffer, streams, streamCount, &range, 1, declaration, channels);
}

// ---------------------------------------------------------------------------
// Vertex-write jobs

HandleTable& GfxDevice::GetVertexWriteJobHandles()
{
    return m_VertexWriteJobs->handles;
}

// Maps each buffer on the calling thread and leaves the filling to a job. The write stays open
// until one of the wait methods syncs the fence and ends it, so a buffer must be waited for before
// it is drawn.
void GfxDevice::ScheduleVertexWriteJobs(VertexWriteJobFunction function, const VertexWriteJobRecord* jobs, int jobCount)
{
    dynamic_array<VertexWriteJobEntry>& entries = m_VertexWriteJobs->entries;
    entries.reserve(128);
    for (int j = 0; j < jobCount; ++j)
    {
        const VertexWriteJobRecord& job = jobs[j];
        const uint32_t index = HandleTable::IndexOf(job.jobHandle);
        // The array grows to reach the handle's index: index 5 in an empty table makes six
        // entries, the first five idle.
        if (entries.size() <= index)
            entries.resize_initialized(index + 1, VertexWriteJobEntry());
        // Taken after the resize, which may move the entries and would leave an earlier reference
        // dangling.
        VertexWriteJobEntry& entry = entries[index];
        // A job after an earlier one of the same entry starts when that one ended.
        SyncFence(entry.fence);
        void* mapped = BeginWriteVertices(job.buffer, job.offset, job.size);
        if (mapped != nullptr)
        {
            // Recorded only when the map succeeded, because the wait methods end a write for
            // whatever buffer is stored here.
            entry.buffer = job.buffer;
            entry.size = job.size;
        }
        // The job's user data must begin with a pointer field, which receives the mapped address.
        // It is stored before scheduling, as the job may start at once. A failed map stores null
        // and the job still runs, so the job function has to cope with null.
        if (job.userData != nullptr)
            *static_cast<void**>(job.userData) = mapped;
        ScheduleJobNoDepends(entry.fence, function, job.userData);
    }
}

// A stale or already waited-for handle is ignored, so waiting twice does no harm. The index is
// part of the handle's value and can still be read after the handle is freed.
void GfxDevice::WaitOnVertexWriteJob(uint32_t jobHandle)
{
    VertexWriteJobTable& table = *m_VertexWriteJobs;
    if (!table.handles.IsValid(jobHandle))
        return;
    table.handles.Free(jobHandle);
    WaitOnVertexWriteJobEntry(HandleTable::IndexOf(jobHandle));
}

void GfxDevice::WaitOnVertexWriteJobEntry(uint32_t index)
{
    VertexWriteJobTable& table = *m_VertexWriteJobs;
    // A handle can be allocated without a job ever being scheduled for it, in which case its entry
    // may not exist yet.
    if (index >= table.entries.size())
        return;
    VertexWriteJobEntry& entry = table.entries[index];
    // The job writes into the mapped memory, so it has to finish before the write is ended.
    // Clearing the buffer afterwards keeps a second wait from ending the same write again.
    SyncFence(entry.fence);
    if (entry.buffer != nullptr)
    {
        EndWriteVertices(entry.buffer, entry.size);
        entry.buffer = nullptr;
        entry.size = 0;
    }
}

void GfxDevice::WaitOnAllVertexWriteJobs()
{
    if (m_VertexWriteJobs == nullptr)
        return;
    for (VertexWriteJobEntry& entry : m_VertexWriteJobs->entries)
    {
        SyncFence(entry.fence);
        if (entry.buffer != nullptr)
        {
            EndWriteVertices(entry.buffer, entry.size);
            entry.buffer = nullptr;
            entry.size = 0;
        }
    }
    // With the handles freed, a later WaitOnVertexWriteJob on one of them returns at once instead
    // of touching an entry that has a new user.
    m_VertexWriteJobs->handles.FreeAll();
}

// ---------------------------------------------------------------------------
// Dynamic batching

void GfxDevice::BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t availableChannels, int stride,
                                     VertexDeclaration* declaration, int maxVertices, int maxIndices,
                                     GfxPrimitiveType topology)
{
    DynamicBatchState& batch = gBatch;
    batch.startTicks = GetAbsoluteTimeTicks();
    batch.channels = shaderChannels;
    batch.availableChannels = availableChannels;
    batch.stride = stride;
    batch.declaration = declaration;
    batch.maxVertices = maxVertices;
    // Quads are stored as two triangles each, so 8 quad indices need room for 12.
    batch.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    batch.topology = topology;
    batch.vertexBytesWritten = 0;
    batch.verticesWritten = 0;
    batch.indicesWritten = 0;
    batch.meshes = 0;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    // If the chunk is refused the batch stays closed, and the appends and the end become no-ops:
    // nothing is drawn and no statistics are counted.
    batch.open = stride > 0 && maxVertices > 0 &&
                 GetDynamicVBO().GetChunk(uint32_t(stride), uint32_t(maxVertices), uint32_t(batch.maxIndices),
                                          chunkTopology, &vertices, &indices) &&
                 vertices != nullptr && (indices != nullptr || batch.maxIndices == 0);
    batch.vertexWrite = batch.open ? static_cast<uint8_t*>(vertices) : nullptr;
    batch.indexWrite = batch.open ? indices : nullptr;
}

// Appends one mesh range, with its vertices transformed by the matrix and its indices rebased to
// the chunk. A mesh that does not fit is skipped without a report, so the limits given at the
// begin must cover everything to be appended.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const SharedMeshData& vertexData, int firstVertex,
                                 int vertexCount, const uint16_t* indices, int indexCount, uint32_t transformType)
{
    DynamicBatchState& batch = gBatch;
    // After a refused chunk nothing is appended.
    if (!batch.open || vertexCount < 0 || indexCount < 0)
        return;
    BatchSourceLayout source;
    // The batch is drawn with one declaration and one stride, so a mesh whose vertices come out at
    // another size would shift everything after it.
    if (!GetBatchSourceLayout(vertexData.m_VertexData, batch.availableChannels, source) ||
        source.vertexStride != batch.stride)
        return;
    const bool quads = batch.topology == kPrimitiveQuads;
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    // A strip may need up to three extra indices to be joined to the one before it, and the room
    // for them is checked in advance.
    const int indicesNeeded = quads ? indexCount / 4 * 6 : indexCount + (strip ? 3 : 0);
    if (batch.verticesWritten + vertexCount > batch.maxVertices || batch.indicesWritten + indicesNeeded > batch.maxIndices ||
        uint64_t(firstVertex) + uint64_t(vertexCount) > vertexData.m_VertexData.GetVertexCount())
        return;

    int written;
    if (quads)
    {
        written = 0;
        // Takes an index from the mesh's numbering to the chunk's. With firstVertex 100 and 40
        // vertices already written the offset is -60, so index 103 becomes 43.
        const int offset = batch.verticesWritten - firstVertex;
        // Leftover indices that do not make a whole quad are dropped, in step with the rounding in
        // indicesNeeded: 10 indices give two quads and 12 written indices.
        for (int q = 0; q + 3 < indexCount; q += 4)
        {
            const uint16_t a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
            const uint16_t triangles[6] = {a, b, c, a, c, d};
            for (uint16_t index : triangles)
                batch.indexWrite[written++] = uint16_t(index + offset);
        }
    }
    else
    {
        written = CopyIndicesWithOffset(batch.indexWrite, indices, indexCount, firstVertex, batch.verticesWritten,
                                        batch.indicesWritten, strip);
    }
    // Advances by the count actually written, which for a joined strip can exceed indexCount. The
    // indices are done before the vertices because they need verticesWritten as it was before this
    // mesh.
    batch.indexWrite += written;
    batch.indicesWritten += written;

    const VertexData& data = vertexData.m_VertexData;
    const uint8_t* positions = data.GetDataPtr() + source.positionStreamOffset + size_t(firstVertex) * source.positionStride;
    // A zero copy size means there is no second block of channels to copy along, so no source
    // pointer is formed.
    const uint8_t* copy = source.copySize != 0
                              ? data.GetDataPtr() + source.copyStreamOffset + size_t(firstVertex) * source.copyStride
                              : nullptr;
    const size_t bytes = BatchTransformVertices(batch.vertexWrite, matrix, uint32_t(vertexCount), positions,
                                                source.normalOffset, source.tangentOffset, source.positionStride, copy,
                                                source.copySize, source.copyStride,
                                                transformType & kBatchTransformInverseTransposeNormals);
    batch.vertexWrite += bytes;
    batch.vertexBytesWritten += bytes;
    batch.verticesWritten += vertexCount;
    ++batch.meshes;
}

// Appends vertices of 20 bytes each that share one colour. The indices are taken as they are, with
// no quad splitting or strip joining, so they must already suit the topology the chunk is drawn
// with.
void GfxDevice::DynamicBatchMeshIndexed(const Matrix4x4f& matrix, const void* vertices, int vertexCount,
                                        const uint16_t* indices, int indexCount, uint32_t color)
{
    DynamicBatchState& batch = gBatch;
    if (!batch.open || vertexCount < 0 || indexCount < 0)
        return;
    const bool withNormal = (batch.availableChannels & (1u << kShaderChannelNormal)) != 0;
    const bool withTangent = withNormal && (batch.availableChannels & (1u << kShaderChannelTangent)) != 0;
    // A written vertex takes 24 bytes, 12 more with a normal and another 16 with a tangent.
    // Tangents are written only together with normals.
    const int stride = withTangent ? 52 : withNormal ? 36 : 24;
    // The byte test is needed beside the vertex count because this stride may differ from the
    // batch's: 100 vertices of 36 bytes do not fit a chunk made for 100 of 24.
    if (batch.verticesWritten + vertexCount > batch.maxVertices || batch.indicesWritten + indexCount > batch.maxIndices ||
        batch.vertexBytesWritten + size_t(vertexCount) * stride > size_t(batch.maxVertices) * size_t(batch.stride))
        return;
    const size_t bytes = BatchTransformPackedVertices(batch.vertexWrite, matrix, size_t(vertexCount) * 20,
                                                      static_cast<const uint8_t*>(vertices), color, withNormal, withTangent);
    // The first mesh starts at vertex 0, so its indices need no rebasing.
    if (batch.verticesWritten == 0)
        memcpy(batch.indexWrite, indices, size_t(indexCount) * kIndexBytes);
    else
        CopyIndicesWithBaseVertex(batch.indexWrite, indices, size_t(indexCount), uint32_t(batch.verticesWritten));
    batch.vertexWrite += bytes;
    batch.vertexBytesWritten += bytes;
    batch.indexWrite += indexCount;
    batch.verticesWritten += vertexCount;
    batch.indicesWritten += indexCount;
    ++batch.meshes;
}

void GfxDevice::DynamicBatchSprites(const SpriteRenderData* const*, int, const uint32_t*, int)
{
    // Sprites have no vertex writer in this engine (no sprite renderer draws
    // through dynamic batches), so nothing is appended.
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchState& batch = gBatch;
    if (!batch.open)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // Hands the chunk back with the amounts really used, which may be far below the reserved
    // maximum, before it is drawn.
    vbo.ReleaseChunk(uint32_t(batch.verticesWritten), uint32_t(batch.indicesWritten));
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices were already transformed by their own matrices while being appended, so the
    // draw must not apply a world matrix again.
    SetWorldMatrixAndType(identity, transformType);
    vbo.DrawChunk(batch.channels, batch.declaration);
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDrawStats();
    // Covers the whole span since BeginDynamicBatching, including the caller's work between
    // appends and the draw itself.
    stats.dynamicBatchingTime += int64_t(GetAbsoluteTimeTicks() - batch.startTicks);
    const int primitives = std::max(GetBatchPrimitiveCount(batch.indicesWritten, batch.topology), 0);
    m_Stats.AddStaticBatchStats(primitives, batch.verticesWritten, batch.meshes);
    batch.open = false;
    batch.vertexWrite = nullptr;
    batch.indexWrite = nullptr;
}

// ---------------------------------------------------------------------------
// Immediate mode

void GfxDevice::MapImmediateStorage()
{
    ImmediateModeData& immediate = *m_ImmediateMode;
    void* memory = nullptr;
    if (immediate.useDynamicVBO)
    {
        uint16_t* indices = nullptr;
        if (!GetDynamicVBO().GetChunk(sizeof(ImmediateModeVertex), ImmediateModeData::kMaxVertices, 0, immediate.topology,
                                      &memory, &indices))
            memory = nullptr;
    }
    else if (immediate.vertexBuffer != nullptr)
    {
        memory = BeginWriteVertices(immediate.vertexBuffer, 0, ImmediateModeData::kBufferBytes);
    }
    immediate.writePointer = static_cast<ImmediateModeVertex*>(memory);
    immediate.vertexCount = 0;
}

// Ends the write and draws what was collected, then marks the run as closed. The storage is given
// back even when there are too few vertices for one primitive, so it is never left mapped.
void GfxDevice::DrawImmediate()
{
    ImmediateModeData& immediate = *m_ImmediateMode;
    if (immediate.writePointer == nullptr)
        return;
    const int count = immediate.vertexCount;
    const int primitives = GetPrimitiveCount(count, immediate.topology);
    VertexDeclaration* declaration = GetVertexDeclaration(GetImmediateLayout(immediate.channels.GetSourceMap()));
    if (immediate.useDynamicVBO)
    {
        DynamicVBO& vbo = GetDynamicVBO();
        vbo.ReleaseChunk(uint32_t(count), 0);
        if (primitives > 0)
            vbo.DrawChunk(immediate.channels, declaration);
    }
    else
    {
        EndWriteVertices(immediate.vertexBuffer, size_t(count) * sizeof(ImmediateModeVertex));
        if (primitives > 0)
        {
            VertexStreamSource stream;
            stream.buffer = immediate.vertexBuffer;
            stream.stride = sizeof(ImmediateModeVertex);
            DrawBuffersRange range;
            range.vertexCount = uint32_t(count);
            IndexBuffer* indexBuffer = nullptr;
            if (immediate.topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
            {
                if (immediate.quadIndexBuffer == nullptr)
                {
                    immediate.quadIndexBuffer = CreateIndexBuffer();
                    uint16_t quadIndices[ImmediateModeData::kQuadIndexCount];
                    // The pattern is the same for every run, so it is built once for the full 192
                    // quads. Quad 1 gives 5, 6, 4, 6, 7, 4: two triangles that keep the winding of
                    // corners 4, 5, 6, 7.
                    for (int k = 0; k < ImmediateModeData::kMaxVertices / 4; ++k)
                    {
                        const uint16_t c = uint16_t(4 * k);
                        const uint16_t quad[6] = {uint16_t(c + 1), uint16_t(c + 2), c, uint16_t(c + 2), uint16_t(c + 3), c};
                        memcpy(quadIndices + 6 * k, quad, sizeof(quad));
                    }
                    if (immediate.quadIndexBuffer != nullptr)
                        UpdateIndexBuffer(immediate.quadIndexBuffer, 0, 1, sizeof(quadIndices), quadIndices, 0);
                }
                indexBuffer = immediate.quadIndexBuffer;
                range.topology = kPrimitiveTriangles;
                // Uses only the front part of the index buffer and drops an incomplete quad: 10
                // vertices give 2 quads and 12 indices.
                range.indexCount = uint32_t(count / 4 * 6);
            }
            else
            {
                range.topology = immediate.topology;
            }
            // Quads without native quads need the quad index buffer.
            if (immediate.topology != kPrimitiveQuads || GetGraphicsCaps().hasNativeQuads || indexBuffer != nullptr)
                DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, immediate.channels);
        }
    }
    immediate.writePointer = nullptr;
    immediate.vertexCount = 0;
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels)
{
    ImmediateModeData& immediate = *m_ImmediateMode;
    // A begin inside an open run is ignored; the channels, topology and vertices of that run stay
    // as they are.
    if (immediate.writePointer != nullptr)
        return;
    if (!immediate.useDynamicVBO && immediate.vertexBuffer == nullptr)
    {
        immediate.vertexBuffer = CreateVertexBuffer();
        if (immediate.vertexBuffer != nullptr)
            UpdateVertexBuffer(immediate.vertexBuffer, 1, 1, ImmediateModeData::kBufferBytes, nullptr, 0);
    }
    immediate.channels = channels != nullptr ? *channels : immediate.defaultChannels;
    immediate.topology = topology;
    MapImmediateStorage();
    // Attributes set before the begin do not carry over: each run starts with white, a zero normal
    // and zero texture coordinates.
    immediate.current = MakeDefaultImmediateVertex();
}

void GfxDevice::AppendImmediateVertex()
{
    ImmediateModeData& immediate = *m_ImmediateMode;
    // The caller has checked writePointer. There is always room for one more, because a full
    // storage is drawn and mapped anew further down, before this method returns.
    immediate.writePointer[immediate.vertexCount++] = immediate.current;
    const int count = immediate.vertexCount;
    const bool strip = immediate.topology == kPrimitiveTriangleStrip;
    // At 767 vertices this is the second-to-last one; the 768th is still in current when the strip
    // goes on. The next triangle would be number 766, an even one, so restarting at 0 keeps the
    // alternating winding.
    if (count == ImmediateModeData::kMaxVertices - 1 && strip)
        immediate.saved = immediate.current;
    if (count < ImmediateModeData::kMaxVertices)
        return;
    DrawImmediate();
    MapImmediateStorage();
    if (strip && immediate.writePointer != nullptr)
    {
        // The strip goes on from its last two vertices, so no triangle is lost.
        immediate.writePointer[0] = immediate.saved;
        immediate.writePointer[1] = immediate.current;
        immediate.vertexCount = 2;
    }
}

void GfxDevice::ResetImmediateVertex()
{
    if (m_ImmediateMode != nullptr)
        m_ImmediateMode->current = MakeDefaultImmediateVertex();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeData& immediate = *m_ImmediateMode;
    if (immediate.writePointer == nullptr)
        return;
    // The position completes the vertex. Normal, colour and texture coordinates stay set for the
    // vertices after it.
    immediate.current.position = Vector3f(x, y, z);
    AppendImmediateVertex();
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateMode->current.normal = Vector3f(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmediateMode->current.color = ColorRGBAf(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (Vector3f& texCoord : m_ImmediateMode->current.texCoords)
        texCoord = Vector3f(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_ImmediateMode->current.texCoords[unit] = Vector3f(x, y, z);
}

void GfxDevice::ImmediateEnd()
{
    DrawImmediate();
}

void GfxDevice::ImmediateShape(int kind, float x, float y, float z, float size)
{
    // size is half the edge length: 0.5 at the origin gives a cube from -0.5 to 0.5, sent as 24
    // quad vertices.
    if (kind == 0)
    {
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0, 0, 0);
        const float s = size;
        // Six faces, each wound counter-clockwise seen from outside.
        const float faces[6][4][3] = {
            {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
            {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
            {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
        };
        for (const auto& face : faces)
            for (const auto& corner : face)
                ImmediateVertex(x + corner[0] * s, y + corner[1] * s, z + corner[2] * s);
        ImmediateEnd();
        return;
    }
    if (kind == 1)
    {
        // Built on the first call and kept, since its directions depend on neither position nor
        // size.
        static const Dodecahedron shape;
        const float radius = size * 1.258408f;
        const Vector3f centre(x, y, z);
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0, 0, 0);
        // Splits each pentagon into a fan of three triangles around its first corner: 0 1 2, 0 2 3
        // and 0 3 4. That makes 108 vertices, which fit one storage.
        for (const auto& face : shape.faces)
            for (int t = 1; t < 4; ++t)
                for (int corner : {face[0], face[t], face[t + 1]})
                {
                    const Vector3f p = centre + shape.vertices[corner] * radius;
                    ImmediateVertex(p.x, p.y, p.z);
                }
        ImmediateEnd();
        return;
    }
    ReportError(LogModeCriticalError, __LINE__, "Unknown ImmediateShape");
}
