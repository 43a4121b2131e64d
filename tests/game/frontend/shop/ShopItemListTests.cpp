// The shop's lists: the row of headers and views, selection with the row
// centred on the selected view, the group whose choice is stored, the tab's
// new badge of a hidden list and the price tags of the views.
#include "ShopTestSupport.h"
#include "game/services/GameResourceManager.h"
#include "render/textures/Texture2D.h"

namespace shoptest
{
namespace
{
using tweentest::ExpectNear;
// Fixture with five items in two groups, so list entries 0 to 2 are A1 to A3 and entries 3 and 4
// are B1 and B2. Each test builds its own list after SetUp, because the groups have to be in the
// item manager before a list is built from their names.
class ShopItemListTest : public ShopTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first: it creates the item manager that AddGroup extends and the
        // view prefab that NewList hands to the list.
        ShopTest::SetUp();
        for (const char* name : {"A1", "A2", "A3"})
            m_First.push_back(NewItem(name));
        for (const char* name : {"B1", "B2"})
            m_Second.push_back(NewItem(name));
        // The order of these two calls fixes the manager's group order. AddGroup also makes the
        // first item the choice, so A1 and B1 start as the chosen items.
        AddGroup("Worlds", {m_First[0], m_First[1], m_First[2]});
        AddGroup("Characters", {m_Second[0], m_Second[1]});
        m_Tab = NewTab("Tab");
    }
    // Headers are the container's children without a view.
    std::vector<float> HeaderPositions(ShopItemList* list)
    {
        std::vector<float> out;
        QE::Transform* row = list->container->get_transform();
        // Children are visited in sibling order, so the result is in build order and not sorted by
        // x.
        for (int32_t i = 0; i < row->get_childCount(); ++i)
            if (row->GetChild(i)->GetComponent<ShopItemView>() == nullptr)
                out.push_back(row->GetChild(i)->get_localPosition().x);
        return out;
    }
    // Local x of each view in entry order, without the headers. The values are relative to the
    // row, so scrolling the row does not change them.
    std::vector<float> ViewPositions(ShopItemList* list)
    {
        std::vector<float> out;
        for (int32_t i = 0; i < list->Count(); ++i)
            out.push_back(X(list->views->Items()[i]));
        return out;
    }

    std::vector<Item*> m_First;
    std::vector<Item*> m_Second;
    ShopTab* m_Tab = nullptr;
};

TEST_F(ShopItemListTest, GroupsOfThreeAndTwoAreLaidOutBehindTheirHeaders)
{
    QE::GameObject* header = NewObject("Header", true, V(0, 80, 0));
    for (const char* name : {"Header Title", "Header Subtitle"})
        NewShadowLabel(name)->get_transform()->set_parent(header->get_transform());
    // The header prefab has to be complete, labels included, by this call, because the list builds
    // its row from it at once.
    ShopItemList* list = NewList(m_Tab, {"Worlds", "Characters"}, header);
    const float s = list->groupSpacing, i = list->itemSpacing;
    EXPECT_EQ(s, 4.0f);
    EXPECT_EQ(i, 6.0f);
    // With a spacing of 4 and 6 the headers stand at 0 and 22. The second one comes after one
    // header step and three item steps: 4 + 3 * 6.
    EXPECT_EQ(HeaderPositions(list), (std::vector<float>{0.0f, s + 3 * i}));
    // The views stand at 4, 10, 16, 26 and 32. The step from 16 to 26 is an item step plus a group
    // step, which is where the second header fits in.
    EXPECT_EQ(ViewPositions(list), (std::vector<float>{s, s + i, s + 2 * i, 2 * s + 3 * i, 2 * s + 4 * i}));
    // Entries run through the groups in the order of the names given, so entry 3 is the first item
    // of the second group.
    for (int32_t v = 0; v < 5; ++v)
        EXPECT_EQ(list->views->Items()[v]->get_Item(), v < 3 ? m_First[size_t(v)] : m_Second[size_t(v - 3)]);
    // The header labels name their group; the built list starts hidden.
    ShadowText* label =
        list->container->get_transform()->GetChild(0)->get_gameObject()->GetComponentsInChildren<ShadowText>(true)->Items()[0];
    EXPECT_EQ(Text(label->get_Text()), "Worlds");
    EXPECT_FALSE(list->shown);
    EXPECT_FALSE(Active(list->get_gameObject()));

    // Without a header prefab the views keep their places.
    ShopItemList* bare = NewList(NewTab("Bare Tab"), {"Worlds", "Characters"});
    // The positions match the list with headers, so the group step is kept even when there is no
    // header to fill it.
    EXPECT_TRUE(HeaderPositions(bare).empty());
    EXPECT_EQ(ViewPositions(bare), ViewPositions(list));
}

TEST_F(ShopItemListTest, SelectingCentresTheRowOnTheViewAndScalesOnlyIt)
{
    ShopItemList* list = NewList(m_Tab, {"Worlds", "Characters"});
    EXPECT_EQ(list->get_SelectedIndex(), 0);
    // No frame runs between this call and the checks, so Select has to place the row at once
    // rather than let it glide there.
    list->Select(4);
    float last = X(list->views->Items()[4]);
    // The last view is at 32, so the row moves to -32 and brings that view to the list's origin.
    // The scroll values keep the positive 32.
    EXPECT_EQ(X(list->container->get_transform()), -last);
    EXPECT_EQ(list->scrollPosition, last);
    // Target and position are equal, which leaves no scrolling for later frames.
    EXPECT_EQ(list->scrollTarget, last);
    for (int32_t v = 0; v < 5; ++v)
        ExpectNear(list->views->Items()[v]->get_transform()->get_localScale(),
                   v == 4 ? V(1, 1, 1) : V(0.75f, 0.75f, 0.75f));
    EXPECT_EQ(list->GetSelectedItem(), m_Second[1]);
    // Selecting an entry counts as seeing it. B1, next to it, stays new although the row moved
    // past it.
    EXPECT_FALSE(m_Second[1]->IsNew());
    EXPECT_TRUE(m_Second[0]->IsNew());

    EXPECT_TRUE(list->SelectItem(m_First[1]));
    EXPECT_EQ(list->get_SelectedIndex(), 1);
    // An item outside the list's groups is refused and the selection stays where it was.
    EXPECT_FALSE(list->SelectItem(NewItem("Elsewhere")));
    EXPECT_EQ(list->get_SelectedIndex(), 1);
    // The first new item, and none once all are seen.
    EXPECT_EQ(list->FindFirstNew(), 2);
    SeeAll();
    EXPECT_EQ(list->FindFirstNew(), -1);
}

TEST_F(ShopItemListTest, StoringAndResettingActOnTheGroupOfTheSelectedEntry)
{
    ShopItemList* list = NewList(m_Tab, {"Worlds", "Characters"});
    ItemGroup* characters = m_Items->FindGroup(Str("Characters"));
    ItemGroup* worlds = m_Items->FindGroup(Str("Worlds"));
    list->Select(4);
    EXPECT_EQ(list->get_Group(), characters);
    // The index restarts in each group: entry 4 minus the three entries of the first group gives
    // 1.
    EXPECT_EQ(list->IndexInGroup(), 1);
    list->StoreSelection();
    EXPECT_EQ(characters->get_SelectedItem(), m_Second[1]);
    // Storing writes to one group only, so the other keeps the first item that AddGroup chose.
    EXPECT_EQ(worlds->get_SelectedItem(), m_First[0]);

    list->Select(2);
    list->StoreSelection();
    EXPECT_EQ(worlds->get_SelectedItem(), m_First[2]);
    EXPECT_EQ(characters->get_SelectedItem(), m_Second[1]);
    list->Select(3);
    // The second group's choice is B2 at this point, so the return to B1 is a real change. The
    // first group keeps its stored third item, which shows that the reset is limited to the
    // selected entry's group.
    list->SelectDefault();
    EXPECT_EQ(characters->get_SelectedItem(), m_Second[0]);
    EXPECT_EQ(worlds->get_SelectedItem(), m_First[2]);
}

TEST_F(ShopItemListTest, AHiddenListBadgesItsTabWhileAnItemIsNew)
{
    ShopItemList* list = NewList(m_Tab, {"Worlds", "Characters"});
    SeeAll();
    // The tab's badge is checked after a Refresh both times, since Refresh is what works it out
    // from the items.
    list->Refresh();
    EXPECT_FALSE(Active(m_Tab->newBadge));
    // SetNew on a view reaches both the item and the view's own badge without a Refresh.
    list->views->Items()[3]->SetNew(true);
    EXPECT_TRUE(m_Second[0]->IsNew());
    // The list is still hidden here. Active reads the badge's own flag, so a hidden parent does
    // not matter.
    EXPECT_TRUE(Active(list->views->Items()[3]->newBadge));
    list->Refresh();
    EXPECT_TRUE(Active(m_Tab->newBadge));

    // Shown, the tab has no badge and looks selected; hidden again, it
    // looks unselected.
    list->SetShown(true);
    EXPECT_TRUE(Active(list->get_gameObject()));
    // Entry 3 is still new at this point, so it is the showing of the list that takes the badge
    // away.
    EXPECT_FALSE(Active(m_Tab->newBadge));
    EXPECT_TRUE(Active(m_Tab->selectedObject));
    EXPECT_FALSE(Active(m_Tab->unselectedObject));
    list->SetShown(false);
    EXPECT_FALSE(Active(m_Tab->selectedObject));
    EXPECT_TRUE(Active(m_Tab->unselectedObject));
}

TEST_F(ShopItemListTest, ViewsShowPriceOwnershipAndTheChosenItem)
{
    // A free item above the player's rank is not owned yet.
    m_First[1]->BasePrice = 0;
    m_First[1]->MinRank = 3;
    // The price and rank are changed after NewItem already refreshed the item, so it needs another
    // Refresh before the views read it.
    m_First[1]->Refresh();
    m_First[2]->BasePrice = 12500;
    m_First[2]->Refresh();
    m_Second[1]->SetUnlocked(true);
    ShopItemList* list = NewList(m_Tab, {"Worlds", "Characters"});
    list->SetShown(true);
    ShopItemView** views = list->views->Items();
    // The expected look of one entry. The scale is compared only in rows that expect the unlocked
    // object, so its value in the other rows has no effect.
    struct Case
    {
        int index;
        bool priceTag, locked, unlocked, equipped;
        QE::Vector3 unlockedScale;
    };
    // Entry 0 was never unlocked by the test and still has its price tag, yet as its group's
    // choice it shows the unlocked and equipped looks. Entry 4 is owned but not chosen, so it
    // loses the tag and takes the prefab's owned scale of 0.9 instead of 1.
    for (const Case& c : {Case{0, true, false, true, true, V(1, 1, 1)},       // chosen, price 100
                          Case{1, false, true, false, false, V(1, 1, 1)},     // price 0, not owned yet
                          Case{2, true, true, false, false, V(1, 1, 1)},      // price 12500
                          Case{4, false, false, true, false, V(0.9f, 0.9f, 0.9f)}}) // owned
    {
        ShopItemView* view = views[c.index];
        EXPECT_EQ(Active(view->priceTag), c.priceTag) << c.index;
        EXPECT_EQ(Active(view->lockedObject), c.locked) << c.index;
        EXPECT_EQ(Active(view->unlockedObject), c.unlocked) << c.index;
        EXPECT_EQ(Active(view->equippedMarker), c.equipped) << c.index;
        if (c.unlocked)
            ExpectNear(view->unlockedObject->get_transform()->get_localScale(), c.unlockedScale);
    }
    EXPECT_EQ(Text(views[2]->priceLabel->get_Text()), "12,500");
}
TEST_F(ShopItemListTest, AShownListHoldsItsIconTexturesAndHiddenGivesThemBack)
{
    QE::GameObject* resources = NewObject("Resources", false);
    GameResourceManager* manager = resources->AddComponent<GameResourceManager>();
    resources->SetActive(true);
    // A native texture is made first and then wrapped, because the asset table and the material
    // checks work with the script object.
    auto* engineTexture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    engineTexture->SetName("Icon A");
    auto* texture = static_cast<QE::Texture*>(GetOrCreateScriptingObject(engineTexture));
    // Held once elsewhere, so that the last release here does not unload it.
    manager->SharedAssets->set_Item(Str("Icon A"), SharedAssetEntry::New(texture, 1, nullptr));
    // Reads the current reference count of the shared texture, with 0 standing for an entry that
    // has left the table.
    auto count = [&] {
        SharedAssetEntry* entry = nullptr;
        return manager->SharedAssets->TryGetValue(Str("Icon A"), entry) ? entry->RefCount : 0;
    };
    // The shared prefab has no icon by default. It is added before the list is built, so that the
    // copied views have one too.
    m_ViewPrefab->icon = NewLabel("Icon")->get_gameObject()->GetComponent<QE::Renderer>();
    m_ViewPrefab->icon->get_transform()->set_parent(m_ViewPrefab->get_transform());
    // The icon's material has a main-texture slot.
    const FastPropertyName mainTex(QE::Shader::PropertyToID(Str(GameLiterals::kMainTextureProperty)));
    // The bare index expression is there for its side effect of creating the slot.
    static_cast<Quarn::Material*>(m_ViewPrefab->icon->get_material()->m_CachedPtr)->GetSavedProperties().m_TexEnvs[mainTex];
    m_First[0]->TextureName = Str("Icon A");
    m_First[1]->TextureName = Str("Icon A");

    ShopItemList* list = NewList(m_Tab, {"Worlds"});
    EXPECT_EQ(count(), 1) << "a built list holds nothing";
    list->SetShown(true);
    // Two of the three items name the texture, so the outside hold of 1 grows by one for each of
    // their views to 3.
    EXPECT_EQ(count(), 3);
    QE::Renderer* icon = list->views->Items()[0]->icon;
    // The copied view points at its own icon. If it still pointed at the prefab's, all views would
    // draw through one renderer.
    EXPECT_NE(icon, m_ViewPrefab->icon);
    EXPECT_EQ(icon->get_material()->get_mainTexture(), texture);
    list->SetShown(true);
    EXPECT_EQ(count(), 3) << "showing a shown list loads nothing more";
    list->SetShown(false);
    EXPECT_EQ(count(), 1);
    // Hiding also clears the material, so no icon goes on using a texture whose hold was given
    // back.
    EXPECT_EQ(icon->get_material()->get_mainTexture(), nullptr);
    // ShopTest's TearDown resets the statics of the shop and the item manager but not this one, so
    // the test clears it itself.
    GameResourceManager::Statics().Instance = nullptr;
}
} // namespace
} // namespace shoptest
