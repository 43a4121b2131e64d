#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include <cstdint>

class ChannelAssigns;
class VertexDeclaration;

// Per-frame streaming geometry. A device makes one, on first use, through its
// CreateDynamicVBO slot. A chunk is requested, written, released and drawn.
class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;

    // Writable memory for up to maxVertices vertices of the stride (and
    // maxIndices 16-bit indices); false when none can be had.
    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                          void** outVertices, uint16_t** outIndices) = 0;
    virtual void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) = 0;
    // Draws the last released chunk with the current state.
    virtual void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) = 0;
};
