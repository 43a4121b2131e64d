#pragma once
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/LinkedList.h"
#include "render/mesh/Renderer.h"
#include "scene/PPtr.h"
#include <cstdint>
#include "serialize/StoredValueChecks.h"

class Mesh;
class ParticleBuffer;
class ParticleSystem;
struct ParticleRenderData;
struct BatchInstance;

// One corner of a particle quad, in view space: position, normal, colour,
// the corner's texture coordinate in the current sheet frame, and in the
// tangent the same corner in the next frame with the blend between them.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    Vector4f tangent;
};
static_assert(sizeof(ParticleQuadVertex) == 52, "a particle quad vertex is 52 bytes");
// Vertex, normal, colour, the first texture coordinate and the tangent.
enum { kParticleQuadVertexChannels = 0x8f };
// Particles per dynamic vertex chunk (four vertices each).
enum { kMaxParticlesPerChunk = 5333 };

class ParticleSystemRenderer;

// What one render of a particle system works out once for all particles.
struct ParticleRenderParams
{
    Matrix4x4f viewMatrix;
    Vector3f cameraVelocity;  // view space
    const ParticleSystemRenderer* renderer = nullptr;
    const uint16_t* meshIndices[4] = {};
    int32_t meshIndexCounts[4] = {};
    int32_t tilesX = 1, tilesY = 1;
    float sizeSlope = 0.0f, sizeBase = 0.0f;  // largest size at view depth z: base + slope * z
    float frameCount = 1.0f;
    float tileWidth = 1.0f, tileHeight = 1.0f;
    Vector3f quadRight = Vector3f(0, 0, 0), quadUp = Vector3f(0, 0, 0);
    bool hasSheetPositions = false;
    float normalBend = 0.0f;
    Vector3f normalBase = Vector3f(0, 0, 0);
};

// Writes four vertices per particle [first, first + count) of buffer at out
// by the render mode's generator (0 billboard, 1 stretched, 2 and 3
// oriented); any other mode writes nothing.
void GenerateQuads(const ParticleRenderParams& params, const ParticleSystemRenderer& renderer, const Matrix4x4f& viewFromSimulation,
                   const Matrix4x4f& inverseView, const ParticleBuffer& buffer, const ParticleRenderData& data, ParticleQuadVertex* out,
                   size_t first, size_t count, int renderMode);
// Sorts the buffer in place by the sort mode (1 farthest first along the
// third row of matrix, 2 youngest first, 3 oldest first), and the render
// data with it when permuteData is set.
void SortParticles(const Matrix4x4f& matrix, ParticleBuffer& buffer, int sortMode, ParticleRenderData* data, bool permuteData);
// The keys of the sort: (index, key) pairs.
struct ParticleSortPair
{
    uint32_t index;
    int32_t key;
};
void ComputeSortKeys(ParticleSortPair* pairs, const Vector3f& viewAxis, const ParticleBuffer& buffer, int sortMode);
// Draws count particles as copies of the renderer's cached meshes, in
// batches of 16-bit-indexed triangles, with the world matrix L (simulation
// to world) and the saved view matrix.
void RenderMeshParticles(const ParticleSystemRenderer& renderer, const ParticleBuffer& buffer, const ParticleRenderData& data,
                         const Matrix4x4f& L, const Matrix4x4f& savedView, const ChannelAssigns& channels, size_t count);

// Draws the particles of the particle system on its game object, and of its
// descendants that have a system but no renderer of their own: camera-facing
// or oriented quads, or a mesh per particle. It is in the render scene while
// its game object has a particle system; the system hands it its bounds
// after each update.
class ParticleSystemRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)
public:
    enum ParticleRenderMode
    {
        kRenderBillboard = 0,
        kRenderStretched = 1,
        kRenderHorizontalBillboard = 2,
        kRenderVerticalBillboard = 3,
        kRenderMesh = 4,
    };
    enum ParticleSortMode
    {
        kSortNone = 0,
        kSortByDepth = 1,
        kSortOldestOnTop = 2,
        kSortYoungestOnTop = 3,
    };
    enum { kMaxMeshes = 4 };

    ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    // Class hooks run by the class registry: a deleted mesh leaves the cache.
    static void InitializeClass();

    void ResetToDefaults() override;
    // The renderer's check, then m_MaxParticleSize at least 0 (NaN: 0) and
    // m_NormalDirection into [0, 1].
    void CheckConsistency() override;
    // The renderer's load step, then the mesh cache.
    void AfterLoad(int loadMode) override;
    void ReleaseBeforeDelete() override;

    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override { m_LocalAABB = m_LocalBounds; }
    float GetSortingFudge() const override { return m_SortingFudge; }
    bool CanDynamicBatch() const override { return m_RenderMode != kRenderMesh; }
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const RenderNodeRun& run, const ChannelAssigns& channels) override;
    // Draws batch entries of this kind in shared vertex chunks.
    static void RenderBatch(const BatchInstance* entries, int count, const ChannelAssigns& channels);

    // Stores the particle bounds (relative to this renderer's transform
    // position and rotation) and queues the renderer's scene update.
    void SetLocalBounds(const AABB& bounds);
    // The stored bounds (GetWorldAABB gives them moved by the transform's
    // position and rotation, without its scale).
    const AABB& GetLocalAABB() const { return m_LocalBounds; }
    // The bounds of the system and of its descendants without a renderer of
    // their own, in this renderer's frame, handed to SetLocalBounds.
    void TakeParticleBounds(ParticleSystem& system);

    // The usable meshes of m_Mesh .. m_Mesh3, packed to the front, each with
    // sub-mesh 0 as a triangle list.
    void UpdateCachedMeshes();
    void OnMeshDeleted(Mesh* mesh);
    Mesh* GetCachedMesh(int slot) const { return m_CachedMeshes[slot]; }
    const dynamic_array<uint16_t>& GetCachedTriangles(int slot) const { return m_Triangles[slot]; }

    // The particles of the system and of its descendants drawn here.
    static size_t CountParticlesRecursive(ParticleSystem& system, bool top);
    // Draws count particles of system (and descendants), or writes their
    // quads at target when given.
    void RenderParticles(ParticleSystem& system, const ChannelAssigns& channels, ParticleQuadVertex* target, size_t count);

    // The renderer fields, then "m_RenderMode", "m_MaxParticleSize",
    // "m_CameraVelocityScale", "m_VelocityScale", "m_LengthScale",
    // "m_SortingFudge", "m_NormalDirection", "m_SortMode", "m_Mesh" ..
    // "m_Mesh3".
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t m_RenderMode = kRenderBillboard;
    int32_t m_SortMode = kSortNone;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    PPtr<Mesh> m_Mesh[kMaxMeshes];

private:
    Mesh* m_CachedMeshes[kMaxMeshes] = {};
    ListNode<Object> m_MeshNodes[kMaxMeshes];
    dynamic_array<uint16_t> m_Triangles[kMaxMeshes];
    AABB m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    CheckStoredEnumeration(transfer, m_RenderMode, "m_RenderMode", kRenderBillboard, kRenderMesh, int32_t(kRenderBillboard));
    CheckStoredEnumeration(transfer, m_SortMode, "m_SortMode", kSortNone, kSortYoungestOnTop, int32_t(kSortNone));
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}
