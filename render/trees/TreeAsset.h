#pragma once
#include "core/math/Vector2.h"
#include "core/math/Vector4.h"
#include "core/memory/DynamicArray.h"
#include "scene/NamedObject.h"
#include "scene/PPtr.h"
#include <cstdint>

namespace Quarn
{
class Material;
}

// The persistent class ID of tree assets. The engine registers no class
// with this ID; asset classes that derive from it derive from TreeAsset.
enum { kTreeAssetClassID = 226 };

// What a tree asset holds for drawing the tree as a billboard: two size
// values and a third value, the atlas rectangles of its pre-rendered images
// (x, y, width, height each; their count is the image count), extra bytes,
// the card's corner vertices, its triangle indices and its material.
struct TreeBillboardData
{
    explicit TreeBillboardData(MemLabelIdentifier label = kMemRenderer)
        : imageTexCoords(label), extraData(label), vertices(label), indices(label)
    {
    }

    float width = 0.0f;
    float height = 0.0f;
    float bottom = 0.0f;
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<uint8_t> extraData;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    PPtr<Quarn::Material> material;

    uint32_t GetImageCount() const { return uint32_t(imageTexCoords.size()); }
};

// The base of the tree asset classes (class ID 226 and those derived from
// it): the billboard code reads their billboard data and never writes it.
class TreeAsset : public NamedObject
{
public:
    TreeAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    virtual const TreeBillboardData& GetBillboardData() const = 0;
};

// The tree asset with the instance ID, or null when no object of a class
// derived from 226 has it.
TreeAsset* ResolveTreeAsset(int instanceID);
