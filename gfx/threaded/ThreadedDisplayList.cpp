/*
 * Keeps a recorded run of graphics commands as bytes plus a table of patches, so that it can be
 * replayed with fresh property values. A context collects the recording, a display list copies it,
 * and each accepted call resolves the patches on the calling side. While the client is
 * serializing, the values travel through the command stream; otherwise they are written straight
 * into the stored bytes and the worker is called directly. Either way the client's own mirror of
 * fog, shader stages and stencil reference is then brought up to date.
 */
#include "gfx/threaded/ThreadedDisplayList.h"
#include "core/log/LogOutput.h"
#include "core/math/Matrix4x4.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/threaded/GfxCommandStream.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <algorithm>
#include <new>

namespace
{
// The current value of a patch: from its source, else from the property
// sheet by name, else the default of its kind.
float PatchFloat(const GfxPatch& patch, const Lumaform::PropertySheet* properties)
{
    // A source pointer wins over a sheet entry of the same name. It is read at the time of the
    // call, not of the recording, so what it points at must stay alive as long as the list can be
    // called.
    if (patch.source != nullptr)
        return *static_cast<const float*>(patch.source);
    if (properties != nullptr)
    {
        auto found = properties->GetFloats().find(FastPropertyName(patch.nameID));
        if (found != properties->GetFloats().end())
            return found->second;
    }
    return 0.0f;
}

Vector4f PatchVector(const GfxPatch& patch, const Lumaform::PropertySheet* properties)
{
    if (patch.source != nullptr)
        return *static_cast<const Vector4f*>(patch.source);
    if (properties != nullptr)
    {
        auto found = properties->GetVectors().find(FastPropertyName(patch.nameID));
        if (found != properties->GetVectors().end())
            return found->second;
    }
    return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

Matrix4x4f PatchMatrix(const GfxPatch& patch, const Lumaform::PropertySheet* properties)
{
    if (patch.source != nullptr)
        return *static_cast<const Matrix4x4f*>(patch.source);
    if (properties != nullptr)
    {
        auto found = properties->GetMatrices().find(FastPropertyName(patch.nameID));
        if (found != properties->GetMatrices().end())
            return found->second;
    }
    // The fallback is identity rather than zero, so a matrix nobody has set transforms nothing
    // instead of collapsing everything to the origin.
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

uint64_t PatchBuffer(const GfxPatch& patch, const Lumaform::PropertySheet* properties)
{
    if (patch.source != nullptr)
        return *static_cast<const uint64_t*>(patch.source);
    if (properties != nullptr)
    {
        Lumaform::WhereFound where;
        void* buffer = Lumaform::PropertySheet::FindBufferValue(properties, nullptr, FastPropertyName(patch.nameID), where);
        // The lookup reports through this output whether the sheet held the name; any other result
        // falls through to 0.
        if (where == Lumaform::kFoundInSheet)
            return reinterpret_cast<uint64_t>(buffer);
    }
    return 0;
}

Lumaform::TextureBinding PatchTexture(const GfxTexturePatch& patch)
{
    Lumaform::TextureBinding binding;
    // Clears padding as well as fields, because the binding is later copied as raw bytes. A patch
    // without a texEnv yields this all-zero binding.
    memset(static_cast<void*>(&binding), 0, sizeof(binding));
    if (patch.texEnv != nullptr)
        patch.texEnv->PrepareTextureBinding(binding);
    return binding;
}
static_assert(sizeof(Lumaform::TextureBinding) == 16, "a texture binding fills a 16-byte slot");
}

// ---------------------------------------------------------------------------
// PatchableData

uint32_t PatchableData::AppendRange(const void* data, size_t size)
{
    // The old size is the offset of the new range: with 40 bytes held, appending 12 returns 40 and
    // leaves 52. The data must not point into m_Bytes itself, since growing may move it.
    const uint32_t start = uint32_t(m_Bytes.size());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
    return start;
}

void PatchableData::CopyPatchesFrom(const GfxPatchInfo& patches)
{
    // Offsets are copied unchanged, so they are right only if the bytes they refer to begin at
    // offset 0 of m_Bytes. The display list constructor meets this by appending the recording to
    // an empty object.
    for (int kind = 0; kind < GfxPatchInfo::kValueKindCount; ++kind)
        for (const GfxPatch& patch : patches.values[kind])
            m_Patches.values[kind].push_back(patch);
    for (const GfxTexturePatch& patch : patches.textures)
        m_Patches.textures.push_back(patch);
}

// Resolves the values now and puts them in the stream, leaving m_Bytes alone. No offsets or counts
// are written: ReadPatchValues walks the same patch table, so both must keep the order float,
// vector, matrix, texture, buffer and the same value or record form for each kind.
void PatchableData::WritePatchValues(GfxCommandWriter& writer, const Lumaform::PropertySheet* properties) const
{
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kFloat])
        writer.WriteValue<float>(PatchFloat(patch, properties));
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kVector])
        writer.WriteRecord(PatchVector(patch, properties));
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kMatrix])
        writer.WriteRecord(PatchMatrix(patch, properties));
    for (const GfxTexturePatch& patch : m_Patches.textures)
        writer.WriteRecord(PatchTexture(patch));
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kBuffer])
        writer.WriteValue<uint64_t>(PatchBuffer(patch, properties));
}

namespace
{
void StoreAt(dynamic_array<uint8_t>& bytes, uint32_t offset, const void* value, size_t size)
{
    // A value that would not fit whole is dropped. With 64 bytes held, 16 bytes at offset 48 are
    // stored, but at offset 60 they are skipped. The memcpy also lets the offset be unaligned.
    if (offset + size <= bytes.size())
        memcpy(bytes.data() + offset, value, size);
}
}

// The reading end of WritePatchValues. Every value must be taken from the stream even if StoreAt
// then drops it, or the reads that follow would start at the wrong place. A record that comes back
// null leaves the old bytes as they were.
void PatchableData::ReadPatchValues(StreamRingBuffer& reader)
{
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kFloat])
    {
        const float value = reader.ReadValueType<float>();
        StoreAt(m_Bytes, patch.offset, &value, sizeof(value));
    }
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kVector])
        if (const Vector4f* value = ReadGfxRecord<Vector4f>(reader))
            StoreAt(m_Bytes, patch.offset, value, sizeof(*value));
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kMatrix])
        if (const Matrix4x4f* value = ReadGfxRecord<Matrix4x4f>(reader))
            StoreAt(m_Bytes, patch.offset, value, sizeof(*value));
    for (const GfxTexturePatch& patch : m_Patches.textures)
        if (const Lumaform::TextureBinding* value = ReadGfxRecord<Lumaform::TextureBinding>(reader))
            StoreAt(m_Bytes, patch.offset, value, 13);
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kBuffer])
    {
        const uint64_t value = reader.ReadValueType<uint64_t>();
        StoreAt(m_Bytes, patch.offset, &value, sizeof(value));
    }
}

// Resolves and stores in one step, without a stream. It changes m_Bytes at once, so nothing else
// may be reading them during the call.
void PatchableData::ApplyPatches(const Lumaform::PropertySheet* properties)
{
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kFloat])
    {
        const float value = PatchFloat(patch, properties);
        StoreAt(m_Bytes, patch.offset, &value, sizeof(value));
    }
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kVector])
    {
        const Vector4f value = PatchVector(patch, properties);
        StoreAt(m_Bytes, patch.offset, &value, sizeof(value));
    }
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kMatrix])
    {
        const Matrix4x4f value = PatchMatrix(patch, properties);
        StoreAt(m_Bytes, patch.offset, &value, sizeof(value));
    }
    for (const GfxTexturePatch& patch : m_Patches.textures)
    {
        const Lumaform::TextureBinding value = PatchTexture(patch);
        StoreAt(m_Bytes, patch.offset, &value, sizeof(value));
    }
    for (const GfxPatch& patch : m_Patches.values[GfxPatchInfo::kBuffer])
    {
        const uint64_t value = PatchBuffer(patch, properties);
        StoreAt(m_Bytes, patch.offset, &value, sizeof(value));
    }
}

// ---------------------------------------------------------------------------
// DisplayListContext

DisplayListContext::DisplayListContext()
    : notReusable(false), shadersSet(false), stageActive(), fogPosition(-1), stencilRef(0), calledLists(kMemGfxThread)
{
    // The stream is built in place in 64-byte aligned memory, which is why the destructor has to
    // destroy it by hand before freeing the block.
    void* memory = QUARN_MALLOC_ALIGNED(kMemGfxThread, sizeof(StreamRingBuffer), 64);
    stream = new (memory) StreamRingBuffer();
}

DisplayListContext::~DisplayListContext()
{
    stream->~StreamRingBuffer();
    QUARN_FREE(kMemGfxThread, stream);
}

void DisplayListContext::Reset()
{
    notReusable = false;
    shadersSet = false;
    for (bool& active : stageActive)
        active = false;
    // -1 means no fog was recorded, -2 that the mirror is to be cleared, and 0 or more is the
    // offset of a fog record in the recorded bytes.
    fogPosition = -1;
    stream->ResetGrowingBuffer();
    patches.Clear();
    // Drops the pointers without releasing them; the list built from this context holds those
    // references and releases them in its destructor.
    calledLists.clear();
}

// ---------------------------------------------------------------------------
// ThreadedDisplayList

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* data, size_t size, const DisplayListContext& context)
    : GfxDisplayList(kMemGfxThread), m_Client(client), m_ShadersSet(context.shadersSet), m_FogPosition(context.fogPosition),
      m_StencilRef(context.stencilRef), m_CalledLists(context.calledLists, kMemGfxThread), m_Levels(1)
{
    // A list that calls no other has level 1, otherwise it is one above its deepest callee:
    // calling lists of levels 1 and 3 gives 4.
    for (const ThreadedDisplayList* called : m_CalledLists)
        m_Levels = std::max(m_Levels, called->m_Levels + 1);
    m_Commands.AppendRange(data, size);
    m_Commands.CopyPatchesFrom(context.patches);
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_StageActive[i] = context.stageActive[i];
    // A negative marker has already been copied to m_FogPosition, and m_State stays empty.
    if (context.fogPosition < 0)
        return;
    // The fog record and the patches inside it, for the client's mirror.
    const uint32_t p = uint32_t(context.fogPosition);
    const uint32_t q = m_State.AppendRange(m_Commands.GetBytes().data() + p, sizeof(GfxFogParams));
    // Value patches that start inside the record are rebased to its copy. With the record at p =
    // 64 and its copy at q = 0, a patch at offset 80 moves to 16.
    for (int kind = 0; kind < GfxPatchInfo::kValueKindCount; ++kind)
        for (const GfxPatch& patch : context.patches.values[kind])
            if (patch.offset >= p && patch.offset < p + sizeof(GfxFogParams))
                m_State.GetPatches().values[kind].push_back(GfxPatch{patch.nameID, patch.source, patch.offset - p + q});
    m_FogPosition = int32_t(q);
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    // Gives back the references that Call took while this list was being recorded, one for each
    // entry, so a list called twice is released twice.
    for (ThreadedDisplayList* called : m_CalledLists)
        called->Release();
}

void ThreadedDisplayList::Call(const Lumaform::PropertySheet* properties)
{
    // The list being recorded would end up one level above this one. With a limit of 3, a level 3
    // list can still be called live but not from inside a recording. The refusal comes before any
    // reference is taken or state changed.
    if (m_Client.IsRecording() && m_Levels >= kGfxDisplayListLevels)
    {
        // The worker replays at most that many lists inside each other.
        ReportError(LogModeError, __LINE__, "Display list call not recorded: display lists nest at most %d deep",
                    int(kGfxDisplayListLevels));
        return;
    }
    if (m_Client.IsSerializing())
    {
        // A call into the live stream holds a reference until the worker has
        // run the list; a call into a recording is held by the recorded list.
        AddRef();
        if (m_Client.IsRecording())
            m_Client.GetCurrentContext().calledLists.push_back(this);
        GfxCommandWriter writer = m_Client.GetWriter();
        // The reader has to take these in the same order: command, list pointer, then the patch
        // values, whose layout only this list's patch table tells.
        writer.WriteCommand(kGfxCmd_CallDisplayList);
        writer.WriteValue<ThreadedDisplayList*>(this);
        m_Commands.WritePatchValues(writer, properties);
    }
    else if (GfxDeviceWorker* worker = m_Client.GetWorker(); worker != nullptr && m_Client.GetRealDevice() != nullptr)
    {
        // The bytes must hold the current values before the worker is handed the list, as no
        // values are passed along with it.
        m_Commands.ApplyPatches(properties);
        worker->CallImmediate(this);
    }
    UpdateClientState(properties);
}

// Runs on the client side for recorded, live and direct calls alike. It uses m_State, a separate
// copy of the fog record, so it need not touch m_Commands, whose bytes may be waiting for a
// replay.
void ThreadedDisplayList::UpdateClientState(const Lumaform::PropertySheet* properties)
{
    // Has to come before the fog is read below, or the mirror would get the values of an earlier
    // call.
    if (!m_State.GetBytes().empty())
        m_State.ApplyPatches(properties);
    if (m_FogPosition == -2)
    {
        m_Client.ClearFogMirror();
    }
    else if (m_FogPosition >= 0)
    {
        GfxFogParams fog;
        // Copied out because the record sits at a byte offset with no promise of alignment.
        memcpy(&fog, m_State.GetBytes().data() + m_FogPosition, sizeof(fog));
        m_Client.SetFogMirror(fog);
    }
    // A list that set no shaders leaves the client's stage flags as they were.
    if (m_ShadersSet)
        m_Client.SetActiveStageFlags(m_StageActive);
    m_Client.SetStencilReference(m_StencilRef);
}
