// The slope-side spawners and item gates: rows through the main placer,
// objects scattered on suitable ground, decoration in a box around the
// player, and gates that show by the player's items.
#include "SpawnerTestSupport.h"
#include "game/gameplay/world/AmbientSpawner.h"
#include "game/gameplay/world/ItemGate.h"
#include "game/gameplay/world/RowPlacer.h"
#include "game/gameplay/world/SlopeScatter.h"

namespace spawnertest
{
namespace
{
// Runs rows, scatters, ambient spawners and item gates against a small world and checks where
// their objects land and when they go away. The tests configure a component through Add, let it
// work on enabling or in Frame, and then read either the live instances of a prefab or the
// spawner's own Items array, of which only the first Count entries are in use. Ground, player and
// run state must be in place before the component that reads them is enabled or stepped. Limits
// are probed on both sides, for example at 100 and 100.5 units.
std::vector<float> Xs(const std::vector<QE::GameObject*>& objects)
{
    std::vector<float> xs;
    for (QE::GameObject* object : objects)
        xs.push_back(object->get_transform()->get_position().x);
    std::sort(xs.begin(), xs.end());
    return xs;
}
} // namespace

TEST_F(SpawnerTest, APropRowMakesOneAttemptPerRuleExtentAlongItsRightAxis)
{
    QE::GameObject* prefab = Prefab("Fence");
    // The extent of one attempt is SpaceBefore plus Length, here 1 + 2 = 3.
    PlacementRule* rule = Rule(prefab, [](PlacementRule* r) {
        r->SpaceBefore = 1;
        r->Length = 2;
    });
    struct Case
    {
        float angle;
        Vector3 step;
    };
    // Turning by 90 degrees about z points the object's right axis along +y, so the same row
    // climbs instead of running along x.
    for (const Case& c : {Case{0.0f, V(3.0f, 0.0f)}, Case{90.0f, V(0.0f, 3.0f)}})
    {
        SCOPED_TRACE(c.angle);
        Quarn::GameObject& object = Track(NewGameObject("Row"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        // The object stays inactive until rule, flags, chance and transform are set, because the
        // row places its objects on activation; the live objects are read right after
        // SetActive(true), without a frame.
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(V(5.0f, 1.0f));
        wrapper->get_transform()->set_rotation(QE::Quaternion::AngleAxis(c.angle, V(0.0f, 0.0f, 1.0f)));
        PropRow* row = Script<PropRow>(object);
        row->Rule = rule;
        row->Flags = -1;
        row->Chance = 1.0f;
        wrapper->SetActive(true);
        // Length 10 in steps of 3: attempts at 0, 3, 6 and 9.
        std::vector<QE::GameObject*> live = Live(prefab);
        ASSERT_EQ(live.size(), 4u);
        // The third object, i = 2, is expected at (11, 1) for angle 0 and at (5, 7) for 90
        // degrees.
        for (size_t i = 0; i < live.size(); ++i)
            ExpectNear(live[i]->get_transform()->get_position(), V(5.0f, 1.0f) + c.step * float(i));
        // Both cases share one prefab, so the first row's four objects must be gone before the
        // second case counts its own.
        ObjectPool::DespawnAll();
        m_Pool->Update();
    }
}

TEST_F(SpawnerTest, APropRowPlacesNothingBeforeARunAndOnceForARuleWithoutExtent)
{
    QE::GameObject* prefab = Prefab("Fence");
    // With an extent of 0 a walk along the row would never advance, so such a rule has to end
    // after one attempt.
    PlacementRule* point = Rule(prefab, [](PlacementRule* r) {
        r->SpaceBefore = 0;
        r->Length = 0;
    });
    m_Controller->State = GameController::kStateTitle;
    Add<PropRow>("Row", [&](PropRow* r) {
        r->Rule = point;
        r->Flags = -1;
        r->Chance = 1.0f;
    });
    EXPECT_TRUE(Live(prefab).empty());
    // The state must change before the second Add, as the row decides while it is being enabled.
    // The final count of 1 also shows that the first row did not catch up.
    m_Controller->State = GameController::kStatePlaying;
    Add<PropRow>("Row", [&](PropRow* r) {
        r->Rule = point;
        r->Flags = -1;
        r->Chance = 1.0f;
    });
    EXPECT_EQ(Live(prefab).size(), 1u);
}

TEST_F(SpawnerTest, ARowFollowsTheGroundAndIsCompletedAsTheTerrainGrows)
{
    QE::GameObject* prefab = Prefab("Post");
    PlacementRule* rule = Rule(prefab, [](PlacementRule* r) {
        r->SpaceBefore = 0;
        r->Length = 2;
        r->HeightOffset = 0.5f;
        r->AlignToSurface = false;
    });
    auto configure = [&](RowPlacer* r) {
        r->Rule = rule;
        r->Flags = -1;
        r->MaxCount = 8;
    };
    // Enabled before the run: no row, not even over later frames.
    m_Controller->State = GameController::kStateMenu;
    // This row stays in the scene at the same place as the later one, so the empty result after
    // two frames shows that starting the run does not wake it.
    Add<RowPlacer>("Early", configure, true, V(30.0f, 5.0f));
    Frame();
    m_Controller->State = GameController::kStatePlaying;
    Frame();
    EXPECT_TRUE(Live(prefab).empty());

    RowPlacer* row = Add<RowPlacer>("Row", configure, true, V(30.0f, 5.0f));
    const size_t before = Live(prefab).size();
    // With a spacing of 2 the posts at 30, 32, 34, 36 and 38 stand on the ground. The upper bound
    // is loose, as only a full row of 8 would be wrong here.
    EXPECT_GE(before, 5u);
    EXPECT_LT(before, 8u) << "the ground ends at x 40";
    // The height is the ground's 0 plus the offset 0.5; the row's own y of 5 plays no part.
    for (QE::GameObject* placed : Live(prefab))
        EXPECT_FLOAT_EQ(placed->get_transform()->get_position().y, 0.5f);

    AddFlatChunk(40, 0.0f, 40);
    Frame();
    EXPECT_EQ(row->Count, 8);
    // The row resumes where the ground ended: the eighth post is at 30 + 7 * 2 = 44, with no post
    // doubled or left out at the seam.
    EXPECT_EQ(Xs(Live(prefab)), (std::vector<float>{30, 32, 34, 36, 38, 40, 42, 44}));
    Frame();
    EXPECT_EQ(Live(prefab).size(), 8u) << "a complete row stays complete";
}

TEST_F(SpawnerTest, AScatterNeverPlacesAtExactlyItsMinimumAngle)
{
    // Flat ground has the signed angle 0: the minimum is exclusive, the
    // maximum inclusive.
    AddFlatChunk(40, 0.0f, 160);
    QE::GameObject* prefab = Prefab("Tree");
    StandIn(V(0.0f, 0.5f));
    struct Case
    {
        float minAngle, maxAngle;
        bool places;
    };
    // For the flat angle 0, the range 0 to 90 fails on the minimum, -1 to 0 passes because the
    // maximum counts, and -1 to -0.5 fails on the maximum.
    for (const Case& c : {Case{0.0f, 90.0f, false}, Case{-1.0f, 0.0f, true}, Case{-1.0f, -0.5f, false}})
    {
        SCOPED_TRACE(c.minAngle);
        SlopeScatter* scatter = Add<SlopeScatter>("Scatter", [&](SlopeScatter* s) {
            s->Prefabs = Objects({prefab});
            s->MinAngle = c.minAngle;
            s->MaxAngle = c.maxAngle;
            s->HeightOffset = 2.0f;
        });
        Frame();
        EXPECT_EQ(scatter->Count > 0, c.places);
        // This holds for the refusing cases too: a refused attempt still moves LastX forward.
        EXPECT_GE(scatter->LastX, 60.0f) << "attempts run up to the window's end";
        for (int32_t i = 0; i < scatter->Count; ++i)
        {
            const Vector3 at = scatter->Items->Items()[i]->get_transform()->get_position();
            EXPECT_GE(at.x, 20.0f);
            EXPECT_LT(at.x, 100.0f);
            EXPECT_FLOAT_EQ(at.y, 2.0f);
        }
        // Switched off so that this scatter does not go on placing the shared prefab during the
        // next case's frame.
        scatter->get_gameObject()->SetActive(false);
    }
}

TEST_F(SpawnerTest, ScatteredObjectsFarBehindThePlayerReturnAndTheArrayStaysCompact)
{
    AddFlatChunk(40, 0.0f, 400);
    QE::GameObject* prefab = Prefab("Tree");
    Player* player = StandIn(V(0.0f, 0.5f));
    SlopeScatter* scatter = Add<SlopeScatter>("Scatter", [&](SlopeScatter* s) {
        s->Prefabs = Objects({prefab});
        // A minimum below 0 is needed for flat ground to be accepted at all.
        s->MinAngle = -1.0f;
        s->MaxCount = 3;
    });
    Frame();
    ASSERT_EQ(scatter->Count, 3) << "at most MaxCount";
    // The pointers are kept now because the array is compacted later and the indices will shift.
    QE::GameObject* first = scatter->Items->Items()[0];
    QE::GameObject* second = scatter->Items->Items()[1];
    QE::GameObject* third = scatter->Items->Items()[2];
    // One object destroyed by someone else is dropped without a return.
    DestroyNow(*Engine<Quarn::GameObject>(second));
    // The first one more than 100 behind returns; the third, 100 or less
    // behind, stays.
    player->get_transform()->set_position(V(first->get_transform()->get_position().x + 100.5f, 0.5f));
    // Guards the setup: with the first object at 20 the player stands at 120.5, so the third must
    // be at 20.5 or beyond to count as near enough.
    ASSERT_LE(player->get_transform()->get_position().x - third->get_transform()->get_position().x, 100.0f);
    Frame();
    // Compared with Count and not with a fixed number, since the same frame may fill the freed
    // places again.
    EXPECT_EQ(Xs(Live(prefab)).size(), size_t(scatter->Count));
    EXPECT_FALSE(first->get_activeInHierarchy());
    bool thirdKept = false;
    for (int32_t i = 0; i < scatter->Count; ++i)
    {
        // Each entry below Count has to be a living object, so the destroyed one may not linger in
        // the array.
        EXPECT_TRUE(QE::Object::op_Implicit(scatter->Items->Items()[i]));
        EXPECT_NE(scatter->Items->Items()[i], first);
        thirdKept = thirdKept || scatter->Items->Items()[i] == third;
    }
    EXPECT_TRUE(thirdKept);
}

TEST_F(SpawnerTest, AmbientObjectsStayAtThePlayersHeightInsideTheBox)
{
    QE::GameObject* prefab = Prefab("Cloud");
    StandIn(V(10.0f, 7.0f));
    AmbientSpawner* spawner = Add<AmbientSpawner>("Ambient", [&](AmbientSpawner* a) { a->Prefabs = Objects({prefab}); });
    Frame();
    ASSERT_GT(spawner->Count, 0);
    for (int32_t i = 0; i < spawner->Count; ++i)
    {
        const Vector3 at = spawner->Items->Items()[i]->get_transform()->get_position();
        EXPECT_FLOAT_EQ(at.y, 7.0f);
        // The player is at x 10, so the box reaches from 20 to 50 ahead of it in x; the z range is
        // 50 to 100.
        EXPECT_GE(at.x, 30.0f);
        EXPECT_LT(at.x, 60.0f);
        EXPECT_GE(at.z, 50.0f);
        EXPECT_LE(at.z, 100.0f);
    }
    // LastPosition has to follow the newest object, which is the last entry in use.
    EXPECT_EQ(spawner->LastPosition.x, spawner->Items->Items()[spawner->Count - 1]->get_transform()->get_position().x);
}

TEST_F(SpawnerTest, AmbientObjectsReturnOnceTooFarBehindAboveOrBelowTheCamera)
{
    QE::GameObject* prefab = Prefab("Cloud");
    StandIn(V(0.0f, 0.0f));
    AmbientSpawner* spawner = Add<AmbientSpawner>("Ambient", [&](AmbientSpawner* a) {
        a->Prefabs = Objects({prefab});
        // One object at most and a fixed step leave a single cloud to measure the camera distances
        // from.
        a->MaxCount = 1;
        a->MinStep = V(20.0f, 0.0f, 0.0f);
        a->MaxStep = V(20.0f, 0.0f, 0.0f);
    });
    Frame();
    ASSERT_EQ(spawner->Count, 1);
    QE::GameObject* cloud = spawner->Items->Items()[0];
    const Vector3 at = cloud->get_transform()->get_position();
    struct Case
    {
        Vector3 camera;
        bool stays;
    };
    // Exactly 100 behind and 100 below the camera still stays, and so does a cloud 500 ahead and
    // 100 above it, as distance ahead is not limited. The removing case comes last because it
    // takes the cloud away.
    for (const Case& c : {Case{V(at.x + 100.0f, at.y + 100.0f), true}, Case{V(at.x - 500.0f, at.y - 100.0f), true},
                          Case{V(at.x, at.y + 100.5f), false}})
    {
        m_Camera->get_transform()->set_position(V(c.camera.x, c.camera.y, -10.0f));
        // Called directly instead of through a frame, so Count shows the removal alone and nothing
        // can refill it.
        spawner->DespawnFar();
        EXPECT_EQ(spawner->Count == 1, c.stays) << c.camera.x << ", " << c.camera.y;
    }
    // Puts the removed cloud back into slot 0 so that distance behind can be tested at equal
    // height, where x alone can cause the removal.
    spawner->Count = 1;
    spawner->Items->Items()[0] = cloud;
    m_Camera->get_transform()->set_position(V(at.x + 100.5f, at.y, -10.0f));
    spawner->DespawnFar();
    EXPECT_EQ(spawner->Count, 0) << "more than 100 behind";
}

TEST_F(SpawnerTest, AnItemGateShowsOnlyForASelectedItemAtAPositiveX)
{
    Item* item = Add<Item>("Hat");
    Item* other = Add<Item>("Scarf");
    AddItems("looks", {item, other}, item);
    struct Case
    {
        float x;
        Item* gateItem;
        bool alternative;
        bool shown;
    };
    // The first two cases fail on x, which must be above 0, the third on an item that is not
    // selected, and the fourth passes both. The last one checks that a gate without an alternative
    // still hides its object.
    for (const Case& c : {Case{0.0f, item, true, false}, Case{-3.0f, item, true, false}, Case{5.0f, other, true, false},
                          Case{5.0f, item, true, true}, Case{0.0f, item, false, false}})
    {
        SCOPED_TRACE(c.x);
        QE::GameObject* shown = Prefab("Shown");
        QE::GameObject* alternative = c.alternative ? Prefab("Alternative") : nullptr;
        Add<ItemGate>("Gate", [&](ItemGate* g) {
            g->Item = c.gateItem;
            // A chance of 1 takes the random draw out, leaving position and selection to decide.
            g->Chance = 1.0f;
            g->Shown = shown;
            g->Alternative = alternative;
        }, true, V(c.x, 0.0f));
        EXPECT_EQ(shown->get_activeInHierarchy(), c.shown);
        if (alternative != nullptr)
        {
            // One of the two objects is active at a time, never both and never neither.
            EXPECT_EQ(alternative->get_activeInHierarchy(), !c.shown);
        }
    }
}

TEST_F(SpawnerTest, AnItemGateDrawsAgainOnEverySelectionChangeWhileEnabled)
{
    Item* item = Add<Item>("Hat");
    ItemManager* items = AddItems("looks", {item}, item);
    QE::GameObject* shown = Prefab("Shown");
    QE::GameObject* alternative = Prefab("Alternative");
    ItemGate* gate = Add<ItemGate>("Gate", [&](ItemGate* g) {
        g->Item = item;
        g->Chance = 1.0f;
        g->Shown = shown;
        g->Alternative = alternative;
    }, true, V(5.0f, 0.0f));
    ASSERT_TRUE(shown->get_activeInHierarchy());
    // The event is static and shared by all gates, so a count of 1 shows that enabling subscribed
    // this gate once.
    EXPECT_EQ(mrt::DelegateEntryCount(ItemManager::Statics().ItemChanged), 1);

    // The stored selection is changed before the event is raised and agrees with its argument, so
    // a listener finds the same answer in both.
    items->Groups->Items()[0]->SelectedItem = nullptr;
    items->RaiseItemChanged(nullptr);
    EXPECT_FALSE(shown->get_activeInHierarchy());
    EXPECT_TRUE(alternative->get_activeInHierarchy());

    gate->set_enabled(false);
    // Removing the last handler leaves a null delegate, which shows that disabling took the gate's
    // subscription out.
    EXPECT_EQ(ItemManager::Statics().ItemChanged, nullptr);
    // An enabled gate would show its object again for this selection, so the object staying hidden
    // proves that the event did not reach it.
    items->Groups->Items()[0]->SelectedItem = item;
    items->RaiseItemChanged(item);
    EXPECT_FALSE(shown->get_activeInHierarchy()) << "a disabled gate does not listen";
}
} // namespace spawnertest

namespace spawnertest
{
TEST_F(SpawnerTest, StepsAndGapsThatDoNotMoveOnEndTheirLoop)
{
    StandIn(V(0.0f, 0.5f));
    AddFlatChunk(40, 0.0f, 100);
    QE::GameObject* prefab = Prefab("Thing");
    SlopeScatter* scatter = Add<SlopeScatter>("Scatter", [&](SlopeScatter* s) {
        s->Prefabs = Objects({prefab});
        s->MinAngle = 10.0f; // flat ground is refused, so only the step could end the loop
        s->MinStep = 0.0f;
        s->MaxStep = 0.0f;
    });
    AmbientSpawner* ambient = Add<AmbientSpawner>("Ambient", [&](AmbientSpawner* a) {
        a->Prefabs = Objects({prefab});
        // Only y and z advance here. Progress has to be judged by x, or the loop would never leave
        // the box.
        a->MinStep = V(0.0f, 1.0f, 1.0f);
        a->MaxStep = V(0.0f, 1.0f, 1.0f);
    });
    Frame();
    EXPECT_EQ(scatter->Count, 0);
    // The first attempt is at 20 ahead of the player at x 0, and a step of 0 leaves LastX there.
    EXPECT_FLOAT_EQ(scatter->LastX, 20.0f);
    EXPECT_EQ(ambient->Count, 1) << "one object at the box's near edge, then no progress";

    ScrollBand* band = static_cast<ScrollBand*>(mrt::ObjectNew(mrt::GetClass<ScrollBand>()));
    // The constructor runs before the fields are set, so its defaults cannot overwrite the values
    // of this test.
    band->Constructor();
    band->Prefabs = mrt::ArrayNewOf<QE::Transform*>(mrt::GetClass<QE::Transform>(), 1);
    band->Prefabs->Items()[0] = prefab->get_transform();
    // Zero width and zero gap mean that a placed piece does not move the fill position, so Fill
    // has to stop after the first one.
    band->HalfWidth = 0.0f;
    band->MaxGap = 0.0f;
    band->Fill(scatter->get_transform());
    EXPECT_EQ(ListCount(band->Items), 1);
}
} // namespace spawnertest
