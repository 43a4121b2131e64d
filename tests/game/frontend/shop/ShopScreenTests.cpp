// The shop screen: the first and later openings, the action buttons and
// status by the selected item's state, the sale box, the categories offered
// on this player with their tabs, and refused unlocks.
#include "ShopTestSupport.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/services/AppManager.h"
#include "game/services/StorePageBinding.h"
#include "platform/ios/Application.h"
#include "platform/plugins/StoreProductPage.h"
#include "scriptapi/app/Resources.h"

namespace shoptest
{
namespace
{
// Fixture that assembles a whole shop in code. A test adds its groups and categories first, then
// calls NewScreen, which copies the collected categories into the shop, and then OpenAndBrowse. A
// category added after NewScreen would not reach that shop.
class ShopScreenTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        AddAudio();
        // The sound the shop is given for refused actions. Tests notice it through the one-shot
        // count, not by its identity.
        m_Error = NewSound();
        RunFrame(0.125);
    }

    // A button on its own object. Tests press it through its click event or Click, without going
    // through touch input.
    MenuButton* NewButton(const char* name) { return Script<MenuButton>(Track(NewGameObject(name))); }
    // A category of the given groups offered in the stores of the mask.
    ShopCategory* NewCategory(std::initializer_list<const char*> groups, int32_t platforms = 1 | 2 | 16)
    {
        auto* category = static_cast<ShopCategory*>(mrt::ObjectNew(mrt::GetClass<ShopCategory>()));
        category->tab = NewTab("Tab");
        // The list prefab is an ordinary scene object that carries only the view prefab. The tab
        // and group names stay on the category, from which the shop takes them when it builds the
        // real list.
        QE::GameObject* prefab = NewObject("List Prefab", true, V(0, -50, 0));
        ShopItemList* list = prefab->AddComponent<ShopItemList>();
        list->itemViewPrefab = m_ViewPrefab;
        category->listPrefab = list;
        category->groupNames = Names(groups);
        category->platforms = platforms;
        // Remembered here so that NewScreen can size and fill its array in the order of the calls.
        m_Categories.push_back(category);
        return category;
    }
    // The shop with every part, its lists built on the next frame; the
    // controller is in its menu state (the shop is its menu screen, already
    // opened by the test).
    ShopScreen* NewScreen()
    {
        // The object stays inactive until each part is assigned, so the shop does not start with
        // empty fields.
        QE::GameObject* object = NewObject("Shop", false);
        ShopScreen* shop = object->AddComponent<ShopScreen>();
        shop->listRoot = NewObject("List Root")->get_transform();
        shop->categories = mrt::ArrayNewOf<ShopCategory*>(mrt::GetClass<ShopCategory>(), int64_t(m_Categories.size()));
        for (size_t i = 0; i < m_Categories.size(); ++i)
            shop->categories->Items()[i] = m_Categories[i];
        shop->messagePanel = NewPanel("Message Panel");
        shop->messageText = NewLabel("Message");
        shop->titleLabel = NewShadowLabel("Title");
        shop->descriptionLabel = NewShadowLabel("Description");
        shop->statusLabel = NewShadowLabel("Status");
        shop->salePanel = NewPanel("Sale Panel");
        shop->saleAmountLabel = NewShadowLabel("Saving");
        shop->saleBadge = NewObject("Sale Badge", false);
        shop->saleBadgeExtra = NewObject("Sale Badge Extra", false);
        shop->unlockButton = NewButton("Unlock");
        shop->equipButton = NewButton("Equip");
        shop->resetButton = NewButton("Reset");
        shop->productButton = NewButton("Product");
        shop->downloadButton = NewButton("Download");
        shop->affordableObject = NewObject("Affordable");
        shop->unaffordableObject = NewObject("Unaffordable");
        shop->equippedObject = NewObject("Equipped");
        shop->onlineObject = NewObject("Online");
        shop->offlineObject = NewObject("Offline");
        shop->errorSound = m_Error;
        shop->pipAnchor = NewObject("Pips", true, V(1, 2, 0))->get_transform();
        shop->pipPrefab = NewPip();
        shop->linkPanel = NewPanel("Link Panel");
        shop->linkButton = NewButton("Link");
        // Activation comes after the last field, and the frame that follows builds the lists.
        // Tests can therefore look at the lists as soon as NewScreen returns.
        object->SetActive(true);
        RunFrame(0.125);
        // The controller is pointed at the shop only once the shop is set up, and its state is
        // written directly instead of going through a menu change.
        m_Controller->menuScreen = shop;
        m_Controller->State = GameController::kStateMenu;
        m_Controller->titlePanelsShown = true;
        return shop;
    }
    // A pip prefab with separate objects for its on and off looks.
    RankPip* NewPip()
    {
        QE::GameObject* object = NewObject("Pip", true, V(0, 70, 0));
        RankPip* pip = object->AddComponent<RankPip>();
        pip->onObject = Child("On", pip);
        pip->offObject = Child("Off", pip);
        return pip;
    }
    // Opens the shop and lets it reach browsing.
    void OpenAndBrowse(ShopScreen* shop)
    {
        shop->Open();
        // A quarter of a second is enough for the opening to finish. The state check stops later
        // failures from being blamed on the selected item.
        RunFor(0.25);
        EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
    }
    static bool Shown(MenuButton* button) { return Active(button->get_gameObject()); }

    SoundAsset* m_Error = nullptr;
    std::vector<ShopCategory*> m_Categories;
};

TEST_F(ShopScreenTest, TheFirstOpeningShowsTheFirstNewItemAndLaterOnesTheLastCategory)
{
    Item* third = nullptr;
    for (const char* group : {"G1", "G2", "G3"})
    {
        std::string a = std::string(group) + "a", b = std::string(group) + "b";
        Item* first = NewItem(a.c_str());
        // Overwritten in each pass, so after the loop it is the second item of the last group,
        // G3b.
        third = NewItem(b.c_str());
        AddGroup(group, {first, third});
        NewCategory({group});
    }
    SeeAll();
    // The argument is the new marker's value: SeeAll passes false to clear it, and true here makes
    // this one item new again.
    third->MarkSeen(true);
    ShopScreen* shop = NewScreen();
    ASSERT_EQ(int32_t(shop->lists->Length()), 3);
    OpenAndBrowse(shop);
    // The only new item is in the third category, so the first opening picks list 2 and also
    // selects that item within it, not the list's first entry.
    EXPECT_EQ(shop->get_CurrentListIndex(), 2);
    EXPECT_EQ(shop->get_CurrentList()->GetSelectedItem(), third);
    EXPECT_TRUE(shop->get_CurrentList()->shown);
    EXPECT_EQ(Text(shop->titleLabel->get_Text()), "G3b");
    EXPECT_FALSE(shop->lists->Items()[0]->shown);

    // The switch is immediate: the new list is shown and the old one hidden before another frame
    // runs.
    shop->SelectList(1);
    EXPECT_TRUE(shop->lists->Items()[1]->shown);
    EXPECT_FALSE(shop->lists->Items()[2]->shown);
    shop->Close();
    EXPECT_FALSE(shop->lists->Items()[1]->shown);
    // A new item elsewhere no longer decides the category.
    shop->lists->Items()[0]->views->Items()[0]->SetNew(true);
    OpenAndBrowse(shop);
    EXPECT_EQ(shop->get_CurrentListIndex(), 1);
    EXPECT_TRUE(shop->lists->Items()[1]->shown);
}

// The shop opens on a menu whose opening faded the title's music out: the
// menu's track comes with the browsing (a fade-in from its start), not
// seconds later, and asking for it every frame lets it play on.
TEST_F(ShopScreenTest, TheMenusMusicComesWithTheBrowsing)
{
    AddGroup("G", {NewItem("Ga")});
    NewCategory({"G"});
    SeeAll();
    ShopScreen* shop = NewScreen();
    SoundAsset* menuTrack = NewSound();
    // The track is set before the opening, so it is already there when browsing asks for music.
    m_Controller->titleMusic = menuTrack;
    OpenAndBrowse(shop);
    // With the quarter second spent in OpenAndBrowse this makes 0.375 s, the limit for the music
    // to become audible.
    RunFrame(0.125);
    MusicPlayer* current = m_GameAudio->Current;
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->IsAudible()) << "no music 0.4 s into the shop";
    EXPECT_EQ(current->get_Clip(), menuTrack->Clip);
    RunFor(2.0);
    // The player is compared by identity, since a restarted track could have the same clip and
    // still be audible.
    EXPECT_EQ(m_GameAudio->Current, current) << "the track plays on, not started again";
    EXPECT_TRUE(current->IsAudible());
}

TEST_F(ShopScreenTest, ButtonsAndStatusFollowTheSelectedItem)
{
    // The five items are entries 0 to 4 in this order, and the Select calls below rely on it. The
    // first one is the group's choice as well as its default.
    Item* chosen = NewItem("Chosen", 0);
    // The content flag is left alone, so this item is owned but its content is still missing.
    ContentItem* pending = NewItemOf<ContentItem>("Pending", 100);
    pending->SetUnlocked(true);
    Item* ready = NewItem("Ready", 100);
    ready->SetUnlocked(true);
    Item* later = NewItem("Later", 100);
    later->MinRank = 4;
    Item* hidden = NewItem("Hidden", 100);
    // The hidden item keeps its place in the list and can be selected as entry 4.
    hidden->Hidden = true;
    AddGroup("G", {chosen, pending, ready, later, hidden});
    NewCategory({"G"});
    SeeAll();
    ShopScreen* shop = NewScreen();
    OpenAndBrowse(shop);
    ShopItemList* list = shop->get_CurrentList();

    // The group's choice: the equipped look, no reset for the default item.
    EXPECT_TRUE(Active(shop->equippedObject));
    EXPECT_FALSE(Shown(shop->resetButton));
    EXPECT_FALSE(Shown(shop->unlockButton));
    // Owned and ready: equip.
    list->Select(2);
    // Each step selects on the list directly and then refreshes the shop's info itself, so the
    // checks need no frame in between.
    shop->RefreshInfo();
    EXPECT_TRUE(Shown(shop->equipButton));
    EXPECT_FALSE(Active(shop->equippedObject));
    // Equipped now: the reset button shows, since it is not the default.
    shop->Equip();
    EXPECT_EQ(m_Items->FindGroup(Str("G"))->get_SelectedItem(), ready);
    shop->RefreshInfo();
    EXPECT_TRUE(Active(shop->equippedObject));
    EXPECT_TRUE(Shown(shop->resetButton));
    // Above the player's rank, and unavailable: a status line and no action.
    list->Select(3);
    shop->RefreshInfo();
    EXPECT_TRUE(Active(shop->statusLabel->get_gameObject()));
    EXPECT_FALSE(Shown(shop->unlockButton));
    list->Select(4);
    shop->RefreshInfo();
    EXPECT_EQ(Text(shop->statusLabel->get_Text()), GameLiterals::kShopUnavailableText);

    // Owned, content missing, offline: the download button with its offline
    // object; pressing it sounds the error and shows the message.
    ios::Inject::SetReachabilityFlags(0u);
    list->Select(1);
    shop->RefreshInfo();
    EXPECT_TRUE(Shown(shop->downloadButton));
    EXPECT_FALSE(Shown(shop->equipButton));
    EXPECT_TRUE(Active(shop->offlineObject));
    EXPECT_FALSE(Active(shop->onlineObject));
    // Counted just before the press, so that sounds from earlier steps do not matter.
    int shots = OneShots();
    shop->downloadButton->onClick->Invoke();
    RunFrame(0.125);
    EXPECT_EQ(OneShots(), shots + 1);
    EXPECT_EQ(shop->state, ShopScreen::kMessage);
    EXPECT_TRUE(shop->messagePanel->get_IsShown());
    EXPECT_EQ(Text(shop->messageText->get_text()), GameLiterals::kShopOfflineDownloadText);
    // The message goes away by itself: within about 2.4 s of the press the shop is browsing again
    // with the panel hidden, without any input.
    RunFor(2.25);
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
    EXPECT_FALSE(shop->messagePanel->get_IsShown());
}

TEST_F(ShopScreenTest, AHigherRegularPriceShowsTheSavingAndPopsTheBadgeLater)
{
    Item* free = NewItem("Free", 0);
    Item* sale = NewItem("Sale", 150);
    // BasePrice is the regular price of 150 and Price what is asked now. Price is set after
    // NewItem's own Refresh, so that call cannot overwrite it.
    sale->Price = 100;
    Item* plain = NewItem("Plain", 150);
    AddGroup("G", {free, sale, plain});
    NewCategory({"G"});
    ShopScreen* shop = NewScreen();
    OpenAndBrowse(shop);
    shop->get_CurrentList()->Select(1);
    shop->RefreshInfo();
    EXPECT_TRUE(shop->salePanel->get_IsShown());
    // The label shows the difference in coins, 150 - 100 = 50, not a percentage.
    EXPECT_EQ(Text(shop->saleAmountLabel->get_Text()), "50");
    EXPECT_FALSE(Active(shop->saleBadge));
    // The badge is still hidden after 1.75 s and shown after 2.25 s, which brackets its delay
    // without depending on an exact frame.
    RunFor(1.75);
    EXPECT_FALSE(Active(shop->saleBadge));
    RunFor(0.5);
    EXPECT_TRUE(Active(shop->saleBadge));
    EXPECT_TRUE(Active(shop->saleBadgeExtra));

    shop->get_CurrentList()->Select(2);
    shop->RefreshInfo();
    // Plain has the same regular price but no lower one, so no saving is offered and the panel
    // goes.
    EXPECT_FALSE(shop->salePanel->get_IsShown());
}

TEST_F(ShopScreenTest, ACategoryForOtherStoresIsLeftOutAndEachTabSelectsItsList)
{
    for (const char* group : {"G1", "G2", "G3"})
        AddGroup(group, {NewItem((std::string(group) + "a").c_str())});
    ShopCategory* iphone = NewCategory({"G1"}, 1);
    ShopCategory* other = NewCategory({"G2"}, 16);
    // One matching bit is enough to be offered: this mask shares its lowest bit with the first
    // category's.
    ShopCategory* both = NewCategory({"G3"}, 1 | 2);
    ShopScreen* shop = NewScreen();
    ASSERT_EQ(int32_t(shop->lists->Length()), 2);
    EXPECT_FALSE(Active(other->tab->get_gameObject()));
    EXPECT_EQ(iphone->tab->get_Index(), 0);
    // Tabs are numbered by the lists that were built, not by the categories. The third category
    // therefore gets index 1 once the second is left out.
    EXPECT_EQ(both->tab->get_Index(), 1);
    EXPECT_EQ(shop->lists->Items()[1]->tab, both->tab);
    SeeAll();
    OpenAndBrowse(shop);
    // Nothing is new after SeeAll, so the first opening falls back to the first list.
    EXPECT_EQ(shop->get_CurrentListIndex(), 0);

    both->tab->clickSound = NewSound();
    // Both tabs have a sound, so silence from the current tab cannot come from a missing clip.
    iphone->tab->clickSound = both->tab->clickSound;
    int shots = OneShots();
    // The current page's tab does nothing at all.
    iphone->tab->OnTouchDown(V(0, 0, 0));
    EXPECT_EQ(OneShots(), shots);
    EXPECT_EQ(shop->get_CurrentListIndex(), 0);
    both->tab->OnTouchDown(V(0, 0, 0));
    EXPECT_EQ(OneShots(), shots + 1);
    EXPECT_EQ(shop->get_CurrentListIndex(), 1);
    EXPECT_TRUE(shop->lists->Items()[1]->shown);
    EXPECT_FALSE(shop->lists->Items()[0]->shown);
    EXPECT_TRUE(Active(both->tab->selectedObject));
    EXPECT_FALSE(Active(iphone->tab->selectedObject));
}

TEST_F(ShopScreenTest, AnUnlockOneCoinShortShakesTheButtonAndKeepsTheCoins)
{
    Item* free = NewItem("Free", 0);
    Item* wanted = NewItem("Wanted", 100);
    AddGroup("G", {free, wanted});
    NewCategory({"G"});
    // One coin less than the price of 100, the closest balance that must still be refused.
    AppManager::AddCoins(99);
    ShopScreen* shop = NewScreen();
    OpenAndBrowse(shop);
    shop->get_CurrentList()->Select(1);
    shop->RefreshInfo();
    EXPECT_TRUE(Shown(shop->unlockButton));
    EXPECT_TRUE(Active(shop->unaffordableObject));
    EXPECT_FALSE(Active(shop->affordableObject));
    int shots = OneShots();
    shop->unlockButton->onClick->Invoke();
    // A short frame, so the angle is read while the shake is still going on.
    RunFrame(0.05);
    EXPECT_EQ(OneShots(), shots + 1);
    EXPECT_EQ(AppManager::get_Coins(), 99);
    // A refusal leaves everything as it was: the coins, the item's lock and the browsing state.
    EXPECT_FALSE(wanted->IsUnlocked());
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
    QE::Vector3 angles = shop->unlockButton->get_transform()->get_eulerAngles();
    // Euler angles run from 0 to 360, so a small turn the other way reads as nearly a full circle.
    // An angle of 357 becomes -3, and the absolute value accepts a shake to either side.
    EXPECT_GT(std::abs(angles.z > 180.0f ? angles.z - 360.0f : angles.z), 0.01f);
}
} // namespace
} // namespace shoptest

namespace shoptest
{
namespace
{
TEST_F(ShopScreenTest, ADestroyedShopNoLongerHearsItemChanges)
{
    AddGroup("G", {NewItem("A"), NewItem("B")});
    NewCategory({"G"});
    ShopScreen* shop = NewScreen();
    OpenAndBrowse(shop);
    // Checked first, so that the null afterwards proves a removal and not that nobody ever
    // listened.
    EXPECT_NE(ItemManager::Statics().ItemChanged, nullptr);
    // What the engine runs as the shop's object goes.
    shop->OnDestroy();
    EXPECT_EQ(ItemManager::Statics().ItemChanged, nullptr);
    // Null means the last handler is gone. A handler left behind would be called on a destroyed
    // shop at the next item change.
    EXPECT_EQ(ItemManager::Statics().ItemFailed, nullptr);
    EXPECT_EQ(ShopScreen::get_Instance(), nullptr);
}
// A version source for the store page, used in place of the device's own system version. Only the
// first of the three numbers is set, to 9.
mrt::ArrayOf<int32_t>* SystemNine()
{
    auto* version = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 3);
    version->Items()[0] = 9;
    return version;
}

TEST_F(ShopScreenTest, TheLinkPanelFollowsTheSelectedItemAndOpensItsPageOrLink)
{
    Item* plain = NewItem("Plain");
    Item* linked = NewItem("Linked");
    linked->PromoTexture = Str("Promo Picture");
    // Both texts get the same link, so the result does not depend on which of them the shop picks.
    linked->PromoText = linked->PromoTextAlt = Str("https://promo.invalid/");
    AddGroup("G", {plain, linked});
    NewCategory({"G"});
    SeeAll();
    ShopScreen* shop = NewScreen();
    OpenAndBrowse(shop);
    EXPECT_FALSE(shop->linkPanel->get_IsShown());

    shop->get_CurrentList()->Select(1);
    shop->RefreshInfo();
    RunFrame(0.25);
    // Hidden at 0.25 s and shown by 0.75 s, so the delay lies between the two.
    EXPECT_FALSE(shop->linkPanel->get_IsShown()) << "the panel waits its delay";
    RunFor(0.5);
    EXPECT_TRUE(shop->linkPanel->get_IsShown());
    EXPECT_EQ(Text(shop->linkUrl), "https://promo.invalid/");
    EXPECT_EQ(Text(shop->linkItemName), "Linked");

    // Without a store id the link opens; with one, the product page on a
    // system that has it.
    const size_t opened = ios::Application::Shared()->OpenedURLs().size();
    shop->linkButton->Click();
    ASSERT_EQ(ios::Application::Shared()->OpenedURLs().size(), opened + 1);
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().back(), "https://promo.invalid/");
    // The product page is a shared object too. It is reset before use, so the count of one request
    // below is this test's own, and again afterwards for the tests that follow.
    plugins::StoreProductPage::Get().Reset();
    StorePageBinding::SetVersionSource(&SystemNine);
    // The store id is the name of this object, and it arrives as the requested product id.
    linked->PromoExtra = NewObject("111");
    // Called directly so that the panel takes in the changed item without waiting out its delay
    // again.
    shop->ShowLinkPanel();
    shop->OnOpenLinkPressed();
    // The replacement source is removed right after the press, before a failed ASSERT could leave
    // the test early with it still set.
    StorePageBinding::SetVersionSource(nullptr);
    // The count has not moved since the first press, so the product page replaced the link and did
    // not come on top of it.
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().size(), opened + 1);
    ASSERT_EQ(plugins::StoreProductPage::Get().Requests().size(), 1u);
    EXPECT_EQ(plugins::StoreProductPage::Get().Requests()[0].productId, "111");
    plugins::StoreProductPage::Get().Reset();

    // An item without a link hides the panel; closing cancels a pending look.
    shop->get_CurrentList()->Select(0);
    shop->RefreshInfo();
    RunFor(1.0);
    EXPECT_FALSE(shop->linkPanel->get_IsShown());
    shop->get_CurrentList()->Select(1);
    shop->RefreshInfo();
    // Closed before the delay is over. The second that follows is longer than the delay, so a look
    // that was still pending would have shown the panel.
    shop->Close();
    RunFor(1.0);
    EXPECT_FALSE(shop->linkPanel->get_IsShown());
}

TEST_F(ShopScreenTest, TheTutorialGroupExplainsItselfOnce)
{
    // The explanation is tied to this group's name, so the test builds the group and its category
    // under that constant.
    AddGroup(GameLiterals::kShopTutorialGroup, {NewItem("Magnet"), NewItem("Shield")});
    NewCategory({GameLiterals::kShopTutorialGroup});
    SeeAll();
    ShopScreen* shop = NewScreen();
    QE::GameObject* prefab = NewObject("Tutorial Popup", true, V(0, 90, 0));
    DialogPanel* dialogPrefab = prefab->AddComponent<DialogPanel>();
    dialogPrefab->panel = NewPanel("Tutorial Panel");
    // Set after NewScreen but before the opening, since the shop needs it only when it refreshes
    // the info.
    shop->groupTutorialPrefab = prefab;
    OpenAndBrowse(shop);
    shop->RefreshInfo();
    EXPECT_EQ(shop->state, ShopScreen::kPopup);
    // The marker is already stored while the popup is open, so it does not depend on how the popup
    // is closed.
    EXPECT_EQ(AppManager::GetInt(Str(GameLiterals::kShopTutorialKey)), 1);
    DialogPanel* open = nullptr;
    auto* dialogs = QE::Resources::FindObjectsOfTypeAll(mrt::ClassGetTypeObject(mrt::GetClass<DialogPanel>()));
    // The shop opens a copy of the prefab and the test has no pointer to it. The search covers the
    // loaded dialogs, so the prefab itself has to be skipped.
    for (int64_t i = 0; i < int64_t(dialogs->Length()); ++i)
        if (auto* dialog = static_cast<DialogPanel*>(dialogs->Items()[i]); dialog != dialogPrefab && dialog->get_IsOpen())
            open = dialog;
    ASSERT_NE(open, nullptr);
    // Closing the dialog alone brings the shop back to browsing, with no frame in between.
    open->Close();
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
    // Seen once, it stays away.
    shop->RefreshInfo();
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
}
} // namespace
} // namespace shoptest
