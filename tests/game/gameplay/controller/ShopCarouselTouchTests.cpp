// A shop list touched as the player touches it: fingers injected through
// the device host reach the game controller, which hit-tests the list
// through its interface camera and hands it the touch; the list scrolls on
// the real clock of the host. Taps glide to the tapped entry, released drags
// glide with the finger's speed, and a locked list only notes the movement.
// A tap on a tile clicks.
#include "ControllerTestSupport.h"
#include "TitleMenuSupport.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/shop/ShopItemList.h"
#include "game/services/ItemManager.h"
#include "tests/game/TouchSupport.h"
#include <cmath>
#include <vector>

namespace shoptouchtest
{
using namespace controllertest;
using gametest::TouchRoad;

namespace
{
constexpr int kInterfaceLayer = 5;

class ShopCarouselTouchTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        AddController([](GameController* c) {
            c->interfaceMask = QE::LayerMask{1 << kInterfaceLayer};
            c->worldMask = QE::LayerMask{1};
        });
        ASSERT_TRUE(RunUntil(State::kStateTitle, 2.0));
        // A camera 20 units high over the window of 400 pixels: the row's
        // neighbouring entries (6 units apart) are in view.
        m_Camera = gametest::NewOrthographicCamera("Wide Interface", 0.0f, 0.0f, 10.0f, false);
        m_Objects.push_back(m_Camera->get_gameObject()->GetInstanceID());
        m_Controller->interfaceCamera = m_Camera;
        // Groups of 3 and 2 items in a row at the origin that takes touches
        // across the whole view.
        ItemManager* items = ItemManager::get_Instance();
        items->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), 2);
        items->Groups->Items()[0] = NewGroup("Worlds", {"A1", "A2", "A3"});
        items->Groups->Items()[1] = NewGroup("Characters", {"B1", "B2"});
        m_List = Add<ShopItemList>("List", [&](ShopItemList* l) {
            l->get_gameObject()->set_layer(kInterfaceLayer);
            l->itemViewPrefab = NewViewPrefab();
            l->hitHalfWidth = 10.0f;
            l->hitHalfHeight = 1.0f;
        });
        auto* names = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 2);
        names->Items()[0] = mrt::StringNew("Worlds");
        names->Items()[1] = mrt::StringNew("Characters");
        m_List->Init(NewTab(), names);
        m_List->SetShown(true);
        AudioFrame();
    }
    void TearDown() override
    {
        if (m_Finger != 0)
            TouchRoad::Cancel(m_Finger);
        ControllerTest::TearDown();
    }

    QE::GameObject* Part(const char* name, QE::Component* parent, bool active = true)
    {
        QE::GameObject* object = Add<SpawnDescriptor>(name)->get_gameObject();
        object->get_transform()->set_parent(parent->get_transform());
        object->SetActive(active);
        return object;
    }
    ItemGroup* NewGroup(const char* name, std::initializer_list<const char*> itemNames)
    {
        auto* group = static_cast<ItemGroup*>(mrt::ObjectNew(mrt::GetClass<ItemGroup>()));
        group->Constructor();
        group->Name = mrt::StringNew(name);
        group->Items = mrt::ArrayNewOf<Item*>(mrt::GetClass<Item>(), int64_t(itemNames.size()));
        int64_t i = 0;
        for (const char* itemName : itemNames)
            group->Items->Items()[i++] = Add<Item>(itemName, [&](Item* item) {
                item->BasePrice = 100;
                item->Title = mrt::StringNew(itemName);
            });
        group->SelectedItem = group->ItemAt(0);
        return group;
    }
    ShopItemView* NewViewPrefab()
    {
        ShopItemView* view = Add<ShopItemView>("View", {}, false);
        view->get_transform()->set_position(V(0.0f, 50.0f));
        view->newBadge = Part("New", view);
        view->priceTag = Part("Price Tag", view);
        view->priceLabel = Add<ShadowText>("Price", [](ShadowText* t) { t->get_gameObject()->AddComponent<QE::TextMesh>(); });
        view->lockedObject = Part("Locked", view);
        view->unlockedObject = Part("Unlocked", view);
        view->equippedMarker = Part("Equipped", view);
        view->downloadMarker = Part("Download", view);
        view->slotHint = Part("Slot Hint", view);
        return view;
    }
    ShopTab* NewTab()
    {
        ShopTab* tab = Add<ShopTab>("Tab");
        tab->selectedObject = Part("Selected", tab);
        tab->unselectedObject = Part("Unselected", tab);
        tab->newBadge = Part("Tab New", tab);
        return tab;
    }

    // Screen pixels of a world x on the row's line.
    float PixelX(float worldX) const
    {
        return m_Camera->WorldToViewportPoint(V(worldX, 0.0f)).x * float(TouchRoad::kScreenPixels);
    }
    static constexpr float kRowPixelY = TouchRoad::kScreenPixels / 2.0f;
    // A finger down on the row at a world x, then a frame.
    void Down(float worldX)
    {
        m_X = worldX;
        m_Finger = TouchRoad::Down(PixelX(worldX), kRowPixelY);
        AudioFrame();
    }
    // The finger moved by dx world units, then a frame after the wait (real
    // seconds).
    void Move(float dx, double wait = 0.1)
    {
        m_X += dx;
        TouchRoad::Move(m_Finger, PixelX(m_X), kRowPixelY);
        AudioFrame(wait);
    }
    void Up()
    {
        TouchRoad::Up(m_Finger);
        m_Finger = 0;
        AudioFrame();
    }
    // Frames until the row rests (at most 10 s); the highest speed seen.
    float Glide()
    {
        float fastest = std::fabs(m_List->Velocity);
        for (int i = 0; i < 500 && m_List->scrollPosition != m_List->scrollTarget; ++i)
        {
            AudioFrame();
            fastest = std::max(fastest, std::fabs(m_List->Velocity));
        }
        AudioFrame();
        return fastest;
    }

    QE::Camera* m_Camera = nullptr;
    ShopItemList* m_List = nullptr;
    uint64_t m_Finger = 0;
    float m_X = 0.0f;
};

TEST_F(ShopCarouselTouchTest, ATapOnTheNextEntryGlidesThereAtTheStepSpeedAndStopsOnIt)
{
    ASSERT_EQ(m_List->scrollPosition, m_List->EntryPosition(0));
    Down(m_List->itemSpacing);
    EXPECT_TRUE(m_List->IsDragging) << "the controller gave the row the touch";
    EXPECT_EQ(m_List->DragStartIndex, 1);
    EXPECT_TRUE(m_List->pressed);
    Up();
    EXPECT_FALSE(m_List->IsDragging);
    EXPECT_FALSE(m_List->pressed) << "the end of the touch released the row";
    EXPECT_GE(Glide(), 40.0f);
    EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(1));
    EXPECT_EQ(m_List->Velocity, 0.0f);
    EXPECT_EQ(m_List->get_SelectedIndex(), 1);
    EXPECT_EQ(m_List->container->get_transform()->get_localPosition().x, -m_List->EntryPosition(1));
}

TEST_F(ShopCarouselTouchTest, AReleasedDragGlidesToTheEntryAnEighthOfItsSpeedAheadAndAFlickGoesOn)
{
    struct Case
    {
        std::vector<float> moves; // finger movements 0.1 s apart, world units
        int32_t entry;
        const char* why;
    };
    for (const Case& c : {
             // 6.9 alone is nearest entry 0; 6.9 + 5/8 is nearest entry 1.
             Case{{-2.4f, -0.5f}, 1, "5 units per second: the entry nearest to position + 5/8"},
             Case{{-0.5f}, 0, "5 units per second: back to the nearest entry"},
             // 5.2 + 12/8 is still nearest entry 0: the flick goes on to 1.
             Case{{-1.2f}, 1, "12 units per second forward: at least the next entry"},
         })
    {
        m_List->Select(0);
        m_List->OnEnable();
        Down(0.0f);
        for (float dx : c.moves)
            Move(dx);
        Up();
        EXPECT_FALSE(m_List->HasMoved) << c.why;
        Glide();
        EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(c.entry)) << c.why;
        EXPECT_EQ(m_List->get_SelectedIndex(), c.entry) << c.why;
    }
}

TEST_F(ShopCarouselTouchTest, WhileLockedADragOnlyNotesTheMovementAndTheEndedTouchLeavesTheRowHeld)
{
    m_List->SetLocked(true);
    Down(m_List->itemSpacing);
    const float position = m_List->scrollPosition;
    Move(-3.0f);
    EXPECT_TRUE(m_List->HasMoved);
    EXPECT_EQ(m_List->scrollPosition, position);
    EXPECT_EQ(m_List->Velocity, 0.0f);
    Up();
    EXPECT_TRUE(m_List->IsDragging) << "a touch ending while locked leaves the row held";
    RunFor(0.2);
    EXPECT_EQ(m_List->scrollPosition, position);
    EXPECT_EQ(m_List->get_SelectedIndex(), 0);
    // Locking again lets go; unlocked, the next tap scrolls again.
    m_List->SetLocked(true);
    EXPECT_FALSE(m_List->IsDragging);
    m_List->SetLocked(false);
    Down(m_List->itemSpacing);
    Up();
    Glide();
    EXPECT_EQ(m_List->get_SelectedIndex(), 1);
}
// A tap on a tile is a tap on a control: it clicks (the click's sound and
// callback), as the shop's tabs and buttons do. A drag that scrolls the row
// and a touch on a locked row pick nothing and make no click.
TEST_F(ShopCarouselTouchTest, ATapOnATileClicksAndADragOrALockedRowDoesNot)
{
    ClickProbe::clicks = 0;
    m_List->onClick = static_cast<PanelCallback*>(mrt::DelegateNew(
        mrt::GetClass<PanelCallback>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<ClickProbe>(), "OnClick", 0, 2)));
    const struct
    {
        const char* what;
        float at;  // the finger's world x: the row's shown tile lies at 0
        bool locked;
        std::vector<float> moves;
        int clicks;
    } cases[] = {
        {"a tap on the next tile", m_List->itemSpacing, false, {}, 1},
        {"a tap on the tile shown", 0.0f, false, {}, 1},
        {"a drag", 0.0f, false, {-2.4f, -0.5f}, 0},
        {"a tap on a locked row", 0.0f, true, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClickProbe::clicks = 0;
        m_List->SetLocked(c.locked);
        Down(c.at);
        EXPECT_EQ(ClickProbe::clicks, 0) << "nothing is picked while the finger is down";
        for (float dx : c.moves)
            Move(dx);
        Up();
        EXPECT_EQ(ClickProbe::clicks, c.clicks);
        m_List->SetLocked(false);
        Glide();
    }
}
} // namespace
} // namespace shoptouchtest
