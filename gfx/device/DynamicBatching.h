#pragma once
#include "core/math/Matrix4x4.h"
#include "gfx/device/GfxDeviceTypes.h"
#include <cstdint>

class BaseRenderer;
class ChannelAssigns;
class Mesh;
class VertexData;
struct MeshDrawBuffers;

// One renderer subset queued by a render loop for a batched draw.
struct BatchInstance
{
    Matrix4x4f worldMatrix;
    BaseRenderer* renderer = nullptr;
    int32_t subsetIndex = 0;
    // The renderer's transform type: bit 1 scales non-uniformly (normals need
    // the inverse transpose), bit 2 mirrors (never dynamically batched).
    int32_t transformType = 0;
};

// A run of batch instances drawn with one pass, and whether dynamic batching
// is enabled for the call.
struct RenderNodeRun
{
    const BatchInstance* instances = nullptr;
    int count = 0;
    bool dynamicBatching = false;
};

enum
{
    kDynamicBatchMaxMeshVertices = 300,
    kDynamicBatchMaxMeshAttributes = 900,
    kDynamicBatchMaxMeshIndices = 31999,
    kDynamicBatchMaxVertices = 65535,
    kDynamicBatchMaxIndices = 32000,
    kStaticBatchMaxIndices = 49152,
};

// Whether a mesh may join a dynamic batch: it has vertex data, at most 300
// vertices, and vertexCount x (channels in the mask) is at most 900.
bool CanDynamicBatch(const Mesh& mesh, uint32_t channelMask, int vertexCount);

// Appends count 16-bit indices of a mesh whose first vertex is firstVertex to
// a batch that already holds verticesInBatch vertices and indicesInBatch
// indices: each index moves by (verticesInBatch - firstVertex) with 16-bit
// wrap-around. A strip appended after an index of the batch first repeats
// that last index (read before destination) and its own first index, and a
// strip of odd length repeats its last index, so every strip starts on an
// even position. A batch whose meshes so far brought vertices but no index
// has nothing to join to. Returns the indices written.
int CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, int count, int firstVertex, int verticesInBatch,
                          int indicesInBatch, bool isStrip);

// Where the channels a batch copies lie in a mesh's vertex data: the position
// stream (position, and the normal and tangent at offsets from the position,
// -1 when not copied), and the contiguous block of the colour and texture
// coordinates (copySize 0 when there is none).
struct BatchSourceLayout
{
    uint32_t positionStreamOffset = 0;
    uint32_t positionStride = 0;
    int normalOffset = -1;
    int tangentOffset = -1;
    uint32_t copyStreamOffset = 0;
    uint32_t copyStride = 0;
    uint32_t copySize = 0;
    int vertexStride = 0;                 // of the batch vertex
    VertexChannelsLayout batchLayout = {};  // the batch vertex format
};

// The source layout and batch vertex format for the channels of the mask
// that the vertex data has. False when the data cannot be transformed into
// a batch: positions, normals or tangents not as 3, 3 and 4 floats in the
// position's stream, or colour and texture coordinates not one block of
// whole words in channel order.
bool GetBatchSourceLayout(const VertexData& data, uint32_t channelMask, BatchSourceLayout& layout);

// Draws one sub-mesh per instance with a single DrawBuffers call (the
// sub-meshes of a static batch), at the first instance's matrix.
void DrawMeshRaw(Mesh& mesh, const MeshDrawBuffers& buffers, const BatchInstance* instances, int count,
                 const ChannelAssigns& channels);

// The renderer-level batching loop: draws a run of instances, joining
// static-batch neighbours into one draw and small meshes into dynamic
// batches, and drawing the rest one by one.
void RenderDynamicBatch(const RenderNodeRun& run, const ChannelAssigns& channels);
