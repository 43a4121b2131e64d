/*
 * Lays out a shop category as one horizontal row of tiles and keeps scroll position, selected
 * entry and tab in step. Init flattens the item groups into parallel item and view arrays, so one
 * flat index addresses both, and EntryPosition and IndexAt convert between that index and a place
 * on the row. Touches set the speed and the target; Update then moves the row, derives the
 * selected entry from where the row is and tells the screen. SetShown turns the category on or off
 * together with its textures, and Refresh redraws the tiles from the choice of each group. Init
 * has to run before the list is used.
 */
#include "game/frontend/shop/ShopItemList.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenGroup.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/frontend/shop/ShopScreenInternal.h"
#include "game/services/Goal.h"
#include "game/services/InstanceUtils.h"
#include "game/services/ItemKinds.h"
#include "game/services/MissionManager.h"
#include "game/services/GameResourceManager.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
void SetActive(QE::GameObject* object, bool active) { Checked(object)->SetActive(active); }
} // namespace

using ShopScreenInternal::FormatNumber;

// The two objects are switched in opposition, so one of them is visible at a time.
void ShopTab::SetSelected(bool selected)
{
    SetActive(selectedObject, selected);
    SetActive(unselectedObject, !selected);
}

void ShopTab::OnTouchDown(QE::Vector3)
{
    ShopScreen* screen = Checked(ShopScreen::get_Instance());
    // A touch on the tab that is already current ends here, without the click and without
    // selecting the list again.
    if (screen->get_CurrentListIndex() == index)
        return;
    screen->SelectList(index);
    Click();
}

void ShopItemView::Constructor()
{
    equippedScale = QE::Vector3(1.0f, 1.0f, 1.0f);
    ownedScale = QE::Vector3(1.0f, 1.0f, 1.0f);
}

// Updates the badge at once instead of waiting for the next Refresh. Select calls this with false
// for the entry it lands on.
void ShopItemView::SetNew(bool isNew)
{
    Checked(item)->MarkSeen(isNew);
    SetActive(newBadge, isNew);
}

// Redraws the tile from its item's state. The chosen argument is the selected item of the tile's
// own group, so a row with several groups can show several equipped tiles. The tile ends up
// equipped, owned or locked, and each branch sets the locked and unlocked objects both ways,
// because a tile is refreshed repeatedly and would otherwise keep parts of its earlier state.
void ShopItemView::Refresh(Item* chosen)
{
    Item* shown = Checked(item);
    SetActive(newBadge, shown->IsNew());
    bool owned = shown->IsUnlocked();
    // Products and owned items show no price here; for the rest a price of 0 hides the tag too,
    // and the label is then left as it was.
    if (mrt::IsInstance(shown, mrt::GetClass<Item_Product>()) != nullptr || owned)
        SetActive(priceTag, false);
    else
    {
        int32_t price = shown->get_Price();
        SetActive(priceTag, price != 0);
        if (price != 0)
            Checked(priceLabel)->set_Text(FormatNumber(price));
    }
    if (!owned && QE::Object::op_Implicit(dissolveRenderer))
        dissolveRenderer->get_material()->SetFloat(mrt::StringNew(L::kShopDissolveProperty), 1.0f);

    SetActive(slotHint, false);
    if (auto* slot = static_cast<GoalSkipItem*>(mrt::IsInstance(shown, mrt::GetClass<GoalSkipItem>())))
    {
        MissionManager* missions = MissionManager::get_Instance();
        GoalList* goals = missions != nullptr ? missions->get_Goals() : nullptr;
        // The goal list may be absent and the item's index may lie outside it; in both cases the
        // item keeps the description it had. The new text is written to the item, not to this
        // tile, so whatever reads the item's description gets it.
        if (goals != nullptr && slot->GoalIndex >= 0 && slot->GoalIndex < goals->size)
        {
            Goal* goal = Checked(goals->items->Items()[slot->GoalIndex]);
            slot->Description = mrt::StringFormat1(mrt::StringNew(L::kShopSlotTextFormat), goal->GetText());
            slot->DescriptionScale = goal->TextScale;
        }
    }

    // An owned item of this kind counts as equipped whether or not it is the group's choice.
    bool permanent = owned && mrt::IsInstance(shown, mrt::GetClass<FreeItem>()) != nullptr;
    if (shown == chosen || permanent)
    {
        SetActive(equippedMarker, true);
        SetActive(lockedObject, false);
        SetActive(unlockedObject, true);
        unlockedObject->get_transform()->set_localScale(equippedScale);
        SetActive(downloadMarker, false);
        // Returning here keeps the equipped look: the code below would turn the marker off again
        // and might show the download marker.
        return;
    }
    SetActive(equippedMarker, false);
    SetActive(downloadMarker, !shown->IsContentAvailable());
    if (owned)
    {
        SetActive(unlockedObject, true);
        unlockedObject->get_transform()->set_localScale(ownedScale);
        SetActive(lockedObject, false);
    }
    else
    {
        SetActive(unlockedObject, false);
        SetActive(lockedObject, true);
        // Puts the locked object back to plain scale and no rotation, so an animation that was cut
        // short leaves no trace on it.
        QE::Transform* transform = lockedObject->get_transform();
        transform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
        transform->set_localRotation(QE::Quaternion::get_identity());
    }
}

// Pairs with ReleaseTexture: SetShown loads the textures when the list appears and releases them
// when it goes, so the tiles of a hidden list don't hold theirs.
void ShopItemView::LoadTexture()
{
    if (QE::Object::op_Implicit(icon) && item != nullptr)
        GameResourceManager::SetMaterialTexture(icon, item->TextureName);
}

void ShopItemView::ReleaseTexture() { GameResourceManager::ReleaseMaterialTexture(icon); }

// Sets the layout and motion defaults. With a spacing of 6 and a group gap of 4, the first three
// entries of one group lie at 4, 10 and 16. An index of -1 means that no entry is selected or
// touched yet.
void ShopItemList::Constructor()
{
    MenuButton::Constructor();
    itemSpacing = 6.0f;
    groupSpacing = 4.0f;
    normalViewScale = QE::Vector3(0.75f, 0.75f, 0.75f);
    selectedViewScale = QE::Vector3(1.0f, 1.0f, 1.0f);
    scrollSpeed = 20.0f;
    StepSpeed = 40.0f;
    FlickSpeed = 10.0f;
    ScaleTweenDuration = 0.25f;
    DragStartIndex = -1;
    selectedIndex = -1;
    groups = NewList<ItemGroup>();
}

// Builds the two scale configurations once; Update and PulseSelected then use them for whichever
// tile gains or loses the selection. They take the scales as they are now, so a later change to
// the scale fields does not reach them.
void ShopItemList::Awake()
{
    UnselectedScaleTween = TweenConfig::New()->Scale(normalViewScale, false);
    SelectedScaleTween = TweenConfig::New()->Scale(selectedViewScale, false);
}

void ShopItemList::OnEnable()
{
    MenuButton::OnEnable();
    // Coming back into view, the row jumps to its selection with no speed left, so a glide that
    // was interrupted does not go on. The container is still null if this runs before Init.
    scrollPosition = scrollTarget = EntryPosition(selectedIndex);
    Velocity = 0.0f;
    if (container != nullptr)
    {
        QE::Transform* row = container->get_transform();
        QE::Vector3 position = row->get_localPosition();
        position.x = -scrollPosition;
        row->set_localPosition(position);
    }
}

namespace
{
// The one clock for scrolling. LastTime has to be taken from it as well, or the differences in
// OnTouchMove and Update would mean nothing.
float RealNow() { return QE::Time::get_realtimeSinceStartup(); }
constexpr float kLandingDistance = 1e-4f;
} // namespace

void ShopItemList::OnTouchDown(QE::Vector3 worldPoint)
{
    IsDragging = true;
    LastTime = RealNow();
    // Adds the touch's x to the scroll position to get a place on the row. With the default
    // spacings and the row at 4, a touch at x = 5 gives 9, which is within 3 of the entry at 10,
    // so entry 1 is remembered for a tap.
    DragStartIndex = IndexAt(scrollPosition + worldPoint.x, itemSpacing / 2.0f, 0.0f);
    MenuButton::OnTouchDown(worldPoint);
}

void ShopItemList::OnTouchMove(QE::Vector3 worldDelta)
{
    HasMoved = true;
    float now = RealNow();
    if (locked)
    {
        // The clock moves on even while locked, so the first move after unlocking is not measured
        // against an old time.
        LastTime = now;
        return;
    }
    float dt = now - LastTime;
    // Two moves at the same clock reading would divide by zero; the speed is then taken as none.
    if (dt > std::numeric_limits<float>::denorm_min())
    {
        // The sign flips because the row is placed at minus scrollPosition: a finger going 0.5 to
        // the left in 0.02 seconds gives a speed of 25 and moves the scroll position forward by
        // 0.5.
        Velocity = -worldDelta.x / dt;
        scrollPosition -= worldDelta.x;
    }
    else
        Velocity = 0.0f;
    LastTime = now;
}

void ShopItemList::OnTouchUp()
{
    // A touch that ends while locked leaves the row held.
    if (!locked)
    {
        IsDragging = false;
        LastTime = RealNow();
        if (!HasMoved)
        {
            // A tap picks the tile under it, with the click of a tapped
            // control; a drag only scrolls.
            SetTarget(DragStartIndex, StepSpeed);
            Click();
        }
        else
        {
            // A finger that stopped before lifting has no speed, so the row settles on the entry
            // already selected.
            int32_t target = selectedIndex;
            if (!QE::Mathf::Approximately(Velocity, 0.0f))
            {
                // The entry nearest to an eighth of the speed ahead; a flick
                // goes at least one entry in its direction.
                float projected = scrollPosition + Velocity * Velocity / (8.0f * Velocity);
                target = IndexAt(projected, itemSpacing / 2.0f, groupSpacing / 2.0f);
                // Zero reach finds the first entry ahead of the row, and a full spacing finds the
                // one behind it. Take one group with entries at 4, 10, 16 and 22. At 11 with speed
                // 11 the projection of 12.375 still gives entry 1, but the flick raises it to 2.
                // At 15 with speed -11 the projection gives entry 2 and the flick lowers it to 1.
                if (Velocity > FlickSpeed)
                    target = std::max(target, IndexAt(scrollPosition, 0.0f, 0.0f));
                else if (Velocity < -FlickSpeed)
                    target = std::min(target, IndexAt(scrollPosition, itemSpacing, groupSpacing));
                target = std::clamp(target, 0, std::max(0, Count() - 1));
            }
            SetTarget(target, scrollSpeed);
            HasMoved = false;
        }
    }
    Release();
}

// Aims the glide and gives it at least the passed speed towards the target. A faster speed in the
// right direction is kept, while one in the wrong direction is replaced: with the target ahead and
// speed 20, a velocity of 30 stays and -5 becomes 20. Update relies on this, since its braking
// formula needs a velocity that points at the target.
void ShopItemList::SetTarget(int32_t index, float speed)
{
    // Aims stay on the row (a release without a grab has no entry).
    scrollTarget = EntryPosition(std::clamp(index, 0, std::max(0, Count() - 1)));
    float d = scrollTarget - scrollPosition;
    if (d > 0.0f)
        Velocity = std::max(Velocity, speed);
    else if (d < 0.0f)
        Velocity = std::min(Velocity, -speed);
    else
        Velocity = 0.0f;
}

// Finds the first entry whose reach extends past the position, by walking the row and subtracting
// gaps and spacings until the position is relative to the entry at hand. The last entry of a group
// reaches further by halfGap. With groups of two and one, the entries lie at 4, 10 and 20; with
// halves of 3 and 2 the border between the last two is 15, so 14.5 gives entry 1 and 15.5 gives
// entry 2. Positions before the row give the first entry and positions past it the last; an empty
// list gives -1, which callers must clamp.
int32_t ShopItemList::IndexAt(float position, float halfWidth, float halfGap)
{
    int32_t first = 0;
    for (int32_t g = 0; g < groups->size; ++g)
    {
        int32_t count = groups->items->Items()[g]->ItemCount();
        position -= groupSpacing;
        for (int32_t i = 0; i < count; ++i)
        {
            float reach = i < count - 1 ? halfWidth : halfWidth + halfGap;
            if (reach > position)
                return first + i;
            position -= itemSpacing;
        }
        first += count;
    }
    return Count() - 1;
}

void ShopItemList::Update()
{
    if (Count() == 0)
        return;
    // While a finger holds the row, OnTouchMove moves it and the glide rests. The clamping and the
    // selection below still run, so the selected entry follows the drag.
    if (!IsDragging)
    {
        float now = RealNow();
        float d = scrollTarget - scrollPosition;
        // At the target the row rests exactly on it.
        if (QE::Mathf::Approximately(d, 0.0f))
        {
            scrollPosition = scrollTarget;
            Velocity = 0.0f;
        }
        else
        {
            // The constant deceleration that brings the speed to rest at the
            // target; the speed never changes its sign.
            float dt = now - LastTime;
            // From v * v = 2 * a * d, worked out anew each frame from the distance left. With 8
            // units to go at speed 20 this is -25; after 0.1 seconds the speed is 17.5 and the
            // step 1.75. The check above has already ruled out a distance of zero.
            Deceleration = Velocity * Velocity / (-2.0f * d);
            Velocity += dt * Deceleration;
            Velocity = Deceleration > 0.0f ? std::min(0.0f, Velocity) : std::max(0.0f, Velocity);
            float step = dt * Velocity;
            // The discrete glide halves the distance at the end without ever
            // covering it; a step that reaches the target, a speed spent
            // before it, or a rest of less than a ten-thousandth of a unit
            // lands on the target, so the row never rests beside its entry.
            if (std::fabs(step) >= std::fabs(d) - kLandingDistance || (Velocity == 0.0f && dt > 0.0f))
            {
                scrollPosition = scrollTarget;
                Velocity = 0.0f;
            }
            else
                scrollPosition += step;
        }
        LastTime = now;
    }
    // Applies to drags as well as glides, so the row cannot be pulled beyond its first or last
    // entry.
    scrollPosition = std::clamp(scrollPosition, EntryPosition(0), EntryPosition(Count() - 1));

    // The selection comes from where the row is, not from where it is heading, so a long glide can
    // select entries on its way and refresh the screen's info for them.
    int32_t index = IndexAt(scrollPosition, itemSpacing / 2.0f, groupSpacing / 2.0f);
    if (index != selectedIndex)
    {
        if (selectedIndex >= 0 && selectedIndex < Count())
        {
            ShopItemView* old = Checked(views->Items()[selectedIndex]);
            old->MarkSeen();
            // A tile may still be growing or shrinking from an earlier change; its old tween is
            // killed first so that two tweens don't drive the same scale.
            TweenManager::KillAllTweensWithTarget(old->get_transform());
            TweenManager::To(old->get_transform(), ScaleTweenDuration, UnselectedScaleTween);
        }
        selectedIndex = index;
        ShopItemView* view = Checked(views->Items()[index]);
        TweenManager::KillAllTweensWithTarget(view->get_transform());
        TweenManager::To(view->get_transform(), ScaleTweenDuration, SelectedScaleTween);
        mainGroup = GroupOf(index);
        // Comes after selectedIndex and mainGroup are both updated, so that a screen asking this
        // list for its selection gets the new entry.
        if (ShopScreen* screen = ShopScreen::get_Instance())
            screen->RefreshInfo();
    }
    QE::Transform* row = Checked(container)->get_transform();
    QE::Vector3 position = row->get_localPosition();
    position.x = -scrollPosition;
    row->set_localPosition(position);
}

// Brings the selected tile to its full size and then makes it throb, a hundred rounds of one
// second each. Any earlier chain is stopped first, so one chain at most is running and PulseChain
// refers to it.
void ShopItemList::PulseSelected()
{
    StopPulseSelected();
    ShopItemView* view = GetSelectedView();
    if (view == nullptr)
        return;
    QE::Transform* target = view->get_transform();
    Tween* toSelected = TweenManager::To(target, ScaleTweenDuration, SelectedScaleTween);
    Tween* pulse = TweenManager::To(
        target, 1.0f, TweenConfig::New()->Scale(0.2f, true)->SetIterations(100)->SetEaseType(EaseType::Punch));
    PulseChain = TweenSequence::New()->Append(toSelected)->Append(pulse);
    PulseChain->Play();
}

void ShopItemList::StopPulseSelected()
{
    if (PulseChain != nullptr)
        TweenBase::CallDestroy(PulseChain);
    // With the pointer cleared, a second call finds nothing to destroy.
    PulseChain = nullptr;
}

// Builds the row once for its tab: collects the groups, flattens their items, then creates headers
// and tiles under a new container. Groups are appended to the list made by the constructor, so a
// second call would add to the first one's groups instead of replacing them. A null array of names
// leaves the list empty.
void ShopItemList::Init(ShopTab* categoryTab, mrt::ArrayOf<mrt::String*>* groupNames)
{
    tab = categoryTab;
    ItemManager* manager = Checked(ItemManager::get_Instance());
    int32_t total = 0;
    for (int64_t i = 0; groupNames != nullptr && i < int64_t(groupNames->Length()); ++i)
    {
        ItemGroup* group = Checked(manager->FindGroup(groupNames->Items()[i]));
        ListAdd(groups, group);
        total += group->ItemCount();
    }
    mainGroup = groups->size > 0 ? groups->items->Items()[0] : nullptr;
    items = mrt::ArrayNewOf<Item*>(mrt::GetClass<Item>(), total);
    int32_t next = 0;
    for (int32_t g = 0; g < groups->size; ++g)
    {
        ItemGroup* group = groups->items->Items()[g];
        for (int32_t i = 0; i < group->ItemCount(); ++i)
            items->Items()[next++] = group->ItemAt(i);
    }

    container = QE::GameObject::New(mrt::StringNew(L::kShopContainerName));
    QE::Transform* row = container->get_transform();
    row->set_parent(get_transform());
    row->set_localPosition(QE::Vector3(-groupSpacing, 0.0f, 0.0f));
    row->set_localRotation(QE::Quaternion::get_identity());
    row->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    views = mrt::ArrayNewOf<ShopItemView*>(mrt::GetClass<ShopItemView>(), total);

    // Entry j of group g sits at (g + 1) gaps and j spacings; a header where
    // its group's gap begins.
    next = 0;
    // Uses the same order of groups and items as the loop that filled the item array; this is what
    // lets one index stand for an item and its tile. The groups must be complete by now, since
    // EntryPosition counts through them.
    for (int32_t g = 0; g < groups->size; ++g)
    {
        ItemGroup* group = groups->items->Items()[g];
        if (QE::Object::op_Implicit(groupHeaderPrefab))
        {
            QE::GameObject* header = InstanceUtils::InstantiateUnderReset(groupHeaderPrefab, row);
            auto* labels = Checked(header)->GetComponentsInChildren<ShadowText>(true);
            // Fills the first two labels found in the header with the same name; a header may have
            // fewer.
            for (int64_t i = 0; i < int64_t(labels->Length()) && i < 2; ++i)
                Checked(labels->Items()[i])->set_Text(group->Name);
            // For the second group after a first one of two entries this is 4 + 12 = 16, one gap
            // before its first tile at 20.
            header->get_transform()->set_localPosition(
                QE::Vector3(float(g) * groupSpacing + float(next) * itemSpacing, 0.0f, 0.0f));
        }
        for (int32_t i = 0; i < group->ItemCount(); ++i)
        {
            ShopItemView* view = Checked(InstanceUtils::InstantiateUnder(itemViewPrefab, row, true, false));
            view->set_Item(group->ItemAt(i));
            view->get_transform()->set_localPosition(QE::Vector3(EntryPosition(next), 0.0f, 0.0f));
            views->Items()[next++] = view;
        }
    }
    // The main group is still the first one here, so its own index is also the flat index. A
    // negative one, meaning no choice, becomes 0.
    Select(std::max(0, mainGroup != nullptr ? mainGroup->get_SelectedIndex() : 0));
    // Hidden directly, because SetShown(false) returns without effect while the flag is already
    // false.
    get_gameObject()->SetActive(false);
    shown = false;
}

// Gives the place of an entry on the row: one gap for each group up to and including its own, plus
// one spacing for each entry before it. With groups of two and three, entry 3 lies at 2 * 4 + 3 *
// 6 = 26. An empty group still adds its gap, just as in IndexAt, and the two must stay in
// agreement. An index outside the list gives 0.
float ShopItemList::EntryPosition(int32_t index)
{
    if (index < 0 || index >= Count())
        return 0.0f;
    int32_t group = 0;
    for (int32_t rest = index; group < groups->size; ++group)
    {
        rest -= groups->items->Items()[group]->ItemCount();
        if (rest < 0)
            break;
    }
    return float(group + 1) * groupSpacing + float(index) * itemSpacing;
}

// Takes the size of each group off the index until it falls inside one. A negative index or one
// past the end gives null.
ItemGroup* ShopItemList::GroupOf(int32_t index)
{
    for (int32_t g = 0; g < groups->size && index >= 0; ++g)
    {
        ItemGroup* group = groups->items->Items()[g];
        if (index < group->ItemCount())
            return group;
        index -= group->ItemCount();
    }
    return nullptr;
}

// Jumps to an entry without a glide or tweens: the position, the target and the scale of each tile
// are set at once. An index out of range is clamped. Unlike a change of selection in Update, this
// does not call the screen, and it does not store the choice in the group.
void ShopItemList::Select(int32_t index)
{
    if (Count() == 0)
        return;
    index = std::clamp(index, 0, Count() - 1);
    selectedIndex = index;
    // The list's group is always that of the selected entry, so that a
    // choice stored from another group than the first lands in its own group.
    if (ItemGroup* group = GroupOf(index))
        mainGroup = group;
    scrollPosition = scrollTarget = EntryPosition(index);
    for (int32_t i = 0; i < Count(); ++i)
        Checked(views->Items()[i])->get_transform()->set_localScale(i == index ? selectedViewScale : normalViewScale);
    QE::Transform* row = Checked(container)->get_transform();
    QE::Vector3 position = row->get_localPosition();
    position.x = -scrollPosition;
    row->set_localPosition(position);
    views->Items()[index]->SetNew(false);
}

// Compares by identity and stops at the first match. If the item is not in this list, the
// selection stays as it was and the result is false, so a caller can go on to another list.
bool ShopItemList::SelectItem(Item* item)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (items->Items()[i] == item)
        {
            Select(i);
            return true;
        }
    return false;
}

int32_t ShopItemList::FindFirstNew()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Checked(items->Items()[i])->IsNew())
            return i;
    return -1;
}

Item* ShopItemList::GetSelectedItem()
{
    return selectedIndex >= 0 && selectedIndex < Count() ? items->Items()[selectedIndex] : nullptr;
}

ShopItemView* ShopItemList::GetSelectedView()
{
    return selectedIndex >= 0 && selectedIndex < Count() ? views->Items()[selectedIndex] : nullptr;
}

// Turns the flat index into one within the main group by taking off the groups before it: with
// groups of two and three and entry 3 selected, the result is 1. This holds as long as mainGroup
// is the group of the selected entry, which Select and Update see to.
int32_t ShopItemList::IndexInGroup()
{
    int32_t index = selectedIndex;
    for (int32_t g = 0; g < groups->size; ++g)
    {
        ItemGroup* group = groups->items->Items()[g];
        if (group == mainGroup)
            break;
        index -= group->ItemCount();
    }
    return index;
}

void ShopItemList::StoreSelection() { Checked(mainGroup)->Select(IndexInGroup(), true); }
void ShopItemList::KeepSelection() { Checked(mainGroup)->KeepChoice(IndexInGroup()); }

void ShopItemList::SelectDefault()
{
    ItemGroup* group = Checked(mainGroup);
    // Changes the group's choice and redraws the tiles; the row is not scrolled to the default
    // entry here.
    group->Select(group->DefaultIndex, true);
    Refresh();
}

void ShopItemList::SetLocked(bool flag)
{
    locked = flag;
    // Locking lets go of the touch and brings the row back to its selection.
    if (flag)
    {
        // The aim is set before the drag flag is cleared; from then on Update glides the row back.
        // Unlocking needs no such step and just clears the flag.
        SetTarget(selectedIndex, scrollSpeed);
        IsDragging = false;
        HasMoved = false;
    }
}

void ShopItemList::SetShown(bool flag)
{
    // Calls that change nothing stop here, which keeps the loading and releasing of textures in
    // pairs.
    if (shown == flag)
        return;
    shown = flag;
    get_gameObject()->SetActive(flag);
    Checked(tab)->SetSelected(flag);
    // Has to follow the change of the flag, since Refresh redraws tiles or tab badge depending on
    // it.
    Refresh();
    for (int32_t i = 0; i < Count(); ++i)
    {
        ShopItemView* view = Checked(views->Items()[i]);
        if (flag)
            view->LoadTexture();
        else
            view->ReleaseTexture();
    }
}

// A shown list redraws its tiles, each against the choice of its own group, and clears the tab's
// badge because its new items are in view. A hidden list leaves its tiles alone and lights the
// badge if it holds a new item.
void ShopItemList::Refresh()
{
    if (shown)
    {
        int32_t next = 0;
        for (int32_t g = 0; g < groups->size; ++g)
        {
            ItemGroup* group = groups->items->Items()[g];
            Item* chosen = group->get_SelectedItem();
            for (int32_t i = 0; i < group->ItemCount() && next < Count(); ++i)
                Checked(views->Items()[next++])->Refresh(chosen);
        }
        SetActive(Checked(tab)->newBadge, false);
        return;
    }
    SetActive(Checked(tab)->newBadge, FindFirstNew() >= 0);
}

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// For state that Init, touches and Update produce while running; it is kept out of serialization
// so that stored data cannot bring back an old scroll position or selection.
constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
} // namespace

MRT_LIST_INSTANCE(Game::ItemGroup*)

MRT_CLASS(ShopTab, MenuButton, GameLiterals::kImage, "", "ShopTab")
{
    // The objects marked as needed are used by the methods without a test for absence.
    c.Field("selectedObject", &ShopTab::selectedObject, mrt::kFieldPublic, kNeeded);
    c.Field("unselectedObject", &ShopTab::unselectedObject, mrt::kFieldPublic, kNeeded);
    c.Field("newBadge", &ShopTab::newBadge, mrt::kFieldPublic, kNeeded);
    c.Field("index", &ShopTab::index);
    c.Method<&ShopTab::Constructor>(".ctor", kCtor);
    c.Method<&ShopTab::SetSelected>("SetSelected");
    c.Method<&ShopTab::get_Index>("get_Index", kCtor);
    c.Method<&ShopTab::set_Index>("set_Index", kCtor);
    c.Method<&ShopTab::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(ShopItemView, QE::MonoBehaviour, GameLiterals::kImage, "", "ShopItemView")
{
    c.Field("item", &ShopItemView::item);
    // Not marked as needed: LoadTexture tests for the icon, as Refresh does for the dissolve
    // renderer, so a tile can do without them.
    c.Field("icon", &ShopItemView::icon);
    c.Field("newBadge", &ShopItemView::newBadge, mrt::kFieldPublic, kNeeded);
    c.Field("priceTag", &ShopItemView::priceTag, mrt::kFieldPublic, kNeeded);
    c.Field("priceLabel", &ShopItemView::priceLabel, mrt::kFieldPublic, kNeeded);
    c.Field("lockedObject", &ShopItemView::lockedObject, mrt::kFieldPublic, kNeeded);
    c.Field("unlockedObject", &ShopItemView::unlockedObject, mrt::kFieldPublic, kNeeded);
    c.Field("equippedMarker", &ShopItemView::equippedMarker, mrt::kFieldPublic, kNeeded);
    c.Field("downloadMarker", &ShopItemView::downloadMarker, mrt::kFieldPublic, kNeeded);
    c.Field("slotHint", &ShopItemView::slotHint, mrt::kFieldPublic, kNeeded);
    c.Field("trembleTransform", &ShopItemView::trembleTransform);
    c.Field("dissolveRenderer", &ShopItemView::dissolveRenderer);
    c.Field("equippedScale", &ShopItemView::equippedScale);
    c.Field("ownedScale", &ShopItemView::ownedScale);
    c.Method<&ShopItemView::Constructor>(".ctor", kCtor);
    c.Method<&ShopItemView::get_Item>("get_Item", kCtor);
    c.Method<&ShopItemView::SetNew>("SetNew");
    c.Method<&ShopItemView::Refresh>("Refresh");
    c.Method<&ShopItemView::LoadTexture>("LoadTexture");
    c.Method<&ShopItemView::ReleaseTexture>("ReleaseTexture");
}

MRT_CLASS(ShopItemList, MenuButton, GameLiterals::kImage, "", "ShopItemList")
{
    c.Field("tab", &ShopItemList::tab);
    c.Field("itemViewPrefab", &ShopItemList::itemViewPrefab, mrt::kFieldPublic, kNeeded);
    // Optional, unlike the tile prefab: without a header prefab Init creates the tiles alone, at
    // the same positions.
    c.Field("groupHeaderPrefab", &ShopItemList::groupHeaderPrefab);
    c.Field("itemSpacing", &ShopItemList::itemSpacing);
    c.Field("groupSpacing", &ShopItemList::groupSpacing);
    c.Field("normalViewScale", &ShopItemList::normalViewScale);
    c.Field("selectedViewScale", &ShopItemList::selectedViewScale);
    c.Field("scrollSpeed", &ShopItemList::scrollSpeed);
    c.Field("groups", &ShopItemList::groups, kRunTime);
    c.Field("items", &ShopItemList::items, kRunTime);
    c.Field("container", &ShopItemList::container, kRunTime);
    c.Field("views", &ShopItemList::views, kRunTime);
    c.Field("selectedIndex", &ShopItemList::selectedIndex, kRunTime);
    c.Field("mainGroup", &ShopItemList::mainGroup, kRunTime);
    c.Field("shown", &ShopItemList::shown, kRunTime);
    c.Field("locked", &ShopItemList::locked, kRunTime);
    c.Field("scrollPosition", &ShopItemList::scrollPosition, kRunTime);
    c.Field("scrollTarget", &ShopItemList::scrollTarget, kRunTime);
    c.Field("StepSpeed", &ShopItemList::StepSpeed);
    c.Field("FlickSpeed", &ShopItemList::FlickSpeed);
    c.Field("ScaleTweenDuration", &ShopItemList::ScaleTweenDuration);
    c.Field("IsDragging", &ShopItemList::IsDragging, kRunTime);
    c.Field("HasMoved", &ShopItemList::HasMoved, kRunTime);
    c.Field("DragStartIndex", &ShopItemList::DragStartIndex, kRunTime);
    c.Field("Velocity", &ShopItemList::Velocity, kRunTime);
    c.Field("Deceleration", &ShopItemList::Deceleration, kRunTime);
    c.Field("LastTime", &ShopItemList::LastTime, kRunTime);
    c.Field("UnselectedScaleTween", &ShopItemList::UnselectedScaleTween, kRunTime);
    c.Field("SelectedScaleTween", &ShopItemList::SelectedScaleTween, kRunTime);
    c.Field("PulseChain", &ShopItemList::PulseChain, kRunTime);
    c.Method<&ShopItemList::Constructor>(".ctor", kCtor);
    c.Method<&ShopItemList::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ShopItemList::OnEnable>("OnEnable", mrt::kMethodFamily);
    c.Method<&ShopItemList::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ShopItemList::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&ShopItemList::OnTouchMove>("OnTouchMove", kOverride);
    c.Method<&ShopItemList::OnTouchUp>("OnTouchUp", kOverride);
    c.Method<&ShopItemList::OnPressed>("OnPressed", kOverride);
    c.Method<&ShopItemList::OnReleased>("OnReleased", kOverride);
    c.Method<&ShopItemList::SetTarget>("SetTarget");
    c.Method<&ShopItemList::SelectIndex>("SelectIndex");
    c.Method<&ShopItemList::StepBack>("StepBack");
    c.Method<&ShopItemList::StepForward>("StepForward");
    c.Method<&ShopItemList::get_CanStepBack>("get_CanStepBack", kCtor);
    c.Method<&ShopItemList::get_CanStepForward>("get_CanStepForward", kCtor);
    c.Method<&ShopItemList::IndexAt>("IndexAt");
    c.Method<&ShopItemList::PulseSelected>("PulseSelected");
    c.Method<&ShopItemList::StopPulseSelected>("StopPulseSelected");
    c.Method<&ShopItemList::get_Frozen>("get_Frozen", kCtor);
    c.Method<&ShopItemList::get_IsVisible>("get_IsVisible", kCtor);
    c.Method<&ShopItemList::get_Strip>("get_Strip", kCtor);
    c.Method<&ShopItemList::Init>("Init");
    c.Method<&ShopItemList::Select>("Select");
    c.Method<&ShopItemList::SelectItem>("SelectItem");
    c.Method<&ShopItemList::FindFirstNew>("FindFirstNew");
    c.Method<&ShopItemList::GetSelectedItem>("GetSelectedItem");
    c.Method<&ShopItemList::GetSelectedView>("GetSelectedView");
    c.Method<&ShopItemList::get_SelectedIndex>("get_SelectedIndex", kCtor);
    c.Method<&ShopItemList::get_Group>("get_Group", kCtor);
    c.Method<&ShopItemList::IndexInGroup>("IndexInGroup");
    c.Method<&ShopItemList::StoreSelection>("StoreSelection");
    c.Method<&ShopItemList::SelectDefault>("SelectDefault");
    c.Method<&ShopItemList::SetLocked>("SetLocked");
    c.Method<&ShopItemList::SetShown>("SetShown");
    c.Method<&ShopItemList::Refresh>("Refresh");
}
} // namespace Game
