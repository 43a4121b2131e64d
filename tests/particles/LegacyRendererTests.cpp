// The legacy particle renderer: its scene membership driven by the emitter,
// the quads of every mode in the recording dynamic vertex buffer, the sheet
// frames, the bounds and the stored form.
#include "ParticleRenderTestSupport.h"
#include "particles/EllipsoidParticleEmitter.h"
#include "particles/LegacyParticlesModule.h"
#include "particles/ParticleAnimator.h"
#include "particles/ParticleRenderer.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/TypeTree.h"
#include "serialize/DataFaults.h"
#include <string>
#include <limits>
#include <cstring>
#include "tests/support/FileDataRead.h"
#include "tests/serialize/SerializeTestSupport.h"

using namespace particletest;

namespace
{
// The stored form of the first version: the tile count across in place of
// the sheet.
struct VersionOneRenderer
{
    ParticleRenderer& r;
    int32_t tiles;
    static const char* GetTypeString() { return "ParticleRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        r.Renderer::Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(r.m_CameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(r.m_StretchParticles, "m_StretchParticles");
        transfer.Transfer(r.m_LengthScale, "m_LengthScale");
        transfer.Transfer(r.m_VelocityScale, "m_VelocityScale");
        transfer.Transfer(r.m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(tiles, "m_AnimatedTextureCount");
    }
};

class LegacyRendererTest : public ParticleRenderTest
{
protected:
    Quarn::GameObject& MakeEffect(bool animator = false)
    {
        return animator ? MakeObject("EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer")
                        : MakeObject("EllipsoidParticleEmitter", "ParticleRenderer");
    }
    static LegacyParticle Particle(const Vector3f& position, float size, const Vector3f& velocity = Vector3f(0, 0, 0))
    {
        LegacyParticle p;
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        p.rotation = 0.0f;
        p.angularVelocity = 0.0f;
        p.energy = 1.0f;
        p.startEnergy = 1.0f;
        p.color = ColorRGBA32(10, 20, 30, 40);
        return p;
    }
    std::vector<LegacyParticleVertex> Draw(ParticleRenderer& renderer)
    {
        VBO().calls.clear();
        VBO().vertices.clear();
        renderer.Render(0, m_Channels);
        return Drawn<LegacyParticleVertex>();
    }
};

// The emitter queues its renderer at every frame step; the renderer is in
// the render scene while there are particles and leaves once they died.
TEST_F(LegacyRendererTest, TheEmitterDrivesTheSceneMembership)
{
    Quarn::GameObject& effect = MakeEffect(true);
    ParticleEmitter& emitter = Get<ParticleEmitter>(effect);
    ParticleRenderer& renderer = Get<ParticleRenderer>(effect);
    emitter.m_MinEnergy = emitter.m_MaxEnergy = 0.5f;
    emitter.m_MinEmission = emitter.m_MaxEmission = 50.0f;
    EXPECT_FALSE(renderer.IsInScene()) << "a fresh renderer starts outside the scene";
    s_Now += 0.05;
    m_Time->Update();
    UpdateAllLegacyEmitters();
    ASSERT_GT(emitter.GetParticleCount(), 0);
    EXPECT_TRUE(renderer.IsPendingUpdate());
    Renderer::UpdateAllPendingRenderers();
    EXPECT_TRUE(renderer.IsInScene());
    // No more emission: the particles die and the renderer leaves.
    emitter.m_Emit = false;
    for (int frame = 0; frame < 12; ++frame)
    {
        s_Now += 0.05;
        m_Time->Update();
        UpdateAllLegacyEmitters();
        EXPECT_TRUE(renderer.IsPendingUpdate()) << frame;
        Renderer::UpdateAllPendingRenderers();
    }
    EXPECT_EQ(emitter.GetParticleCount(), 0);
    EXPECT_FALSE(renderer.IsInScene());
}

// A particle of size 1 at depth -10 under a camera 20 units wide at its far
// distance 100: m_MaxParticleSize 0.25 limits it to 10 × 20 × 0.25 / 100 =
// 0.5. The billboard's corners, normals, colour and whole-texture
// coordinates; the draw runs with the view matrix set to identity.
TEST_F(LegacyRendererTest, BillboardsAreLimitedToAShareOfTheViewport)
{
    EXPECT_NEAR(m_Camera->GetViewportWorldWidth(), 20.0f, 1e-3f);
    Quarn::GameObject& effect = MakeEffect();
    ParticleRenderer& renderer = Get<ParticleRenderer>(effect);
    renderer.BuildUVFrames();
    Get<ParticleEmitter>(effect).GetParticles().push_back(Particle(Vector3f(1, 2, -10), 1.0f));
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(0, 3) = 0.5f;
    m_Device->SetViewMatrix(view);
    const std::vector<LegacyParticleVertex> v = Draw(renderer);
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 36 4 0 2", "ReleaseChunk 4 0", "DrawChunk"}));
    ASSERT_EQ(v.size(), 4u);
    const float h = 0.25f;
    const Vector3f expected[4] = {{1.5f - h, 2 + h, -10}, {1.5f + h, 2 + h, -10}, {1.5f + h, 2 - h, -10}, {1.5f - h, 2 - h, -10}};
    const Vector2f uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(v[k].position.x, expected[k].x, 1e-4f) << k;
        EXPECT_NEAR(v[k].position.y, expected[k].y, 1e-4f) << k;
        EXPECT_FLOAT_EQ(v[k].position.z, -10.0f);
        EXPECT_EQ(v[k].normal, Vector3f(0, 0, 1));
        EXPECT_EQ(v[k].color, ColorRGBA32(10, 20, 30, 40));
        EXPECT_EQ(v[k].uv.x, uv[k].x);
        EXPECT_EQ(v[k].uv.y, uv[k].y);
    }
    EXPECT_EQ(m_Device->GetViewMatrix().Get(0, 3), 0.5f) << "the saved view matrix is back";

    // Rotated by a quarter turn, the square keeps its size.
    Get<ParticleEmitter>(effect).GetParticles()[0].rotation = 1.5707964f;
    const std::vector<LegacyParticleVertex> r = Draw(renderer);
    EXPECT_NEAR(Magnitude(r[0].position - r[2].position), 2.0f * h * std::sqrt(2.0f), 1e-4f);

    // A refused chunk draws nothing.
    VBO().failRequests = true;
    Draw(renderer);
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 36 4 0 2"}));
}

// "x Tile" 4, "y Tile" 2, one cycle: eight frames, left to right from the
// top row; with half its energy left a particle shows frame 4. Tiles of 0
// or less become 1; 1 × 1 uses no table.
TEST_F(LegacyRendererTest, SheetFramesRunOverTheParticlesLife)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleRenderer& renderer = Get<ParticleRenderer>(effect);
    renderer.m_UVAnimation = UVAnimation{4, 2, 1.0f};
    renderer.BuildUVFrames();
    ASSERT_EQ(renderer.GetFrameCount(), 8);
    const ParticleRenderer::Frame& f0 = renderer.GetFrame(0);
    EXPECT_EQ(std::vector<float>({f0.x, f0.y, f0.width, f0.height}), std::vector<float>({0, 0.5f, 0.25f, 0.5f}));
    const ParticleRenderer::Frame& f5 = renderer.GetFrame(5);
    EXPECT_EQ(std::vector<float>({f5.x, f5.y, f5.width, f5.height}), std::vector<float>({0.25f, 0, 0.25f, 0.5f}));

    LegacyParticle p = Particle(Vector3f(0, 0, -10), 0.1f);
    p.energy = 0.5f;
    Get<ParticleEmitter>(effect).GetParticles().push_back(p);
    std::vector<LegacyParticleVertex> v = Draw(renderer);
    ASSERT_EQ(v.size(), 4u);
    // Frame 4: column 0 of the bottom row.
    EXPECT_EQ(v[0].uv, Vector2f(0, 0.5f));
    EXPECT_EQ(v[2].uv, Vector2f(0.25f, 0));

    for (const UVAnimation& tiles : {UVAnimation{1, 1, 1.0f}, UVAnimation{0, -3, 1.0f}})
    {
        renderer.m_UVAnimation = tiles;
        renderer.BuildUVFrames();
        EXPECT_EQ(renderer.GetFrameCount(), 0);
        EXPECT_EQ(renderer.m_UVAnimation.xTile, 1);
        EXPECT_EQ(renderer.m_UVAnimation.yTile, 1);
        v = Draw(renderer);
        EXPECT_EQ(v[0].uv, Vector2f(0, 1));
        EXPECT_EQ(v[1].uv, Vector2f(1, 1));
    }
    // A tile product the table cannot hold draws the whole texture.
    for (const UVAnimation& tiles : {UVAnimation{2000000000, 2000000000, 1.0f}, UVAnimation{65537, 1, 1.0f}})
    {
        renderer.m_UVAnimation = tiles;
        renderer.BuildUVFrames();
        EXPECT_EQ(renderer.GetFrameCount(), 0);
    }
    renderer.m_UVAnimation = UVAnimation{256, 256, 1.0f};
    renderer.BuildUVFrames();
    EXPECT_EQ(renderer.GetFrameCount(), 65536);
}

// Mode 1 at rest with a resting camera: head and tail coincide and the quad
// is a vertical segment of length 2h. Mode 3 stretches back along the
// velocity, and its bounds include the trailing end; mode 1's bounds do not
// include its leading end.
TEST_F(LegacyRendererTest, StretchedModes)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleRenderer& renderer = Get<ParticleRenderer>(effect);
    ParticleEmitter& emitter = Get<ParticleEmitter>(effect);
    renderer.m_MaxParticleSize = 10.0f;
    renderer.m_StretchParticles = ParticleRenderer::kStretchForward;
    emitter.GetParticles().push_back(Particle(Vector3f(0, 0, -10), 1.0f));
    std::vector<LegacyParticleVertex> v = Draw(renderer);
    ASSERT_EQ(v.size(), 4u);
    for (const LegacyParticleVertex& corner : v)
        EXPECT_FLOAT_EQ(corner.position.x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].position.y - v[3].position.y, 1.0f);

    // Moving along +x at 4 units/s, length scale 2, size 1: 0.5 s of travel.
    emitter.GetParticles()[0] = Particle(Vector3f(0, 0, -10), 1.0f, Vector3f(4, 0, 0));
    renderer.m_StretchParticles = ParticleRenderer::kStretched;
    v = Draw(renderer);
    EXPECT_NEAR(v[1].position.x, -2.0f, 1e-5f);
    EXPECT_NEAR(v[0].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(v[0].position.y - v[3].position.y), 1.0f, 1e-5f);

    EmitterFrameInfo& info = emitter.GetFrameInfo();
    info.worldSpace = true;
    info.bounds.SetEmpty();
    info.bounds.Encapsulate(Vector3f(0, 0, -10));
    info.maxGrownParticleSize = 0.0f;
    renderer.MarkSceneDataDirty();
    EXPECT_NEAR(renderer.GetWorldAABB().GetMin().x, -2.0f, 1e-5f);
    renderer.m_StretchParticles = ParticleRenderer::kStretchForward;
    renderer.MarkSceneDataDirty();
    EXPECT_NEAR(renderer.GetWorldAABB().GetMax().x, 0.0f, 1e-5f);
    EXPECT_NEAR(renderer.GetWorldAABB().GetMin().x, 0.0f, 1e-5f);
    // The padding is half the diagonal of the largest quad.
    info.maxGrownParticleSize = 2.0f;
    renderer.MarkSceneDataDirty();
    EXPECT_NEAR(renderer.GetWorldAABB().GetMax().y, 1.4142135f, 1e-5f);
}

// Mode 2 sorts the emitter's own array back to front; equal depths keep
// their order.
TEST_F(LegacyRendererTest, SortedBillboardsSortTheEmitter)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleRenderer& renderer = Get<ParticleRenderer>(effect);
    renderer.m_StretchParticles = ParticleRenderer::kSortedBillboard;
    LegacyParticleArray& particles = Get<ParticleEmitter>(effect).GetParticles();
    const float depths[] = {-5, -20, -5, -30, -1};
    for (int i = 0; i < 5; ++i)
    {
        particles.push_back(Particle(Vector3f(float(i), 0, depths[i]), 0.1f));
        particles.back().color = ColorRGBA32(uint8_t(i), 0, 0, 255);
    }
    const std::vector<LegacyParticleVertex> v = Draw(renderer);
    std::vector<int> order, drawn;
    for (size_t i = 0; i < particles.size(); ++i)
    {
        order.push_back(particles[i].color.r);
        drawn.push_back(v[i * 4].color.r);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2, 4}));
    EXPECT_EQ(drawn, order);
}

// Mode 4 of a local-space emitter on a rotated object: the quad lies in the
// object's x-z plane. Mode 5 faces the camera's world forward horizontally.
TEST_F(LegacyRendererTest, PlaneModesUseTheParticleSpace)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleRenderer& renderer = Get<ParticleRenderer>(effect);
    ParticleEmitter& emitter = Get<ParticleEmitter>(effect);
    renderer.m_MaxParticleSize = 10.0f;
    emitter.m_UseWorldSpace = false;
    emitter.GetFrameInfo().worldSpace = false;
    effect.GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    // A quarter turn about z: the object's x-z plane is the world's y-z plane.
    effect.GetTransformPtr()->SetRotation(Quaternionf(0, 0, 0.70710677f, 0.70710677f));
    renderer.m_StretchParticles = ParticleRenderer::kHorizontal;
    emitter.GetParticles().push_back(Particle(Vector3f(0, 0, 0), 1.0f));
    std::vector<LegacyParticleVertex> v = Draw(renderer);
    ASSERT_EQ(v.size(), 4u);
    for (const LegacyParticleVertex& corner : v)
        EXPECT_NEAR(corner.position.x, 0.0f, 1e-5f);
    // Corner 0 at (-h, 0, h) of the object: its x axis is the world's y.
    EXPECT_NEAR(v[0].position.y, -0.5f, 1e-5f);
    EXPECT_NEAR(v[0].position.z, -9.5f, 1e-5f);

    // Mode 5 with the camera turned to look along world +x (forward (1, 0, 0)):
    // U = (0, 0, -1), V = (0, 1, 0), in a world-space emitter.
    emitter.GetFrameInfo().worldSpace = true;
    emitter.GetParticles()[0].position = Vector3f(0, 0, -10);
    m_Camera->GetGameObject().GetTransformPtr()->SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    renderer.m_StretchParticles = ParticleRenderer::kVertical;
    v = Draw(renderer);
    for (const LegacyParticleVertex& corner : v)
        EXPECT_NEAR(corner.position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v[0].position.z, -9.5f, 1e-5f);
    EXPECT_NEAR(v[0].position.y, 0.5f, 1e-5f);

    // A mode outside 0 to 5 draws nothing.
    renderer.m_StretchParticles = 9;
    Draw(renderer);
    EXPECT_TRUE(VBO().calls.empty());
}

// The stored form: the renderer fields, then the five settings and "UV
// Animation"; version-1 data naming "m_AnimatedTextureCount" loads as a row
// of that many tiles. The load rebuilds the frame table.
TEST_F(LegacyRendererTest, StoredFormAndTheFirstVersion)
{
    Quarn::GameObject& effect = MakeEffect();
    ParticleRenderer& renderer = Get<ParticleRenderer>(effect);
    const std::vector<rendertest::Field> fields = rendertest::TopFields(renderer);
    ASSERT_GE(fields.size(), 6u);
    const std::vector<std::string> tail = {"m_CameraVelocityScale", "m_StretchParticles", "m_LengthScale", "m_VelocityScale",
                                           "m_MaxParticleSize", "UV Animation"};
    for (size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(std::get<0>(fields[fields.size() - tail.size() + i]), tail[i]);
    TypeTree tree;
    GenerateTypeTreeForObject(renderer, tree, 0);
    EXPECT_EQ(TypeTreeCursor(tree).GetNode().m_Version, 2);
    const TypeTreeCursor uv = TypeTreeCursor(tree).FindChild("UV Animation");
    ASSERT_TRUE(uv.IsValid());
    EXPECT_STREQ(uv.Type(), "UVAnimation");
    EXPECT_STREQ(uv.FirstChild().Name(), "x Tile");
    EXPECT_STREQ(uv.FirstChild().Next().Name(), "y Tile");
    EXPECT_STREQ(uv.FirstChild().Next().Next().Name(), "cycles");

    // Consistency: sizes at least 0, tiles at least 1, cycles at least 0.
    renderer.m_MaxParticleSize = -1.0f;
    renderer.m_UVAnimation = UVAnimation{-2, 0, -1.0f};
    renderer.CheckConsistency();
    EXPECT_EQ(renderer.m_MaxParticleSize, 0.0f);
    EXPECT_EQ(renderer.m_UVAnimation.xTile, 1);
    EXPECT_EQ(renderer.m_UVAnimation.yTile, 1);
    EXPECT_EQ(renderer.m_UVAnimation.cycles, 0.0f);

    // Version 1: the sheet was one row of "m_AnimatedTextureCount" tiles.
    ParticleRenderer& old = Get<ParticleRenderer>(MakeEffect());
    VersionOneRenderer stored{old, 4};
    const TypeTree tree1 = serializetest::GenerateTree(stored);
    const serializetest::Bytes bytes = serializetest::WriteValue(stored);
    ParticleRenderer& fresh = Get<ParticleRenderer>(MakeEffect());
    fresh.m_UVAnimation = UVAnimation{1, 1, 1.0f};
    serializetest::SafeReadValue(fresh, tree1, bytes);
    EXPECT_EQ(fresh.m_UVAnimation.xTile, 4);
    EXPECT_EQ(fresh.m_UVAnimation.yTile, 1);
    fresh.AfterLoad(0);
    EXPECT_EQ(fresh.GetFrameCount(), 4);
}
// A data file's renderer whose stretch mode is none of the six, whose
// stretch lengths or scales lie past any scene, or whose sheet has tiles the
// frame table cannot hold is damage: the field is named with the file and
// reads as its default; values at the bounds are kept.
TEST_F(LegacyRendererTest, AStoredRendererValuePastItsBoundIsNamedAndReadsAsItsDefault)
{
    // The renderer's own fields end the stored form: the camera velocity
    // scale, the mode, the length scale, the velocity scale, the largest
    // size, the sheet's tiles across and down and its cycles.
    ParticleRenderer& written = Get<ParticleRenderer>(MakeEffect());
    dynamic_array<uint8_t> pristine(kMemTempAlloc);
    WriteObjectToMemory(written, pristine, 0);
    const size_t end = pristine.size();
    const size_t kCamera = end - 32, kMode = end - 28, kLength = end - 24, kMaxSize = end - 16, kTilesX = end - 12,
                 kTilesY = end - 8, kCycles = end - 4;
    auto bits = [](float value) {
        uint32_t out;
        std::memcpy(&out, &value, 4);
        return out;
    };
    struct Case
    {
        size_t offset;
        uint32_t bits;
        const char* field;  // null: kept
    };
    const Case cases[] = {
        {kMode, 6, "m_StretchParticles"},
        {kMode, uint32_t(-1), "m_StretchParticles"},
        {kCamera, bits(1e8f), "m_CameraVelocityScale"},
        {kLength, bits(-1e8f), "m_LengthScale"},
        {kMaxSize, bits(std::numeric_limits<float>::infinity()), "m_MaxParticleSize"},
        {kTilesX, 0, "UV Animation"},
        {kTilesY, uint32_t(kMaxStoredParticleTiles + 1), "UV Animation"},
        {kCycles, bits(1e8f), "UV Animation"},
        {kMode, uint32_t(ParticleRenderer::kVertical), nullptr},
        {kLength, bits(-kMaxStoredParticleStretch), nullptr},
        {kTilesY, uint32_t(kMaxStoredParticleTiles), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(end - c.offset) + " " + std::to_string(c.bits));
        dynamic_array<uint8_t> image(pristine);
        std::memcpy(image.data() + c.offset, &c.bits, 4);
        ResetDataFaults();
        ParticleRenderer& read = Get<ParticleRenderer>(MakeEffect());
        testsupport::ReadObjectAsFileData(read, image, 0, "sharedassets1.assets");
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToMemory(read, again, 0);
        uint32_t got = 0, fallback = 0;
        std::memcpy(&got, again.data() + c.offset, 4);
        std::memcpy(&fallback, pristine.data() + c.offset, 4);
        if (c.field == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u);
            EXPECT_EQ(got, c.bits);
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault().rfind("the file 'sharedassets1.assets' has in object 0, field " + std::string(c.field) +
                                                ", ",
                                            0),
                  0u)
            << GetFirstDataFault();
        EXPECT_EQ(got, fallback);
    }
    ResetDataFaults();
}
} // namespace
