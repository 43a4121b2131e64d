// The slope object placer against the real object pool: the angle range,
// spacing and clusters of free rules, scheduled entries and clearances that
// stop the cursor, objects returning behind and far ahead of the view, and a
// section scattering its scenery through the main placer.
#include "SlopeTestSupport.h"
#include "core/math/Random.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include <algorithm>
#include <climits>
#include <functional>

using namespace slopetest;

namespace
{
// Gives each test a slope with hand-laid ground and a pool, plus helpers that build rules and a
// main placer. Tests either drive the cursor by hand through PlaceAtCursor or let Frame() run the
// placer's own walk, then read back the results with Placed().
class SlopeObjectPlacerTest : public SlopeTest
{
protected:
    void SetUp() override
    {
        SlopeTest::SetUp();
        // Gaps and clusters may draw on the shared generator, so a fixed seed keeps the draws the
        // same from run to run.
        GetGlobalRandom()->Seed(204);
        // Static state outlives a fixture. It is set up afresh here and again in TearDown, so that
        // the main placer of one test is not still registered in the next.
        SlopeObjectPlacer::StaticConstructor();
        // With no chunk pool to stream from, the ground is just what is laid here: fifteen flat
        // chunks at height 0, starting at 0, 20 .. 280 and covering x 0 .. 300.
        ListClear(m_Slope->ChunkPool);
        for (int32_t start = 0; start < 300; start += 20)
            AddFlatChunk(start, 0.0f);
        AddPool();
    }
    void TearDown() override
    {
        SlopeObjectPlacer::StaticConstructor();
        SlopeTest::TearDown();
    }

    // A rule placing the prop anywhere on flat ground, one unit long.
    PlacementRule* Rule(const std::function<void(PlacementRule*)>& configure = {})
    {
        PlacementRule* rule = Script<PlacementRule>(Track(NewGameObject("Rule")));
        rule->Prefabs = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), 1);
        rule->Prefabs->At(0) = Wrap<QE::GameObject>(&Track(NewGameObject("Prop")));
        // The upper end of the range stays at its default of 90, so flat ground at angle 0 is
        // accepted.
        rule->MinAngle = -90.0f;
        // High enough that the live limit does not interfere; the section test alone places 185
        // objects with one rule.
        rule->MaxLive = 1000;
        // Equal ends leave nothing to draw: the spacing is a known number the tests can check
        // against.
        rule->MinGap = rule->MaxGap = 1.0f;
        // Runs last, so a test's own settings replace the defaults above.
        if (configure)
            configure(rule);
        return rule;
    }
    // The main placer with the free rules, configured before it wakes.
    SlopeObjectPlacer* Placer(std::initializer_list<PlacementRule*> rules = {},
                              const std::function<void(SlopeObjectPlacer*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Placer"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        // The object must be inactive before the script is added. Otherwise the placer would wake
        // at once, before IsMain, the test's settings and RuleList are filled in.
        wrapper->SetActive(false);
        SlopeObjectPlacer* placer = Script<SlopeObjectPlacer>(object);
        placer->IsMain = true;
        if (configure)
            configure(placer);
        placer->RuleList = mrt::ArrayNewOf<PlacementRule*>(mrt::GetClass<PlacementRule>(), int64_t(rules.size()));
        int64_t i = 0;
        for (PlacementRule* rule : rules)
            placer->RuleList->At(i++) = rule;
        wrapper->SetActive(true);
        // A plain expectation: if another placer is still the main one the test fails, but the
        // helper still returns its placer.
        EXPECT_EQ(SlopeObjectPlacer::get_Main(), placer);
        return placer;
    }
    // The x of every live object of the rule (despawned ones wait inactive
    // in the pool's list until its next update), in increasing order.
    std::vector<float> Placed(SlopeObjectPlacer* placer, PlacementRule* rule)
    {
        std::vector<float> xs;
        RuleState* state = placer->EnsureState(rule);
        for (int32_t p = 0; p < ListCount(state->Pools); ++p)
        {
            GameObjectList* spawned = ListAt(state->Pools, p)->get_Spawned();
            for (int32_t k = 0; k < ListCount(spawned); ++k)
                if (ListAt(spawned, k)->get_activeInHierarchy())
                    xs.push_back(ListAt(spawned, k)->get_transform()->get_position().x);
        }
        // Objects are gathered pool by pool in list order, which need not follow x. Callers read
        // front() and back() as the extremes and subtract neighbours, so the order matters.
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    // Makes one attempt at a chosen sample without the frame loop. The cursor is overwritten on
    // each call, so a test can jump about freely, while the rule's state (last placement, cluster)
    // carries over from call to call. The angle is passed in rather than measured, and the default
    // limit of INT_MAX leaves the attempt unbounded ahead.
    QE::GameObject* PlaceAtCursor(SlopeObjectPlacer* placer, PlacementRule* rule, int32_t cursor, int32_t flags = 0,
                                  float angle = 0.0f, int32_t limit = INT_MAX)
    {
        placer->Cursor = cursor;
        SlopeLocation* location = m_Slope->GetLocationAt(float(cursor));
        return placer->TryPlaceRule(rule, m_Slope, limit, flags, location, 0.0f, V(0, 1), angle);
    }
};

TEST_F(SlopeObjectPlacerTest, AngleRangeSpacingAndClusters)
{
    PlacementRule* steep = Rule([](PlacementRule* r) { r->MinAngle = 30.0f; });
    SlopeObjectPlacer* placer = Placer();
    EXPECT_EQ(PlaceAtCursor(placer, steep, 10), nullptr) << "flat ground is outside 30 .. 90";
    QE::GameObject* placed = PlaceAtCursor(placer, steep, 10, kPlaceIgnoreAngle);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->get_transform()->get_parent(), placer->Container);
    // Of the two attempts just one counts as live: the refused one left nothing behind.
    EXPECT_EQ(SlopeObjectPlacer::CountLive(placer->EnsureState(steep)), 1);

    // Not clustered, length 2, spacing 25.
    PlacementRule* spaced = Rule([](PlacementRule* r) {
        r->Length = 2;
        r->MinGap = r->MaxGap = 25.0f;
    });
    ASSERT_NE(PlaceAtCursor(placer, spaced, 40), nullptr);
    // The object starts at 40 and is 2 long, so it ends at 42. The cursor then goes one EmptyStep
    // further, to 43, which is where the loop below begins.
    EXPECT_EQ(placer->LastEnd, 42);
    EXPECT_EQ(placer->Cursor, 42 + placer->EmptyStep);
    // Spacing is measured from start to start: 64 - 40 = 24 is still refused and 65 - 40 = 25 is
    // accepted. Measured from the end at 42, the first accepted sample would have been 67.
    for (int32_t c = 43; c < 65; ++c)
        EXPECT_EQ(PlaceAtCursor(placer, spaced, c), nullptr) << c;
    EXPECT_NE(PlaceAtCursor(placer, spaced, 65), nullptr);

    // A cluster continues SpaceBefore apart while the draw stays under the
    // chance, and ends (without placing) when found too far on.
    PlacementRule* cluster = Rule([](PlacementRule* r) {
        r->Clustered = true;
        // A chance of 1 keeps the draw from ending the cluster, so here it can end by distance
        // alone.
        r->ClusterChance = 1.0f;
        r->SpaceBefore = 2;
        r->MinGap = r->MaxGap = 30.0f;
    });
    ASSERT_NE(PlaceAtCursor(placer, cluster, 100), nullptr);
    EXPECT_TRUE(placer->EnsureState(cluster)->InCluster);
    // 100 + Length 1 + SpaceBefore 2 = 103. Inside a cluster the gap after an object is
    // SpaceBefore, not the spacing of 30.
    EXPECT_EQ(placer->Cursor, 103);
    ASSERT_NE(PlaceAtCursor(placer, cluster, 103), nullptr) << "inside the cluster the spacing does not apply";
    EXPECT_EQ(placer->Cursor, 106);
    // The last object started at 103, and 110 - 103 = 7 is more than the 3 a cluster member may
    // lie away. The attempt closes the cluster but places nothing itself.
    EXPECT_EQ(PlaceAtCursor(placer, cluster, 110), nullptr) << "7 > SpaceBefore + Length";
    EXPECT_FALSE(placer->EnsureState(cluster)->InCluster);
    // 112 - 103 = 9. The distance still counts from the cluster's last object, so closing the
    // cluster does not clear the way for a new one.
    EXPECT_EQ(PlaceAtCursor(placer, cluster, 112), nullptr) << "back to the rule's spacing of 30";

    // Excluded templates with no terrain under the cursor: refused.
    PlacementRule* picky = Rule([](PlacementRule* r) {
        r->ExcludedTemplates = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 1);
        r->ExcludedTemplates->At(0) = mrt::StringNew("cliff");
    });
    // The cursor is set by hand because sample 1000 lies far beyond the ground, which ends at 300,
    // and the null location is passed directly. Clearing LastEnd keeps the ends left by the
    // earlier rules out of the result.
    placer->Cursor = 1000;
    placer->LastEnd = 0;
    // Without a location the template under the cursor cannot be compared with the excluded ones,
    // and the rule is refused rather than let through. The angle is ignored so that it cannot be
    // the cause.
    EXPECT_EQ(placer->TryPlaceRule(picky, m_Slope, INT_MAX, kPlaceIgnoreAngle, nullptr, 0.0f, V(0, 1), 0.0f), nullptr);
    EXPECT_NE(PlaceAtCursor(placer, picky, 200), nullptr) << "the flat template is not excluded";
}

TEST_F(SlopeObjectPlacerTest, FreeRulesKeepApartThroughTheFrameLoop)
{
    PlacementRule* spaced = Rule([](PlacementRule* r) {
        r->Length = 2;
        r->MinGap = r->MaxGap = 25.0f;
    });
    SlopeObjectPlacer* placer = Placer({spaced});
    AddMainCamera(20.0f, 10.0f); // view x 0 .. 40
    Frame();
    const std::vector<float> xs = Placed(placer, spaced);
    // One frame fills the whole stretch. With a start at 0 and 25 between starts, the walk up to
    // 140 has room for 0, 25, 50, 75, 100 and 125; the test asks for four at least.
    ASSERT_GE(xs.size(), 4u);
    EXPECT_EQ(xs.front(), 0.0f) << "the cursor starts StartLead before the view; nothing before MinX";
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_GE(xs[i] - xs[i - 1], 25.0f);
    // The view's forward edge is 40 and AheadUnits defaults to 100.
    EXPECT_GE(placer->Cursor, 140) << "placed up to the forward edge plus AheadUnits";
    EXPECT_LT(xs.back(), 141.0f);
}

// The cursor's stored steps as a level stores them: a step of no unit (or
// back) where nothing is placed never ends the walk ahead, and distances
// past ten times the game's own overflow the cursor's sums. Each is named
// once and reads as its default; the walk ahead then ends in the frame.
TEST_F(SlopeObjectPlacerTest, StoredStepsTheCursorCannotWalkWithAreNamedAndReadAsTheDefaults)
{
    const struct
    {
        const char* name;
        std::function<void(SlopeObjectPlacer*)> damage;
        // The four values expected on the placer after it wakes. A damaged field falls back to its
        // own default and leaves the other three alone.
        int32_t emptyStep, aheadUnits, startLead, lagLimit; // read
        const char* line;                                   // none when kept
    } cases[] = {
        {"no step", [](SlopeObjectPlacer* p) { p->EmptyStep = 0; }, 1, 100, 5, 100,
         "A value read in field EmptyStep is damaged: the value 0, which is none of its values 1 to 1000: it reads as 1"},
        {"a step back", [](SlopeObjectPlacer* p) { p->EmptyStep = -1; }, 1, 100, 5, 100,
         "A value read in field EmptyStep is damaged: the value -1, which is none of its values 1 to 1000: it reads as "
         "1"},
        {"a walk far past the ground", [](SlopeObjectPlacer* p) { p->AheadUnits = 999999; }, 1, 100, 5, 100,
         "A value read in field AheadUnits is damaged: the value 999999, which is none of its values 0 to 1000: it "
         "reads as 100"},
        {"a lead that overflows", [](SlopeObjectPlacer* p) { p->StartLead = INT_MAX; }, 1, 100, 5, 100,
         "A value read in field StartLead is damaged: the value 2147483647, which is none of its values -1000 to "
         "1000: it reads as 5"},
        {"a lag that overflows", [](SlopeObjectPlacer* p) { p->LagLimit = INT_MIN; }, 1, 100, 5, 100,
         "A value read in field LagLimit is damaged: the value -2147483648, which is none of its values 0 to 1000: it "
         "reads as 100"},
        {"the edges",
         [](SlopeObjectPlacer* p) {
             // Both ends of the ranges are included: these values are kept as they are and log
             // nothing. StartLead alone may be negative.
             p->EmptyStep = 1000;
             p->AheadUnits = 0;
             p->StartLead = -1000;
             p->LagLimit = 1000;
         },
         1000, 0, -1000, 1000, nullptr},
    };
    AddMainCamera(20.0f, 10.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lets the new placer of this case become the main one, which Placer() checks.
        SlopeObjectPlacer::StaticConstructor();
        scenetest::ClearLog();
        SlopeObjectPlacer* placer = Placer({Rule()}, c.damage);
        EXPECT_EQ(placer->EmptyStep, c.emptyStep);
        EXPECT_EQ(placer->AheadUnits, c.aheadUnits);
        EXPECT_EQ(placer->StartLead, c.startLead);
        EXPECT_EQ(placer->LagLimit, c.lagLimit);
        // Taken before the frame runs, so the count covers only what waking the placer logged.
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // Must stop the test on a mismatch, since log[0] is read next.
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(log[0].message, c.line);
        }
        Frame();
        // 140 for the cases that fall back to the defaults. For the edges it is 40 + 0, and a lead
        // of -1000 already starts the cursor beyond that.
        EXPECT_GE(placer->Cursor, 40 + placer->AheadUnits) << "walked to the forward edge plus AheadUnits";
        // Returns this case's objects and keeps its placer from running in the next case's frame.
        placer->set_enabled(false);
    }
}

TEST_F(SlopeObjectPlacerTest, ScheduledEntriesAndClearancesStopTheCursor)
{
    PlacementRule* free = Rule();
    PlacementRule* fixed = Rule([](PlacementRule* r) { r->SpaceBefore = 3; });
    SlopeObjectPlacer* placer = Placer({free});
    // The entry must land exactly on 120, with its SpaceBefore of 3 kept free in front of it. Free
    // objects are 1 long and so have to end by 117.
    placer->Schedule(fixed, kPlaceIgnoreAngle, 120);
    placer->AddClearance(V(50.0f, 0.0f), V(60.5f, 0.0f));
    AddMainCamera(20.0f, 10.0f);
    Frame();

    EXPECT_EQ(Placed(placer, fixed), (std::vector<float>{120.0f}));
    EXPECT_EQ(ListCount(placer->Scheduled), 0);
    const std::vector<float> xs = Placed(placer, free);
    for (float x : xs)
    {
        EXPECT_FALSE(x >= 117.0f && x < 120.0f) << x << ": reaches past 117";
        EXPECT_FALSE(x >= 50.0f && x < 61.0f) << x << ": inside the clearance";
    }
    // 116 is the last start that fits, as 116 + 1 = 117. The walk does reach it: after the
    // clearance it goes 62, 64, 66 and so on, one unit of length and one of step each time. The
    // absence of objects from 117 on is therefore due to the entry.
    EXPECT_NE(std::find(xs.begin(), xs.end(), 116.0f), xs.end());
    // The clearance's end at 60.5 is rounded up to 61, and one more unit gives 62.
    EXPECT_NE(std::find(xs.begin(), xs.end(), 62.0f), xs.end()) << "SpaceBefore after the clearance's end";
    EXPECT_EQ(ListCount(placer->Clearances), 0);

    // A clearance not under a section pushes the cursor to CeilToInt(To.x).
    placer->Cursor = 200;
    placer->LastEnd = 150;
    // With no free rules left, the clearance alone moves the cursor.
    ListClear(placer->Rules);
    placer->AddClearance(V(200.0f, 0.0f), V(210.2f, 0.0f));
    // The forward edge of 112 plus AheadUnits of 100 gives the bound of 212. The clearance ends at
    // 210.2, rounded up to 211, and the step after it puts the cursor on 212, which ends the walk.
    placer->PlaceAhead(m_Slope, 200, 112); // runs while the cursor is below 212
    EXPECT_EQ(placer->LastEnd, 211);
    EXPECT_EQ(placer->Cursor, 212);
    // One already behind LastEnd is not recorded.
    placer->AddClearance(V(205.0f, 0.0f), V(211.0f, 0.0f));
    EXPECT_EQ(ListCount(placer->Clearances), 0);
}

TEST_F(SlopeObjectPlacerTest, ObjectsAheadReturnBeyondTheCursorAndTheForwardWindow)
{
    PlacementRule* rule = Rule();
    SlopeObjectPlacer* placer = Placer();
    // Needed for a direct placement at these spots: two lie at negative x, and the rule's own
    // checks are not what is tested here.
    const int32_t all = kPlaceIgnoreMinX | kPlaceIgnoreAngle | kPlaceIgnoreMaxLive | kPlaceIgnoreSpacing;
    for (float x : {-60.0f, -40.0f, 430.0f, 500.0f})
        ASSERT_NE(placer->TryPlaceAt(rule, all, V(x, 0.0f), QE::Quaternion::get_identity()), nullptr);
    placer->Cursor = 600;
    placer->DespawnOutOfRange(0, 40);
    EXPECT_EQ(Placed(placer, rule), (std::vector<float>{-40.0f, 430.0f, 500.0f})) << "ahead but not past the cursor";
    // Now both 430 and 500 are past the cursor, yet only 500 returns. An object ahead has to be
    // past the cursor and outside the forward window as well; 430 is still inside that window.
    placer->Cursor = 0;
    placer->DespawnOutOfRange(0, 40);
    EXPECT_EQ(Placed(placer, rule), (std::vector<float>{-40.0f, 430.0f}));
    // TryPlaceAt keeps the rule's spacing (MinGap 1 from the last, 500) unless told otherwise.
    EXPECT_EQ(placer->TryPlaceAt(rule, 0, V(500.4f, 0.0f), QE::Quaternion::get_identity()), nullptr);
    EXPECT_NE(placer->TryPlaceAt(rule, kPlaceIgnoreSpacing, V(500.4f, 0.0f), QE::Quaternion::get_identity()), nullptr);
    // Disabling returns everything and forgets the cursor.
    placer->set_enabled(false);
    EXPECT_EQ(Placed(placer, rule).size(), 0u);
    EXPECT_EQ(placer->Cursor, int32_t(SlopeObjectPlacer::kNotStarted));
}

TEST_F(SlopeObjectPlacerTest, SegmentStartsPlaceTheTemplatesPropAndReserveTheSegment)
{
    SlopeTemplate* shape = Template("props");
    shape->MinSteps = 12;
    // The upper bound is excluded, so 12 and 13 always give 12 steps and the reserved stretch has
    // a known end: 300 + 12 = 312.
    shape->MaxSteps = 13;
    // Flat ground would fail this range, so a placed prop proves that the segment start skips the
    // angle check.
    shape->PropRule = Rule([](PlacementRule* r) { r->MinAngle = 45.0f; });
    shape->ReserveClearance = true;
    m_Slope->CurrentTemplate = shape;
    m_Slope->StartSegment(300, V(300.0f, 0.0f));
    EXPECT_EQ(scenetest::CountLog(GameLiterals::kSlopeNoMainPlacer), 1) << "no main placer yet: skipped";

    SlopeObjectPlacer* placer = Placer();
    // Set again so that the second start uses this template, whatever the first start left as the
    // current one.
    m_Slope->CurrentTemplate = shape;
    m_Slope->StartSegment(300, V(300.0f, 0.0f));
    EXPECT_EQ(Placed(placer, shape->PropRule), (std::vector<float>{300.0f})) << "flags -1 ignore the angle";
    ASSERT_EQ(ListCount(placer->Clearances), 1);
    EXPECT_EQ(ListAt(placer->Clearances, 0)->To.x, 312.0f);
    EXPECT_EQ(scenetest::CountLog(GameLiterals::kSlopeNoMainPlacer), 1) << "still said once";
}

TEST_F(SlopeObjectPlacerTest, SectionSceneryNeedsNeighboursOnBothSides)
{
    SlopeObjectPlacer* placer = Placer();
    // With no space before, a length of 1 and a gap of 1, objects may stand on neighbouring
    // samples.
    PlacementRule* scenery = Rule([](PlacementRule* r) { r->SpaceBefore = 0; });
    Quarn::GameObject& object = Track(NewGameObject("Ridge"));
    QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
    // Kept inactive so that GroundScenery is in place before the section wakes and builds.
    wrapper->SetActive(false);
    SlopeSection* section = Script<SlopeSection>(object);
    section->GroundScenery = scenery;
    wrapper->SetActive(true);
    AddMainCamera(20.0f, 10.0f);
    Frame();
    ASSERT_TRUE(section->IsFinished);
    const std::vector<float> xs = Placed(placer, scenery);
    ASSERT_FALSE(xs.empty());
    EXPECT_GE(xs.front(), 11.0f) << "index 0 has no left neighbour";
    EXPECT_LE(xs.back(), 195.0f) << "index 186 has no right neighbour";
    // The section's points run from index 0 at x = 10 to index 186 at x = 196. Indices 1 to 185
    // have both neighbours, giving one object per unit from 11 to 195.
    EXPECT_EQ(xs.size(), 185u);
    // The ramps became clearances of the main placer (ahead of its cursor).
    EXPECT_GE(ListCount(placer->Clearances), 1);
}
} // namespace
