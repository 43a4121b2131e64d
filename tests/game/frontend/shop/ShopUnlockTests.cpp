// The unlock sequences: the coins spent and the item unlocked at the start,
// the coin display and the price counting down in one to three seconds, a
// free unlock that completes at once, a stock pack flying into its counter
// and back, and an item whose own popup is shown before it is equipped.
#include "ShopTestSupport.h"
#include "render/mesh/Renderer.h"
#include "game/ManagedList.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/services/AppManager.h"
#include "game/services/EventGoals.h"
#include "game/services/StockItem.h"
#include "particles/ParticleSystem.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/app/Resources.h"
#include <cstdint>
#include <functional>

namespace shoptest
{
namespace
{
// These tests press the shop's unlock button and follow the screen through its states frame by
// frame, checking coins, labels, icons and goals on the way. A test first makes its items, their
// group and the balance, and changes the shared view prefab if it needs an icon; only then does
// OpenShopAt build and open the shop, which takes all of these as it finds them. The purchase
// itself takes effect inside OnUnlockPressed, while the animations need frames, so checks made
// before the first frame see the spent coins and checks made after RunWhile see the end of a
// state.
class ShopUnlockTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        AddAudio();
        RunFrame(0.125);
    }
    static bool IconEnabled(ShopItemView* view)
    {
        // Reads the flag from the engine's renderer behind the script wrapper. Neither pointer is
        // checked, so the view must have an icon, which the default view prefab is given only in
        // the tests that set one.
        return static_cast<::Renderer*>(static_cast<::Object*>(view->icon->m_CachedPtr))->GetEnabled();
    }
    MenuButton* NewButton(const char* name) { return Script<MenuButton>(Track(NewGameObject(name))); }
    // The shop over one category of the group, browsing with the entry at
    // the index selected.
    ShopScreen* OpenShopAt(const char* group, int32_t index)
    {
        auto* category = static_cast<ShopCategory*>(mrt::ObjectNew(mrt::GetClass<ShopCategory>()));
        category->tab = NewTab("Tab");
        QE::GameObject* prefab = NewObject("List Prefab", true, V(0, -50, 0));
        ShopItemList* listPrefab = prefab->AddComponent<ShopItemList>();
        // The list keeps the fixture's view prefab, so a change to m_ViewPrefab has to be made
        // before this method is called.
        listPrefab->itemViewPrefab = m_ViewPrefab;
        category->listPrefab = listPrefab;
        category->groupNames = Names({group});
        category->platforms = 1 | 2 | 16;
        // Made inactive so that adding the component does not wake the shop while its fields are
        // still empty; SetActive(true) further down wakes it with everything in place.
        QE::GameObject* object = NewObject("Shop", false);
        ShopScreen* shop = object->AddComponent<ShopScreen>();
        shop->listRoot = NewObject("List Root")->get_transform();
        shop->categories = mrt::ArrayNewOf<ShopCategory*>(mrt::GetClass<ShopCategory>(), 1);
        shop->categories->Items()[0] = category;
        shop->messagePanel = NewPanel("Message Panel");
        shop->messageText = NewLabel("Message");
        shop->titleLabel = NewShadowLabel("Title");
        shop->descriptionLabel = NewShadowLabel("Description");
        shop->statusLabel = NewShadowLabel("Status");
        shop->coinCounter = NewShadowLabel("Coins");
        shop->unlockButton = NewButton("Unlock");
        shop->equipButton = NewButton("Equip");
        shop->stockPanel = NewPanel("Stock Panel");
        shop->stockIcon = NewLabel("Stock Icon")->get_gameObject()->GetComponent<QE::Renderer>();
        // Placed away from the origin so that a flight to it can be told from no movement; the
        // stock pack test expects its icon to end at this x and y.
        shop->stockIcon->get_transform()->set_position(V(3, 3, 0));
        shop->stockCountLabel = NewShadowLabel("Stock Count");
        shop->unlockSound = NewSound();
        // The test's own settings come last, so they replace the ones above, and still before the
        // shop wakes. An empty function is skipped.
        if (m_Configure)
            m_Configure(shop);
        object->SetActive(true);
        RunFrame(0.125);
        m_Controller->menuScreen = shop;
        m_Controller->State = GameController::kStateMenu;
        m_Controller->titlePanelsShown = true;
        SeeAll();
        shop->Open();
        RunFor(0.25);
        // An EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
        // value. A shop in another state is therefore recorded as a failure, but the test runs on.
        EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
        // The entry is chosen once the list has opened, and the info is then refreshed by hand so
        // that the tests start from the chosen entry without waiting for a frame.
        shop->get_CurrentList()->Select(index);
        shop->RefreshInfo();
        return shop;
    }
    // Frames of 1/8 s while the shop stays in the state; the time taken.
    double RunWhile(ShopScreen* shop, int32_t state, double limit = 10.0)
    {
        // The state is looked at before each frame, so a state already left costs no frame and
        // gives 0. Reaching the limit (80 frames for 10 s) is not a failure by itself: the caller
        // must check the state afterwards. The result is a multiple of 1/8, which a double holds
        // exactly.
        double t = 0.0;
        while (shop->state == state && t < limit)
        {
            RunFrame(0.125);
            t += 0.125;
        }
        return t;
    }
    // Settings of the shop made before it wakes.
    std::function<void(ShopScreen*)> m_Configure;
};

// Each pass buys one item in a shop of its own and times the count. The three prices take the
// duration's lower bound, its middle and its upper bound.
TEST_F(ShopUnlockTest, PricesCountDownInOneToThreeSecondsFromTheOldBalance)
{
    struct Case
    {
        int32_t price;
        double seconds;
    };
    for (const Case& c : {Case{500, 1.0}, Case{5500, 2.0}, Case{20000, 3.0}})
    {
        // The rate is the price over a duration that goes from 1 to 3 s as the price goes from
        // 1000 to 10000. 5500 lies half way, (5500 - 1000) / 9000 = 0.5, so it takes 2 s at 2750 a
        // second; 500 is held at 1 s and 20000 at 3 s.
        EXPECT_NEAR(ShopScreen::CountRate(1000, 10000, 1, 3, float(c.price)) * c.seconds, c.price, 1e-2) << c.price;
        Item* free = NewItem("Free", 0);
        // The price is part of the name because an unlock is stored under the item's name: with
        // one shared name, the second pass would find its item already unlocked.
        Item* item = NewItem(("Priced" + std::to_string(c.price)).c_str(), c.price);
        std::string group = "G" + std::to_string(c.price);
        AddGroup(group.c_str(), {free, item});
        // Adds only the difference, so the balance is the price plus 1000 whatever was left
        // before. After the first pass leaves 1000, the second adds 5500 and starts from 6500.
        AppManager::AddCoins(c.price + 1000 - AppManager::get_Coins());
        ShopScreen* shop = OpenShopAt(group.c_str(), 1);
        ShopItemView* view = shop->get_CurrentList()->GetSelectedView();

        shop->OnUnlockPressed();
        ASSERT_EQ(shop->state, ShopScreen::kPaying) << c.price;
        // Spent, saved and unlocked before anything moves.
        EXPECT_EQ(AppManager::get_Coins(), 1000);
        EXPECT_TRUE(item->IsUnlocked());
        // The counter is disabled while the sequence counts, though its text is still being
        // written, as the next frame shows. It has to be enabled again at the end.
        EXPECT_FALSE(shop->coinCounter->get_enabled());
        RunFrame(0.125);
        // The commas must go before the conversion: std::stoi stops at the first character that is
        // not a digit, so "1,437" would be read as 1.
        int32_t shown = std::stoi([&] {
            std::string t = Text(shop->coinCounter->get_Text());
            t.erase(std::remove(t.begin(), t.end(), ','), t.end());
            return t;
        }());
        // One frame has to move the number without finishing it. At a price of 500 the rate is 500
        // a second, so 1/8 s takes about 62 off the 1500 shown at the start.
        EXPECT_GT(shown, 1000) << c.price;
        EXPECT_LT(shown, c.price + 1000) << c.price;
        // The frame run above belongs to the count too. Time passes in steps of 0.125 s, so the
        // end can be seen up to one frame away from the exact duration, and the tolerance is just
        // over a frame.
        double taken = 0.125 + RunWhile(shop, ShopScreen::kPaying);
        EXPECT_NEAR(taken, c.seconds, 0.126) << c.price;
        EXPECT_EQ(Text(shop->coinCounter->get_Text()), "1,000") << c.price;
        EXPECT_EQ(Text(view->priceLabel->get_Text()), "0") << c.price;
        EXPECT_EQ(shop->priceToCount, 0);
        EXPECT_TRUE(shop->coinCounter->get_enabled());
        // Not a stock item and without a popup: equipped, browsing again.
        EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
        EXPECT_EQ(m_Items->FindGroup(Str(group.c_str()))->get_SelectedItem(), item);
        shop->Close();
        // The next pass opens a new shop in the same test, so the static state is reset and this
        // shop's object put to sleep, after Close has run with both still intact.
        ShopScreen::Statics() = ShopScreenStatics{};
        shop->get_gameObject()->SetActive(false);
    }
}

TEST_F(ShopUnlockTest, TheCoinStreamReachesTheCounterAndThePriceWaitsForItsFirstCoins)
{
    // The class is set up before the component is created by its name on the next line.
    ParticleSystem::InitializeClass();
    Quarn::GameObject& streamObject = Track(CreateGameObjectWithComponents("Stream", "Transform", "ParticleSystem", nullptr));
    auto* system = static_cast<::ParticleSystem*>(streamObject.QueryComponentByClass(ClassID::ParticleSystem));
    system->GetInitialModule().startSpeed.minMaxState = kMinMaxCurve;
    system->GetInitialModule().startSpeed.scalar = 9.346f;
    // Emission is switched on here so that finding it off after opening proves that the shop
    // turned it off.
    system->GetEmissionModule().enabled = true;
    auto* stream = Wrap<QE::ParticleSystem>(system);
    QE::GameObject* pivot = NewObject("Stream Pivot");
    // The stream hangs under the pivot, so the shop can aim it by turning the pivot and set its
    // distance through the local x position.
    stream->get_transform()->set_parent(pivot->get_transform());
    // The function holds this test's locals by reference and may be called only while the test
    // body runs, as OpenShopAt does.
    m_Configure = [&](ShopScreen* shop) {
        shop->coinStream = stream;
        shop->countSoundHolder = pivot->get_transform();
    };

    Item* free = NewItem("Free", 0);
    Item* item = NewItem("Priced", 1000);
    AddGroup("G", {free, item});
    AppManager::AddCoins(2000 - AppManager::get_Coins());
    ShopScreen* shop = OpenShopAt("G", 1);
    // The square window: from the pivot 6.5 across and 6 up, |d| = 8.846.
    EXPECT_NEAR(pivot->get_transform()->get_localEulerAngles().z, 42.709f, 1e-2f);
    // The angle above is atan2(6, 6.5) = 42.709 degrees, and the distance is the root of 42.25 +
    // 36 = 78.25, which is 8.846. The whole distance lies on the turned pivot's x axis, leaving y
    // at 0.
    tweentest::ExpectNear(stream->get_transform()->get_localPosition(), V(8.846f, 0, -2), 1e-3f);
    EXPECT_NEAR(stream->get_startLifetime(), 1.0f, 1e-4f);
    EXPECT_FALSE(system->GetEmissionModule().enabled);

    ShopItemView* view = shop->get_CurrentList()->GetSelectedView();
    shop->OnUnlockPressed();
    ASSERT_EQ(shop->state, ShopScreen::kPaying);
    EXPECT_TRUE(system->GetEmissionModule().enabled);
    // A price of 1000 counts in 1 s; the price label only after the stream's
    // 1 s lifetime, while the coins already run.
    for (int i = 0; i < 7; ++i)
        RunFrame(0.125);
    // Seven frames make 0.875 s, still short of the 1 s lifetime, so the price has not moved.
    EXPECT_EQ(Text(view->priceLabel->get_Text()), "1,000");
    EXPECT_NE(Text(shop->coinCounter->get_Text()), "2,000") << "the coins run from the start";
    // The eighth frame completes the second: at 1000 coins a second the whole price has run off
    // the balance of 2000.
    RunFrame(0.125);
    EXPECT_EQ(Text(shop->coinCounter->get_Text()), "1,000") << "the coins have all run";
    EXPECT_FALSE(system->GetEmissionModule().enabled) << "the stream stops with the coins";
    RunFrame(0.25);
    EXPECT_NE(Text(view->priceLabel->get_Text()), "1,000");
    // The state outlasts the coins, because the price label started later and still has to reach
    // 0. Leaving when the coins are done would cut the price short.
    RunWhile(shop, ShopScreen::kPaying);
    EXPECT_EQ(Text(view->priceLabel->get_Text()), "0");
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
}

TEST_F(ShopUnlockTest, AFreeUnlockCompletesAtOnce)
{
    Item* first = NewItem("First", 0);
    Item* free = NewItem("Free Later", 0);
    // A price of 0 alone would not leave anything to unlock here; the rank keeps the item locked
    // until the button is pressed.
    free->MinRank = 2;
    AddGroup("G", {first, free});
    ShopScreen* shop = OpenShopAt("G", 1);
    shop->OnUnlockPressed();
    EXPECT_EQ(shop->state, ShopScreen::kPaying);
    // The press still enters the paying state, and a single frame must be enough to leave it, with
    // no minimum of 1 s for a price of 0.
    RunFrame(0.125);
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
    QE::Vector3 scale = shop->get_CurrentList()->GetSelectedView()->lockedObject->get_transform()->get_localScale();
    // A share of the price worked out with a price of 0 is 0 / 0, which is NaN, and a NaN scale
    // would stay on the lock after the sequence.
    EXPECT_FALSE(std::isnan(scale.x));
    EXPECT_TRUE(AppManager::GetInt(Str("Free Later")) != 0);
}

TEST_F(ShopUnlockTest, AStockPackFliesIntoTheCounterAndReturns)
{
    StockItem* stock = Script<ShopStock>(Track(NewGameObject("Boosts")));
    stock->set_Count(2);
    auto* pack = NewItemOf<StockPackItem>("Boost Pack", 300);
    pack->Stock = stock;
    pack->Amount = 3;
    AddGroup("Stock", {pack});
    // The icon is put on the prefab before the shop opens, so the views made from it have one to
    // fly. Its local position (0, 1, 0) is the place it must come back to.
    m_ViewPrefab->icon = NewLabel("Icon")->get_gameObject()->GetComponent<QE::Renderer>();
    m_ViewPrefab->icon->get_transform()->set_parent(m_ViewPrefab->get_transform());
    m_ViewPrefab->icon->get_transform()->set_localPosition(V(0, 1, 0));
    AppManager::AddCoins(1000);
    ShopScreen* shop = OpenShopAt("Stock", 0);
    EXPECT_TRUE(shop->stockPanel->get_IsShown());
    EXPECT_EQ(Text(shop->stockCountLabel->get_Text()), "2");
    ShopItemView* view = shop->get_CurrentList()->GetSelectedView();
    // Taken before the press, since the flight moves this same transform.
    QE::Vector3 home = view->icon->get_transform()->get_localPosition();

    shop->OnUnlockPressed();
    // The pack is credited in the press itself, 2 + 3 = 5, before any frame. The flight that
    // follows only shows it, so the count must not rise again when the icon lands.
    EXPECT_EQ(stock->get_Count(), 5);
    // 1000 - 300 holds because the balance starts at 0 in this test; the coins were added without
    // subtracting an earlier balance.
    EXPECT_EQ(AppManager::get_Coins(), 700);
    // The counter shows the new count from the tap on, as the coins count.
    EXPECT_EQ(Text(shop->stockCountLabel->get_Text()), "5");
    RunWhile(shop, ShopScreen::kPaying);
    EXPECT_EQ(shop->state, ShopScreen::kStockArriving);
    EXPECT_FALSE(Active(view->lockedObject));
    RunWhile(shop, ShopScreen::kStockArriving);
    // The icon ends at the stock icon's x and y with a z lower by 1.
    tweentest::ExpectNear(view->icon->get_transform()->get_position(), V(3, 3, -1), 1e-3f);
    EXPECT_EQ(shop->state, ShopScreen::kIconReturning);
    EXPECT_EQ(Text(shop->stockCountLabel->get_Text()), "5");
    // The renderer is off on the way back, so the icon returns unseen and is shown again only at
    // its own place.
    EXPECT_FALSE(IconEnabled(view));
    RunWhile(shop, ShopScreen::kIconReturning);
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
    EXPECT_TRUE(IconEnabled(view));
    tweentest::ExpectNear(view->icon->get_transform()->get_localPosition(), home, 1e-4f);
    // The lock object was hidden for the flight and has to come back, because a stock pack can be
    // bought again.
    EXPECT_TRUE(Active(view->lockedObject));
}

// A stock count read from a save may stand anywhere up to the most an
// integer holds: a pack bought over it leaves the most, never a count
// wrapped below zero.
TEST_F(ShopUnlockTest, AStockPackOverASavedCountNearTheMostLeavesTheMost)
{
    StockItem* stock = Script<ShopStock>(Track(NewGameObject("Boosts")));
    stock->set_Count(INT32_MAX - 1);
    auto* pack = NewItemOf<StockPackItem>("Boost Pack", 300);
    pack->Stock = stock;
    pack->Amount = 3;
    AddGroup("Stock", {pack});
    AppManager::AddCoins(1000);
    ShopScreen* shop = OpenShopAt("Stock", 0);
    // INT32_MAX - 1 + 3 is 2 past the largest value, so the addition has to be limited before it
    // is stored. No frame is needed: count and coins both change in the press.
    shop->OnUnlockPressed();
    EXPECT_EQ(stock->get_Count(), INT32_MAX);
    // The full price is charged even though the count could rise by only 1.
    EXPECT_EQ(AppManager::get_Coins(), 700);
}

TEST_F(ShopUnlockTest, AnItemWithItsOwnPopupIsEquippedWhenThePopupCloses)
{
    Item* first = NewItem("First", 0);
    Item* special = NewItem("Special", 200);
    QE::GameObject* popupPrefab = NewObject("Detail Popup", true, V(0, 90, 0));
    DialogPanel* dialogPrefab = popupPrefab->AddComponent<DialogPanel>();
    dialogPrefab->panel = NewPanel("Detail Panel");
    // The item's own popup: with it set, the sequence goes from paying to the popup state instead
    // of straight back to browsing.
    special->MenuDetail = popupPrefab;
    AddGroup("G", {first, special});
    AppManager::AddCoins(500);
    ShopScreen* shop = OpenShopAt("G", 1);
    shop->OnUnlockPressed();
    ItemGroup* group = m_Items->FindGroup(Str("G"));
    // The choice is kept for the next launch from the purchase on.
    EXPECT_EQ(Text(QE::PlayerPrefs::GetString(group->GetSelectionKey())), "Special");
    RunWhile(shop, ShopScreen::kPaying);
    EXPECT_EQ(shop->state, ShopScreen::kPopup);
    EXPECT_TRUE(special->IsUnlocked());
    // The stored choice and the live selection differ while the popup is open: the store already
    // names the new item, the group still has the old one.
    EXPECT_EQ(group->get_SelectedItem(), first);
    // Half a second more shows that the popup waits to be closed and does not end by itself.
    RunFor(0.5);
    EXPECT_EQ(shop->state, ShopScreen::kPopup);

    // The instantiated popup is the one open.
    DialogPanel* open = nullptr;
    // This search returns prefabs and inactive objects as well, so the loop has to leave out the
    // prefab and take only a dialog that is open.
    auto* dialogs = QE::Resources::FindObjectsOfTypeAll(mrt::ClassGetTypeObject(mrt::GetClass<DialogPanel>()));
    for (int64_t i = 0; i < int64_t(dialogs->Length()); ++i)
        if (auto* dialog = static_cast<DialogPanel*>(dialogs->Items()[i]); dialog != dialogPrefab && dialog->get_IsOpen())
            open = dialog;
    ASSERT_NE(open, nullptr);
    open->Close();
    // Checked without a frame in between: closing the popup equips the item and returns to
    // browsing within the Close call.
    EXPECT_EQ(group->get_SelectedItem(), special);
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
}
TEST_F(ShopUnlockTest, AGoalSlotItemFliesIntoTheGoalsPanelAndCompletesItsGoal)
{
    GoalsPanel* panel = Script<GoalsPanel>(Track(NewGameObject("Goals")));
    panel->anchorMenu = V(0.8f, 0.5f, 10.0f);
    panel->hiddenPoint = V(1.5f, 0.5f, 10.0f);
    panel->rowAnchor = NewChild("Row Anchor", panel, V(0, 2, 0))->get_transform();
    panel->emptyObject = NewChild("Empty", panel);
    panel->extraObjectA = NewChild("Extra A", panel);
    panel->extraObjectB = NewChild("Extra B", panel);
    GoalRow* row = Script<GoalRow>(Track(NewGameObject("Row")));
    row->get_transform()->set_position(V(100, 0, 0));
    row->label = NewShadowLabel("Row Label");
    row->label->get_transform()->set_parent(row->get_transform());
    row->checkMark = NewChild("Check", row);
    row->newBadge = NewChild("Row New", row);
    panel->rowPrefab = row;
    m_Missions->Panel = panel;
    goalstest::ShownGoal* first = AddGoal("First Goal");
    goalstest::ShownGoal* second = AddGoal("Second Goal");
    RunFrame(0.125);

    auto* skip = NewItemOf<GoalSkipItem>("Skip", 400);
    // The index counts from 0, so 1 means the second goal. Choosing a goal other than the first
    // shows that the index is really used.
    skip->GoalIndex = 1;
    AddGroup("Skips", {skip});
    m_ViewPrefab->icon = NewLabel("Icon")->get_gameObject()->GetComponent<QE::Renderer>();
    m_ViewPrefab->icon->get_transform()->set_parent(m_ViewPrefab->get_transform());
    m_ViewPrefab->icon->get_transform()->set_localPosition(V(0, 1, 0));
    AppManager::AddCoins(1000);
    ShopScreen* shop = OpenShopAt("Skips", 0);
    ShopItemView* view = shop->get_CurrentList()->GetSelectedView();
    shop->OnUnlockPressed();
    RunWhile(shop, ShopScreen::kPaying);
    EXPECT_EQ(shop->state, ShopScreen::kGoalIconRising);
    // The icon is taken out of its view for the flight, so that it moves on its own; it must be
    // given its parent back at the end.
    EXPECT_EQ(view->icon->get_transform()->get_parent(), nullptr);
    RunWhile(shop, ShopScreen::kGoalIconRising);
    EXPECT_EQ(shop->state, ShopScreen::kGoalPanelShowing);
    // An ASSERT, because the row at index 1 is read next and would not exist in a shorter list.
    ASSERT_EQ(ListCount(panel->get_Rows()), 2);
    GoalRow* target = ListAt(panel->get_Rows(), 1);
    RunWhile(shop, ShopScreen::kGoalPanelShowing);
    RunWhile(shop, ShopScreen::kGoalIconFlying);
    EXPECT_TRUE(Active(target->newBadge));
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(first->done);
    // Without a rank screen open the shop goes back to browsing at once.
    RunWhile(shop, ShopScreen::kGoalRankScreen);
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
    // Both the parent and the local position are restored. With the parent alone, the icon would
    // stay where the flight ended.
    EXPECT_EQ(view->icon->get_transform()->get_parent(), view->get_transform());
    tweentest::ExpectNear(view->icon->get_transform()->get_localPosition(), V(0, 1, 0), 1e-4f);
    EXPECT_TRUE(IconEnabled(view));
    EXPECT_EQ(AppManager::get_Coins(), 600);
    // Paying leaves a debt that the end of the sequence must clear; otherwise the next launch
    // would complete a goal a second time.
    EXPECT_FALSE(m_Missions->CompleteOwedGoal()) << "the sequence completed it: a launch owes nothing";
}
// The coins are gone as soon as the button is pressed, but the goal is completed only late in the
// sequence. This test stops in between and checks that the debt survives and is settled exactly
// once.
TEST_F(ShopUnlockTest, AGoalSlotPaidForIsKeptWhenTheSessionEndsDuringItsSequence)
{
    GoalsPanel* panel = Script<GoalsPanel>(Track(NewGameObject("Goals")));
    panel->anchorMenu = V(0.8f, 0.5f, 10.0f);
    panel->hiddenPoint = V(1.5f, 0.5f, 10.0f);
    panel->rowAnchor = NewChild("Row Anchor", panel, V(0, 2, 0))->get_transform();
    panel->emptyObject = NewChild("Empty", panel);
    panel->extraObjectA = NewChild("Extra A", panel);
    panel->extraObjectB = NewChild("Extra B", panel);
    GoalRow* row = Script<GoalRow>(Track(NewGameObject("Row")));
    row->get_transform()->set_position(V(100, 0, 0));
    row->label = NewShadowLabel("Row Label");
    row->label->get_transform()->set_parent(row->get_transform());
    row->checkMark = NewChild("Check", row);
    row->newBadge = NewChild("Row New", row);
    panel->rowPrefab = row;
    m_Missions->Panel = panel;
    // Goals whose completion is stored, as the data's goals do.
    auto storedGoal = [&](const char* name) {
        TriggerUseGoal* goal = Script<TriggerUseGoal>(Track(NewGameObject(name)));
        goal->Target = 1;
        return goal;
    };
    ListAdd(m_Missions->Goals, static_cast<Goal*>(storedGoal("First Goal")));
    ListAdd(m_Missions->Goals, static_cast<Goal*>(storedGoal("Second Goal")));
    RunFrame(0.125);
    auto* skip = NewItemOf<GoalSkipItem>("Skip", 400);
    skip->GoalIndex = 1;
    AddGroup("Skips", {skip});
    m_ViewPrefab->icon = NewLabel("Icon")->get_gameObject()->GetComponent<QE::Renderer>();
    m_ViewPrefab->icon->get_transform()->set_parent(m_ViewPrefab->get_transform());
    m_ViewPrefab->icon->get_transform()->set_localPosition(V(0, 1, 0));
    AppManager::AddCoins(1000);
    ShopScreen* shop = OpenShopAt("Skips", 0);
    shop->OnUnlockPressed();
    EXPECT_EQ(AppManager::get_Coins(), 600);
    RunWhile(shop, ShopScreen::kPaying);
    RunWhile(shop, ShopScreen::kGoalIconRising);
    // The chosen moment: paid for and on the way, but not yet completed. Running any further could
    // complete the goal and leave nothing to test.
    ASSERT_EQ(shop->state, ShopScreen::kGoalPanelShowing);
    // The goal is completed where the sequence shows it, not before.
    EXPECT_FALSE(ListAt(m_Missions->Goals, 1)->IsCompleted());

    // The session ends here; the next launch has the goals' prefabs and the
    // store as the session left it.
    ListClear(m_Missions->Goals);
    // With the live list empty, the pool is the only place left where the owed goal can be found.
    m_Missions->GoalPool = mrt::ArrayNewOf<Goal*>(mrt::GetClass<Goal>(), 2);
    const char* names[] = {"First Goal", "Second Goal"};
    for (int i = 0; i < 2; ++i)
    {
        // The new objects have the names and the order of the old goals, so what was stored for
        // those applies to them.
        TriggerUseGoal* prefab = storedGoal(names[i]);
        // Inactive, as prefabs that were not instantiated: the debt has to be settled without a
        // running goal.
        prefab->get_gameObject()->SetActive(false);
        m_Missions->GoalPool->Items()[i] = prefab;
    }
    EXPECT_TRUE(m_Missions->CompleteOwedGoal());
    EXPECT_TRUE(m_Missions->GoalPool->Items()[1]->IsCompleted()) << "the goal paid for";
    EXPECT_FALSE(m_Missions->GoalPool->Items()[0]->IsCompleted());
    // The debt is settled without taking the 400 coins again.
    EXPECT_EQ(AppManager::get_Coins(), 600);
    EXPECT_FALSE(m_Missions->CompleteOwedGoal()) << "owed once";
}
} // namespace
} // namespace shoptest
