/*
 * Draws a run of renderer subsets, merging adjacent ones where it can. RenderDynamicBatch drives
 * the work: it resolves an instance to a mesh, extends a group forward while the next instance
 * still matches the first, and sends the group down one of three routes: a shared draw of
 * static-batch neighbours, a dynamic batch opened on the device, or a single draw. It then resumes
 * behind the group, so the order of the run is kept. The mesh limits and the source layout decide
 * who may join a dynamic batch, and nothing is remembered between calls except what is set on the
 * device.
 */
#include "gfx/device/DynamicBatching.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/DrawUtil.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/MeshVertexFormat.h"
#include <bit>
#include <cstring>

// Both the whole mesh's vertex count and the count passed in must fit. IsBatchable passes the
// sub-mesh's count, so a small sub-mesh of a large mesh is still refused.
bool CanDynamicBatch(const Mesh& mesh, uint32_t channelMask, int vertexCount)
{
    const VertexData& data = mesh.GetVertexData();
    if (data.GetDataPtr() == nullptr || data.GetVertexCount() > kDynamicBatchMaxMeshVertices ||
        vertexCount > kDynamicBatchMaxMeshVertices || vertexCount < 0)
        return false;
    // The attribute budget lowers the vertex limit as channels are added: with three channels 300
    // vertices give exactly 900 and pass, with four the most is 225.
    return vertexCount * std::popcount(channelMask) <= kDynamicBatchMaxMeshAttributes;
}

// A strip can take up to count + 3 entries, two to join and one to pad; other topologies take
// exactly count. The caller must have that room ready, as no capacity is checked here.
int CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, int count, int firstVertex, int verticesInBatch,
                          int indicesInBatch, bool isStrip)
{
    if (count <= 0)
        return 0;
    // The wrap-around lets one unsigned addition move indices down as well as up. With 10 vertices
    // in the batch and firstVertex 100 the offset is 65446, and source index 105 becomes 65551,
    // which wraps to 15.
    const uint16_t offset = uint16_t(verticesInBatch - firstVertex);
    int written = 0;
    if (isStrip && indicesInBatch > 0)
    {
        // The repeated indices form triangles without area, so nothing is drawn between the
        // strips. After a, b, c, stored as a, b, c, c, a strip d, e, f appends c, d, d, e, f, f,
        // and its real start is at position 6.
        destination[0] = destination[-1];
        destination[1] = uint16_t(source[0] + offset);
        written = 2;
    }
    for (int i = 0; i < count; ++i)
        destination[written++] = uint16_t(source[i] + offset);
    // Strip triangles alternate their winding, so a strip starting on an odd position would face
    // the wrong way. The two joining indices don't change the parity, which is why count alone is
    // tested.
    if (isStrip && (count & 1) != 0)
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}

bool GetBatchSourceLayout(const VertexData& data, uint32_t channelMask, BatchSourceLayout& layout)
{
    // The reset also zeroes the format of channels that stay unused, which SameBatchLayout needs
    // for its byte comparison.
    layout = BatchSourceLayout();
    // Channels the mesh lacks drop out here and don't make the layout fail; only a missing
    // position does.
    const uint32_t mask = channelMask & data.GetChannelMask();
    if ((mask & (1u << kShaderChannelVertex)) == 0)
        return false;
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    if (position.format != kChannelFormatFloat || position.dimension != 3)
        return false;
    const VertexStream& positionStream = data.GetStream(position.stream);
    layout.positionStreamOffset = positionStream.offset + position.offset;
    layout.positionStride = positionStream.stride;

    // The batch vertex is one packed stream in the order position, normal, copied block, tangent,
    // with size as the running offset. Position, normal, a 4-byte colour, an 8-byte coordinate and
    // a tangent land at 0, 12, 24, 28 and 36, giving a stride of 52.
    VertexChannelsLayout& out = layout.batchLayout;
    out.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    int size = 12;
    // Normals and tangents are read next to the position.
    auto sameStreamOffset = [&](int channel, int dimension, int& offset) {
        const ChannelInfo& info = data.GetChannel(channel);
        if (info.stream != position.stream || info.format != kChannelFormatFloat || info.dimension != dimension)
            return false;
        // The difference is signed because a channel may lie before the position: a normal at 0
        // with the position at 12 gives -12.
        offset = int(info.offset) - int(position.offset);
        return true;
    };
    if ((mask & (1u << kShaderChannelNormal)) != 0)
    {
        if (!sameStreamOffset(kShaderChannelNormal, 3, layout.normalOffset))
            return false;
        out.channels[kShaderChannelNormal] = {0, uint8_t(size), kChannelFormatFloat, 3};
        size += 12;
    }
    // Colour and texture coordinates are copied as one block.
    int copyStream = -1;
    uint32_t copyStart = 0;
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((mask & (1u << channel)) == 0)
            continue;
        const ChannelInfo& info = data.GetChannel(channel);
        const uint32_t bytes = uint32_t(GetChannelFormatSize(info.format)) * info.dimension;
        // The first channel present fixes the stream and start of the block. Each later one must
        // begin where the last ended, so a 4-byte colour at offset 24 requires the next channel at
        // 28; a gap would break the single copy.
        if (copyStream < 0)
        {
            copyStream = info.stream;
            copyStart = info.offset;
        }
        else if (info.stream != copyStream || info.offset != copyStart + layout.copySize)
        {
            return false;
        }
        out.channels[channel] = {0, uint8_t(size + int(layout.copySize)), info.format, info.dimension};
        layout.copySize += bytes;
    }
    if ((layout.copySize & 3u) != 0)
        return false;
    if (copyStream >= 0)
    {
        const VertexStream& stream = data.GetStream(copyStream);
        layout.copyStreamOffset = stream.offset + copyStart;
        layout.copyStride = stream.stride;
    }
    size += int(layout.copySize);
    if ((mask & (1u << kShaderChannelTangent)) != 0)
    {
        if (!sameStreamOffset(kShaderChannelTangent, 4, layout.tangentOffset))
            return false;
        out.channels[kShaderChannelTangent] = {0, uint8_t(size), kChannelFormatFloat, 4};
        size += 16;
    }
    // Offsets are stored in 8 bits. Each offset is below the final size, so this one test also
    // rejects any layout whose offsets were cut short above.
    if (size > 255)
        return false;
    layout.vertexStride = size;
    return true;
}

namespace
{
// An index count of 0 marks a range without indices, whose primitives are counted from its
// vertices.
int CountPrimitives(const DrawBuffersRange& range)
{
    const int count = int(range.indexCount != 0 ? range.indexCount : range.vertexCount);
    return GetPrimitiveCount(count, GfxPrimitiveType(range.topology));
}

// What a render node draws: the renderer's mesh, its static batch and its
// extra vertex streams.
struct NodeMesh
{
    Mesh* mesh = nullptr;
    int staticBatchIndex = 0;
    Mesh* extraStreams = nullptr;
    int subMesh = 0;
    MeshDrawBuffers buffers;
};

// Resolves an instance to a mesh, a valid sub-mesh and its buffers. Renderer types outside the two
// branches leave the mesh null and fail, and RenderDynamicBatch then skips the instance. Only mesh
// renderers can report a static batch or extra streams.
bool GetNodeMesh(const BatchInstance& node, uint32_t channels, NodeMesh& out)
{
    out = NodeMesh();
    BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr)
        return false;
    if (renderer->GetRendererType() == kRendererMesh)
    {
        MeshRenderer* meshRenderer = static_cast<MeshRenderer*>(renderer);
        out.mesh = meshRenderer->GetCachedMesh();
        out.staticBatchIndex = meshRenderer->GetStaticBatchIndex();
        out.extraStreams = meshRenderer->GetAdditionalVertexStreams();
    }
    else if (renderer->GetRendererType() >= kRendererOneFrameMesh)
    {
        out.mesh = static_cast<IntermediateRenderer*>(renderer)->GetMesh();
    }
    if (out.mesh == nullptr || out.mesh->GetSubMeshCount() == 0)
        return false;
    // An out-of-range subset falls back to the nearest sub-mesh: subset 5 of a mesh with three
    // draws sub-mesh 2. DrawMeshRaw clamps the same way, so both agree on what is drawn.
    out.subMesh = std::clamp(int(node.subsetIndex), 0, out.mesh->GetSubMeshCount() - 1);
    if (out.mesh->GetSubMeshRecord(out.subMesh).topology < 0)
        return false;
    return out.mesh->GetDrawBuffers(out.buffers, channels, out.extraStreams);
}

// Two sub-meshes can share one DrawBuffers call only if index buffer, declaration and each stream
// in use are the same, since the call takes one set of them.
bool SameDrawBuffers(const MeshDrawBuffers& a, const MeshDrawBuffers& b)
{
    if (a.indexBuffer != b.indexBuffer || a.streamCount != b.streamCount || a.declaration != b.declaration)
        return false;
    for (uint32_t s = 0; s < a.streamCount; ++s)
        if (a.streams[s].buffer != b.streams[s].buffer || a.streams[s].stride != b.streams[s].stride)
            return false;
    return true;
}

// The texture-coordinate channels 2 to 6 filled in between the lowest and the
// highest a pass reads, so the copied block of a batch vertex is contiguous.
uint32_t FillCopiedChannels(uint32_t mask)
{
    const uint32_t copied = mask & 0x7Cu;
    if (copied == 0)
        return mask;
    const int low = std::countr_zero(copied);
    const int high = 31 - std::countl_zero(copied);
    // For channels 2 and 4 the mask 0x14 gives low 2 and high 4, so bits 2 to 4 are set and the
    // result is 0x1C, with channel 3 filled in.
    return mask | (((2u << high) - 1u) & ~((1u << low) - 1u));
}

// A node that may start or join a dynamic batch, with its sub-mesh record,
// indices, masked channels and batch layout.
struct BatchCandidate
{
    const SubMesh* subMesh = nullptr;
    const uint16_t* indices = nullptr;
    uint32_t maskedChannels = 0;
    BatchSourceLayout layout;
};

// The contents of out may be used only when this returns true, as a late failure leaves it partly
// filled.
bool IsBatchable(const BatchInstance& node, const NodeMesh& info, uint32_t channelMask, BatchCandidate& out)
{
    if ((node.transformType & 4) != 0 || info.extraStreams != nullptr)
        return false;
    const SubMesh& subMesh = info.mesh->GetSubMeshRecord(info.subMesh);
    const bool strip = subMesh.topology == kPrimitiveTriangleStrip;
    // A strip keeps one index free for its odd-length padding, so a list may have 31999 indices
    // but a strip 31998.
    if (subMesh.topology == kPrimitiveLineStrip || int64_t(subMesh.indexCount) + (strip ? 1 : 0) > kDynamicBatchMaxMeshIndices)
        return false;
    // This counts the channels the pass asks for, even those the mesh lacks, so the budget is
    // judged before the mask is narrowed.
    if (!CanDynamicBatch(*info.mesh, channelMask, int(subMesh.vertexCount)))
        return false;
    out.subMesh = &subMesh;
    out.indices = info.mesh->GetSubMeshIndices16(info.subMesh);
    out.maskedChannels = channelMask & info.mesh->GetAvailableChannels();
    return out.indices != nullptr && GetBatchSourceLayout(info.mesh->GetVertexData(), out.maskedChannels, out.layout);
}

// Only the resulting batch vertex has to match. The source strides and offsets may differ, because
// each mesh is read through its own layout.
bool SameBatchLayout(const BatchCandidate& a, const BatchCandidate& b)
{
    return a.maskedChannels == b.maskedChannels &&
           memcmp(&a.layout.batchLayout, &b.layout.batchLayout, sizeof(VertexChannelsLayout)) == 0;
}
} // namespace

// Ranges for all the instances are gathered first and then submitted together. The buffers must
// suit each sub-mesh, which the caller establishes with SameDrawBuffers.
void DrawMeshRaw(Mesh& mesh, const MeshDrawBuffers& buffers, const BatchInstance* instances, int count,
                 const ChannelAssigns& channels)
{
    if (count <= 0 || mesh.GetSubMeshCount() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(instances[0].worldMatrix, 0);
    const bool tessellating = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    enum { kStackBytes = 2000 };
    const size_t bytes = size_t(count) * sizeof(DrawBuffersRange);
    DrawBuffersRange stackRanges[kStackBytes / sizeof(DrawBuffersRange)];
    DrawBuffersRange* ranges = stackRanges;
    // Up to 1984 bytes of ranges stay on the stack, larger groups use temporary memory. If that
    // can't be had, the whole group is left undrawn.
    if (bytes + 15 >= kStackBytes)
    {
        ranges = static_cast<DrawBuffersRange*>(QUARN_MALLOC(kMemTempAlloc, bytes));
        if (ranges == nullptr)
            return;
    }
    int primitives = 0;
    int vertices = 0;
    for (int i = 0; i < count; ++i)
    {
        const int subMesh = std::clamp(int(instances[i].subsetIndex), 0, mesh.GetSubMeshCount() - 1);
        ranges[i] = mesh.GetSubMesh(subMesh, tessellating);
        primitives += CountPrimitives(ranges[i]);
        vertices += int(ranges[i].vertexCount);
    }
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, int(buffers.streamCount), ranges, count, buffers.declaration,
                       channels);
    device.AddBatchStats(primitives, vertices, count);
    if (ranges != stackRanges)
        QUARN_FREE(kMemTempAlloc, ranges);
}

void RenderDynamicBatch(const RenderNodeRun& run, const ChannelAssigns& channels)
{
    if (run.count <= 0 || run.instances == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Only the first instance's property block is read, and it serves the whole run, so instances
    // with different blocks must not share a run.
    const MaterialPropertyBlock* properties =
        run.instances[0].renderer != nullptr ? run.instances[0].renderer->GetCustomProperties() : nullptr;
    if (properties != nullptr)
        device.ApplyShaderProperties(*properties);
    const uint32_t sourceMask = channels.GetSourceMap();
    // The exact mask selects draw buffers, while the filled one is used for batch layouts, where a
    // gap between copied channels would fail the contiguity test.
    const uint32_t channelMask = FillCopiedChannels(sourceMask);
    const bool usesNormals = (sourceMask & (1u << kShaderChannelNormal)) != 0;

    int i = 0;
    while (i < run.count)
    {
        const BatchInstance& node = run.instances[i];
        NodeMesh info;
        if (!GetNodeMesh(node, sourceMask, info))
        {
            ++i;
            continue;
        }
        const SubMesh& first = info.mesh->GetSubMeshRecord(info.subMesh);
        const bool strip = first.topology == kPrimitiveTriangleStrip;

        // Sub-meshes of one static batch drawn together.
        if (info.staticBatchIndex != 0)
        {
            // The first sub-mesh is accepted whatever its size, so the loop advances by at least
            // one instance. Later ones are added only if the sum including them stays within the
            // limit.
            int end = i + 1;
            int64_t indexTotal = first.indexCount;
            while (end < run.count)
            {
                NodeMesh next;
                if (!GetNodeMesh(run.instances[end], sourceMask, next) || next.staticBatchIndex != info.staticBatchIndex ||
                    next.mesh != info.mesh || !SameDrawBuffers(next.buffers, info.buffers))
                    break;
                const SubMesh& subMesh = next.mesh->GetSubMeshRecord(next.subMesh);
                if (subMesh.topology != first.topology)
                    break;
                const int64_t total = indexTotal + subMesh.indexCount + (strip ? 3 : 0);
                if (total > kStaticBatchMaxIndices)
                    break;
                indexTotal = total;
                ++end;
            }
            DrawMeshRaw(*info.mesh, info.buffers, run.instances + i, end - i, channels);
            i = end;
            continue;
        }

        // Small meshes merged into one dynamic batch.
        BatchCandidate candidate;
        if (run.dynamicBatching && IsBatchable(node, info, channelMask, candidate))
        {
            int end = i + 1;
            int64_t vertexTotal = candidate.subMesh->vertexCount;
            int64_t indexTotal = candidate.subMesh->indexCount;
            while (end < run.count)
            {
                NodeMesh next;
                BatchCandidate joining;
                // Each instance is compared with the first of the group, whose layout and topology
                // the whole batch is opened with.
                if (!GetNodeMesh(run.instances[end], sourceMask, next) ||
                    !IsBatchable(run.instances[end], next, channelMask, joining) ||
                    joining.subMesh->topology != first.topology || !SameBatchLayout(candidate, joining))
                    break;
                const int64_t vertices = vertexTotal + joining.subMesh->vertexCount;
                const int64_t indices = indexTotal + joining.subMesh->indexCount + (strip ? 3 : 0);
                // The batch is addressed with 16-bit indices, so it stops at 65535 vertices. The
                // sums are 64-bit and can't overflow before the test.
                if (vertices >= 65536 || indices > kDynamicBatchMaxIndices)
                    break;
                vertexTotal = vertices;
                indexTotal = indices;
                ++end;
            }
            // A lone candidate falls through to the single draw below, and the next instance then
            // gets its own chance to start a group.
            if (end - i >= 2)
            {
                // Joining strips were counted with 3 extra indices, the first with none. Two
                // strips of 3 indices give 3 + 6 + 1 = 10, the 4 and 6 that CopyIndicesWithOffset
                // writes for them.
                if (strip)
                    indexTotal += 1;  // the first strip's odd-length padding
                VertexDeclaration* declaration = device.GetVertexDeclaration(candidate.layout.batchLayout);
                device.BeginDynamicBatching(channels, candidate.maskedChannels, candidate.layout.vertexStride,
                                            declaration, int(vertexTotal), int(indexTotal), GfxPrimitiveType(first.topology));
                for (int n = i; n < end; ++n)
                {
                    const BatchInstance& member = run.instances[n];
                    NodeMesh memberMesh;
                    BatchCandidate memberBatch;
                    // The scan kept only the first member's data, so each member is resolved
                    // again. The results needn't be tested, as the same calls with the same
                    // arguments accepted these instances above.
                    GetNodeMesh(member, sourceMask, memberMesh);
                    IsBatchable(member, memberMesh, channelMask, memberBatch);
                    SharedMeshData* data = memberMesh.mesh->AcquireSharedMeshData();
                    // The flag for non-uniform scale is passed on only if the pass reads normals,
                    // because positions don't need the inverse transpose.
                    const uint32_t transformType = (member.transformType & 2) != 0 && usesNormals ? 16u : 0u;
                    device.DynamicBatchMesh(member.worldMatrix, *data, int(memberBatch.subMesh->firstVertex),
                                            int(memberBatch.subMesh->vertexCount), memberBatch.indices,
                                            int(memberBatch.subMesh->indexCount), transformType);
                    // Each acquired mesh data is released once its member has been handed over,
                    // inside the loop, so the pairs stay balanced.
                    device.ReleaseSharedMeshData(data);
                }
                device.EndDynamicBatching(0);
                i = end;
                continue;
            }
        }

        // One by one.
        if (properties != nullptr)
            device.ApplyShaderProperties(*properties);
        // Here the instance's full transform type goes to the device, so mirrored instances, which
        // IsBatchable refuses, are drawn by this route.
        device.SetWorldMatrixAndType(node.worldMatrix, uint32_t(node.transformType));
        DrawUtil::DrawMeshRaw(channels, *info.mesh, info.subMesh, 0, info.extraStreams);
        ++i;
    }
}
