// The slope's own terrain: the chunk pool and its strip meshes, templates
// drawn from the bag, segments and their markers, streaming with the main
// camera through the frame loop, and a follower that waits for its leader.
#include "SlopeTestSupport.h"
#include "core/math/Random.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/slope/MeshStrip.h"
#include "render/mesh/Mesh.h"
#include <map>

using namespace slopetest;

namespace
{
class SlopeTerrainTest : public SlopeTest
{
protected:
    void SetUp() override
    {
        SlopeTest::SetUp();
        GetGlobalRandom()->Seed(1234);
        GameController::Statics().Instance = nullptr;
    }
    void TearDown() override
    {
        GameController::Statics().Instance = nullptr;
        SlopeTest::TearDown();
    }

    // A template of segments min .. max - 1 samples long that hands over
    // to the next at every segment (MinRun 0).
    SlopeTemplate* Shape(const char* id, int32_t minSteps, int32_t maxSteps, float minDistance = 0.0f)
    {
        SlopeTemplate* shape = Template(id);
        shape->MinSteps = minSteps;
        shape->MaxSteps = maxSteps;
        shape->MinRun = 0.0f;
        shape->MinDistance = minDistance;
        return shape;
    }
    static mrt::ArrayOf<SlopeTemplate*>* Shapes(std::initializer_list<SlopeTemplate*> shapes)
    {
        auto* array = mrt::ArrayNewOf<SlopeTemplate*>(mrt::GetClass<SlopeTemplate>(), int64_t(shapes.size()));
        int64_t i = 0;
        for (SlopeTemplate* shape : shapes)
            array->Items()[i++] = shape;
        return array;
    }
    // A second slope in `slot` following the slope in slot 0, configured
    // before it wakes.
    Slope* AddFollower(int32_t slot)
    {
        Quarn::GameObject& object = Track(NewGameObject("Follower"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        Slope* follower = Script<Slope>(object);
        follower->SlopeIndex = slot;
        follower->LeaderIndex = 0;
        wrapper->SetActive(true);
        return follower;
    }
    static std::vector<int32_t> Starts(Slope* slope)
    {
        std::vector<int32_t> starts;
        for (int32_t i = 0; i < ListCount(slope->Chunks); ++i)
            starts.push_back(ListAt(slope->Chunks, i)->StartSample);
        return starts;
    }
    static ::Mesh& Native(QE::Mesh* mesh) { return *static_cast<::Mesh*>(mesh->m_CachedPtr); }
};

TEST_F(SlopeTerrainTest, RebuildDrainsThePoolFromTheViewsLeftEdge)
{
    EXPECT_EQ(ListCount(m_Slope->ChunkPool), 7) << "(100 + 50) / 20 chunks";
    EXPECT_EQ(ListCount(m_Slope->Chunks), 0);
    m_Slope->InitialTemplate = Shape("rolling", 10, 40);
    m_Slope->StartHeight = 3.0f;
    AddMainCamera(25.5f, 10.0f); // the view's left edge at x = 5.5
    m_Slope->Rebuild();

    EXPECT_EQ(ListCount(m_Slope->ChunkPool), 0);
    ASSERT_EQ(Starts(m_Slope), (std::vector<int32_t>{5, 25, 45, 65, 85, 105, 125}));
    SlopeChunk* first = ListAt(m_Slope->Chunks, 0);
    ExpectNear(first->Points->At(0), V(5.0f, 3.0f));
    for (int32_t i = 0; i + 1 < ListCount(m_Slope->Chunks); ++i)
    {
        SlopeChunk* chunk = ListAt(m_Slope->Chunks, i);
        SlopeChunk* next = ListAt(m_Slope->Chunks, i + 1);
        EXPECT_EQ(chunk->EndSample, next->StartSample);
        EXPECT_EQ(chunk->Points->At(20).y, next->Points->At(0).y) << "neighbours share their border point exactly";
        QE::GameObject* root = chunk->Root;
        EXPECT_TRUE(root->get_activeInHierarchy());
        ExpectNear(root->get_transform()->get_position(), chunk->Points->At(0));
    }
    // The surface strip: the column's point relative to the chunk start, then
    // the skirt and base rows below and behind it; the bounds follow.
    ::Mesh& surface = Native(first->SurfaceMesh);
    ASSERT_EQ(surface.GetVertexCount(), 63u);
    std::vector<Vector3f> vertices(63);
    surface.GetVertices(vertices.data());
    const Vector3 p7 = first->Points->At(7) - first->Points->At(0);
    EXPECT_NEAR(vertices[21].y, p7.y, 1e-5f);
    EXPECT_NEAR(vertices[22].y, p7.y - 5.0f, 1e-5f);
    EXPECT_NEAR(vertices[23].z, p7.z - 10.0f, 1e-5f);
    EXPECT_NEAR(surface.GetLocalAABB().GetMin().z, -10.0f, 1e-5f);
    EXPECT_EQ(Native(first->EdgeMesh).GetVertexCount(), 42u);

    // A second rebuild with chunks active changes nothing.
    m_Slope->Rebuild();
    EXPECT_EQ(Starts(m_Slope).front(), 5);
}

TEST_F(SlopeTerrainTest, ASegmentEndingInsideAChunkAddsAMarkerWithTheNextTemplate)
{
    SlopeTemplate* initial = Shape("initial", 10, 11);
    SlopeTemplate* next = Shape("next", 12, 13);
    m_Slope->InitialTemplate = initial;
    m_Slope->Templates = Shapes({next});
    AddMainCamera(20.0f, 10.0f); // left edge at x = 0
    m_Slope->Rebuild();

    SlopeChunk* chunk = ListAt(m_Slope->Chunks, 0);
    ASSERT_EQ(chunk->StartSample, 0);
    ASSERT_EQ(ListCount(chunk->Markers), 2);
    SegmentMarker* a = ListAt(chunk->Markers, 0);
    SegmentMarker* b = ListAt(chunk->Markers, 1);
    EXPECT_EQ(a->LocalIndex, 0);
    EXPECT_EQ(a->Steps, 10);
    EXPECT_EQ(a->Template, initial);
    EXPECT_EQ(b->LocalIndex, 10);
    EXPECT_EQ(b->Steps, 12);
    EXPECT_EQ(b->Template, next) << "the template chosen when the first segment began";
    // A full sine from 90 degrees returns to its start height.
    EXPECT_NEAR(chunk->Points->At(10).y, chunk->Points->At(0).y, 1e-4f);
    EXPECT_GT(chunk->Points->At(5).y, chunk->Points->At(0).y + 0.99f);
    // The slope answers the template at its samples.
    EXPECT_EQ(stt::Utf8(m_Slope->GetTemplateIdAt(9.5f)), "initial");
    EXPECT_EQ(stt::Utf8(m_Slope->GetTemplateIdAt(10.0f)), "next");
    SlopeChunk* second = ListAt(m_Slope->Chunks, 1);
    EXPECT_EQ(ListAt(second->Markers, 0)->Template, next);
    EXPECT_EQ(ListAt(second->Markers, 0)->LocalIndex, 0);
    EXPECT_EQ(ListAt(second->Markers, 1)->LocalIndex, 2) << "the 12-step segment from sample 10 ends at 22";
}

TEST_F(SlopeTerrainTest, TemplateBagWeightsAndMinimumDistance)
{
    SlopeTemplate* heavy = Shape("heavy", 10, 11);
    SlopeTemplate* light = Shape("light", 10, 11);
    heavy->Weight = 3;
    SlopeTemplate* none = Shape("none", 10, 11);
    none->Weight = 0;
    m_Slope->Templates = Shapes({heavy, light, none});
    m_Slope->RefillTemplateBag();
    std::map<SlopeTemplate*, int> counts;
    for (int32_t i = 0; i < ListCount(m_Slope->TemplateBag); ++i)
        ++counts[ListAt(m_Slope->TemplateBag, i)];
    EXPECT_EQ(ListCount(m_Slope->TemplateBag), 4);
    EXPECT_EQ(counts[heavy], 3);
    EXPECT_EQ(counts[light], 1);

    // A far template goes to the back of the bag until the run reaches it.
    SlopeTemplate* far = Shape("far", 10, 11, 500.0f);
    SlopeTemplate* near = Shape("near", 10, 11);
    m_Slope->Templates = Shapes({far});
    m_Slope->CurrentTemplate = Shape("current", 10, 11);
    m_Slope->DistanceOrigin = 100;
    m_Slope->TemplateStartDistance = 0;
    ListClear(m_Slope->TemplateBag);
    ListAdd(m_Slope->TemplateBag, far);
    ListAdd(m_Slope->TemplateBag, near);
    m_Slope->Generator.Origin = V(599.0f, 0.0f);
    m_Slope->ChooseNextTemplate();
    EXPECT_EQ(m_Slope->CurrentTemplate, near);
    EXPECT_EQ(m_Slope->TemplateStartDistance, 499);
    ASSERT_EQ(ListCount(m_Slope->TemplateBag), 1);
    EXPECT_EQ(ListAt(m_Slope->TemplateBag, 0), far);

    // Nothing qualifies: the bag is refilled and the current template kept.
    near->MinRun = 0.0f;
    m_Slope->ChooseNextTemplate();
    EXPECT_EQ(m_Slope->CurrentTemplate, near);
    EXPECT_EQ(ListCount(m_Slope->TemplateBag), 1);

    m_Slope->Generator.Origin = V(600.0f, 0.0f);
    m_Slope->ChooseNextTemplate();
    EXPECT_EQ(m_Slope->CurrentTemplate, far) << "distance 500 reached";
    EXPECT_EQ(ListCount(m_Slope->TemplateBag), 0);

    // Within MinRun of its start the current template stays.
    far->MinRun = 1000.0f;
    m_Slope->Generator.Origin = V(1599.0f, 0.0f);
    m_Slope->ChooseNextTemplate();
    EXPECT_EQ(m_Slope->CurrentTemplate, far);
}

TEST_F(SlopeTerrainTest, StreamingBuildsAndRecyclesOneChunkPerFrame)
{
    m_Slope->InitialTemplate = Shape("rolling", 10, 40);
    QE::Camera* camera = AddMainCamera(20.0f, 10.0f);
    m_Slope->Rebuild();
    Frame();
    EXPECT_EQ(Starts(m_Slope).front(), 0) << "nothing to do while the view stands still";
    EXPECT_EQ(ListCount(m_Slope->Chunks), 7);

    // The camera jumps far ahead: one chunk goes each frame and one comes.
    camera->get_transform()->set_position(V(500.0f, 10.0f, -10.0f));
    Frame();
    EXPECT_EQ(Starts(m_Slope), (std::vector<int32_t>{20, 40, 60, 80, 100, 120}));
    EXPECT_EQ(ListCount(m_Slope->ChunkPool), 1);
    Frame();
    EXPECT_EQ(Starts(m_Slope), (std::vector<int32_t>{40, 60, 80, 100, 120, 140}));
    EXPECT_FALSE(ListAt(m_Slope->ChunkPool, 0)->Root->get_activeInHierarchy());

    // At the title screen the slope in slot 0 stands still.
    GameController* controller = Script<GameController>(Track(NewGameObject("Controller")));
    ASSERT_EQ(GameController::get_Instance(), controller);
    controller->State = GameController::kStateTitle;
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Starts(m_Slope), (std::vector<int32_t>{40, 60, 80, 100, 120, 140}));
    controller->State = GameController::kStateMenu;
    Frame();
    EXPECT_EQ(Starts(m_Slope), (std::vector<int32_t>{60, 80, 100, 120, 140, 160}));

    // Disabling hands every chunk back; enabling and rebuilding starts anew.
    m_Slope->set_enabled(false);
    EXPECT_EQ(ListCount(m_Slope->Chunks), 0);
    EXPECT_EQ(ListCount(m_Slope->ChunkPool), 7);
    EXPECT_EQ(ListCount(m_Slope->TemplateBag), 0);
    m_Slope->set_enabled(true);
    m_Slope->Rebuild();
    EXPECT_EQ(Starts(m_Slope).front(), 480);
    EXPECT_EQ(ListCount(m_Slope->Chunks), 7);
}

TEST_F(SlopeTerrainTest, AFollowerBuildsOnlyAsFarAsItsLeaderAnswers)
{
    // The leader's terrain covers samples 0 .. 40, laid by hand: it has no
    // pool to stream with.
    ListClear(m_Slope->ChunkPool);
    AddFlatChunk(0, 0.0f);
    AddFlatChunk(20, 0.0f);
    Slope* follower = AddFollower(1);
    ASSERT_EQ(Slope::GetSlope(1), follower);
    follower->InitialTemplate = Shape("follow", 10, 11);
    AddMainCamera(20.0f, 10.0f);
    follower->Rebuild();
    // Each chunk needs the leader at its first point + 20 - stepsLeft + 11.
    const int32_t built = ListCount(follower->Chunks);
    EXPECT_GE(built, 1);
    EXPECT_LT(built, 7);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(ListCount(follower->Chunks), built) << "the leader has no terrain ahead: nothing built";

    AddFlatChunk(40, 0.0f);
    Frame();
    EXPECT_EQ(ListCount(follower->Chunks), built + 1) << "retried on the next frame";
    // Its heights keep near the leader's (base = leader height - start).
    float height = 0.0f;
    ASSERT_TRUE(follower->TryGetSurfaceHeight(1.0f, height));
}

TEST_F(SlopeTerrainTest, AnOccupiedSlotIsReportedAndOverwritten)
{
    Slope* second = Script<Slope>(Track(NewGameObject("Second")));
    EXPECT_EQ(Slope::GetSlope(0), second);
    EXPECT_EQ(scenetest::CountLog(std::string(GameLiterals::kSlopeSlotTaken) + "0"), 1);
}

TEST_F(SlopeTerrainTest, ChunkStripUvMirrorsBackAfterTheFirstTile)
{
    mrt::ArrayOf<QE::Vector2>* uvs = StripLayout::Uvs(20, true, 10.0f, 0.5f);
    ASSERT_EQ(uvs->Length(), 63);
    EXPECT_EQ(uvs->At(3 * 10).x, 1.0000001f);
    EXPECT_EQ(uvs->At(3 * 11).x, 0.9000001f);
    EXPECT_EQ(uvs->At(3 * 1).x, 0.1f);
    EXPECT_EQ(uvs->At(3 * 11 + 1).y, 0.5f);
    EXPECT_EQ(uvs->At(3 * 11 + 2).y, 0.0f);
    EXPECT_NEAR(uvs->At(3 * 20).x, 0.0f, 1e-5f) << "back at the start after the second tile";
    mrt::ArrayOf<QE::Vector2>* edge = StripLayout::Uvs(20, false, 10.0f, 0.5f);
    EXPECT_EQ(edge->At(2 * 11).x, 0.9000001f);
    EXPECT_EQ(edge->At(2 * 11 + 1).y, 0.0f);
}
} // namespace
