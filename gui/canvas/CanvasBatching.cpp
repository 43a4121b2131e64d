/*
 * Turns the element list of one canvas into the meshes, materials and property blocks it is drawn
 * with. BuildBatches runs the chain: each element gets a depth from what it overlaps, the drawn
 * ones are sorted so that equal materials and textures meet, runs of them become batches, and the
 * batches are spread over groups that each fill one mesh. Batches point into the sorted array and
 * elements point at their vertices, so both must stay in place until the last mesh is filled.
 * GetInheritedAlpha stands apart and multiplies the alpha groups found on the way up the transform
 * hierarchy.
 */
#include "gui/canvas/CanvasBatching.h"
#include "gui/canvas/CanvasItem.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "render/mesh/Mesh.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/textures/Texture.h"
#include "scene/GameObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace UI
{
namespace
{
// Small scratch arrays stay on the stack; larger ones come from the
// temporary allocator.
template<class T, size_t kInline>
class ScratchArray
{
public:
    // With inline storage m_Data points into the object itself, so a ScratchArray must not be
    // copied. Plain types such as int start with indeterminate values and have to be written
    // before they are read.
    explicit ScratchArray(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count > kInline)
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Inline;
    }
    T& operator[](size_t i) { return m_Data[i]; }
    T* data() { return m_Data; }

private:
    // At least one element, as standard C++ has no arrays of length zero.
    T m_Inline[kInline == 0 ? 1 : kInline];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

// The sort key of one drawn element. The index is its place in the input array; it takes no part
// in the comparison and only leads back to the element afterwards.
struct DepthKey
{
    int depth;
    int index;
    int orderIndex;
    int material;
    int texture;
};

// A nested canvas's placeholder counts as drawn although it may have no vertices, so that it gets
// a depth and holds its place among the elements around it.
bool IsDrawn(const CanvasElement& element)
{
    return (element.vertexCount > 0 && element.material != 0) || element.nestedCanvas != 0;
}

// Borders touching count as overlapping.
bool RectsIntersect(const Rectf& a, const Rectf& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

Rectf UnionRect(const Rectf& a, const Rectf& b)
{
    const float minX = std::min(a.x, b.x);
    const float minY = std::min(a.y, b.y);
    const float maxX = std::max(a.x + a.width, b.x + b.width);
    const float maxY = std::max(a.y + a.height, b.y + b.height);
    return Rectf(minX, minY, maxX - minX, maxY - minY);
}

// Marks a block without drawn elements. Its position is so far out that no rect of ordinary size
// reaches it, which makes the overlap test skip the block. It must be replaced by the first real
// rect, not united with it, or the block would stretch out to that position.
const Rectf kEmptyBlockRect(3.4028235e38f, 3.4028235e38f, 1.1754944e-38f, 1.1754944e-38f);

// Clamps first, since converting a float outside the range of uint8_t is undefined, then rounds to
// nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t PackChannel(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return uint8_t(clamped * 255.0f + 0.5f);
}

bool IsLinearColorSpace() { return GetActiveColorSpace() == 1; }

// Returns 0 when the ID resolves to nothing or to an object that is no texture. The device ID is
// left untouched then, so callers have to look at the result first.
int TextureDimensionOf(int textureInstanceID, TextureID* deviceID)
{
    Object* object = FindObjectInInstanceIDMap(textureInstanceID);
    if (object == nullptr || !object->IsDerivedFromClassID(ClassID::Texture))
        return 0;
    Texture* texture = static_cast<Texture*>(object);
    *deviceID = texture->GetTextureID();
    return texture->GetDimension();
}
} // namespace

CanvasElement::CanvasElement()
{
    matrix.SetIdentity();
    // Inverted bounds: the first point taken in by minimum and maximum replaces both corners.
    const float inf = std::numeric_limits<float>::infinity();
    boundsMin = Vector3f(inf, inf, inf);
    boundsMax = Vector3f(-inf, -inf, -inf);
    rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

CanvasBatchGroup::CanvasBatchGroup()
    : materialIDs(kMemBatchedGeometry), propertyBlocks(kMemBatchedGeometry), notGeometry(kMemBatchedGeometry)
{
}

CanvasBatchGroup::~CanvasBatchGroup() { Free(); }

// Can run repeatedly, because the pointer is reset and the arrays are emptied. BuildBatches relies
// on this when it frees a group whose destructor then frees again.
void CanvasBatchGroup::Free()
{
    if (mesh != nullptr)
    {
        DestroySingleObject(mesh);
        mesh = nullptr;
    }
    // Entries are null for batches without a resolved texture and for nested canvases.
    for (MaterialPropertyBlock* block : propertyBlocks)
        if (block != nullptr)
            QuarnDelete(block, kMemBatchedGeometry);
    materialIDs.clear();
    propertyBlocks.clear();
    notGeometry.clear();
}

// An element lies one level above whatever it overlaps, or on the same level when material and
// texture match. Say A uses material 1, B uses material 2 and covers A, and C uses material 1: C
// gets depth 0 if it touches only A and can then share A's batch, but depth 2 if it touches B,
// which has depth 1. Only earlier entries of depths are read, so the array may come in
// uninitialised.
void ComputeCanvasElementDepths(const CanvasElement* elements, size_t count, int* depths)
{
    // Blocks of 16 elements, rounded up: 17 elements need 2 blocks.
    const size_t blockCount = (count + 15) / 16;
    ScratchArray<Rectf, 124> blockRects(blockCount);
    for (size_t b = 0; b < blockCount; ++b)
        blockRects[b] = kEmptyBlockRect;
    for (size_t j = 0; j < count; ++j)
    {
        const CanvasElement& element = elements[j];
        if (!IsDrawn(element))
        {
            depths[j] = -1;
            continue;
        }
        int depth = 0;
        // Every earlier drawn element; whole blocks that miss the rect are skipped.
        for (size_t b = 0; b * 16 < j; ++b)
        {
            if (!RectsIntersect(blockRects[b], element.rect))
                continue;
            // The last block may be the one element j itself belongs to, so the scan stops before
            // j: for j = 20 it covers 0 to 15, then 16 to 19.
            const size_t end = std::min(j, b * 16 + 16);
            for (size_t i = b * 16; i < end; ++i)
            {
                if (depths[i] < 0 || !RectsIntersect(elements[i].rect, element.rect))
                    continue;
                const bool same = elements[i].material == element.material && elements[i].texture == element.texture;
                depth = std::max(depth, same ? depths[i] : depths[i] + 1);
            }
        }
        depths[j] = depth;
        Rectf& block = blockRects[j / 16];
        block = block == kEmptyBlockRect ? element.rect : UnionRect(block, element.rect);
    }
}

// Writes copies of the drawn elements only, so the result can be shorter than the input.
void SortCanvasElements(const CanvasElement* elements, size_t count, dynamic_array<CanvasElement>& sorted)
{
    ScratchArray<int, 99> depths(count);
    ComputeCanvasElementDepths(elements, count, depths.data());
    ScratchArray<DepthKey, 99> keys(count);
    size_t drawn = 0;
    for (size_t j = 0; j < count; ++j)
    {
        if (depths[j] < 0)
            continue;
        keys[drawn++] = DepthKey{depths[j], int(j), elements[j].orderIndex, elements[j].material, elements[j].texture};
    }
    // Depth comes first to keep overlapping elements in drawing order. Elements of equal depth
    // that differ in material or texture never overlap, so regrouping them changes nothing
    // visible. The order index settles the rest, which may overlap; it has to be compared because
    // std::sort is not stable.
    std::sort(keys.data(), keys.data() + drawn, [](const DepthKey& a, const DepthKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.texture != b.texture)
            return a.texture < b.texture;
        return a.orderIndex < b.orderIndex;
    });
    sorted.resize_uninitialized(drawn);
    for (size_t k = 0; k < drawn; ++k)
        sorted[k] = elements[keys[k].index];
}

// Depth is not compared here, so a run may cross levels: A at depth 0, B at depth 0 and B at depth
// 1 give two batches. The batches keep pointers into the sorted array, which must not be resized
// while they are in use.
void GroupCanvasBatches(const CanvasElement* sorted, size_t count, dynamic_array<CanvasBatch>& batches)
{
    size_t i = 0;
    while (i < count)
    {
        CanvasBatch batch;
        batch.first = &sorted[i];
        // A placeholder is a batch of its own even beside another one, because the drawing code
        // moves on to the next child canvas for each such batch.
        if (sorted[i].nestedCanvas != 0)
        {
            batch.elementCount = 1;
            batch.geometry = 0;
            ++i;
        }
        else
        {
            const CanvasElement& first = sorted[i];
            batch.geometry = 1;
            while (i < count && sorted[i].nestedCanvas == 0 && sorted[i].material == first.material &&
                   sorted[i].texture == first.texture)
            {
                batch.vertexCount += sorted[i].vertexCount;
                ++batch.elementCount;
                ++i;
            }
        }
        batches.push_back(batch);
    }
}

// Batch b owns sub-mesh b and entry b of the material, block and flag arrays. The arrays are
// appended to, so the group must arrive with them empty and with a mesh.
void FillBatchedMesh(CanvasBatchGroup& group, const CanvasBatch* batches, size_t count, float alpha)
{
    Mesh& mesh = *group.mesh;
    uint64_t total = 0;
    for (size_t b = 0; b < count; ++b)
        total += uint64_t(batches[b].vertexCount);
    // BuildBatches splits at the same limit, so only a single oversized batch gets here. Its mesh
    // stays unfilled.
    const bool tooLarge = total > kCanvasMaxBatchVertices;
    if (tooLarge)
        ReportError(LogModeError, __LINE__, "Canvas element contains more than %d vertices. This is not supported",
                    int(kCanvasMaxBatchVertices));
    else
    {
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                  (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                  (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTangent);
        mesh.SetSubMeshCount(0, false);
        mesh.ResizeVertices(uint32_t(total), channels);
        // Nested canvases get a sub-mesh too, left without indices, so that sub-mesh and batch
        // numbers agree.
        mesh.SetSubMeshCount(int(count), false);

        // The quantised alpha: whole steps of 1/255.
        const float q = float(int(std::floor(alpha * 255.0f + 0.5f)) % 256) / 255.0f;
        const bool linear = IsLinearColorSpace();
        const VertexData& data = mesh.GetVertexData();
        const ChannelIterator position = data.MakeChannelIterator(kShaderChannelVertex, 0);
        const ChannelIterator normal = data.MakeChannelIterator(kShaderChannelNormal, 0);
        const ChannelIterator colour = data.MakeChannelIterator(kShaderChannelColor, 0);
        const ChannelIterator uv0 = data.MakeChannelIterator(kShaderChannelTexCoord0, 0);
        const ChannelIterator uv1 = data.MakeChannelIterator(kShaderChannelTexCoord1, 0);
        const ChannelIterator tangent = data.MakeChannelIterator(kShaderChannelTangent, 0);

        dynamic_array<uint16_t> indices(kMemTempAlloc);
        AABBMinMax meshBounds;
        bool anyBox = false;
        uint32_t v = 0;
        for (size_t b = 0; b < count; ++b)
        {
            const CanvasBatch& batch = batches[b];
            const uint32_t firstVertex = v;
            if (batch.geometry != 0)
            {
                for (uint32_t e = 0; e < batch.elementCount; ++e)
                {
                    const CanvasElement& element = batch.first[e];
                    // A skipped element does not advance v. The indices are derived from v and so
                    // refer only to vertices that were written.
                    if (element.vertexCount <= 0 || element.vertices == nullptr)
                        continue;
                    ColorRGBAf tint = element.color;
                    // Tint and vertex colour are both converted before they are multiplied, so the
                    // product is formed in linear space. Alpha is not converted.
                    if (linear)
                    {
                        tint.r = GammaToLinearSpace(tint.r);
                        tint.g = GammaToLinearSpace(tint.g);
                        tint.b = GammaToLinearSpace(tint.b);
                    }
                    tint.a = tint.a * q * element.alpha;
                    // Normals and tangents go through the rotation without
                    // the uniform scale of the first column.
                    Matrix4x4f directions = element.matrix;
                    // With a uniform scale of 2 the first axis has length 2, and dividing by it
                    // keeps unit normals at unit length. A scale near zero is left alone to avoid
                    // dividing by almost nothing.
                    const float length = Magnitude(element.matrix.GetAxisX());
                    if (length > 1e-6f)
                        for (int c = 0; c < 3; ++c)
                            for (int r = 0; r < 3; ++r)
                                directions.Get(r, c) /= length;
                    for (int32_t k = 0; k < element.vertexCount; ++k, ++v)
                    {
                        const CanvasVertex& in = element.vertices[k];
                        const Vector3f p = element.matrix.MultiplyPoint3(in.position);
                        const Vector3f n = directions.MultiplyVector3(in.normal);
                        // Only the direction is transformed; w is carried over as it is.
                        const Vector3f t3 = directions.MultiplyVector3(Vector3f(in.tangent.x, in.tangent.y, in.tangent.z));
                        const Vector4f t(t3.x, t3.y, t3.z, in.tangent.w);
                        float rgba[4] = {in.color.r / 255.0f, in.color.g / 255.0f, in.color.b / 255.0f,
                                         in.color.a / 255.0f};
                        if (linear)
                            for (int c = 0; c < 3; ++c)
                                rgba[c] = GammaToLinearSpace(rgba[c]);
                        ColorRGBA32 packed;
                        packed.r = PackChannel(rgba[0] * tint.r);
                        packed.g = PackChannel(rgba[1] * tint.g);
                        packed.b = PackChannel(rgba[2] * tint.b);
                        packed.a = PackChannel(rgba[3] * tint.a);
                        // Each channel goes through its own pointer and stride, so nothing here
                        // depends on how the mesh lays its channels out.
                        std::memcpy(position.pointer + size_t(v) * position.stride, &p, sizeof(p));
                        std::memcpy(normal.pointer + size_t(v) * normal.stride, &n, sizeof(n));
                        std::memcpy(colour.pointer + size_t(v) * colour.stride, &packed, sizeof(packed));
                        std::memcpy(uv0.pointer + size_t(v) * uv0.stride, &in.uv0, sizeof(in.uv0));
                        std::memcpy(uv1.pointer + size_t(v) * uv1.stride, &in.uv1, sizeof(in.uv1));
                        std::memcpy(tangent.pointer + size_t(v) * tangent.stride, &t, sizeof(t));
                    }
                }
            }
            // Two triangles per quad of this batch's vertices; the sub-mesh
            // bounds are those of the vertices it references.
            const uint32_t quads = (v - firstVertex) / 4;
            // Vertices left over after the last whole quad get no triangles: 10 vertices give 2
            // quads and 12 indices. Quads are counted across the batch and not per element, so
            // each element has to bring a multiple of four vertices.
            indices.resize_uninitialized(size_t(quads) * 6);
            for (uint32_t quad = 0; quad < quads; ++quad)
            {
                // Indices count from the start of the mesh, not of the batch: quad 1 of a batch
                // starting at vertex 8 gives 12, 13, 14 and 14, 15, 12. The 16-bit casts rely on
                // kCanvasMaxBatchVertices keeping the indices in range.
                const uint16_t k = uint16_t(firstVertex + quad * 4);
                uint16_t* out = &indices[size_t(quad) * 6];
                out[0] = k;
                out[1] = uint16_t(k + 1);
                out[2] = uint16_t(k + 2);
                out[3] = uint16_t(k + 2);
                out[4] = uint16_t(k + 3);
                out[5] = k;
            }
            mesh.SetIndices(indices.data(), uint32_t(indices.size()), int(b), kPrimitiveTriangles, kMeshIndices16Bit);
            // The box is read after SetIndices has run for this sub-mesh. Sub-meshes without quads
            // stay out of the union.
            if (quads > 0)
            {
                const AABB& box = mesh.GetSubMeshRecord(int(b)).localAABB;
                meshBounds.Encapsulate(box.GetMin());
                meshBounds.Encapsulate(box.GetMax());
                anyBox = true;
            }
        }
        mesh.SetBounds(anyBox ? AABB((meshBounds.min + meshBounds.max) * 0.5f, (meshBounds.max - meshBounds.min) * 0.5f)
                              : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        mesh.SetChannelsDirty(channels, true);
    }

    // What each batch draws with, also for a group too large to draw.
    static FastPropertyName s_MainTex;
    // Looked up on the first call and shared by all later ones, without locking.
    if (s_MainTex.index == 0)
        s_MainTex.Init("_MainTex");
    for (size_t b = 0; b < count; ++b)
    {
        const CanvasBatch& batch = batches[b];
        MaterialPropertyBlock* block = nullptr;
        if (batch.geometry != 0)
        {
            TextureID deviceID;
            const int dimension = TextureDimensionOf(batch.first->texture, &deviceID);
            if (dimension != 0)
            {
                block = QuarnNew<MaterialPropertyBlock>(kMemBatchedGeometry, kMemBatchedGeometry);
                block->AddPropertyTexture(s_MainTex, dimension, uint64_t(uint32_t(deviceID.GetID())));
                block->ComputeHash();
            }
        }
        // One entry goes into each array for every batch, also without geometry, to keep the three
        // parallel. The first element can speak for its whole batch because only equal materials
        // and textures were merged.
        group.materialIDs.push_back(batch.geometry != 0 ? batch.first->material : 0);
        group.propertyBlocks.push_back(block);
        group.notGeometry.push_back(batch.geometry != 0 ? 0 : 1);
    }
}

// Replaces the previous groups entirely. Keys count up from 0, and group 0 exists even when there
// is nothing to draw.
void BuildBatches(const CanvasElement* elements, size_t count, CanvasBatchGroupMap& groups, float alpha)
{
    for (CanvasBatchGroupMap::iterator it = groups.begin(); it != groups.end(); ++it)
        it->second.Free();
    groups.clear();

    dynamic_array<CanvasElement> sorted(kMemTempAlloc);
    SortCanvasElements(elements, count, sorted);
    dynamic_array<CanvasBatch> batches(kMemTempAlloc);
    GroupCanvasBatches(sorted.data(), sorted.size(), batches);

    uint32_t groupIndex = 0;
    // Expects an index not yet in the map, as the group's mesh pointer is overwritten. The
    // returned reference is used only until the next group is made.
    auto freshGroup = [&groups](uint32_t index) -> CanvasBatchGroup& {
        CanvasBatchGroup& group = groups.try_emplace(index).first->second;
        group.mesh = CreateMeshFromCode(kMemBatchedGeometry);
        group.mesh->SetHideFlags(61);
        group.mesh->SetName("BatchedMesh");
        return group;
    };
    CanvasBatchGroup* current = &freshGroup(groupIndex);
    size_t start = 0;
    uint64_t sum = 0;
    for (size_t b = 0; b < batches.size(); ++b)
    {
        sum += uint64_t(batches[b].vertexCount);
        // If the limit were 100, batches of 60, 30, 20 and 10 vertices would split at the third,
        // where the sum reaches 110: two go to group 0 and the sum restarts at 20. Requiring b >
        // start avoids flushing an empty range when a batch alone exceeds the limit; such a batch
        // ends up in a group by itself.
        if (sum > kCanvasMaxBatchVertices && b > start)
        {
            FillBatchedMesh(*current, &batches[start], b - start, alpha);
            current = &freshGroup(++groupIndex);
            start = b;
            sum = uint64_t(batches[b].vertexCount);
        }
    }
    // Uses data() plus the offset because the batch array may be empty, where indexing an element
    // would be invalid.
    FillBatchedMesh(*current, batches.data() + start, batches.size() - start, alpha);
}

// Includes the start transform and excludes the stop; with a null stop the walk goes up to the
// root. Alphas of 0.5 and 0.8 with a factor of 0.5 give 0.2.
float GetInheritedAlpha(const Transform* start, const Transform* stop, float factor)
{
    float alpha = 1.0f;
    for (const Transform* walk = start; walk != nullptr && walk != stop; walk = walk->GetParent())
    {
        Quarn::GameObject* gameObject = walk->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        Quarn::Component* component = gameObject->QueryComponentByClass(CanvasAlphaGroup::kClassID);
        if (component == nullptr)
            continue;
        const CanvasAlphaGroup& group = *static_cast<const CanvasAlphaGroup*>(component);
        // A disabled group is passed over completely, so its ignore flag does not end the walk
        // either.
        if (!group.GetEnabled())
            continue;
        alpha *= group.m_Alpha;
        // Ends the walk without applying the factor, which stands for what lies beyond the stop:
        // in the example above the result would be 0.5 if the first group ignored its parents.
        if (group.m_IgnoreParentGroups)
            return alpha;
    }
    return alpha * factor;
}
} // namespace UI
