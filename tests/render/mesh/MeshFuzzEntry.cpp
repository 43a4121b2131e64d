/*
 * Fills a mesh from raw bytes through one of three readers, then takes it through loading,
 * reading, drawing and destruction. MeshFuzzOne splits the selector byte off the input, makes a
 * Mesh object and has ReadMeshImage fill it from the rest. VisitMesh then reads through the ranges
 * the loaded mesh reports, so that a range is really accessed and not just returned. The process
 * set-up has to run before the first input, since the object is made by class ID.
 */
#include "MeshFuzzEntry.h"
#include "render/mesh/Mesh.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/support/FuzzProcess.h"

void ReadMeshImage(Mesh& mesh, const uint8_t* data, size_t size, bool swapped, bool typeTree, uint32_t extraFlags,
                   const TypeTree* storedTree)
{
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data, data + size);
    MemoryCacheReader source(stored);
    const uint32_t flags = (swapped ? uint32_t(kTransferSwapEndianess) : 0) | extraFlags;
    if (typeTree)
    {
        // Declared before the visitor, so it outlives the cursor made from it; it stays empty when
        // a stored tree is given.
        TypeTree tree;
        if (storedTree == nullptr)
            GenerateTypeTreeForObject(mesh, tree, 0);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(storedTree != nullptr ? *storedTree : tree), 0, int64_t(stored.size()), flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        mesh.VirtualTransferSafeRead(transfer);
    }
    else if (swapped)
    {
        SwappedStreamReadVisitor transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        mesh.VirtualTransferSwappedRead(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadVisitor transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        mesh.VirtualTransferRead(transfer);
        transfer.GetCachedReader().End();
    }
}

namespace
{
// Reads what the mesh hands out: every sub-mesh's indices, every channel of
// every vertex and the skin.
void VisitMesh(const Mesh& mesh)
{
    // Volatile keeps the compiler from dropping the reads, whose sum is otherwise unused.
    volatile uint32_t sum = 0;
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
        if (const uint16_t* indices = mesh.GetSubMeshIndices16(i))
            for (uint32_t k = 0; k < mesh.GetSubMeshRecord(i).indexCount; ++k)
                sum = sum + indices[k];
    const VertexData& data = mesh.GetVertexData();
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!data.HasChannel(channel))
            continue;
        const ChannelIterator it = data.MakeChannelIterator(channel, 0);
        // Bytes one vertex holds in this channel: three floats give 12. The stride, which also
        // spans the other channels of the stream, moves on to the next vertex.
        const uint32_t bytes = uint32_t(GetChannelFormatSize(data.GetChannel(channel).format)) * data.GetChannel(channel).dimension;
        const uint8_t* p = it.pointer;
        for (uint32_t v = 0; p != nullptr && v < data.GetVertexCount(); ++v, p += it.stride)
            for (uint32_t b = 0; b < bytes; ++b)
                sum = sum + p[b];
    }
    for (const BoneInfluence& influence : mesh.GetSharedMeshData().m_Skin)
        sum = sum + uint32_t(influence.boneIndex[0]);
}
} // namespace

void MeshFuzzInitialize()
{
    InitializeFuzzReadingProcess();
}

int MeshFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Selector 3 sets both bits: the type-tree reader is then used and the swap reaches it only
    // through the flags.
    const uint8_t selector = data[0];
    Object* object = ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    Mesh* mesh = static_cast<Mesh*>(object);
    ReadMeshImage(*mesh, data + 1, size - 1, (selector & 1) != 0, (selector & 2) != 0);
    {
        // The inner scope makes the device outlive the mesh and its buffers: both are destroyed
        // before the closing brace ends the device.
        ScopedRecordingDevice device;
        mesh->AfterLoad(0);
        VisitMesh(*mesh);
        MeshDrawBuffers buffers;
        for (int i = 0; i < mesh->GetSubMeshCount(); ++i)
            mesh->GetSubMesh(i, true);
        mesh->GetDrawBuffers(buffers, mesh->GetAvailableChannels(), nullptr);
        mesh->RecalculateBounds();
        DestroySingleObject(mesh);
        // The cached vertex declarations belong to this input's device.
        DestroyMeshVertexFormatManager();
    }
    return 0;
}
