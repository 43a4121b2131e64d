// The menu drawer on the controller's scene: its row, its three places and
// slides, the deferred switch-off, closing the screens, and the news badge.
#include "TitleMenuSupport.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/services/GameResourceManager.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture2D.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace controllertest
{
namespace
{
// The tests share one shape: AddDrawer plays the scene up to the title and only then makes the
// drawer, the test drives it by taps or direct calls, and RunFor moves time on so that slides and
// delays can end. State is expected to change at the call itself, while places are checked before
// or after the slide. Expected places go through Place, because the drawer's points are viewport
// points and its transform is compared in world space.
class DrawerTest : public TitleMenuTest
{
protected:
    // The controller's scene with the viewer marked read, then a drawer of
    // the given button prefabs and a badge (hidden until a picture shows).
    MenuDrawer* AddDrawer(int buttons)
    {
        std::vector<MenuButton*> prefabs;
        for (int i = 0; i < buttons; ++i)
            prefabs.push_back(Add<MenuButton>("Row Button", nullptr, false));
        AddTitleMenus({Group(0, {"h"})});
        // Must come before ReachTitle: with kind 0 unread, the boot's check would schedule the
        // popup viewer, which could then open in the middle of a drawer test.
        MarkSeen(0);
        ReachTitle();
        RunFor(0.6);
        // The callback has to fill the fields that the drawer reads while it wakes. The layout
        // test reads the row right after this returns, without running a frame, so the buttons are
        // already placed by then.
        return Add<MenuDrawer>("Drawer", [&](MenuDrawer* d) {
            d->closedPoint = V(0.9f, 0.9f, 10.0f);
            d->hiddenPoint = V(0.9f, 1.5f, 10.0f);
            d->openOffset = V(0.0f, 0.5f, 0.0f);
            d->endCap = Child(d->get_gameObject(), "End Cap")->get_transform();
            auto* array = mrt::ArrayNewOf<MenuButton*>(mrt::GetClass<MenuButton>(), int64_t(prefabs.size()));
            for (size_t i = 0; i < prefabs.size(); ++i)
                array->Items()[i] = prefabs[i];
            d->buttonPrefabs = array;
            QE::GameObject* badge = Child(d->get_gameObject(), "Badge");
            d->badge = badge->AddComponent<QE::MeshRenderer>();
            d->badge->set_material(NewBadgeMaterial());
            d->badgeClosedPosition = V(0.2f, 0.2f, 0.0f);
            d->badgeOpenPosition = V(0.4f, 0.4f, 0.0f);
            badge->SetActive(false);
        });
    }
    QE::Material* NewBadgeMaterial()
    {
        Quarn::Material* material = Produce<Quarn::Material>();
        // Indexing the map is what creates the empty _MainTex slot; the result itself is not
        // needed. The badge test reads the picture back through the material's main texture.
        material->GetSavedProperties().m_TexEnvs[FastPropertyName(QE::Shader::PropertyToID(mrt::StringNew("_MainTex")))];
        return Wrap<QE::Material>(material);
    }
    QE::Vector3 Place(QE::Vector3 viewport) { return m_Controller->InterfaceWorldPoint(viewport); }
    static bool Near(QE::Vector3 a, QE::Vector3 b)
    {
        // Each axis has its own tolerance, since a finished slide and a viewport conversion can
        // both leave small float errors.
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
    }
    static int Tweens(QE::Component* component)
    {
        return ListCount(TweenManager::TweensWithTarget(component->get_transform(), true));
    }
};

TEST_F(DrawerTest, ThreeButtonsLayOutBehindTheHandleAndSetTheOpeningDistance)
{
    // Worked through for three buttons: they start at -1 and step by -1.5, so the third is at -4.
    // The cap goes 2 beyond it, to -6, and the opening distance is 6 plus a margin of 2, so 8. The
    // 0 that AddDrawer set for openOffset.x is overwritten.
    MenuDrawer* drawer = AddDrawer(3);
    QE::Transform* own = drawer->get_transform();
    std::vector<float> xs;
    // The end cap and the badge are children of the drawer too, so children without a MenuButton
    // are passed over.
    for (int32_t i = 0; i < own->get_childCount(); ++i)
        if (MenuButton* button = own->GetChild(i)->GetComponent<MenuButton>())
            xs.push_back(button->get_transform()->get_localPosition().x);
    EXPECT_EQ(xs, (std::vector<float>{-1.0f, -2.5f, -4.0f}));
    const QE::Vector3 cap = drawer->endCap->get_localPosition();
    EXPECT_FLOAT_EQ(cap.x, -6.0f);
    EXPECT_FLOAT_EQ(cap.y, 1.0f) << "y and z from the first slot";
    EXPECT_FLOAT_EQ(drawer->openOffset.x, 8.0f);
    EXPECT_FLOAT_EQ(drawer->openOffset.y, 0.5f) << "y and z keep their settings";
    EXPECT_EQ(drawer->get_State(), MenuDrawer::kClosed);
    EXPECT_TRUE(Near(own->get_position(), Place(drawer->closedPoint))) << "woken closed, at the closed place";
}

TEST_F(DrawerTest, ATapOpensAndASecondTapClosesTheDrawerAndEveryScreen)
{
    MenuDrawer* drawer = AddDrawer(1);
    QE::Vector3 badgeBefore = drawer->badge->get_transform()->get_localPosition();
    MenuButton::CallOnTouchDown(drawer, V(0.0f, 0.0f));
    EXPECT_TRUE(drawer->get_IsOpen());
    EXPECT_EQ(Tweens(drawer->badge), 0) << "a hidden badge stays where it is";
    EXPECT_TRUE(Near(drawer->badge->get_transform()->get_localPosition(), badgeBefore));
    RunFor(0.6);
    const QE::Vector3 closed = Place(drawer->closedPoint);
    EXPECT_FLOAT_EQ(drawer->openOffset.x, 5.0f) << "one button: cap at -3, margin -2";
    // The offset is added in world units after the closed point has been converted, not to the
    // viewport point.
    EXPECT_TRUE(Near(drawer->get_transform()->get_position(), V(closed.x + 5.0f, closed.y + 0.5f, closed.z)));
    // Gives the closing tap a screen to close; without it the check after the tap would prove
    // nothing.
    m_Controller->SetHudPanelVisible(true);
    MenuButton::CallOnTouchDown(drawer, V(0.0f, 0.0f));
    EXPECT_EQ(drawer->get_State(), MenuDrawer::kClosed);
    EXPECT_FALSE(m_Controller->IsHudPanelShown()) << "closing closes the screens";
    RunFor(0.6);
    EXPECT_TRUE(Near(drawer->get_transform()->get_position(), Place(drawer->closedPoint)));
}

TEST_F(DrawerTest, AShowDuringADeferredHideCancelsTheSwitchOff)
{
    MenuDrawer* drawer = AddDrawer(1);
    drawer->Hide(true);
    EXPECT_EQ(drawer->get_State(), MenuDrawer::kHidden);
    // Has to fall inside the hide. The next test finds the drawer switched off after 0.7 s, so at
    // 0.2 s the switch-off is still pending.
    RunFor(0.2);
    drawer->Show();
    EXPECT_EQ(drawer->get_State(), MenuDrawer::kClosed);
    RunFor(1.0);
    EXPECT_TRUE(drawer->get_gameObject()->get_activeInHierarchy()) << "the switch-off was cancelled";
    EXPECT_TRUE(Near(drawer->get_transform()->get_position(), Place(drawer->closedPoint))) << "slid back";
}

TEST_F(DrawerTest, AfterTheSwitchOffShowJumpsToTheClosedPlaceWhileAfterAnImmediateHideItSlides)
{
    MenuDrawer* drawer = AddDrawer(1);
    drawer->Hide(true);
    RunFor(0.7);
    EXPECT_FALSE(drawer->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(drawer->get_State(), MenuDrawer::kClosed) << "switched off in state Closed";
    // The state left behind decides how Show moves. The deferred switch-off has already put it
    // back to Closed, so there is nothing to slide; HideImmediate further down leaves it at
    // Hidden, so Show starts a slide from the hidden place.
    drawer->Show();
    EXPECT_TRUE(drawer->get_gameObject()->get_activeInHierarchy());
    EXPECT_TRUE(Near(drawer->get_transform()->get_position(), Place(drawer->closedPoint))) << "there at once";
    EXPECT_EQ(Tweens(drawer), 0);

    drawer->HideImmediate();
    EXPECT_FALSE(drawer->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(drawer->get_State(), MenuDrawer::kHidden);
    drawer->Show();
    // No frame has run since Show, so the drawer is still at the slide's starting point.
    EXPECT_TRUE(Near(drawer->get_transform()->get_position(), Place(drawer->hiddenPoint))) << "it slides in";
    EXPECT_EQ(Tweens(drawer), 1);
    RunFor(0.6);
    EXPECT_TRUE(Near(drawer->get_transform()->get_position(), Place(drawer->closedPoint)));
}

TEST_F(DrawerTest, TheBadgeShowsTheFirstUnseenNewsPictureAndReleasesItOnceAllIsSeen)
{
    Add<GameResourceManager>("Resources");
    auto texture = [&](const char* name) {
        Texture2D* t = Produce<Texture2D>();
        t->SetName(name);
        QE::Texture* wrapped = Wrap<QE::Texture>(t);
        // Counted once by a user of its own, so a release never unloads it.
        GameResourceManager::AddReferences(wrapped, nullptr, 1);
        return wrapped;
    };
    auto count = [](const char* name) {
        SharedAssetEntry* entry = nullptr;
        return GameResourceManager::get_Instance()->SharedAssets->TryGetValue(mrt::StringNew(name), entry) ? entry->RefCount : 0;
    };
    QE::Texture* first = texture("first");
    texture("second");
    auto entry = [](const char* id, const char* badge) {
        auto* e = static_cast<NewsEntry*>(mrt::ObjectNew(mrt::GetClass<NewsEntry>()));
        e->id = mrt::StringNew(id);
        e->badgePictureName = mrt::StringNew(badge);
        e->url = mrt::StringNew("https://example.invalid/");
        return e;
    };
    MenuDrawer* drawer = AddDrawer(1);
    NewsScreen* news = m_Controller->get_NewsScreen();
    ASSERT_NE(news, nullptr);
    ListAdd(news->entries, entry("a", "first"));
    drawer->RefreshBadge();
    EXPECT_TRUE(drawer->badge->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(drawer->badge->get_material()->get_mainTexture(), first);
    // One reference is the test's own from the texture helper, the other is the badge's.
    EXPECT_EQ(count("first"), 2);

    AppManager::SetInt(ListAt(news->entries, 0)->SeenKey(), 1);
    // The second refresh finds nothing unseen and no picture held. If it released again, the count
    // would fall from 1 to 0.
    drawer->RefreshBadge();
    drawer->RefreshBadge();
    EXPECT_FALSE(drawer->badge->get_gameObject()->get_activeInHierarchy()) << "everything seen: hidden";
    EXPECT_EQ(count("first"), 1) << "released once";

    // The seen entry stays in the list ahead of this one, so the refresh has to pass over it to
    // reach the unseen one.
    ListAdd(news->entries, entry("b", "second"));
    drawer->RefreshBadge();
    EXPECT_TRUE(drawer->badge->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(count("second"), 2) << "a new unseen entry loads its picture";
}
} // namespace
} // namespace controllertest
