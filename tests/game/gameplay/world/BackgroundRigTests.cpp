// The background rig on the main camera (orthographic, half height 20 over a
// square view, far plane 1000): fitting, the vertical parallax against the
// camera follower, and the scrolling bands.
#include "SpawnerTestSupport.h"

namespace spawnertest
{
namespace
{
ScrollBand* Band(std::initializer_list<QE::Transform*> prefabs, const std::function<void(ScrollBand*)>& configure = {})
{
    auto* band = static_cast<ScrollBand*>(mrt::ObjectNew(mrt::GetClass<ScrollBand>()));
    // ObjectNew only allocates, so the constructor is called by hand. It runs before configure,
    // which can then override the defaults it sets.
    band->Constructor();
    band->Prefabs = mrt::ArrayNewOf<QE::Transform*>(mrt::GetClass<QE::Transform>(), int64_t(prefabs.size()));
    int64_t i = 0;
    for (QE::Transform* prefab : prefabs)
        band->Prefabs->Items()[i++] = prefab;
    if (configure)
        configure(band);
    return band;
}
} // namespace

class BackgroundRigTest : public SpawnerTest
{
protected:
    BackgroundRig* AddRig(std::initializer_list<ScrollBand*> bands = {}, std::initializer_list<QE::Transform*> layers = {})
    {
        // Bands and layers are in place before the rig wakes, as it fits and fills itself from
        // them. With no arguments both arrays are empty rather than null.
        return Add<BackgroundRig>("Rig", [&](BackgroundRig* rig) {
            rig->Bands = mrt::ArrayNewOf<ScrollBand*>(mrt::GetClass<ScrollBand>(), int64_t(bands.size()));
            int64_t i = 0;
            for (ScrollBand* band : bands)
                rig->Bands->Items()[i++] = band;
            rig->Layers = mrt::ArrayNewOf<QE::Transform*>(mrt::GetClass<QE::Transform>(), int64_t(layers.size()));
            i = 0;
            for (QE::Transform* layer : layers)
                rig->Layers->Items()[i++] = layer;
        });
    }
    // The camera follower, asleep, at the height.
    CameraFollow* Follower(float y)
    {
        Quarn::GameObject& object = Track(NewGameObject("Follower"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        // The object is inactive before the script is attached, so the follower neither wakes nor
        // moves itself during Frame(). That is also why the instance has to be registered by hand
        // below.
        wrapper->SetActive(false);
        CameraFollow* follower = Script<CameraFollow>(object);
        CameraFollow::Statics().Instance = follower;
        wrapper->get_transform()->set_position(V(0.0f, y));
        return follower;
    }
    QE::Transform* Decoration(const char* name, float scale = 1.0f)
    {
        QE::Transform* prefab = Prefab(name)->get_transform();
        prefab->set_localScale(V(scale, scale, scale));
        return prefab;
    }
};

TEST_F(BackgroundRigTest, TheRigFillsTheViewWidthAndFourViewHeightsWithItsTopAtTheTopOfTheView)
{
    BackgroundRig* rig = AddRig();
    EXPECT_EQ(BackgroundRig::get_Instance(), rig);
    Frame();
    QE::Transform* own = rig->get_transform();
    EXPECT_EQ(own->get_parent(), m_Camera->get_transform());
    // Half height 20 in a square view gives a view of 40 by 40, so the width is 40 and four view
    // heights are 160.
    ExpectNear(own->get_localScale(), V(40.0f, 160.0f, 1.0f));
    // Half of what the rig's height exceeds the view by: (160 - 40) / 2 = 60. Between -60 and 60
    // the rig covers the view from top to bottom.
    EXPECT_FLOAT_EQ(rig->VerticalRange, 60.0f);
    // At -60 the top of the rig lies at -60 + 80 = 20, the view's half height. Depth 999 keeps it
    // just in front of the far plane at 1000.
    ExpectNear(own->get_localPosition(), V(0.0f, -60.0f, 999.0f));
    // The top edge: the rig's centre plus half its height meets the view's
    // top (camera y 10 + 20).
    EXPECT_NEAR(own->get_position().y + 80.0f, 30.0f, 1e-3f);
    EXPECT_EQ(own->get_childCount(), 0) << "no bands, no clones";
}

TEST_F(BackgroundRigTest, TheRigRisesAsTheCameraDescendsNeverBeyondItsRange)
{
    BackgroundRig* rig = AddRig();
    CameraFollow* follower = Follower(0.0f);
    struct Case
    {
        float cameraY, rigY;
    };
    // The rig rises one unit per ten the follower descends: -300 gives -60 + 30 = -30. The range
    // is used up at -1200, so -5000 gives 60 too, and a follower above 0 leaves the rig at -60.
    for (const Case& c : {Case{0.0f, -60.0f}, Case{-300.0f, -30.0f}, Case{-600.0f, 0.0f}, Case{-1200.0f, 60.0f},
                          Case{-5000.0f, 60.0f}, Case{200.0f, -60.0f}})
    {
        // Only the follower is moved. The camera stays put, so the change in local height comes
        // from the parallax alone.
        follower->get_transform()->set_position(V(0.0f, c.cameraY));
        Frame();
        EXPECT_NEAR(rig->get_transform()->get_localPosition().y, c.rigY, 1e-3f) << c.cameraY;
        EXPECT_NEAR(rig->get_transform()->get_localPosition().z, 999.0f, 1e-3f);
    }
}

TEST_F(BackgroundRigTest, WithoutACameraFollowerTheRigStaysAtItsFittedHeight)
{
    BackgroundRig* rig = AddRig();
    // Several frames, so that a drift adding up from frame to frame would show.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_NEAR(rig->get_transform()->get_localPosition().y, -60.0f, 1e-4f);
}

TEST_F(BackgroundRigTest, LayersKeepTheirWorldSizeThroughTheFitting)
{
    // SlopeTemplate serves here only as a component that brings a transform.
    QE::Transform* layer = Add<SlopeTemplate>("Layer")->get_transform();
    layer->set_position(V(3.0f, 4.0f, 50.0f));
    BackgroundRig* rig = AddRig({}, {layer});
    Frame();
    EXPECT_EQ(layer->get_parent(), rig->get_transform());
    // The rig itself is scaled to 40 by 160, so as its child the layer keeps world scale 1 only if
    // its local scale makes up for that.
    ExpectNear(layer->get_lossyScale(), V(1.0f, 1.0f, 1.0f));
}

TEST_F(BackgroundRigTest, ABandOfHalfWidth100HoldsOneOrTwoClonesAcrossIt)
{
    QE::Transform* parent = Add<SlopeTemplate>("Parent")->get_transform();
    // Prefab scale 2 times the band's scale 0.5 gives the world scale of 1 checked below.
    QE::Transform* tree = Decoration("Tree", 2.0f);
    // The number of clones and their places are random, so the limits are checked over forty
    // seeds; the seed is printed when a count is out of range.
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        GetGlobalRandom()->Seed(seed);
        ScrollBand* band = Band({tree}, [](ScrollBand* b) { b->Scale = 0.5f; });
        band->Fill(parent);
        EXPECT_FLOAT_EQ(band->LeftBound, -100.5f);
        EXPECT_FLOAT_EQ(band->RightBound, 100.5f);
        ASSERT_GE(ListCount(band->Items), 1) << seed;
        ASSERT_LE(ListCount(band->Items), 2) << seed;
        for (int32_t i = 0; i < ListCount(band->Items); ++i)
        {
            QE::Transform* clone = ListAt(band->Items, i);
            EXPECT_EQ(clone->get_parent(), parent);
            const Vector3 local = clone->get_localPosition();
            EXPECT_GE(local.x, -100.5f);
            // The right bound itself is excluded, while a clone may sit exactly on the left one.
            EXPECT_LT(local.x, 100.5f);
            EXPECT_FLOAT_EQ(local.y, 0.25f);
            EXPECT_FLOAT_EQ(local.z, -200.0f);
            // The clone's world size is the prefab's times the band's scale.
            ExpectNear(clone->get_lossyScale(), V(1.0f, 1.0f, 1.0f));
            // Every seed fills the same parent, so the clones are removed before the next round.
            QE::Object::Destroy(clone->get_gameObject());
        }
    }
}

TEST_F(BackgroundRigTest, AClonePassingTheLeftBoundMovesTheBandWidthToTheRight)
{
    QE::Transform* parent = Add<SlopeTemplate>("Parent")->get_transform();
    // No configure here: the band scrolls at the speed its constructor sets.
    ScrollBand* band = Band({Decoration("Tree")});
    band->Fill(parent);
    QE::Transform* clone = ListAt(band->Items, 0);
    struct Case
    {
        float x, after;
    };
    // Speed 100 over 0.01 s moves 1 unit; reaching the bound (-100.5) wraps.
    for (const Case& c : {Case{-99.0f, -100.0f}, Case{-99.5f, 100.5f}, Case{-100.0f, 100.0f}})
    {
        clone->set_localPosition(V(c.x, 0.25f, -200.0f));
        band->Scroll(0.01f);
        EXPECT_NEAR(clone->get_localPosition().x, c.after, 1e-4f) << c.x;
        EXPECT_FLOAT_EQ(clone->get_localPosition().y, 0.25f);
    }
}

TEST_F(BackgroundRigTest, EveryFrameTheBandsScrollByTheirSpeed)
{
    ScrollBand* band = Band({Decoration("Hill")}, [](ScrollBand* b) { b->Speed = 10.0f; });
    AddRig({band});
    // The bands are filled by the end of this frame, so a clone can be picked only after it.
    Frame();
    ASSERT_GE(ListCount(band->Items), 1);
    QE::Transform* clone = ListAt(band->Items, 0);
    const float before = clone->get_localPosition().x;
    Frame();
    const float moved = before - clone->get_localPosition().x;
    // Without this check a frame of zero length would satisfy the comparison below with no
    // movement at all.
    EXPECT_GT(moved, 0.0f);
    // The delta time read here is that of the second frame, the one that moved the clone; at 0.02
    // s, for instance, the step would be 0.2.
    EXPECT_NEAR(moved, 10.0f * QE::Time::get_deltaTime(), 1e-4f);
}
} // namespace spawnertest
