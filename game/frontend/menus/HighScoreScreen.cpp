/*
 * Fills the high-score screen from a group of items and an index into it. Start finds the group,
 * OnEnable takes over the group's selected index, and the arrows move the index to another
 * unlocked item; both routes end in Refresh, which rebuilds name, picture, arrows and rows.
 * Refresh has AddRow make a row for an entry, and AddRow passes the row on to AddBadge. Before
 * Start has run there is no group, so OnEnable returns early and the arrows do nothing, whereas
 * Refresh itself needs a current item.
 */
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/NumberText.h"
#include "game/frontend/menus/PanelCallback.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/GameResourceManager.h"
#include "game/services/InstanceUtils.h"
#include "game/services/ItemManager.h"
#include "game/services/RankManager.h"
#include "game/services/SaveData.h"
#include "game/services/ScoredItem.h"
#include "game/services/SocialService.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;

HighScoreScreenStatics& HighScoreScreen::Statics()
{
    return *mrt::StaticFields<HighScoreScreenStatics>(mrt::GetClass<HighScoreScreen>());
}

void HighScoreScreen::Constructor()
{
    maxRows = 5;
    rowSpacing = 1.5f;
    badgeScale = 0.5f;
    defaultName = mrt::StringNew(GameLiterals::kHighScoreDefaultName);
    // The list is run-time state that is not serialized, so it is made here; Refresh adds to it
    // without creating one.
    rows = NewList<HighScoreRow>();
}

namespace
{
// A screen without an arrow simply has no such control.
void AddClick(MenuButton* button, HighScoreScreen* screen, const char* method)
{
    // Combine adds the handler to what onClick already holds, so callbacks hooked up elsewhere
    // stay in place. The method is bound by its name.
    if (Exists(button))
        button->onClick = PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(screen, method, 0));
}

} // namespace

void HighScoreScreen::Awake()
{
    // The static keeps the last screen to wake.
    Statics().Instance = this;
    AddClick(previousButton, this, "ShowPrevious");
    AddClick(nextButton, this, "ShowNext");
}

void HighScoreScreen::Start()
{
    group = Checked(ItemManager::get_Instance())->FindGroup(mrt::StringNew(GameLiterals::kHighScoreGroupName));
}

void HighScoreScreen::OnEnable()
{
    // The first enable comes before Start, so there is no group yet and nothing is filled in.
    if (group == nullptr)
        return;
    ItemManager* manager = Checked(ItemManager::get_Instance());
    ItemGroup* selecting = Checked(manager->FindGroup(mrt::StringNew(GameLiterals::kHighScoreGroupName)));
    // The selection is read again at each enable. The arrows change only the index and leave the
    // group's selection alone, so an item browsed to earlier is not kept.
    index = selecting->get_SelectedIndex();
    // The group's selection is its stored default until another is chosen.
    if (selecting->ItemAt(index) == nullptr)
        manager->NameDefaultOfNoItem(selecting,
                                     "the high-score screen shows the item it names: the screen has none to show");
    Refresh();
    GameController* controller = Checked(GameController::get_Instance());
    // The total is written only when no entry is highlighted and the game is neither at the title
    // nor in the menu; if one of the three tests fails, the group is switched off instead.
    if (highlightEntry == nullptr && !controller->get_IsAtTitle() && !controller->get_IsInMenu())
        Checked(runTotalText)->set_Text(WholeNumberText(int64_t(controller->get_RunTotal())));
    else
        Checked(runTotalGroup)->SetActive(false);
    // Without an active game service nobody is signed in.
    SocialService* social = SocialService::get_Instance();
    // The existence test has to come first, because the second test calls into the service object.
    if (!Exists(social) || !social->IsAuthenticated())
        Checked(serviceButton)->SetActive(false);
}

// Pairs with the texture set in Refresh. The next enable runs Refresh again, which puts the
// picture back.
void HighScoreScreen::OnDisable() { GameResourceManager::ReleaseMaterialTexture(picture); }

// The type test guards the cast: an item of another class gives null, as do a missing group and an
// index without an item.
ScoredItem* HighScoreScreen::get_CurrentItem()
{
    Item* item = group != nullptr ? group->ItemAt(index) : nullptr;
    return item != nullptr && mrt::IsInstance(item, mrt::GetClass<ScoredItem>()) ? static_cast<ScoredItem*>(item)
                                                                                : nullptr;
}

bool HighScoreScreen::get_IsShown() { return Checked(panel)->get_IsShown(); }
void HighScoreScreen::Show() { Checked(panel)->Show(); }
void HighScoreScreen::Hide() { Checked(panel)->Hide(); }

void HighScoreScreen::Refresh()
{
    // A current item is a precondition here. It also proves that the group is set, which is why
    // the group is used below without a test of its own.
    ScoredItem* item = Checked(get_CurrentItem());
    Checked(nameText)->set_Text(item->Title);
    nameText->set_Scale(item->NameScale);
    // The picture replaces the previous one, whose shared texture is
    // released (the same picture again is kept, not counted twice).
    GameResourceManager::SetMaterialTexture(picture, item->TextureName);

    bool hasPrevious = false, hasNext = false;
    // An arrow is on when an unlocked item lies on its side, by the same test that ShowPrevious
    // and ShowNext use to pick their target. With index 2 and only items 0 and 2 unlocked, the
    // previous arrow shows and the next one is hidden.
    for (int32_t i = 0; i < group->ItemCount(); ++i)
    {
        Item* other = group->ItemAt(i);
        if (i == index || other == nullptr || !other->IsUnlocked())
            continue;
        (i < index ? hasPrevious : hasNext) = true;
    }
    Checked(previousButton)->get_gameObject()->SetActive(hasPrevious);
    Checked(nextButton)->get_gameObject()->SetActive(hasNext);

    // The row objects go before the list is cleared, since the list is what tells which objects
    // belong to the old table.
    for (int32_t i = 0; i < ListCount(rows); ++i)
        QE::Object::Destroy(Checked(ListAt(rows, i))->get_gameObject());
    ListClear(rows);

    HighScoreList* entries = AppManager::GetHighScores(item->HighScoreKey);
    // Takes entries in list order until maxRows rows exist: 8 entries with maxRows 5 give the
    // first 5. Each row gets the count before it is added, so the numbers run 0, 1, 2. A missing
    // list makes no rows, which turns the empty notice on below.
    for (int32_t i = 0; entries != nullptr && i < ListCount(entries) && ListCount(rows) < maxRows; ++i)
        ListAdd(rows, AddRow(ListAt(entries, i), ListCount(rows)));
    Checked(emptyNotice)->SetActive(ListCount(rows) == 0);
}

HighScoreRow* HighScoreScreen::AddRow(HighScoreEntry* entry, int32_t k)
{
    // The entries are compared by pointer, so the highlight needs the very object held in the
    // table; an equal copy would get the plain prefab.
    HighScoreRow* prefab = entry == highlightEntry ? highlightRowPrefab : rowPrefab;
    QE::Transform* own = get_transform();
    QE::Object* clone =
        QE::Object::Instantiate(Checked(prefab)->get_gameObject(), own->get_position(), own->get_rotation());
    HighScoreRow* row = Checked(Checked(static_cast<QE::GameObject*>(clone))->GetComponent<HighScoreRow>());
    QE::Transform* transform = row->get_transform();
    transform->set_parent(own);
    const QE::Vector3 at = transform->get_localPosition();
    // Rows go downwards from the first row's offset. With a spacing of 1.5, row 0 sits at the
    // offset itself and row 2 sits 3.0 below it.
    transform->set_localPosition(QE::Vector3(at.x + firstRowOffset.x, at.y + firstRowOffset.y - float(k) * rowSpacing,
                                             at.z + firstRowOffset.z));
    // Set after the parent, so the row's size follows the screen's scale whatever local scale the
    // prefab or the new parent left it with.
    transform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    // A saved score may be beyond every integer: it shows as the most there is.
    Checked(row->scoreText)->set_Text(WholeNumberText(QE::Mathf::FloorToInt(entry->Score)));
    // A blank saved name shows as the default name; the entry itself is not changed.
    Checked(row->nameText)->set_Text(TextIsBlank(entry->Name) ? defaultName : entry->Name);
    AddBadge(row, entry->RankNumber);
    return row;
}

void HighScoreScreen::AddBadge(HighScoreRow* row, int32_t rankNumber)
{
    RankManager* ranks = Checked(RankManager::get_Instance());
    const int32_t count = ranks->Ranks != nullptr ? ranks->Ranks->Length() : 0;
    // No badge from an empty rank list.
    if (count == 0)
        return;
    // The rank of the stored number, the nearest one for a number beyond the
    // list (a saved number may be any int: it is counted in 64 bits).
    const int64_t at = std::clamp<int64_t>(int64_t(rankNumber) - 1, 0, int64_t(count) - 1);
    // With 10 ranks, number 3 gives index 2, number 0 gives index 0 and number 15 gives index 9,
    // so the index stays inside the list. In 32 bits, taking one from the smallest int would
    // overflow.
    Rank* rank = Checked(ranks->Ranks->Items()[at]);
    // A rank without a small badge falls back to its emblem.
    QE::GameObject* prefab = Exists(rank->SmallBadge) ? rank->SmallBadge : rank->Emblem;
    // When no badge comes back, the row stays in the table without one.
    QE::GameObject* badge = InstanceUtils::InstantiateUnderReset(prefab, row->badgeParent);
    if (badge == nullptr)
        return;
    QE::Transform* transform = badge->get_transform();
    const QE::Vector3 scale = transform->get_localScale();
    // The factor multiplies the badge's own scale, so its proportions are kept: a scale of 2 with
    // a factor of 0.5 becomes 1.
    transform->set_localScale(QE::Vector3(scale.x * badgeScale, scale.y * badgeScale, scale.z * badgeScale));
}

void HighScoreScreen::ShowPrevious()
{
    // Walks down from the index and stops at the first unlocked item: from index 3 with item 2
    // locked and item 1 unlocked it goes to 1. There is no wrap-around, so with nothing unlocked
    // below, the screen stays as it is.
    for (int32_t i = index - 1; group != nullptr && i >= 0; --i)
        if (Item* item = group->ItemAt(i); item != nullptr && item->IsUnlocked())
        {
            index = i;
            Refresh();
            return;
        }
}

void HighScoreScreen::ShowNext()
{
    // The group is tested before its count is read, so a click before Start ends the loop at once.
    // Past the last item there is no wrap-around either.
    for (int32_t i = index + 1; group != nullptr && i < group->ItemCount(); ++i)
        if (Item* item = group->ItemAt(i); item != nullptr && item->IsUnlocked())
        {
            index = i;
            Refresh();
            return;
        }
}

MRT_LIST_INSTANCE(Game::HighScoreRow*)

MRT_CLASS(HighScoreRow, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "HighScoreRow")
{
    c.Field("nameText", &HighScoreRow::nameText, mrt::kFieldPublic, kNeeded);
    c.Field("scoreText", &HighScoreRow::scoreText, mrt::kFieldPublic, kNeeded);
    c.Field("badgeParent", &HighScoreRow::badgeParent, mrt::kFieldPublic, kNeeded);
}

MRT_CLASS(HighScoreScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "HighScoreScreen")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    // Marks what the screen works out while running. The settings stay serialized, so stored
    // values can replace the constructor's defaults.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("rowPrefab", &HighScoreScreen::rowPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("highlightRowPrefab", &HighScoreScreen::highlightRowPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("nameText", &HighScoreScreen::nameText, mrt::kFieldPublic, kNeeded);
    c.Field("picture", &HighScoreScreen::picture, mrt::kFieldPublic, kNeeded);
    c.Field("maxRows", &HighScoreScreen::maxRows);
    c.Field("firstRowOffset", &HighScoreScreen::firstRowOffset);
    c.Field("rowSpacing", &HighScoreScreen::rowSpacing);
    c.Field("panel", &HighScoreScreen::panel, mrt::kFieldPublic, kNeeded);
    c.Field("runTotalGroup", &HighScoreScreen::runTotalGroup, mrt::kFieldPublic, kNeeded);
    c.Field("runTotalText", &HighScoreScreen::runTotalText, mrt::kFieldPublic, kNeeded);
    c.Field("badgeScale", &HighScoreScreen::badgeScale);
    c.Field("previousButton", &HighScoreScreen::previousButton, mrt::kFieldPublic, kNeeded);
    c.Field("nextButton", &HighScoreScreen::nextButton, mrt::kFieldPublic, kNeeded);
    c.Field("emptyNotice", &HighScoreScreen::emptyNotice, mrt::kFieldPublic, kNeeded);
    c.Field("serviceButton", &HighScoreScreen::serviceButton, mrt::kFieldPublic, kNeeded);
    c.Field("defaultName", &HighScoreScreen::defaultName);
    c.Field("rows", &HighScoreScreen::rows, kState);
    c.Field("highlightEntry", &HighScoreScreen::highlightEntry, kState);
    c.Field("group", &HighScoreScreen::group, kState);
    c.Field("index", &HighScoreScreen::index, kState);
    c.StaticField("Instance", &HighScoreScreenStatics::Instance);
    c.Method<&HighScoreScreen::Constructor>(".ctor", kGetter);
    c.Method<&HighScoreScreen::get_Instance>("get_Instance", kGetter);
    c.Method<&HighScoreScreen::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&HighScoreScreen::Start>("Start", mrt::kMethodPrivate);
    c.Method<&HighScoreScreen::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&HighScoreScreen::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&HighScoreScreen::get_HighlightEntry>("get_HighlightEntry", kGetter);
    c.Method<&HighScoreScreen::set_HighlightEntry>("set_HighlightEntry", kGetter);
    c.Method<&HighScoreScreen::get_CurrentItem>("get_CurrentItem", kGetter);
    c.Method<&HighScoreScreen::get_IsShown>("get_IsShown", kGetter);
    c.Method<&HighScoreScreen::Show>("Show");
    c.Method<&HighScoreScreen::Hide>("Hide");
    c.Method<&HighScoreScreen::Refresh>("Refresh");
    // Awake binds the arrows to this name and the next one as strings, so a rename has to change
    // both places.
    c.Method<&HighScoreScreen::ShowPrevious>("ShowPrevious");
    c.Method<&HighScoreScreen::ShowNext>("ShowNext");
    c.Method<&HighScoreScreen::DeactivateObject>("DeactivateObject");
}
} // namespace Game
