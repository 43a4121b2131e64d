#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/CommonString.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One changed vertex of a shape frame: offsets of position, normal and
// tangent, and the mesh vertex it changes.
struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex", 0x200000);
        transfer.Transfer(normal, "normal", 0x200000);
        transfer.Transfer(tangent, "tangent", 0x200000);
        transfer.Transfer(index, "index");
    }
};

// One shape frame: its range of BlendShapeVertex records.
struct MeshBlendShape
{
    uint32_t firstVertex;
    uint32_t vertexCount;
    bool hasNormals;
    bool hasTangents;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

// A named channel: its first frame in the shape list and its frame count.
struct MeshBlendShapeChannel
{
    CommonStringRef name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    // The name is stored as a string; reading assigns it through the
    // common-string table.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string text = name.c_str();
        transfer.Transfer(text, "name");
        if (transfer.IsReading() && transfer.DidReadLastField())
            name.Assign(text.c_str(), kMemDynamicArray);
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

// The blend shapes of a mesh.
struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemDynamicArray};
    dynamic_array<MeshBlendShape> shapes{kMemDynamicArray};
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights{kMemDynamicArray};

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }

    // The index of the first channel whose name is exactly name (bytes
    // compared), -1 when none.
    int GetChannelIndex(const char* name) const
    {
        for (size_t i = 0; i < channels.size(); ++i)
        {
            const char* text = channels[i].name.c_str();
            if (std::strcmp(text != nullptr ? text : "", name) == 0)
                return int(i);
        }
        return -1;
    }

    // Frees the three arrays (storage they do not own is left alone) and
    // destroys the channels.
    void Clear()
    {
        vertices.clear_dealloc();
        shapes.clear_dealloc();
        fullWeights.clear_dealloc();
        channels.clear();
        channels.shrink_to_fit();
    }
};
