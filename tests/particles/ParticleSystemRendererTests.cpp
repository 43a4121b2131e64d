// The particle system renderer: the component (scene membership, settings,
// the mesh cache, descendants, bounds, stored order), the quad generators,
// sorting, and the chunks and batches it draws in.
#include "ParticleRenderTestSupport.h"
#include "gfx/device/DynamicBatching.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemRenderer.h"
#include "particles/UVModule.h"
#include "render/mesh/Mesh.h"
#include "scene/MessageHandler.h"
#include <limits>

using namespace particletest;

namespace
{
class ParticleSystemRendererTest : public ParticleRenderTest
{
protected:
    // A game object with a system (emitting nothing) and a renderer.
    // (Adding a system the usual way adds a renderer too: without one, the
    // system is attached by hand.)
    Quarn::GameObject& MakeEffect(bool renderer = true)
    {
        if (renderer)
        {
            Quarn::GameObject& go = MakeObject("ParticleSystem", "ParticleSystemRenderer");
            Get<ParticleSystem>(go).GetEmissionModule().rate.scalar = 0.0f;
            return go;
        }
        Quarn::GameObject& go = MakeObject(nullptr);
        ParticleSystem* system = Make<ParticleSystem>();
        Forget(system);
        system->GetEmissionModule().rate.scalar = 0.0f;
        go.SetStoredActiveFlag(false);
        go.AttachComponent(*system);
        go.SetStoredActiveFlag(true);
        system->AfterLoad(3);
        return go;
    }
    // n particles along x at depth z, size 1, white, age 0.5 of 2.
    static void Fill(ParticleSystem& system, size_t n, float z = -10.0f)
    {
        ParticleBuffer& p = system.GetParticles();
        p.array_resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            p.position[i] = Vector3f(float(i) * 0.01f, 0, z);
            p.velocity[i] = p.animatedVelocity[i] = Vector3f(0, 0, 0);
            p.rotation[i] = 0.0f;
            p.size[i] = 1.0f;
            p.color[i] = ColorRGBA32(255, 255, 255, 255);
            p.randomSeed[i] = uint32_t(i);
            p.lifetime[i] = 1.5f;
            p.startLifetime[i] = 2.0f;
        }
    }
    Mesh* MakeMesh(int subMeshes)
    {
        Mesh* mesh = Make<Mesh>();
        const Vector3f vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(vertices, 3);
        mesh->SetSubMeshCount(subMeshes, true);
        const uint32_t triangle[3] = {0, 1, 2};
        for (int i = 0; i < subMeshes; ++i)
            EXPECT_TRUE(mesh->SetTriangles(triangle, 3, i));
        return mesh;
    }
};

// Geometry straight from the generators: one particle at a time.
struct QuadCase
{
    ParticleBuffer buffer;
    dynamic_array<ColorRGBA32> colors{kMemTempAlloc};
    dynamic_array<float> sizes{kMemTempAlloc};
    ParticleRenderData data;
    ParticleRenderParams params;
    Matrix4x4f identity;

    explicit QuadCase(size_t n = 1)
    {
        buffer.array_resize(n);
        colors.resize_initialized(n, ColorRGBA32(1, 2, 3, 4));
        sizes.resize_initialized(n, 1.0f);
        data.colors = colors.data();
        data.sizes = sizes.data();
        data.capacity = n;
        for (size_t i = 0; i < n; ++i)
        {
            buffer.position[i] = Vector3f(0, 0, -10);
            buffer.velocity[i] = buffer.animatedVelocity[i] = Vector3f(0, 0, 0);
            buffer.rotation[i] = 0.0f;
            buffer.size[i] = 1.0f;
            buffer.lifetime[i] = 1.0f;
            buffer.startLifetime[i] = 2.0f;
        }
        identity.SetIdentity();
        params.sizeBase = 100.0f;  // no size limit unless a case sets one
        params.normalBase = Vector3f(0, 0, 1);
    }
    std::vector<ParticleQuadVertex> Generate(const ParticleSystemRenderer& renderer, int mode)
    {
        std::vector<ParticleQuadVertex> out(buffer.array_size() * 4);
        GenerateQuads(params, renderer, identity, identity, buffer, data, out.data(), 0, buffer.array_size(), mode);
        return out;
    }
};

float QuadArea(const std::vector<ParticleQuadVertex>& v)
{
    // Twice the shoelace sum over the four corners (x, y), halved.
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f& a = v[k].position;
        const Vector3f& b = v[(k + 1) % 4].position;
        sum += a.x * b.y - b.x * a.y;
    }
    return std::fabs(sum) * 0.5f;
}

// A renderer without a system on its object stays out of the scene and
// draws nothing; the consistency step; the stored order.
TEST_F(ParticleSystemRendererTest, TheComponentAndItsSettings)
{
    Quarn::GameObject& lone = MakeObject("ParticleSystemRenderer");
    ParticleSystemRenderer& renderer = Get<ParticleSystemRenderer>(lone);
    EXPECT_EQ(renderer.GetRendererType(), int(kRendererParticleSystem));
    renderer.SetLocalBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    Renderer::UpdateAllPendingRenderers();
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsPendingUpdate());
    renderer.Render(0, m_Channels);
    EXPECT_TRUE(VBO().calls.empty());

    Quarn::GameObject& effect = MakeEffect();
    ParticleSystemRenderer& drawn = Get<ParticleSystemRenderer>(effect);
    drawn.SetLocalBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    Renderer::UpdateAllPendingRenderers();
    EXPECT_TRUE(drawn.IsInScene());

    const struct
    {
        float maxSize, normal, expectMax, expectNormal;
    } cases[] = {{-1.0f, 1.5f, 0.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), -0.2f, 0.0f, 0.0f},
                 {0.3f, 0.4f, 0.3f, 0.4f}};
    for (const auto& c : cases)
    {
        renderer.m_MaxParticleSize = c.maxSize;
        renderer.m_NormalDirection = c.normal;
        renderer.CheckConsistency();
        EXPECT_EQ(renderer.m_MaxParticleSize, c.expectMax);
        EXPECT_EQ(renderer.m_NormalDirection, c.expectNormal);
    }

    const std::vector<rendertest::Field> fields = rendertest::TopFields(renderer);
    const std::vector<std::string> tail = {"m_RenderMode",  "m_MaxParticleSize", "m_CameraVelocityScale", "m_VelocityScale",
                                           "m_LengthScale", "m_SortingFudge",    "m_NormalDirection",     "m_SortMode",
                                           "m_Mesh",        "m_Mesh1",           "m_Mesh2",               "m_Mesh3"};
    ASSERT_GE(fields.size(), tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(std::get<0>(fields[fields.size() - tail.size() + i]), tail[i]);
    EXPECT_EQ(std::get<1>(fields.back()), "PPtr<Mesh>");
    EXPECT_FALSE(renderer.CanDynamicBatch() && renderer.m_RenderMode == ParticleSystemRenderer::kRenderMesh);
    renderer.m_RenderMode = ParticleSystemRenderer::kRenderMesh;
    EXPECT_FALSE(renderer.CanDynamicBatch());
}

// Meshes (none, A, none, B) are cached as (A, B); a mesh with two sub-meshes
// is skipped; a reference to another class is no mesh; deleting a cached
// mesh clears its slot.
TEST_F(ParticleSystemRendererTest, TheMeshCache)
{
    ParticleSystemRenderer& renderer = Get<ParticleSystemRenderer>(MakeEffect());
    Mesh* a = MakeMesh(1);
    Mesh* b = MakeMesh(1);
    Mesh* split = MakeMesh(2);
    renderer.m_Mesh[1] = PPtr<Mesh>(a);
    renderer.m_Mesh[3] = PPtr<Mesh>(b);
    renderer.UpdateCachedMeshes();
    EXPECT_EQ(renderer.GetCachedMesh(0), a);
    EXPECT_EQ(renderer.GetCachedMesh(1), b);
    EXPECT_EQ(renderer.GetCachedMesh(2), nullptr);
    EXPECT_EQ(renderer.GetCachedTriangles(0).size(), 3u);

    renderer.m_Mesh[0] = PPtr<Mesh>(split);
    renderer.m_Mesh[1] = PPtr<Mesh>(renderer.GetInstanceID());  // not a mesh
    renderer.m_Mesh[2] = PPtr<Mesh>(a);
    renderer.UpdateCachedMeshes();
    EXPECT_EQ(renderer.GetCachedMesh(0), a);
    EXPECT_EQ(renderer.GetCachedMesh(1), b);

    renderer.OnMeshDeleted(a);
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(1), b);
    // The deletion message reaches the renderer through the mesh's users.
    renderer.UpdateCachedMeshes();
    const int bID = b->GetInstanceID();
    Destroy(b);
    ASSERT_EQ(FindObjectInInstanceIDMap(bID), nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(1), nullptr);
}

// A child with a system and no renderer is counted, drawn and bounded by its
// parent's renderer; a grandchild under a child without a system is not; a
// child with its own renderer draws itself.
TEST_F(ParticleSystemRendererTest, DescendantsWithoutARendererAreDrawnByTheirAncestor)
{
    Quarn::GameObject& parent = MakeEffect();
    Quarn::GameObject& child = MakeEffect(false);
    Quarn::GameObject& bare = MakeObject(nullptr);
    Quarn::GameObject& grandchild = MakeEffect(false);
    Quarn::GameObject& own = MakeEffect();
    child.GetTransformPtr()->SetParent(parent.GetTransformPtr());
    bare.GetTransformPtr()->SetParent(parent.GetTransformPtr());
    grandchild.GetTransformPtr()->SetParent(bare.GetTransformPtr());
    own.GetTransformPtr()->SetParent(parent.GetTransformPtr());
    Fill(Get<ParticleSystem>(parent), 2);
    Fill(Get<ParticleSystem>(child), 3);
    Fill(Get<ParticleSystem>(grandchild), 5);
    Fill(Get<ParticleSystem>(own), 7);
    EXPECT_EQ(ParticleSystemRenderer::CountParticlesRecursive(Get<ParticleSystem>(parent), true), 5u);
    Get<ParticleSystemRenderer>(parent).Render(0, m_Channels);
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 52 20 0 2", "ReleaseChunk 20 0", "DrawChunk"}));

    // Bounds: the child's box is merged into the parent's renderer frame.
    Get<ParticleSystem>(parent).GetRunState().boundsMin = Vector3f(-1, -1, -1);
    Get<ParticleSystem>(parent).GetRunState().boundsMax = Vector3f(1, 1, 1);
    Get<ParticleSystem>(child).GetRunState().boundsMin = Vector3f(4, 0, 0);
    Get<ParticleSystem>(child).GetRunState().boundsMax = Vector3f(6, 0, 0);
    Get<ParticleSystem>(grandchild).GetRunState().boundsMin = Vector3f(50, 0, 0);
    Get<ParticleSystem>(grandchild).GetRunState().boundsMax = Vector3f(60, 0, 0);
    Get<ParticleSystem>(own).GetRunState().boundsMin = Vector3f(-90, 0, 0);
    Get<ParticleSystem>(own).GetRunState().boundsMax = Vector3f(-80, 0, 0);
    for (Quarn::GameObject* go : {&parent, &child, &grandchild, &own})
        Get<ParticleSystem>(*go).GetState().moveWithTransform = false;
    ParticleSystemRenderer& renderer = Get<ParticleSystemRenderer>(parent);
    renderer.TakeParticleBounds(Get<ParticleSystem>(parent));
    EXPECT_EQ(renderer.GetLocalAABB().GetMin(), Vector3f(-1, -1, -1));
    EXPECT_EQ(renderer.GetLocalAABB().GetMax(), Vector3f(6, 1, 1));
}

// World-space bounds held in the renderer's frame come back as the world box
// through GetWorldAABB, up to the widening of the rotated box.
TEST_F(ParticleSystemRendererTest, WorldBoundsComeBackThroughTheTransform)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleSystem& system = Get<ParticleSystem>(effect);
    ParticleSystemRenderer& renderer = Get<ParticleSystemRenderer>(effect);
    system.GetState().moveWithTransform = false;
    effect.GetTransformPtr()->SetPosition(Vector3f(5, 0, 0));
    effect.GetTransformPtr()->SetRotation(Quaternionf(0, 0.38268343f, 0, 0.92387953f));  // 45° about y
    effect.GetTransformPtr()->SetLocalScale(Vector3f(3, 3, 3));
    system.GetRunState().boundsMin = Vector3f(9, -1, -1);
    system.GetRunState().boundsMax = Vector3f(11, 1, 1);
    renderer.TakeParticleBounds(system);
    renderer.MarkSceneDataDirty();
    const AABB world = renderer.GetWorldAABB();
    EXPECT_NEAR(world.m_Center.x, 10.0f, 1e-4f);
    EXPECT_NEAR(world.m_Center.y, 0.0f, 1e-4f);
    // A 2-unit cube turned by 45° twice: its box grows by √2 each time.
    EXPECT_NEAR(world.m_Extent.x, 2.0f, 1e-3f);
    EXPECT_NEAR(world.m_Extent.y, 1.0f, 1e-4f);
}

// Becoming invisible lets a system that could be stepped analytically cull
// itself; becoming visible brings it back; a stretched renderer, collision or
// sub-emitters keep it from culling.
TEST_F(ParticleSystemRendererTest, VisibilityReachesTheSystem)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleSystem& system = Get<ParticleSystem>(effect);
    ParticleSystemRenderer& renderer = Get<ParticleSystemRenderer>(effect);
    renderer.SetLocalBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    Renderer::UpdateAllPendingRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    system.GetRunState().supportsProcedural = true;
    system.GetRunState().proceduralInvalidated = false;
    ASSERT_TRUE(IsInPlayMode());
    renderer.RendererBecameInvisible();
    EXPECT_TRUE(system.GetRunState().culled);
    renderer.RendererBecameVisible();
    EXPECT_FALSE(system.GetRunState().culled);

    renderer.m_RenderMode = ParticleSystemRenderer::kRenderStretched;
    renderer.RendererBecameInvisible();
    EXPECT_FALSE(system.GetRunState().culled);
    renderer.RendererBecameVisible();
    renderer.m_RenderMode = ParticleSystemRenderer::kRenderBillboard;

    // Collisions or sub-emitters rule out the analytic path, so culling too.
    ASSERT_TRUE(system.ComputeSupportsProcedural());
    for (int which = 0; which < 2; ++which)
    {
        system.GetCollisionModule().enabled = which == 0;
        system.GetSubModule().enabled = which == 1;
        system.GetRunState().supportsProcedural = system.ComputeSupportsProcedural();
        renderer.RendererBecameInvisible();
        EXPECT_FALSE(system.GetRunState().culled) << which;
        renderer.RendererBecameVisible();
    }
}

// Mode 0 at rotation 0: the first vertex is the top-left corner with (uL,
// vT); with a 4 × 4 sheet at position 0.5 the frame is 8 (u 0 to 0.25, v
// 0.25 to 0.5, blend 0) and the next one 9; normals follow
// m_NormalDirection.
TEST_F(ParticleSystemRendererTest, BillboardCornersAndSheetFrames)
{
    const ParticleSystemRenderer& settings = Get<ParticleSystemRenderer>(MakeEffect());
    QuadCase q;
    std::vector<ParticleQuadVertex> v = q.Generate(settings, ParticleSystemRenderer::kRenderBillboard);
    const Vector3f corners[4] = {{-0.5f, 0.5f, -10}, {0.5f, 0.5f, -10}, {0.5f, -0.5f, -10}, {-0.5f, -0.5f, -10}};
    const Vector2f uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(v[k].position, corners[k]) << k;
        EXPECT_EQ(v[k].uv, uv[k]) << k;
        EXPECT_EQ(v[k].color, ColorRGBA32(1, 2, 3, 4));
        EXPECT_EQ(v[k].tangent, Vector4f(uv[k].x, uv[k].y, 0, 0));
    }
    // m_NormalDirection 1: the base alone; 0: along the corner direction.
    EXPECT_EQ(v[0].normal, Vector3f(0, 0, 1) + Vector3f(-1, 1, 0) * q.params.normalBend);

    dynamic_array<float> frames(kMemTempAlloc);
    frames.push_back(0.5f);
    q.data.frames = frames.data();
    q.params.hasSheetPositions = true;
    q.params.tilesX = q.params.tilesY = 4;
    q.params.frameCount = 16;
    q.params.tileWidth = q.params.tileHeight = 0.25f;
    v = q.Generate(settings, ParticleSystemRenderer::kRenderBillboard);
    EXPECT_EQ(v[0].uv, Vector2f(0, 0.5f));
    EXPECT_EQ(v[2].uv, Vector2f(0.25f, 0.25f));
    EXPECT_EQ(v[0].tangent, Vector4f(0.25f, 0.5f, 0, 0)) << "frame 9: column 1 of the same row";
}

// The drawn size: the maximum at the particle's depth cuts a larger size; a
// negative maximum (behind a perspective camera) changes nothing; a
// maximum of 0 draws size 0.
TEST_F(ParticleSystemRendererTest, SizesAreCutToTheMaximumAtTheirDepth)
{
    const ParticleSystemRenderer& settings = Get<ParticleSystemRenderer>(MakeEffect());
    const struct
    {
        float z, slope, size, expectHalf;
    } cases[] = {{-10, 0.05f, 1.0f, 0.25f}, {-10, 0.05f, 0.2f, 0.1f}, {10, 0.05f, 1.0f, 0.5f}, {-10, 0.0f, 1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        QuadCase q;
        q.params.sizeBase = 0.0f;
        q.params.sizeSlope = -c.slope;
        q.buffer.position[0] = Vector3f(0, 0, c.z);
        q.sizes[0] = c.size;
        const std::vector<ParticleQuadVertex> v = q.Generate(settings, ParticleSystemRenderer::kRenderBillboard);
        EXPECT_NEAR(v[1].position.x, c.expectHalf, 1e-6f) << c.z << " " << c.size;
    }
}

// Stretched: a view-space speed of at most 1e-5 squared, or a particle
// moving with the camera at camera velocity scale 1, gives no area; a fast
// one trails back along its velocity. Modes 2 and 3 draw squares of side
// size/√2 at rotation 0.
TEST_F(ParticleSystemRendererTest, StretchedAndOrientedQuads)
{
    ParticleSystemRenderer& settings = Get<ParticleSystemRenderer>(MakeEffect());
    QuadCase q;
    q.buffer.velocity[0] = Vector3f(0.002f, 0, 0);
    EXPECT_EQ(QuadArea(q.Generate(settings, ParticleSystemRenderer::kRenderStretched)), 0.0f);
    q.buffer.velocity[0] = Vector3f(3, 0, 0);
    q.params.cameraVelocity = Vector3f(3, 0, 0);
    settings.m_CameraVelocityScale = 1.0f;
    EXPECT_EQ(QuadArea(q.Generate(settings, ParticleSystemRenderer::kRenderStretched)), 0.0f);
    settings.m_CameraVelocityScale = 0.0f;
    // Length scale 2, size 1, speed 3: the tail 2 units back along x.
    std::vector<ParticleQuadVertex> v = q.Generate(settings, ParticleSystemRenderer::kRenderStretched);
    EXPECT_NEAR(v[1].position.x, -2.0f, 1e-5f);
    EXPECT_NEAR(QuadArea(v), 2.0f, 1e-4f);

    for (int mode : {ParticleSystemRenderer::kRenderHorizontalBillboard, ParticleSystemRenderer::kRenderVerticalBillboard})
    {
        q.params.quadRight = mode == ParticleSystemRenderer::kRenderHorizontalBillboard ? Vector3f(-1, 0, 0) : Vector3f(1, 0, 0);
        q.params.quadUp = mode == ParticleSystemRenderer::kRenderHorizontalBillboard ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
        v = q.Generate(settings, mode);
        const float side = Magnitude(v[1].position - v[0].position);
        EXPECT_NEAR(side, 1.0f / std::sqrt(2.0f), 1e-5f) << mode;
        EXPECT_NEAR(Magnitude(v[2].position - v[1].position), side, 1e-5f);
        EXPECT_NEAR(Dot(v[1].position - v[0].position, v[2].position - v[1].position), 0.0f, 1e-5f);
    }
    // Any other mode writes nothing.
    std::vector<ParticleQuadVertex> untouched(4);
    std::memset(untouched.data(), 0x5A, untouched.size() * sizeof(ParticleQuadVertex));
    GenerateQuads(q.params, settings, q.identity, q.identity, q.buffer, q.data, untouched.data(), 0, 1, 7);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(untouched.data())[0], 0x5A);
}

// Sort mode 1 draws the farthest first; keys saturate beyond about 53687
// units; modes 2 and 3 put the oldest last and first. The render data
// follows the particles when asked to.
TEST_F(ParticleSystemRendererTest, SortingOrdersTheBuffer)
{
    Matrix4x4f view;
    view.SetIdentity();
    QuadCase q(4);
    const float depths[] = {-5, -60000, -20, -70000};
    const float ages[] = {0.3f, 0.1f, 0.7f, 0.5f};
    for (size_t i = 0; i < 4; ++i)
    {
        q.buffer.position[i] = Vector3f(0, 0, depths[i]);
        q.buffer.lifetime[i] = 2.0f - ages[i];
        q.buffer.color[i] = ColorRGBA32(uint8_t(i), 0, 0, 0);
        q.colors[i] = ColorRGBA32(uint8_t(i), 0, 0, 0);
    }
    ParticleSortPair pairs[4];
    ComputeSortKeys(pairs, Vector3f(0, 0, 1), q.buffer, ParticleSystemRenderer::kSortByDepth);
    EXPECT_EQ(pairs[1].key, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(pairs[3].key, pairs[1].key) << "saturated keys compare equal";
    EXPECT_EQ(pairs[0].key, -200000);
    auto order = [&]() {
        std::vector<int> o;
        for (size_t i = 0; i < 4; ++i)
            o.push_back(q.buffer.color[i].r);
        return o;
    };
    SortParticles(view, q.buffer, ParticleSystemRenderer::kSortByDepth, &q.data, true);
    const std::vector<int> byDepth = order();
    EXPECT_EQ(std::vector<int>(byDepth.begin() + 2, byDepth.end()), (std::vector<int>{2, 0}));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(q.colors[i].r, q.buffer.color[i].r) << "the render data moved along";
    SortParticles(view, q.buffer, ParticleSystemRenderer::kSortOldestOnTop, nullptr, false);
    EXPECT_EQ(order(), (std::vector<int>{1, 0, 3, 2}));
    SortParticles(view, q.buffer, ParticleSystemRenderer::kSortYoungestOnTop, nullptr, false);
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 0, 1}));
}

// 5334 particles draw in chunks of 5333 and 1; in a batch the renderer with
// 5334 draws alone while two small ones share a chunk; a renderer without a
// system adds nothing.
TEST_F(ParticleSystemRendererTest, ChunksAndBatches)
{
    Quarn::GameObject& big = MakeEffect();
    Fill(Get<ParticleSystem>(big), 5334);
    Get<ParticleSystemRenderer>(big).Render(0, m_Channels);
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 52 21332 0 2", "ReleaseChunk 21332 0", "DrawChunk",
                                                     "GetChunk 52 4 0 2", "ReleaseChunk 4 0", "DrawChunk"}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device->GetViewMatrix().m_Data[i], (i % 5 == 0) ? 1.0f : 0.0f) << "the view matrix is restored";

    Quarn::GameObject& a = MakeEffect();
    Quarn::GameObject& b = MakeEffect();
    Quarn::GameObject& lone = MakeObject("ParticleSystemRenderer");
    Fill(Get<ParticleSystem>(a), 2);
    Fill(Get<ParticleSystem>(b), 3);
    BatchInstance entries[4];
    entries[0].renderer = &Get<ParticleSystemRenderer>(a);
    entries[1].renderer = &Get<ParticleSystemRenderer>(lone);
    entries[2].renderer = &Get<ParticleSystemRenderer>(b);
    entries[3].renderer = &Get<ParticleSystemRenderer>(big);
    VBO().calls.clear();
    ParticleSystemRenderer::RenderBatch(entries, 4, m_Channels);
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 52 20 0 2", "ReleaseChunk 20 0", "DrawChunk",
                                                     "GetChunk 52 21332 0 2", "ReleaseChunk 21332 0", "DrawChunk",
                                                     "GetChunk 52 4 0 2", "ReleaseChunk 4 0", "DrawChunk"}));
    // A refused chunk ends the renderer's drawing for the frame.
    VBO().calls.clear();
    VBO().failRequests = true;
    Get<ParticleSystemRenderer>(big).Render(0, m_Channels);
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 52 21332 0 2"}));
}
} // namespace

namespace
{
// Mesh particles, read back from the chunk: the stride and offsets follow
// the channels the pass reads.
class MeshParticleTest : public ParticleSystemRendererTest
{
protected:
    Mesh* Triangle(const std::vector<ColorRGBA32>& colors, int uvDimension = 0, uint32_t vertexCount = 3)
    {
        Mesh* mesh = Make<Mesh>();
        dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            vertices.push_back(i == 1 ? Vector3f(1, 0, 0) : i == 2 ? Vector3f(0, 1, 0) : Vector3f(0, 0, 0));
            normals.push_back(Vector3f(1, 0, 0));
        }
        dynamic_array<ColorRGBA32> c(kMemTempAlloc);
        for (const ColorRGBA32& color : colors)
            c.push_back(color);
        mesh->SetVertexArrays(vertices, dynamic_array<Vector2f>(kMemTempAlloc), dynamic_array<Vector2f>(kMemTempAlloc),
                              dynamic_array<Vector4f>(kMemTempAlloc), normals, c);
        if (uvDimension > 0)
        {
            std::vector<float> uv(size_t(vertexCount) * size_t(uvDimension), 0.5f);
            mesh->SetUv(0, uv.data(), vertexCount, uvDimension);
        }
        mesh->SetSubMeshCount(1, true);
        const uint32_t triangle[3] = {0, 1, 2};
        EXPECT_TRUE(mesh->SetTriangles(triangle, 3, 0));
        return mesh;
    }
    // Seeds whose mesh choice value is at most 0.5, and above it.
    static uint32_t Seed(bool low)
    {
        for (uint32_t seed = 0;; ++seed)
            if ((ParticleRandom(seed, kParticleRandomMeshChoice) <= 0.5f) == low)
                return seed;
    }
    ChannelAssigns Reads(std::initializer_list<int> channels)
    {
        ChannelAssigns assigns;
        for (int channel : channels)
            assigns.Bind(channel, channel);
        return assigns;
    }
    template<class T>
    T At(size_t byte)
    {
        T value;
        std::memcpy(&value, VBO().vertices.data() + byte, sizeof(T));
        return value;
    }
};

// With two meshes a value of at most 0.5 picks mesh 0, above it mesh 1; a
// mesh without colours leaves the particle colour, a mesh channel of 255
// leaves the particle's channel; the axis (0, 0, 0) turns about y; the
// indices of the second particle follow the first's vertices.
TEST_F(MeshParticleTest, MeshChoiceColoursAndPlacement)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleSystem& system = Get<ParticleSystem>(effect);
    ParticleSystemRenderer& renderer = Get<ParticleSystemRenderer>(effect);
    renderer.m_RenderMode = ParticleSystemRenderer::kRenderMesh;
    Mesh* plain = Triangle({});
    Mesh* tinted = Triangle(std::vector<ColorRGBA32>(3, ColorRGBA32(255, 128, 0, 255)));
    renderer.m_Mesh[0] = PPtr<Mesh>(plain);
    renderer.m_Mesh[1] = PPtr<Mesh>(tinted);
    renderer.UpdateCachedMeshes();
    Fill(system, 2);
    ParticleBuffer& p = system.GetParticles();
    p.randomSeed[0] = Seed(false);
    p.randomSeed[1] = Seed(true);
    p.position[0] = Vector3f(10, 0, 0);
    p.size[0] = 2.0f;
    p.rotation[0] = 1.5707964f;
    p.color[0] = p.color[1] = ColorRGBA32(200, 100, 50, 255);
    renderer.Render(0, Reads({0, 2}));
    // Position and colour: 16 bytes a vertex.
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 16 6 6 0", "ReleaseChunk 6 6", "DrawChunk"}));
    ASSERT_TRUE(p.hasRotationAxes);
    EXPECT_EQ(At<ColorRGBA32>(12), ColorRGBA32(200, 50, 0, 255)) << "particle 0 drew the tinted mesh";
    EXPECT_EQ(At<ColorRGBA32>(3 * 16 + 12), ColorRGBA32(200, 100, 50, 255)) << "particle 1 the plain one";
    // Vertex 1 of particle 0: (1, 0, 0) a quarter turn about y, doubled, moved.
    const Vector3f turned = At<Vector3f>(16);
    EXPECT_NEAR(turned.x, 10.0f, 1e-5f);
    EXPECT_NEAR(turned.z, -2.0f, 1e-5f);
    EXPECT_EQ(std::vector<uint16_t>(VBO().indices.begin(), VBO().indices.end()), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));

    // The second mesh deleted: both particles draw the first.
    renderer.OnMeshDeleted(tinted);
    VBO().calls.clear();
    renderer.Render(0, Reads({0, 2}));
    EXPECT_EQ(At<ColorRGBA32>(12), ColorRGBA32(200, 100, 50, 255));
    EXPECT_EQ(At<ColorRGBA32>(3 * 16 + 12), ColorRGBA32(200, 100, 50, 255));
}

// A pass reading tangents gets normals too; texture coordinates of 3 and 2
// components give a 3-float channel with 0 in the second mesh's third.
TEST_F(MeshParticleTest, TheLayoutFollowsThePassAndTheMeshes)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleSystem& system = Get<ParticleSystem>(effect);
    ParticleSystemRenderer& renderer = Get<ParticleSystemRenderer>(effect);
    renderer.m_RenderMode = ParticleSystemRenderer::kRenderMesh;
    renderer.m_Mesh[0] = PPtr<Mesh>(Triangle({}, 3));
    renderer.m_Mesh[1] = PPtr<Mesh>(Triangle({}, 2));
    renderer.UpdateCachedMeshes();
    Fill(system, 2);
    system.GetParticles().randomSeed[0] = Seed(true);
    system.GetParticles().randomSeed[1] = Seed(false);
    renderer.Render(0, Reads({0, 7}));
    // Position, normal, colour, tangent.
    EXPECT_EQ(VBO().calls.front(), "GetChunk 44 6 6 0");
    EXPECT_EQ(At<Vector3f>(12), Vector3f(1, 0, 0)) << "the mesh normal";

    VBO().calls.clear();
    renderer.Render(0, Reads({0, 3}));
    // Position, colour, three texture-coordinate floats.
    EXPECT_EQ(VBO().calls.front(), "GetChunk 28 6 6 0");
    EXPECT_EQ(At<float>(16 + 8), 0.5f) << "mesh 0's third component";
    EXPECT_EQ(At<float>(3 * 28 + 16 + 4), 0.5f);
    EXPECT_EQ(At<float>(3 * 28 + 16 + 8), 0.0f) << "mesh 1 has only two";
}

// Batches end before their vertices would pass 65535, so 16-bit indices
// never wrap.
TEST_F(MeshParticleTest, BatchesKeepIndicesWithinSixteenBits)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleSystemRenderer& renderer = Get<ParticleSystemRenderer>(effect);
    renderer.m_RenderMode = ParticleSystemRenderer::kRenderMesh;
    renderer.m_Mesh[0] = PPtr<Mesh>(Triangle({}, 0, 40000));
    renderer.UpdateCachedMeshes();
    Fill(Get<ParticleSystem>(effect), 2);
    renderer.Render(0, Reads({0, 2}));
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 16 40000 3 0", "ReleaseChunk 40000 3", "DrawChunk",
                                                     "GetChunk 16 40000 3 0", "ReleaseChunk 40000 3", "DrawChunk"}));
}
} // namespace
