#pragma once
#include "core/memory/DynamicArray.h"
#include "core/utility/ThreadSharedObject.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/GfxPatchInfo.h"
#include <cstdint>

class GfxCommandWriter;
class GfxDeviceClient;
class StreamRingBuffer;
class ThreadedDisplayList;

namespace Lumaform
{
class PropertySheet;
}

// A recorded, replayable sequence of device commands.
class GfxDisplayList : public ThreadSharedObject
{
public:
    explicit GfxDisplayList(MemLabelIdentifier label) : ThreadSharedObject(label) {}
    virtual void Call(const Lumaform::PropertySheet* properties) = 0;
};

// Bytes of recorded commands and the places in them (patches) where values
// from shader properties go; every call writes the current values there.
class PatchableData
{
public:
    PatchableData() : m_Bytes(kMemDynamicArray) {}
    PatchableData(const PatchableData&) = delete;
    PatchableData& operator=(const PatchableData&) = delete;

    dynamic_array<uint8_t>& GetBytes() { return m_Bytes; }
    const dynamic_array<uint8_t>& GetBytes() const { return m_Bytes; }
    GfxPatchInfo& GetPatches() { return m_Patches; }
    const GfxPatchInfo& GetPatches() const { return m_Patches; }

    // Appends bytes; returns the offset where they start.
    uint32_t AppendRange(const void* data, size_t size);
    // Appends a copy of every entry of the given lists.
    void CopyPatchesFrom(const GfxPatchInfo& patches);

    // Writes the current value of every patch into the stream, list by list
    // in the order float, vector, matrix, texture, 64-bit value.
    void WritePatchValues(GfxCommandWriter& writer, const Lumaform::PropertySheet* properties) const;
    // Reads what WritePatchValues wrote into the bytes at the patch offsets.
    void ReadPatchValues(StreamRingBuffer& reader);
    // Writes the current values into the bytes at their offsets.
    void ApplyPatches(const Lumaform::PropertySheet* properties);

private:
    dynamic_array<uint8_t> m_Bytes;
    GfxPatchInfo m_Patches;
};

// One recording level of the client: the stream commands are written to
// and what the recording learns on the way.
struct DisplayListContext
{
    DisplayListContext();
    ~DisplayListContext();
    DisplayListContext(const DisplayListContext&) = delete;
    DisplayListContext& operator=(const DisplayListContext&) = delete;

    // After a recording: flags cleared, fog position -1, the stream and the
    // patch lists emptied.
    void Reset();

    StreamRingBuffer* stream;
    GfxPatchInfo patches;
    bool notReusable;
    bool shadersSet;
    bool stageActive[kShaderTypeCount];
    // -1 no fog command recorded, -2 fog disabled, else the offset of the
    // last recorded GfxFogParams in the recording.
    int32_t fogPosition;
    int32_t stencilRef;
    // Lists called while recording: the recorded list holds a reference to
    // each for as long as it lives, since every replay runs them again.
    dynamic_array<ThreadedDisplayList*> calledLists;
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    // The recorded bytes (ending with the end-of-list command) and what the
    // recording context learnt.
    ThreadedDisplayList(GfxDeviceClient& client, const void* data, size_t size, const DisplayListContext& context);
    ~ThreadedDisplayList() override;

    // Runs the list once: through the client's stream when it serialises,
    // else patched in place and run at once on this thread. Then brings the
    // client's mirrors to the state the list leaves.
    void Call(const Lumaform::PropertySheet* properties) override;
    // The worker's part of a call: the patch values from the stream into the
    // command bytes.
    void Replay(StreamRingBuffer& reader) { m_Commands.ReadPatchValues(reader); }
    void UpdateClientState(const Lumaform::PropertySheet* properties);

    const PatchableData& GetCommands() const { return m_Commands; }
    const PatchableData& GetStateBlock() const { return m_State; }
    int32_t GetFogPosition() const { return m_FogPosition; }
    // Replay levels a call of this list takes: 1 plus those of the lists it calls.
    int GetLevels() const { return m_Levels; }

private:
    GfxDeviceClient& m_Client;
    PatchableData m_Commands;
    PatchableData m_State;
    bool m_ShadersSet;
    bool m_StageActive[kShaderTypeCount];
    int32_t m_FogPosition;
    int32_t m_StencilRef;
    dynamic_array<ThreadedDisplayList*> m_CalledLists;
    int m_Levels;
};
