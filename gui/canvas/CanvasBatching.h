#pragma once
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "core/memory/DynamicArray.h"
#include "core/memory/LabelledAllocator.h"
#include <cstdint>
#include <map>

class Mesh;
class MaterialPropertyBlock;
class Transform;

// The geometry side of a canvas: the element records its items write into,
// the depth sort by overlap, the batches of equal material and texture and
// the batched meshes (at most 65535 vertices each) whose sub-meshes they are.
namespace UI
{
enum { kCanvasMaxBatchVertices = 65535 };

// One vertex of an item and of a batched mesh.
struct CanvasVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(CanvasVertex) == 60, "a canvas vertex is 60 bytes");

// Kinds of element.
enum
{
    kCanvasElementPlain = 0,    // an item without a closing element
    kCanvasElementOpening = 1,  // an item that has a closing element
    kCanvasElementClosing = 2,  // the closing element of such an item
};

// What one item (or a nested canvas's placeholder) gives its canvas to draw.
struct CanvasElement
{
    int32_t material = 0;    // instance ID, 0 none
    int32_t texture = 0;     // instance ID, 0 none
    int32_t orderIndex = 0;  // index of the item's main element, -1 detached
    Matrix4x4f matrix;       // item space to canvas space
    Vector3f boundsMin;      // local bounds of the vertex positions
    Vector3f boundsMax;
    Rectf rect;              // the local bounds in canvas space
    ColorRGBAf color;
    float alpha = 1.0f;      // from the alpha groups above the item
    const CanvasVertex* vertices = nullptr;
    int32_t vertexCount = 0; // a multiple of 4 (quads)
    int32_t kind = kCanvasElementPlain;
    uint8_t nestedCanvas = 0;

    CanvasElement();
};
static_assert(sizeof(CanvasElement) == 160, "an element record is 160 bytes");

// A run of sorted elements drawn together.
struct CanvasBatch
{
    int32_t vertexCount = 0;
    const CanvasElement* first = nullptr;
    uint32_t elementCount = 0;
    uint8_t geometry = 0;  // 1 geometry, 0 a nested canvas's placeholder
};

// The batches of one batched mesh.
struct CanvasBatchGroup
{
    dynamic_array<int32_t> materialIDs;
    dynamic_array<MaterialPropertyBlock*> propertyBlocks;  // null when none
    Mesh* mesh = nullptr;                                   // "BatchedMesh"
    dynamic_array<uint8_t> notGeometry;                     // 1 for a placeholder

    CanvasBatchGroup();
    ~CanvasBatchGroup();
    CanvasBatchGroup(const CanvasBatchGroup&) = delete;
    CanvasBatchGroup& operator=(const CanvasBatchGroup&) = delete;

    int GetBatchCount() const { return int(materialIDs.size()); }
    // Destroys the mesh and the property blocks and empties the arrays.
    void Free();
};

// The depth of each element by overlap (-1 for an element not drawn), in
// element order: an element is drawn when it has vertices and a material or
// stands for a nested canvas; it goes one deeper than every earlier drawn
// element it overlaps unless both have the same material and texture.
void ComputeCanvasElementDepths(const CanvasElement* elements, size_t count, int* depths);

// The drawn elements ordered by depth, material, texture and order index.
void SortCanvasElements(const CanvasElement* elements, size_t count, dynamic_array<CanvasElement>& sorted);

// Runs of sorted elements: a placeholder alone, else the following elements
// of the same material and texture.
void GroupCanvasBatches(const CanvasElement* sorted, size_t count, dynamic_array<CanvasBatch>& batches);

// Fills a group's mesh from its batches with the alpha a (see the .cpp);
// records the batches' materials, texture blocks and kinds.
void FillBatchedMesh(CanvasBatchGroup& group, const CanvasBatch* batches, size_t count, float alpha);

// Batch groups by index 0, 1, 2, ...
typedef std::map<uint32_t, CanvasBatchGroup, std::less<uint32_t>,
                 LabelledAllocator<std::pair<const uint32_t, CanvasBatchGroup>>>
    CanvasBatchGroupMap;

// Frees the groups, then sorts and batches the elements and fills group 0,
// 1, ... so that a group stays within 65535 vertices unless one batch alone
// exceeds them.
void BuildBatches(const CanvasElement* elements, size_t count, CanvasBatchGroupMap& groups, float alpha);

// An alpha group's effect on the transforms from start up to stop (not
// included), times factor.
float GetInheritedAlpha(const Transform* start, const Transform* stop, float factor);
} // namespace UI
