// A slope section building itself over the terrain through the frame loop:
// its columns and points, the ramps' offsets, a steep cut, the strips it
// shows when finished, and a rebuild after re-enabling; and the strip meshes.
#include "SlopeTestSupport.h"
#include "core/math/Random.h"
#include "game/gameplay/slope/MeshStrip.h"
#include "render/mesh/Mesh.h"

using namespace slopetest;

namespace
{
class SlopeSectionTest : public SlopeTest
{
protected:
    void SetUp() override
    {
        SlopeTest::SetUp();
        GetGlobalRandom()->Seed(55);
        // Terrain laid by hand: the slope has no pool to stream with.
        ListClear(m_Slope->ChunkPool);
    }
    // Terrain over samples 0 .. 240, at the height the function gives.
    void LayTerrain(const std::function<float(int32_t)>& height)
    {
        for (int32_t start = 0; start < 240; start += 20)
        {
            std::vector<float> heights;
            for (int32_t k = start; k <= start + 20; ++k)
                heights.push_back(height(k));
            AddChunk(start, heights);
        }
    }
    // A section at x, configured before it wakes and enabled.
    SlopeSection* Build(float x, float y = 0.0f, const std::function<void(SlopeSection*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Ridge"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        SlopeSection* section = Script<SlopeSection>(object);
        if (configure)
            configure(section);
        wrapper->get_transform()->set_position(V(x, y));
        wrapper->SetActive(true);
        return section;
    }
    static ::Mesh& Native(QE::Mesh* mesh) { return *static_cast<::Mesh*>(mesh->m_CachedPtr); }
};

// The planned steps size the section's strips and point lists as it wakes,
// and its ramps lie within them: a count past ten times the game's own, or
// ramps longer than the section, are named once and read as the defaults
// (or the most the section holds), and the section builds.
TEST_F(SlopeSectionTest, StoredStepCountsItCannotBeMadeOfAreNamedAndReadAsTheDefaults)
{
    LayTerrain([](int32_t) { return 2.0f; });
    const struct
    {
        const char* name;
        std::function<void(SlopeSection*)> damage;
        int32_t planned, start, end; // read
        const char* line;            // none when kept
    } cases[] = {
        {"a section of a billion steps", [](SlopeSection* s) { s->PlannedSteps = 1000000000; }, 200, 10, 4,
         "A value read in field PlannedSteps is damaged: the value 1000000000, which is none of its values 0 to 2000: "
         "it reads as 200"},
        {"a negative plan", [](SlopeSection* s) { s->PlannedSteps = -1; }, 200, 10, 4,
         "A value read in field PlannedSteps is damaged: the value -1, which is none of its values 0 to 2000: it reads "
         "as 200"},
        {"a start ramp longer than the section", [](SlopeSection* s) { s->StartSteps = 201; }, 200, 10, 4,
         "A value read in field StartSteps is damaged: the value 201, which is none of its values 0 to 200: it reads as "
         "10"},
        {"ramps longer than the section together", [](SlopeSection* s) { s->EndSteps = 191; }, 200, 10, 4,
         "A value read in field EndSteps is damaged: the value 191, which is none of its values 0 to 190: it reads as "
         "4"},
        {"the most steps", [](SlopeSection* s) { s->PlannedSteps = 2000; }, 2000, 10, 4, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        scenetest::ClearLog();
        SlopeSection* section = Build(0.0f, 0.0f, c.damage);
        EXPECT_EQ(section->PlannedSteps, c.planned);
        EXPECT_EQ(section->StartSteps, c.start);
        EXPECT_EQ(section->EndSteps, c.end);
        ASSERT_NE(section->Surface, nullptr);
        EXPECT_EQ(section->Surface->Length(), c.planned - c.start - c.end + 1);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(log[0].message, c.line);
        }
        section->get_gameObject()->SetActive(false);
    }
}

TEST_F(SlopeSectionTest, AFlatSlopeGivesTheFullSection)
{
    LayTerrain([](int32_t) { return 2.0f; });
    SlopeSection* section = Build(0.0f);
    ASSERT_EQ(ListCount(m_Slope->Sections), 1) << "registered as it was enabled";
    EXPECT_EQ(section->Surface->Length(), 187);
    EXPECT_EQ(section->FaceStrip->Vertices->Length(), 603);
    EXPECT_EQ(section->RimStrip->Vertices->Length(), 374);
    Frame();

    ASSERT_TRUE(section->IsFinished);
    EXPECT_EQ(section->EndStep, 200);
    EXPECT_EQ(section->PointCount, 187);
    EXPECT_EQ(section->FaceStrip->WriteIndex, 3 * 201) << "201 face columns";
    EXPECT_EQ(section->RimStrip->WriteIndex, 374);
    // Face u from 0 to 10 (ten repeats over 200 steps).
    EXPECT_EQ(section->FaceStrip->Uvs->At(0).x, 0.0f);
    EXPECT_NEAR(section->FaceStrip->Uvs->At(3 * 100 + 2).x, 5.0f, 1e-5f);
    EXPECT_NEAR(section->FaceStrip->Uvs->At(3 * 200).x, 10.0f, 1e-5f);

    // Step 0: offset 0, the face top on the surface; StartSteps: exactly d.
    ExpectNear(section->FaceStrip->Vertices->At(0), V(0.0f, 2.0f), 1e-5f);
    EXPECT_NEAR(section->FaceStrip->Uvs->At(0).y, 0.0f, 1e-6f);
    ExpectNear(section->Surface->At(0), V(10.0f, 12.0f), 1e-4f);
    ExpectNear(section->Underside->At(0), V(10.0f, 12.0f), 1e-4f);
    ExpectNear(section->Ground->At(0), V(10.0f, 2.0f), 1e-4f);
    EXPECT_NEAR(section->Surface->At(186).x, 196.0f, 1e-4f);
    EXPECT_EQ(section->Start.x, 10.0f);
    EXPECT_EQ(section->End.x, 196.0f);
    EXPECT_EQ(section->BoundsMin.x, 0.0f);
    EXPECT_EQ(section->BoundsMax.x, 200.0f);
    // Full mound: the face top only FaceDrop above the base top, the mound
    // strip's middle row pushed MoundBulge in depth.
    const int32_t k = 80 - 10;
    const float baseTop = section->Underside->At(k).y;
    EXPECT_GT(section->Surface->At(k).y, baseTop + 3.9f);
    const int32_t rimColumn = 2 * k;
    EXPECT_NEAR(section->RimStrip->Vertices->At(rimColumn).y, baseTop + 0.5f, 1e-4f);
    EXPECT_NEAR(section->MoundStrip->Vertices->At(3 * k + 1).z, -5.0f, 1e-4f);

    // The slope now answers from the ridge.
    float height = 0.0f;
    ASSERT_TRUE(m_Slope->TryGetSurfaceHeight(80.0f, height));
    EXPECT_NEAR(height, section->Surface->At(k).y, 1e-4f);
    // The strips uploaded what they hold.
    EXPECT_EQ(Native(section->FaceStrip->StripMesh).GetVertexCount(), 603u);

    // Re-enabled at a new position: a new build with the corners reset.
    section->set_enabled(false);
    EXPECT_EQ(ListCount(m_Slope->Sections), 0);
    section->get_transform()->set_position(V(30.0f, 0.0f));
    section->set_enabled(true);
    EXPECT_EQ(section->Start.x, FLT_MAX);
    EXPECT_EQ(section->BoundsMax.x, -FLT_MAX);
    EXPECT_FALSE(section->IsFinished);
    Frame();
    EXPECT_TRUE(section->IsFinished);
    EXPECT_EQ(section->Start.x, 40.0f);
    EXPECT_EQ(section->BoundsMin.x, 30.0f);
    EXPECT_EQ(section->PointCount, 187);
}

TEST_F(SlopeSectionTest, ASteepSlopeCutsTheSectionShort)
{
    // Flat up to sample 100, then falling 3 per unit (about 56 degrees).
    LayTerrain([](int32_t k) { return k <= 100 ? 0.0f : -3.0f * float(k - 100); });
    SlopeSection* section = Build(0.0f);
    Frame();
    ASSERT_TRUE(section->IsFinished);
    EXPECT_EQ(section->EndStep, 106);
    EXPECT_EQ(section->CurrentFallSteps, 2);
    EXPECT_EQ(section->PointCount, 102 - 10 + 1);
    EXPECT_EQ(section->StepIndex, 107);
    // The mound is gone two steps after the cut; the strips' finish filled
    // the remaining face columns from the last written one.
    const int32_t last = 3 * 106;
    QE::Vector3* face = section->FaceStrip->Vertices->Items();
    ExpectNear(face[3 * 150], face[last + 1], 0.0f);
    ExpectNear(face[3 * 200 + 2], face[last + 2], 0.0f);
    EXPECT_EQ(section->FaceStrip->WriteIndex, 603);
    EXPECT_NEAR(section->FaceStrip->Uvs->At(3 * 106).x, 5.0f, 1e-5f) << "r = floor(106 / 20)";
}

TEST_F(SlopeSectionTest, TheBuildWaitsForTerrain)
{
    AddFlatChunk(0, 0.0f, 20);
    SlopeSection* section = Build(0.0f);
    Frame();
    EXPECT_FALSE(section->IsFinished);
    EXPECT_EQ(section->StepIndex, 20);
    EXPECT_EQ(section->PointCount, 20 - 10);
    AddFlatChunk(20, 0.0f, 200);
    Frame();
    EXPECT_TRUE(section->IsFinished);
    EXPECT_EQ(section->PointCount, 187);
}

TEST_F(SlopeSectionTest, StripCountsAndU)
{
    struct Case
    {
        int32_t columns;
        bool threeRows;
        int64_t vertices;
        uint32_t indices;
    };
    for (Case c : {Case{186, false, 374, 1116}, Case{200, true, 603, 2400}})
    {
        MeshStrip* strip = MeshStrip::Create(Wrap<QE::GameObject>(m_SlopeObject)->get_transform(), mrt::StringNew("Strip"),
                                             c.columns, nullptr, 10, c.threeRows);
        EXPECT_EQ(strip->Vertices->Length(), c.vertices);
        EXPECT_EQ(Native(strip->StripMesh).GetSubMeshRecord(0).indexCount, c.indices);
        const int rows = c.threeRows ? 3 : 2;
        EXPECT_EQ(strip->Uvs->At(0).x, 0.0f);
        EXPECT_NEAR(strip->Uvs->At(rows * 3).x, 0.3f, 1e-6f);
        EXPECT_NEAR(strip->Uvs->At(rows * 3 + 1).y, c.threeRows ? 0.5f : 0.0f, 1e-6f);
        // Finish repeats the last column to the end.
        if (c.threeRows)
        {
            strip->AddColumn3(V(5, 6), V(7, 8), 1.0f);
            ExpectNear(strip->Vertices->At(1), V(6, 7, 1));
        }
        else
            strip->AddColumn2(V(1, 2), V(3, 4));
        strip->Finish();
        EXPECT_EQ(strip->WriteIndex, c.vertices);
        ExpectNear(strip->Vertices->At(c.vertices - 1), strip->Vertices->At(rows - 1), 0.0f);
        strip->Rewind();
        EXPECT_EQ(strip->WriteIndex, 0);
    }
}
} // namespace
