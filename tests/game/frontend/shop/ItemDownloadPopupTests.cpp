// The download dialog: the lit segment of the bar, and a download from the
// shop that equips the item on success or closes with the message on
// failure.
#include "ShopTestSupport.h"
#include "game/frontend/shop/ItemDownloadPopup.h"
#include "scriptapi/app/Resources.h"

namespace shoptest
{
namespace
{
// The expected values follow progress * (count - 1) / total, rounded down and held within the bar,
// so the last segment lights only once the download is complete. With five segments, 74 of 100
// gives 2.96 and lights segment 2, while 75 gives exactly 3.
TEST(ItemDownloadPopupSegments, OneSegmentIsLitFromTheFirstToTheLast)
{
    struct Case
    {
        int32_t progress, total, count, lit;
    };
    // The later cases are the edges. A total of 0 lights the first segment whatever the progress,
    // a bar without segments gives -1 as no index, and 150 of 100 on three segments would reach 3
    // but stays at the last index, 2.
    for (const Case& c : {Case{0, 100, 5, 0}, Case{100, 100, 5, 4}, Case{74, 100, 5, 2}, Case{75, 100, 5, 3},
                          Case{0, 100, 1, 0}, Case{100, 100, 1, 0}, Case{60, 100, 1, 0}, Case{0, 0, 3, 0},
                          Case{5, 0, 3, 0}, Case{5, 10, 0, -1}, Case{150, 100, 3, 2}})
        EXPECT_EQ(ItemDownloadPopup::SegmentFor(c.progress, c.total, c.count), c.lit)
            << c.progress << "/" << c.total << " of " << c.count;
}

// Each test calls OpenOnPending first, presses the download button, and then fetches the live
// dialog with OpenPopup. OpenPopup depends on m_Prefab from the first call to tell the dialog from
// its prefab.
class ItemDownloadTest : public ShopTest
{
protected:
    // The shop browsing an owned item without its content, with a download
    // popup prefab.
    ShopScreen* OpenOnPending(bool fail)
    {
        // The unlocked item goes second in the group, so the list has to be moved to index 1 to
        // reach it.
        Item* first = NewItem("First", 0);
        m_Pending = NewItemOf<ContentItem>("Pending", 100);
        m_Pending->SetUnlocked(true);
        m_Pending->failDownload = fail;
        AddGroup("G", {first, m_Pending});
        auto* category = static_cast<ShopCategory*>(mrt::ObjectNew(mrt::GetClass<ShopCategory>()));
        category->tab = NewTab("Tab");
        QE::GameObject* listObject = NewObject("List Prefab", true, V(0, -50, 0));
        ShopItemList* listPrefab = listObject->AddComponent<ShopItemList>();
        listPrefab->itemViewPrefab = m_ViewPrefab;
        category->listPrefab = listPrefab;
        category->groupNames = Names({"G"});
        category->platforms = 1 | 2 | 16;

        // The prefab is built inactive, so its labels and button are in place before its component
        // is ever enabled.
        QE::GameObject* popupObject = NewObject("Download Popup", false, V(0, 90, 0));
        m_Prefab = popupObject->AddComponent<ItemDownloadPopup>();
        m_Prefab->Panel = NewPanel("Download Panel");
        m_Prefab->TitleLabel = NewShadowLabel("Download Title");
        m_Prefab->ProgressLabel = NewLabel("Progress");
        m_Prefab->ActionButton = Script<MenuButton>(Track(NewGameObject("Cancel")));

        // The shop also stays inactive until its lists, labels and buttons are assigned, because
        // activation runs component start-up code at once.
        QE::GameObject* object = NewObject("Shop", false);
        ShopScreen* shop = object->AddComponent<ShopScreen>();
        shop->listRoot = NewObject("List Root")->get_transform();
        shop->categories = mrt::ArrayNewOf<ShopCategory*>(mrt::GetClass<ShopCategory>(), 1);
        shop->categories->Items()[0] = category;
        shop->messagePanel = NewPanel("Message Panel");
        shop->messageText = NewLabel("Message");
        shop->titleLabel = NewShadowLabel("Title");
        shop->descriptionLabel = NewShadowLabel("Description");
        shop->equipButton = Script<MenuButton>(Track(NewGameObject("Equip")));
        shop->downloadButton = Script<MenuButton>(Track(NewGameObject("Download")));
        shop->downloadPopupPrefab = popupObject;
        object->SetActive(true);
        RunFrame(0.125);
        m_Controller->menuScreen = shop;
        m_Controller->State = GameController::kStateMenu;
        m_Controller->titlePanelsShown = true;
        SeeAll();
        shop->Open();
        RunFor(0.25);
        // This moves the list to the pending item without equipping it: the failure test still
        // finds another item selected in the group afterwards.
        shop->get_CurrentList()->Select(1);
        shop->RefreshInfo();
        // No frame runs after RefreshInfo, so the download button must already be showing here.
        // Both tests press it next.
        EXPECT_TRUE(Active(shop->downloadButton->get_gameObject()));
        return shop;
    }
    // Finds the dialog the shop has opened and makes sure it is active, so that frames reach it.
    // Returns null when the prefab is the sole popup found, which the callers assert against
    // before using the result.
    ItemDownloadPopup* OpenPopup()
    {
        // This search also returns inactive objects, so the prefab is among the results and has to
        // be skipped by comparing pointers.
        auto* found = QE::Resources::FindObjectsOfTypeAll(mrt::ClassGetTypeObject(mrt::GetClass<ItemDownloadPopup>()));
        for (int64_t i = 0; i < int64_t(found->Length()); ++i)
            if (auto* popup = static_cast<ItemDownloadPopup*>(found->Items()[i]); popup != m_Prefab)
            {
                // The prefab waits inactive in the scene; the dialog is live.
                popup->get_gameObject()->SetActive(true);
                return popup;
            }
        return nullptr;
    }

    ContentItem* m_Pending = nullptr;
    // Set by OpenOnPending. While it is null, OpenPopup could not recognise a prefab and might
    // return it as the dialog.
    ItemDownloadPopup* m_Prefab = nullptr;
};

TEST_F(ItemDownloadTest, ASuccessfulDownloadLoadsTheContentAndEquipsTheItem)
{
    ShopScreen* shop = OpenOnPending(false);
    shop->downloadButton->onClick->Invoke();
    EXPECT_EQ(shop->state, ShopScreen::kDownloading);
    ItemDownloadPopup* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    RunFrame(0.125);
    EXPECT_EQ(popup->Content, m_Pending);
    // Checked after a single frame, while the download is still under way; the longer run below
    // takes it to the end.
    EXPECT_FALSE(popup->Finished);
    RunFor(0.5);
    EXPECT_TRUE(popup->Finished);
    EXPECT_EQ(Text(popup->TitleLabel->get_Text()), GameLiterals::kShopDownloadFinishedText);
    EXPECT_EQ(shop->state, ShopScreen::kBrowsing);
    // Success equips the item: the group's own selection changes, not just the entry the list
    // rests on.
    EXPECT_EQ(m_Items->FindGroup(Str("G"))->get_SelectedItem(), m_Pending);
    EXPECT_TRUE(popup->Closed);
}

TEST_F(ItemDownloadTest, AFailedDownloadClosesTheDialogWithTheMessage)
{
    ShopScreen* shop = OpenOnPending(true);
    shop->downloadButton->onClick->Invoke();
    ItemDownloadPopup* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    RunFor(0.5);
    EXPECT_TRUE(popup->Closed);
    // Closed and Finished are separate states: a failed download closes the dialog without ever
    // marking it finished, whereas a successful one ends with both set.
    EXPECT_FALSE(popup->Finished);
    EXPECT_EQ(shop->state, ShopScreen::kMessage);
    EXPECT_EQ(Text(shop->messageText->get_text()), "The download stopped");
    EXPECT_NE(m_Items->FindGroup(Str("G"))->get_SelectedItem(), m_Pending);
}
} // namespace
} // namespace shoptest
