#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/CommonString.h"
#include <cstdint>
#include <vector>

// One changed vertex of a shape frame: offsets of position, normal and
// tangent, and the mesh vertex it changes.
struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index;
};

// One shape frame: its range of BlendShapeVertex records.
struct MeshBlendShape
{
    uint32_t firstVertex;
    uint32_t vertexCount;
    bool hasNormals;
    bool hasTangents;
};

// A named channel: its first frame in the shape list and its frame count.
struct MeshBlendShapeChannel
{
    CommonStringRef name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

// The blend shapes of a mesh.
struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemDynamicArray};
    dynamic_array<MeshBlendShape> shapes{kMemDynamicArray};
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights{kMemDynamicArray};

    // Frees the three arrays and destroys the channels.
    void Clear()
    {
        vertices.clear_dealloc();
        shapes.clear_dealloc();
        fullWeights.clear_dealloc();
        channels.clear();
        channels.shrink_to_fit();
    }
};
