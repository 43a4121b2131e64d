// Lines and trails drawn as camera-facing bands: the band builder, the draws
// into the recording device's dynamic vertex buffer, the trail's point
// history over virtual frames, and the stored forms.
#include "RenderTestSupport.h"
#include "core/math/ColorBlend.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/LineRenderer.h"
#include "render/mesh/TrailRenderer.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "serialize/TypeTree.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <cmath>
#include <cstring>

using namespace rendertest;

namespace
{
std::vector<LineVertex> Build(const LineParameters& source, const std::vector<Vector3f>& points, AABBMinMax* bounds = nullptr)
{
    std::vector<LineVertex> vertices(points.size() * 2);
    LineParameters parameters = source;
    parameters.outVertices = vertices.data();
    parameters.outBounds = bounds;
    BuildLineStrip(parameters, points.data(), int(points.size()));
    return vertices;
}

void ExpectPosition(const LineVertex& vertex, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(vertex.position.x, x);
    EXPECT_FLOAT_EQ(vertex.position.y, y);
    EXPECT_FLOAT_EQ(vertex.position.z, z);
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// Along x at view depth 5: the side vector is along y.
TEST(LineStripTest, VerticesOffsetAcrossTheLineInViewSpace)
{
    LineParameters parameters;
    parameters.startWidth = 2.0f;
    parameters.endWidth = 0.0f;
    parameters.color1 = ColorRGBA32(255, 0, 0, 255);
    parameters.color2 = ColorRGBA32(0, 0, 255, 255);
    // The view matrix moves the points 5 along z.
    parameters.viewMatrix = Translation(0, 0, 5);
    AABBMinMax bounds;
    const std::vector<LineVertex> v = Build(parameters, {{-1, 0, 0}, {1, 0, 0}, {3, 0, 0}}, &bounds);

    // Half widths 1, 0.5 and 0; positions moved only in x and y.
    ExpectPosition(v[0], -1, 1, 5);
    ExpectPosition(v[1], -1, -1, 5);
    ExpectPosition(v[2], 1, 0.5f, 5);
    ExpectPosition(v[3], 1, -0.5f, 5);
    ExpectPosition(v[4], 3, 0, 5);
    ExpectPosition(v[5], 3, 0, 5);
    const float uv[6][2] = {{0, 1}, {0, 0}, {0.5f, 1}, {0.5f, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(v[size_t(i)].uv.x, uv[i][0]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].uv.y, uv[i][1]) << i;
    }
    // The end colours blend per channel.
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(v[2].color, ColorRGBA32(128, 0, 128, 255));
    EXPECT_EQ(v[3].color, v[2].color);
    EXPECT_EQ(v[5].color, ColorRGBA32(0, 0, 255, 255));
    // The bounds hold the points as given, without the view matrix or width.
    EXPECT_EQ(bounds.min, Vector3f(-1, 0, 0));
    EXPECT_EQ(bounds.max, Vector3f(3, 0, 0));
}

// Two points at one view position, and a line on a ray from the camera: a
// zero side vector, a band of no width and no NaN.
TEST(LineStripTest, DegenerateLinesGiveAZeroWidthBand)
{
    LineParameters parameters;
    parameters.startWidth = 3.0f;
    parameters.endWidth = 3.0f;
    const std::vector<std::vector<Vector3f>> lines = {{{1, 2, 3}, {1, 2, 3}}, {{0, 0, 1}, {0, 0, 2}, {0, 0, 7}},
                                                      {{2, 1, 4}, {4, 2, 8}}};
    for (const std::vector<Vector3f>& points : lines)
    {
        const std::vector<LineVertex> v = Build(parameters, points);
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ(v[2 * i].position, points[i]) << i;
            EXPECT_EQ(v[2 * i + 1].position, points[i]) << i;
        }
    }
}

TEST(LineStripTest, GradientLookupSpacesTheFiveColoursEvenly)
{
    const ColorRGBA32 colors[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                   ColorRGBA32(255, 255, 0, 255), ColorRGBA32(0, 0, 255, 0)};
    EXPECT_EQ(GradientLookup(colors, 0), colors[0]);
    EXPECT_EQ(GradientLookup(colors, 2u << 16), colors[2]);
    // Half-way between keys 0 and 1 (f = 128; lanes round down).
    EXPECT_EQ(GradientLookup(colors, 0x8000), ColorRGBA32(127, 127, 0, 255));
    // t = 1 is key 3 blended 255/256 of the way: blue nearly, not quite, 255.
    const ColorRGBA32 tail = GradientLookup(colors, 262143);
    EXPECT_EQ(tail, ColorRGBA32(0, 0, 254, 0));
    EXPECT_EQ(tail.GetUInt32(), BlendColorWords(colors[3].GetUInt32(), colors[4].GetUInt32(), 255));
    // A position past the last key stays on it instead of reading beyond.
    EXPECT_EQ(GradientLookup(colors, 0xFFFFFFFFu), colors[4]);

    // In the builder the gradient replaces the two colours.
    LineParameters parameters;
    parameters.gradient = colors;
    parameters.viewMatrix = Translation(0, 0, 5);
    const std::vector<LineVertex> v = Build(parameters, {{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(v[0].color, colors[0]);
    EXPECT_EQ(v[3].color, tail);
}

TEST(LineStripTest, LongLinesTakeTheirWorkPointsFromTheHeap)
{
    EXPECT_FALSE(LineWorkPoints(165).IsOnHeap());
    LineWorkPoints large(166);
    EXPECT_TRUE(large.IsOnHeap());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large.Get()) % 16, 0u);
}

// Lines and trails on game objects, a recording device, a current camera
// whose view is a translation by 5 along z, and a time manager and a
// delayed-call manager on a virtual clock.
class LineTrailTest : public RenderComponentTest
{
protected:
    void SetUp() override
    {
        RenderComponentTest::SetUp();
        s_Now = 100.0;
        TimeManager::SetRealtimeClock(&Now);
        InitManagerClassIDs();
        ClearManagerTable();
        m_Device = RecordingGfxDevice::Create();
        SetGfxDevice(m_Device);
        CreateRenderManager();
        m_Camera = Make<Camera>();
        m_Camera->SetWorldToCameraMatrix(Translation(0, 0, 5));
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_Time = Make<TimeManager>();
        SetManagerInTable(kTimeManagerSlot, m_Time);
        m_Time->Update();
        m_Calls = Make<DelayedCallManager>();
        SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
        m_Channels.Bind(0, 0);
        m_Channels.Bind(2, 2);
        m_Channels.Bind(3, 3);
    }
    void TearDown() override
    {
        // An autodestructed game object is gone already.
        for (size_t i = 0; i < m_GameObjects.size(); ++i)
            if (FindObjectInInstanceIDMap(m_GameObjectIDs[i]) != nullptr)
                DestroyObjectWithChecks(m_GameObjects[i], true);
        ClearManagerTable();
        RenderComponentTest::TearDown();
        DestroyRenderManager();
        SetGfxDevice(nullptr);
        m_Device->DeleteDevice();
        TimeManager::SetRealtimeClock(nullptr);
    }

    Quarn::GameObject& MakeObject(const char* component)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("g", "Transform", component, nullptr);
        m_GameObjects.push_back(&gameObject);
        m_GameObjectIDs.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    template<class T>
    static T& Get(Quarn::GameObject& gameObject)
    {
        return *static_cast<T*>(gameObject.QueryComponentExactClass(T::kClassID));
    }
    // One frame of dt seconds: the clock, then the renderer update.
    void Frame(double dt)
    {
        s_Now += dt;
        m_Time->Update();
        Renderer::UpdateAllPendingRenderers();
    }
    RecordingDynamicVBO& VBO()
    {
        m_Device->GetDynamicVBO();
        return *m_Device->lastDynamicVBO;
    }
    std::vector<LineVertex> Drawn()
    {
        const std::vector<uint8_t>& bytes = VBO().vertices;
        std::vector<LineVertex> vertices(bytes.size() / sizeof(LineVertex));
        std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(LineVertex));
        return vertices;
    }

    static double s_Now;
    static double Now() { return s_Now; }

    RecordingGfxDevice* m_Device = nullptr;
    Camera* m_Camera = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    ChannelAssigns m_Channels;
    std::vector<Quarn::GameObject*> m_GameObjects;
    std::vector<int> m_GameObjectIDs;
};
double LineTrailTest::s_Now = 0.0;

// The band of a small line in the dynamic vertex buffer, drawn with the
// camera-to-world matrix and the renderer's property block.
TEST_F(LineTrailTest, LineDrawsItsBandForTheCurrentCamera)
{
    Quarn::GameObject& gameObject = MakeObject("LineRenderer");
    LineRenderer& line = Get<LineRenderer>(gameObject);
    line.SetPosition(0, Vector3f(-1, 0, 0));
    line.SetPosition(1, Vector3f(1, 0, 0));
    line.SetWidth(2.0f, 0.0f);
    line.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    MaterialPropertyBlock& block = line.GetOrCreateCustomProperties();
    line.Render(0, m_Channels);

    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 24 4 0 1", "ReleaseChunk 4 0", "DrawChunk"}));
    const std::vector<LineVertex> v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    ExpectPosition(v[0], -1, 1, 5);
    ExpectPosition(v[1], -1, -1, 5);
    ExpectPosition(v[2], 1, 0, 5);
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(v[3].color, ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(m_Device->GetWorldMatrix().Get(2, 3), -5.0f);
    ASSERT_EQ(m_Device->appliedProperties.size(), 1u);
    EXPECT_EQ(m_Device->appliedProperties[0].first, &block);

    // Local points are carried to world space by the transform first.
    VBO().calls.clear();
    line.SetUseWorldSpace(false);
    gameObject.GetTransformPtr()->SetPosition(Vector3f(10, 0, 0));
    line.Render(0, m_Channels);
    ExpectPosition(Drawn()[0], 9, 1, 5);

    // A refused chunk draws nothing.
    VBO().calls.clear();
    VBO().failRequests = true;
    m_Device->calls.clear();
    line.Render(0, m_Channels);
    EXPECT_EQ(VBO().calls, (std::vector<std::string>{"GetChunk 24 4 0 1"}));
    EXPECT_FALSE(m_Device->Called("SetWorldMatrix"));
    VBO().failRequests = false;

    // One point: out of the renderer scene and nothing drawn.
    Renderer::UpdateAllPendingRenderers();
    EXPECT_TRUE(line.IsInScene());
    line.SetVertexCount(1);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_FALSE(line.IsInScene());
    VBO().calls.clear();
    line.Render(0, m_Channels);
    EXPECT_TRUE(VBO().calls.empty());

    // Without a current camera there is no view to face.
    line.SetVertexCount(2);
    GetRenderManager().SetCurrentCamera(nullptr);
    line.Render(0, m_Channels);
    EXPECT_TRUE(VBO().calls.empty());
}

// A long line builds from heap work points just the same.
TEST_F(LineTrailTest, LongLineDrawsEveryPoint)
{
    LineRenderer& line = Get<LineRenderer>(MakeObject("LineRenderer"));
    line.SetVertexCount(200);
    for (int i = 0; i < 200; ++i)
        line.SetPosition(i, Vector3f(float(i), 0, 0));
    line.Render(0, m_Channels);
    const std::vector<LineVertex> v = Drawn();
    ASSERT_EQ(v.size(), 400u);
    ExpectPosition(v[398], 199, 0.5f, 5);
}

// The trail's history over frames: the minimum distance, expiry with time 0,
// the bounds, the band from the object's current position with the gradient.
TEST_F(LineTrailTest, TrailKeepsAHistoryOfItsPositions)
{
    Quarn::GameObject& gameObject = MakeObject("TrailRenderer");
    TrailRenderer& trail = Get<TrailRenderer>(gameObject);
    Transform& transform = *gameObject.GetTransformPtr();
    // The moved flag from reset adds the first point at the first update.
    EXPECT_TRUE(trail.HasMoved());
    Frame(0.1);
    ASSERT_EQ(trail.GetPointCount(), 1u);
    EXPECT_EQ(trail.GetPoint(0), Vector3f(0, 0, 0));
    EXPECT_FALSE(trail.HasMoved());
    EXPECT_TRUE(trail.IsPendingUpdate());  // queued again for every frame

    // Exactly the minimum distance adds nothing; a little more adds a point.
    const struct
    {
        float x;
        size_t count;
    } moves[] = {{0.1f, 1}, {0.21f, 2}, {0.3f, 2}, {0.5f, 3}};
    for (const auto& move : moves)
    {
        transform.SetPosition(Vector3f(move.x, 0, 0));
        Frame(0.1);
        EXPECT_EQ(trail.GetPointCount(), move.count) << move.x;
    }
    EXPECT_EQ(trail.GetPoint(0), Vector3f(0.5f, 0, 0));
    EXPECT_FLOAT_EQ(trail.GetPointTime(0), float(m_Time->GetCurTime()));
    // Bounds: the points widened by half the larger width.
    trail.SetEndWidth(3.0f);
    transform.SetPosition(Vector3f(2, 0, 0));
    Frame(0.1);
    EXPECT_FLOAT_EQ(trail.GetTrailBounds().max.x, 3.5f);
    EXPECT_FLOAT_EQ(trail.GetTrailBounds().min.y, -1.5f);
    EXPECT_FLOAT_EQ(trail.GetWorldAABB().GetMax().x, 3.5f);

    // The band starts at the object wherever it is now; the head has the
    // first gradient colour, the tail nearly the fifth.
    trail.SetColor(0, ColorRGBA32(255, 0, 0, 255));
    trail.SetColor(3, ColorRGBA32(255, 255, 0, 255));
    trail.SetColor(4, ColorRGBA32(0, 0, 255, 0));
    transform.SetPosition(Vector3f(2.05f, 0, 0));
    trail.Render(0, m_Channels);
    std::vector<LineVertex> v = Drawn();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_FLOAT_EQ(v[0].position.x, 2.05f);
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(v[7].color, GradientLookup(trail.GetColors(), 262143));
    EXPECT_NE(v[7].color, trail.GetColors()[4]);
    // The drawn points set the bounds (the first sample at the origin).
    EXPECT_FLOAT_EQ(trail.GetTrailBounds().min.x, -1.5f);
    EXPECT_FLOAT_EQ(trail.GetTrailBounds().max.x, 3.55f);

    // As points expire the drawn bounds shrink: the two oldest go.
    trail.SetTime(0.25f);
    Frame(0.1);
    ASSERT_EQ(trail.GetPointCount(), 2u);
    trail.Render(0, m_Channels);
    EXPECT_FLOAT_EQ(trail.GetTrailBounds().min.x, -1.0f);
    EXPECT_FLOAT_EQ(trail.GetWorldAABB().GetMin().x, -1.0f);

    // With time 0 a point expires at the first later update with a greater
    // time: in a frame that does not advance, the points of earlier frames
    // go, and the object's new position is the only point; it goes at the
    // next frame.
    transform.SetPosition(Vector3f(3, 0, 0));
    trail.SetTime(0.0f);
    Frame(0.0);
    ASSERT_EQ(trail.GetPointCount(), 1u);
    EXPECT_EQ(trail.GetPoint(0), Vector3f(3, 0, 0));
    Frame(0.1);
    EXPECT_EQ(trail.GetPointCount(), 0u);
    VBO().calls.clear();
    trail.Render(0, m_Channels);
    EXPECT_TRUE(VBO().calls.empty());
}

// An autodestructing trail schedules its game object's destruction once it
// has faded, only after it held more than one point, and only once.
TEST_F(LineTrailTest, AutodestructingTrailDestroysItsGameObjectOnce)
{
    Quarn::GameObject& gameObject = MakeObject("TrailRenderer");
    const int id = gameObject.GetInstanceID();
    TrailRenderer& trail = Get<TrailRenderer>(gameObject);
    trail.SetAutodestruct(true);
    trail.SetTime(0.15f);
    // One point only: never destroyed, however long it waits.
    for (int i = 0; i < 4; ++i)
    {
        Frame(0.1);
        m_Calls->Update(-1);
    }
    EXPECT_NE(FindObjectInInstanceIDMap(id), nullptr);
    EXPECT_FALSE(trail.HasHadTrail());

    gameObject.GetTransformPtr()->SetPosition(Vector3f(1, 0, 0));
    Frame(0.1);
    EXPECT_EQ(trail.GetPointCount(), 1u);  // the old point expired as the new one came
    gameObject.GetTransformPtr()->SetPosition(Vector3f(2, 0, 0));
    Frame(0.1);
    EXPECT_EQ(trail.GetPointCount(), 2u);
    EXPECT_TRUE(trail.HasHadTrail());
    // Faded to one point, then none: scheduled at the first of those updates.
    Frame(0.1);
    Frame(0.1);
    EXPECT_NE(FindObjectInInstanceIDMap(id), nullptr);
    m_Calls->Update(-1);
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
}

// Stored forms: colours as "ColorRGBA" version 2 whose bytes keep their
// order in data of the other byte order (the floats are reversed), and the
// older space flag "m_WorldSpace" read as "m_UseWorldSpace".
struct OldLineRenderer
{
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    LineParameters parameters;
    bool worldSpace = false;

    static const char* GetTypeString() { return "LineRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(positions, "m_Positions", 0x800);
        transfer.Transfer(parameters, "m_Parameters", 0x800);
        transfer.Transfer(worldSpace, "m_WorldSpace");
    }
};

TEST_F(LineTrailTest, StoredColoursAndTheOlderSpaceFlag)
{
    LineRenderer& line = Get<LineRenderer>(MakeObject("LineRenderer"));
    TypeTree tree = serializetest::GenerateTree(line);
    const TypeTreeCursor color = TypeTreeCursor(tree).FindChild("m_Parameters.m_StartColor");
    EXPECT_STREQ(color.Type(), "ColorRGBA");
    EXPECT_EQ(color.GetNode().m_Version, 2);
    EXPECT_STREQ(color.FindChild("rgba").Type(), "unsigned int");
    TrailRenderer& trail = Get<TrailRenderer>(MakeObject("TrailRenderer"));
    TypeTree trailTree = serializetest::GenerateTree(trail);
    for (const char* name : {"m_Colors.m_Color[0]", "m_Colors.m_Color[4]"})
        EXPECT_EQ(TypeTreeCursor(trailTree).FindChild(name).GetNode().m_Version, 2) << name;

    OldLineRenderer old;
    old.positions.push_back(Vector3f(1, 2, 3));
    old.parameters.startWidth = 0.5f;
    old.parameters.color1 = ColorRGBA32(1, 2, 3, 4);
    // Swapped: the width's bytes reversed, the colour's bytes as they are.
    const serializetest::Bytes swapped = serializetest::WriteValue(old, kTransferSwapEndianess);
    const uint8_t width[4] = {0x3F, 0x00, 0x00, 0x00};
    const uint8_t rgba[4] = {1, 2, 3, 4};
    ASSERT_GE(swapped.size(), 24u);
    EXPECT_EQ(std::memcmp(swapped.data() + 16, width, 4), 0);
    EXPECT_EQ(std::memcmp(swapped.data() + 24, rgba, 4), 0);
    OldLineRenderer back;
    serializetest::ReadValue<true>(back, swapped);
    EXPECT_EQ(back.parameters.color1, ColorRGBA32(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(back.parameters.startWidth, 0.5f);

    // The older name is read as the new one.
    line.SetUseWorldSpace(true);
    const serializetest::Bytes bytes = serializetest::WriteValue(old);
    serializetest::SafeReadValue(line, serializetest::GenerateTree(old), bytes);
    EXPECT_FALSE(line.GetUseWorldSpace());
    EXPECT_EQ(line.GetPositions()[0], Vector3f(1, 2, 3));
}
} // namespace
