// The stored form of a mesh and the checks a read makes before anything
// else looks at the data.
#include "core/log/LogOutput.h"
#include "core/utility/ModuleInterfaces.h"
#include "core/utility/StringUtility.h"
#include "physics/IPhysics.h"
#include "render/mesh/CompressedMesh.h"
#include "render/mesh/Mesh.h"
#include <algorithm>
#include <cstring>
#include <string>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Mesh)

namespace
{
const uint32_t kMeshSwapFlag = 0x200;
const uint32_t kMeshCloneFlag = 0x4000;

// Exchanges the two bytes of each 16-bit index, so 0x0102 becomes 0x0201. An odd last byte has no
// partner and stays as it is.
void SwapIndexPairs(uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i + 1 < size; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}
} // namespace

// One routine serves reading and writing, so both go through the fields in the same order; moving
// a field or an Align changes the stored layout for both. Index, skin and vertex data go either
// into their plain fields or into m_CompressedMesh, but both sets of fields are transferred every
// time, the unused one from empty temporaries. A read then unpacks, checks and repairs the data
// before the mesh is marked for use.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    const bool reading = transfer.IsReading();
    const bool swap = (transfer.GetFlags() & kMeshSwapFlag) != 0;
    if (reading)
        UnshareMeshData();
    // Taken after the unshare, so that a read fills the block this mesh holds from then on and not
    // one that another holder still uses.
    SharedMeshData& shared = *m_SharedData;

    transfer.Transfer(m_SubMeshes, "m_SubMeshes", 1);
    transfer.Transfer(m_Shapes, "m_Shapes", 1);
    transfer.Transfer(shared.m_BindPose, "m_BindPose", 1);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", 1);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", 1);
    // Has to come before the bulk arrays: on a read, the level just loaded decides below whether
    // they land in the mesh or in temporaries.
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
    transfer.Transfer(m_IsReadable, "m_IsReadable", 1);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", 1);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", 1);
    transfer.Align();

    // Raw unless a compression level is set; a clone is always raw. Levels
    // without compression bits are stored raw too (they would lose the data).
    const bool raw = m_MeshCompression == 0 || m_MeshCompression > 3 || (transfer.GetFlags() & kMeshCloneFlag) != 0;
    dynamic_array<uint8_t, 16> otherIndices(kMemTempAlloc);
    dynamic_array<BoneInfluence> otherSkin(kMemTempAlloc);
    VertexData otherVertexData;
    dynamic_array<uint8_t, 16>& indices = raw ? shared.m_IndexBuffer : otherIndices;
    dynamic_array<BoneInfluence>& skin = raw ? shared.m_Skin : otherSkin;
    VertexDataTransfer vertexData{raw ? shared.m_VertexData : otherVertexData};

    // The swap for a write is made on a copy, because the mesh goes on using its own indices in
    // their present byte order.
    if (transfer.IsWriting() && swap && !indices.empty())
    {
        dynamic_array<uint8_t, 16> swapped(indices);
        SwapIndexPairs(swapped.data(), swapped.size());
        transfer.Transfer(swapped, "m_IndexBuffer", 1);
    }
    else
        transfer.Transfer(indices, "m_IndexBuffer", 1);
    if (reading && swap && !indices.empty())
    {
        // Bytes borrowed from a loaded image are never written in place.
        if (!indices.owns_data())
        {
            dynamic_array<uint8_t, 16> owned(indices);
            indices.swap(owned);
        }
        SwapIndexPairs(indices.data(), indices.size());
    }
    transfer.Align();
    transfer.Transfer(skin, "m_Skin", 1);
    // Data up to version 5 holds one array per vertex attribute in this place instead of a single
    // vertex data block.
    if (transfer.IsVersionAtMost(5))
        TransferLegacyVertexArrays(transfer);
    else
        transfer.Transfer(vertexData, "m_VertexData", 1);
    transfer.Align();

    CompressedMesh compressed;
    // Packs from the mesh itself, not from the empty temporaries written above. For a raw mesh the
    // object stays as constructed and is written like that, which keeps the field in place.
    if (transfer.IsWriting() && !raw)
        compressed.Compress(*this, GetMeshCompressionSettings(m_MeshCompression));
    transfer.Transfer(compressed, "m_CompressedMesh", 1);
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", 1);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);

    // The player never bakes collision data into what it writes.
    dynamic_array<uint8_t> bakedConvex(kMemTempAlloc);
    dynamic_array<uint8_t> bakedTriangles(kMemTempAlloc);
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", 1);
    transfer.Align();
    transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", 1);
    transfer.Align();

    if (!reading)
        return;
    // A raw mesh skips the unpacking, since its arrays were read straight into the shared data.
    // Unpacking comes before CheckLoadedData because the checks compare sub-meshes and blend
    // shapes with the final vertex count and index buffer.
    const bool decompressed = raw || compressed.Decompress(*this);
    // What the checks drop was said as it was dropped; from a data file it
    // is damaged data, named by the field that does not agree with the rest.
    const char* field = CheckLoadedData(raw ? vertexData.result : int(kStoredVertexDataOk));
    // A failed check names the more specific field, so the compressed data is blamed only when the
    // checks found nothing.
    if (field == nullptr && !decompressed)
        field = "m_CompressedMesh";
    if (field != nullptr)
        ReportDamagedStoredValue(transfer, field,
                                 "mesh data that does not agree with itself: the mesh '" + std::string(GetName()) +
                                     "' is drawn without it",
                                 false);
    LoadBakedCollisionMeshes(bakedConvex, bakedTriangles);
    // Whatever was derived from the earlier contents is out of date after a read: the skin cache
    // is dropped, and both dirty flags mark vertices and indices as changed.
    ClearSkinCache();
    m_VerticesDirty = true;
    m_IndicesDirty = true;
}

// Moves the six separate arrays through temporaries; a read then hands them to SetVertexArrays,
// which builds the present vertex layout from them. All six have to be transferred even when
// empty, as the channel set is worked out from which of them hold data.
template<class TransferFunction>
void Mesh::TransferLegacyVertexArrays(TransferFunction& transfer)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc);
    dynamic_array<Vector2f> uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices", 1);
    transfer.Transfer(uv, "m_UV", 1);
    transfer.Transfer(uv1, "m_UV1", 1);
    transfer.Transfer(tangents, "m_Tangents", 1);
    transfer.Transfer(normals, "m_Normals", 1);
    transfer.Transfer(colors, "m_Colors", 1);
    if (transfer.IsReading())
        SetVertexArrays(vertices, uv, uv1, tangents, normals, colors);
}

// Builds the vertex data from separate arrays. The position array alone sets the vertex count, and
// each array that is not empty adds its channel. The other arrays may be shorter or longer than
// the positions: they are padded or cut to the count.
void Mesh::SetVertexArrays(const dynamic_array<Vector3f>& vertices, const dynamic_array<Vector2f>& uv,
                           const dynamic_array<Vector2f>& uv1, const dynamic_array<Vector4f>& tangents,
                           const dynamic_array<Vector3f>& normals, const dynamic_array<ColorRGBA32>& colors)
{
    const uint32_t count = uint32_t(vertices.size());
    uint32_t channels = 0;
    if (!vertices.empty())
        channels |= 1u << kShaderChannelVertex;
    if (!normals.empty())
        channels |= 1u << kShaderChannelNormal;
    if (!tangents.empty())
        channels |= 1u << kShaderChannelTangent;
    if (!uv.empty())
        channels |= 1u << kShaderChannelTexCoord0;
    if (!uv1.empty())
        channels |= 1u << kShaderChannelTexCoord1;
    if (!colors.empty())
        channels |= 1u << kShaderChannelColor;
    // The storage is laid out anew only when the count or the channel set changes; otherwise the
    // values are written over the existing layout.
    if (count != GetVertexCount() || channels != GetAvailableChannels())
    {
        uint32_t streams[kMaxVertexStreams];
        GetStreamsLayout(streams);
        ResizeVertexData(count, channels, channels, kDefaultChannelFormats, streams);
    }
    UnshareMeshData();
    m_VerticesDirty = true;
    VertexData& data = m_SharedData->m_VertexData;
    // If the resize did not give the wanted count, nothing is copied, since the writes below are
    // sized for that count.
    if (data.GetVertexCount() != count)
        return;
    // Vertices a shorter array does not reach take the channel's default
    // values (white colors, zeros elsewhere) rather than stale bytes.
    auto copy = [&](int channel, const void* source, size_t elements, size_t elementSize, int format, int dimension) {
        if ((channels >> channel & 1) == 0)
            return;
        dynamic_array<uint8_t> padded(size_t(count) * elementSize, channel == kShaderChannelColor ? uint8_t(0xFF) : uint8_t(0),
                                      kMemTempAlloc);
        // With 4 vertices and 2 colors, 16 bytes of 0xFF are made and the first 8 overwritten, so
        // vertices 2 and 3 stay white. With 6 texture coordinates only the first 4 are copied.
        std::memcpy(padded.data(), source, std::min<size_t>(elements, count) * elementSize);
        WriteChannelFromArray(data, channel, padded.data(), format, dimension);
    };
    copy(kShaderChannelVertex, vertices.data(), vertices.size(), sizeof(Vector3f), kChannelFormatFloat, 3);
    copy(kShaderChannelNormal, normals.data(), normals.size(), sizeof(Vector3f), kChannelFormatFloat, 3);
    copy(kShaderChannelTangent, tangents.data(), tangents.size(), sizeof(Vector4f), kChannelFormatFloat, 4);
    copy(kShaderChannelTexCoord0, uv.data(), uv.size(), sizeof(Vector2f), kChannelFormatFloat, 2);
    copy(kShaderChannelTexCoord1, uv1.data(), uv1.size(), sizeof(Vector2f), kChannelFormatFloat, 2);
    copy(kShaderChannelColor, colors.data(), colors.size(), sizeof(ColorRGBA32), kChannelFormatColor, 4);
}

// Reports bad vertex data, repairs the parts that refer to it and returns the name of the first
// field at fault, or null when everything agrees. The vertex data result was found during the
// transfer and is only passed in here.
const char* Mesh::CheckLoadedData(int vertexDataResult)
{
    if (vertexDataResult == kStoredVertexDataBadChannel)
        ReportMeshError(FormatString("Mesh '%s': the stored vertex data has a channel record that names no stream, "
                                     "format or dimension; the vertex data is dropped", GetName())
                            .c_str());
    else if (vertexDataResult == kStoredVertexDataTooSmall)
        ReportMeshError(FormatString("Mesh '%s': the stored vertex data is smaller than its channel layout needs; "
                                     "the vertex data is dropped", GetName())
                            .c_str());
    // Both checks run before a result is chosen, because they also repair: returning early would
    // leave bad ranges in the mesh. Vertex data is named first, as losing it can by itself make
    // the other two fail.
    const bool subMeshesWhole = CheckLoadedSubMeshes();
    const bool shapesWhole = CheckLoadedBlendShapes();
    if (vertexDataResult != kStoredVertexDataOk)
        return "m_VertexData";
    if (!subMeshesWhole)
        return "m_SubMeshes";
    return shapesWhole ? nullptr : "m_Shapes";
}

// Tests each sub-mesh against the index buffer and the vertex count and empties those that do not
// fit. The entry itself stays in the list, so the sub-meshes after it keep their numbers. Returns
// true when nothing had to be emptied.
bool Mesh::CheckLoadedSubMeshes()
{
    const dynamic_array<uint8_t, 16>& buffer = m_SharedData->m_IndexBuffer;
    const uint32_t vertexCount = GetVertexCount();
    bool reported = false;
    for (SubMesh& subMesh : m_SubMeshes)
    {
        // Added up in 64 bits so that large stored values cannot wrap round to a small end. A
        // first byte of 12 with 6 indices ends at 24, so the buffer needs at least 24 bytes.
        const uint64_t end = uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * 2;
        // The vertex range the draw names lies within the vertices too.
        bool valid = subMesh.firstByte % 2 == 0 && end <= buffer.size() &&
                     uint64_t(subMesh.firstVertex) + uint64_t(subMesh.vertexCount) <= vertexCount;
        // Runs only once the byte range is known to lie inside the buffer, and stops at the first
        // index that names no vertex.
        for (uint64_t i = subMesh.firstByte; valid && i < end; i += 2)
        {
            uint16_t index;
            std::memcpy(&index, buffer.data() + i, 2);
            valid = index < vertexCount;
        }
        if (valid)
            continue;
        // Reported once per load, however many sub-meshes fail.
        if (!reported)
            ReportMeshError(FormatString("Mesh '%s': a sub-mesh's indices lie outside the index buffer or reach past "
                                         "the vertices, or its vertex range does; the sub-mesh is emptied", GetName())
                                .c_str());
        reported = true;
        subMesh.indexCount = 0;
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        subMesh.convertedFirstByte = 0;
        subMesh.convertedIndexCount = 0;
    }
    return !reported;
}

bool Mesh::CheckLoadedBlendShapes()
{
    BlendShapeData& shapes = m_Shapes;
    const uint32_t vertexCount = GetVertexCount();
    bool dropped = false;
    // Each shape keeps the records of its range whose vertex exists; a shape
    // whose range lies outside the records keeps none.
    dynamic_array<BlendShapeVertex> kept(kMemDynamicArray);
    for (MeshBlendShape& shape : shapes.shapes)
    {
        // The sum is 64 bits wide, since the shape's first vertex was widened, so a range near the
        // 32-bit limit still fails the size test.
        const uint64_t end = uint64_t(shape.firstVertex) + shape.vertexCount;
        const uint32_t first = uint32_t(kept.size());
        if (end <= shapes.vertices.size())
        {
            for (uint64_t i = shape.firstVertex; i < end; ++i)
                if (shapes.vertices[size_t(i)].index < vertexCount)
                    kept.push_back(shapes.vertices[size_t(i)]);
                else
                    dropped = true;
        }
        else
            dropped = true;
        // The range now counts within the kept records. If shapes of 3 and 2 records lose the
        // second record of the first shape, they become 0 with 2 records and 2 with 2 records.
        shape.firstVertex = first;
        shape.vertexCount = uint32_t(kept.size()) - first;
    }
    if (dropped || kept.size() != shapes.vertices.size())
        shapes.vertices.swap(kept);
    // A channel's frame needs both a shape and a full weight, so the shorter array sets the limit.
    // With 5 shapes and 4 weights, a channel starting at frame 2 may have at most 2 frames.
    const size_t frameLimit = std::min(shapes.shapes.size(), shapes.fullWeights.size());
    const size_t channelCount = shapes.channels.size();
    shapes.channels.erase(std::remove_if(shapes.channels.begin(), shapes.channels.end(),
                                         [&](const MeshBlendShapeChannel& channel) {
                                             // Negative values are ruled out before the widening:
                                             // an index of -1 with a count of 1 would wrap to a
                                             // sum of 0 and pass the limit.
                                             return channel.frameIndex < 0 || channel.frameCount < 0 ||
                                                    uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) > frameLimit;
                                         }),
                          shapes.channels.end());
    dropped = dropped || shapes.channels.size() != channelCount;
    if (dropped)
        ReportMeshError(FormatString("Mesh '%s': blend shape data that lies outside its arrays or the vertices is "
                                     "dropped", GetName())
                            .c_str());
    return !dropped;
}

// Turns the stored collision blobs into physics meshes and gives them to m_CollisionMesh, the flag
// telling convex from triangle. Without a physics module the blobs are ignored, and an empty blob
// leaves its kind untouched.
void Mesh::LoadBakedCollisionMeshes(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    if (!convex.empty())
        m_CollisionMesh.AdoptBakedMesh(true, physics->CreateMeshFromMemory(true, convex.data(), uint32_t(convex.size())));
    if (!triangles.empty())
        m_CollisionMesh.AdoptBakedMesh(false, physics->CreateMeshFromMemory(false, triangles.data(), uint32_t(triangles.size())));
}
