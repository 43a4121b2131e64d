// The title's buttons into the shop: a shortcut whose category is current
// does nothing, and the sale button offers the first of the priciest locked
// items on sale or hides itself.
#include "ShopTestSupport.h"
#include "game/frontend/shop/ShopButtons.h"

namespace shoptest
{
namespace
{
// Both tests add their groups before calling OpenShop, whose categories refer to those groups by
// name.
class ShopButtonTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        AddAudio();
        RunFrame(0.125);
    }
    // The shop over two categories of one group each, browsing the first.
    ShopScreen* OpenShop()
    {
        QE::GameObject* object = NewObject("Shop", false);
        ShopScreen* shop = object->AddComponent<ShopScreen>();
        shop->listRoot = NewObject("List Root")->get_transform();
        shop->categories = mrt::ArrayNewOf<ShopCategory*>(mrt::GetClass<ShopCategory>(), 2);
        // The order here fixes the category indices the tests check: Worlds is 0 and Characters is
        // 1, whichever group was added first.
        const char* groups[] = {"Worlds", "Characters"};
        for (int i = 0; i < 2; ++i)
        {
            auto* category = static_cast<ShopCategory*>(mrt::ObjectNew(mrt::GetClass<ShopCategory>()));
            // The tab is kept as well as handed to the category, since a shortcut button finds its
            // category through the same tab object.
            category->tab = m_Tabs[i] = NewTab("Tab");
            QE::GameObject* listObject = NewObject("List Prefab", true, V(0, -50, 0));
            ShopItemList* listPrefab = listObject->AddComponent<ShopItemList>();
            listPrefab->itemViewPrefab = m_ViewPrefab;
            category->listPrefab = listPrefab;
            category->groupNames = Names({groups[i]});
            category->platforms = 1 | 2 | 16;
            shop->categories->Items()[i] = category;
        }
        shop->titleLabel = NewShadowLabel("Title");
        shop->descriptionLabel = NewShadowLabel("Description");
        object->SetActive(true);
        RunFrame(0.125);
        m_Controller->menuScreen = shop;
        m_Controller->State = GameController::kStateMenu;
        m_Controller->titlePanelsShown = true;
        SeeAll();
        shop->Open();
        RunFor(0.25);
        return shop;
    }
    // Filled by OpenShop and null before it, so shortcut buttons can be given their tabs only
    // after that call.
    ShopTab* m_Tabs[2] = {};
};

TEST_F(ShopButtonTest, AShortcutToTheCurrentCategoryDoesNotSelectItsEntry)
{
    AddGroup("Worlds", {NewItem("W1"), NewItem("W2"), NewItem("W3")});
    AddGroup("Characters", {NewItem("C1"), NewItem("C2")});
    ShopScreen* shop = OpenShop();
    ItemShortcutButton* toWorld = Script<ItemShortcutButton>(Track(NewGameObject("To World")));
    toWorld->TabButton = m_Tabs[0];
    // Index 2 differs from the current selection, 0, so an unwanted selection would show up in the
    // checks below.
    toWorld->ItemIndex = 2;
    toWorld->OnTouchDown(V(0, 0, 0));
    EXPECT_EQ(shop->get_CurrentListIndex(), 0);
    EXPECT_EQ(shop->get_CurrentList()->get_SelectedIndex(), 0);

    // The same kind of button aimed at the other category does both steps: it switches the list to
    // index 1 and selects entry 1, C2.
    ItemShortcutButton* toCharacter = Script<ItemShortcutButton>(Track(NewGameObject("To Character")));
    toCharacter->TabButton = m_Tabs[1];
    toCharacter->ItemIndex = 1;
    toCharacter->OnTouchDown(V(0, 0, 0));
    EXPECT_EQ(shop->get_CurrentListIndex(), 1);
    EXPECT_EQ(shop->get_CurrentList()->get_SelectedIndex(), 1);
}

// Five items separate the rules. Cheap loses on price, Owned is dearest but unlocked, and Full
// Price is locked and costs 800 but is not on sale. First and Second tie at 300, and the earlier
// one in the group wins.
TEST_F(ShopButtonTest, TheSaleButtonOffersTheFirstOfThePriciestLockedItemsOnSale)
{
    Item* cheap = NewItem("Cheap", 100);
    Item* first = NewItem("First", 300);
    Item* second = NewItem("Second", 300);
    Item* owned = NewItem("Owned", 900);
    Item* full = NewItem("Full Price", 800);
    // An item counts as on sale here when its sale price equals its current price. Full Price,
    // left out of this loop, gets 500 against a price of 800 and is passed over.
    for (Item* item : {cheap, first, second, owned})
        item->SalePrice = item->get_Price();
    owned->SetUnlocked(true);
    full->SalePrice = 500;
    AddGroup("Characters", {cheap, first, second, owned, full});
    AddGroup("Worlds", {NewItem("W1")});
    ShopScreen* shop = OpenShop();
    // Adding 400 coins covers the 300 of the offered item, which the affordability check below
    // relies on.
    AppManager::AddCoins(400);

    // The button picks its item when it is activated, with no frame needed, so the groups, prices
    // and coins must all be set up before then.
    QE::GameObject* object = NewObject("Sale Button", false);
    SaleItemButton* button = object->AddComponent<SaleItemButton>();
    button->NewMark = Child("Sale New", button);
    object->SetActive(true);
    EXPECT_EQ(button->get_Item(), first);
    EXPECT_TRUE(button->get_IsAffordable());
    tweentest::ExpectNear(button->get_transform()->get_localPosition(), V(2, -2, 0));
    EXPECT_FALSE(Active(button->NewMark));

    // Its touch opens the shop on that item.
    button->OnTouchDown(V(0, 0, 0));
    // Characters is category 1 although its group was added first, so the touch has to switch away
    // from Worlds, where the shop opened.
    EXPECT_EQ(shop->get_CurrentListIndex(), 1);
    EXPECT_EQ(shop->get_CurrentList()->GetSelectedItem(), first);

    // Nothing left on sale and locked: the button hides itself.
    object->SetActive(false);
    // Switching the object off and on around this loop makes the button choose afresh. Full Price
    // stays locked, yet it still does not count as on sale, so no item is left to offer.
    for (Item* item : {cheap, first, second})
        item->SetUnlocked(true);
    object->SetActive(true);
    EXPECT_EQ(button->get_Item(), nullptr);
    EXPECT_FALSE(Active(object));
}
} // namespace
} // namespace shoptest
