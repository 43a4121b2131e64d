/*
 * Slides a list of goal rows in and out of view and keeps it in step with the mission manager's
 * goals. Show picks a screen anchor, starts the slide and builds the rows when the panel's object
 * was inactive; Hide slides it out and can schedule Deactivate. While the panel lives, AddNewGoal,
 * RemoveRow and Refresh change the rows one at a time, and RefreshRows restyles them. Rows are
 * matched to goals by name, and a row's index in the list decides its vertical slot, so the list
 * order and the positions must change together.
 */
#include "game/frontend/goals/GoalsPanel.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/Goal.h"
#include "game/services/MissionManager.h"
#include "game/services/SoundAsset.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
GoalList* CurrentGoals() { return Checked(Checked(MissionManager::get_Instance())->get_Goals()); }
} // namespace

GoalsPanelStatics& GoalsPanel::Statics()
{
    return *mrt::StaticFields<GoalsPanelStatics>(mrt::GetClass<GoalsPanel>());
}

void GoalsPanel::Constructor()
{
    showDuration = 0.5f;
    hideDuration = 0.5f;
    rowSpacing = 1.5f;
    rowMoveTime = 0.5f;
    slideOffset = QE::Vector3(0.0f, -10.0f, 0.0f);
    rows = NewList<GoalRow>();
}

QE::Vector3 GoalsPanel::WorldPoint(QE::Vector3 viewportPoint)
{
    // Anchors are stored as viewport points and converted at each use, which needs a live
    // GameController.
    return Checked(GameController::get_Instance())->InterfaceWorldPoint(viewportPoint);
}

void GoalsPanel::MoveTo(QE::Vector3 viewportPoint)
{
    const QE::Vector3 target = WorldPoint(viewportPoint);
    QE::Transform* transform = get_transform();
    // A hidden panel first jumps to the target's height, so that it slides in without vertical
    // movement. From (-5, 2) towards (0, -1) it is put at (-5, -1) and then tweened to x = 0. A
    // panel already shown moves straight from where it is.
    if (!isShown)
    {
        const QE::Vector3 position = transform->get_position();
        transform->set_position(QE::Vector3(position.x, target.y, position.z));
    }
    TweenManager::To(transform, showDuration, TweenConfig::New()->Position(target, false));
}

void GoalsPanel::ClearRows()
{
    // Entries whose object no longer exists are skipped. Destroying the game object, not just the
    // row component, takes the label and marks with it.
    for (int32_t i = 0; i < ListCount(rows); ++i)
        if (GoalRow* row = ListAt(rows, i); QE::Object::op_Implicit(row))
            QE::Object::Destroy(row->get_gameObject());
    ListClear(rows);
}

void GoalsPanel::Show(int32_t layout, bool force)
{
    GoalList* goals = CurrentGoals();
    if (!force && ListCount(goals) == 0)
        return;
    // A Hide may have left a delayed Deactivate pending; uncancelled, it would switch the panel
    // off after it was shown again. The slide-out tween is stopped for the same reason, before
    // MoveTo starts a new one.
    CancelInvoke(mrt::StringNew(GameLiterals::kPanelDeactivate));
    TweenManager::KillAllTweensWithTarget(get_transform());
    switch (layout)
    {
    case kLayoutPlay:
        MoveTo(anchorPlay);
        // Set before any row is built below, since AddRow styles each row according to this mode.
        highlightMode = true;
        break;
    case kLayoutPaused:
        MoveTo(anchorPaused);
        highlightMode = false;
        break;
    case kLayoutMenu:
        MoveTo(anchorMenu);
        highlightMode = false;
        break;
    case kLayoutMenuAlt:
        MoveTo(anchorMenuAlt);
        highlightMode = false;
        break;
    // Any other layout value leaves the position and the highlight mode unchanged.
    default:
        break;
    }
    NoticeBanner* banner = NoticeBanner::get_Instance();
    if (QE::Object::op_Implicit(banner) && banner->get_IsShowing())
        banner->HideAll();
    // Placed after the layout switch so that a visible panel can still change anchor and mode
    // without its rows being rebuilt.
    if (isShown)
        return;
    QE::GameObject* object = get_gameObject();
    // The object is still active when Hide did not deactivate it or its delay has not run out. The
    // existing rows are then kept.
    if (object->get_activeInHierarchy())
    {
        isShown = true;
        return;
    }
    object->SetActive(true);
    ClearRows();
    const QE::Vector3 anchor = Checked(rowAnchor)->get_localPosition();
    // Row i sits i spacings below the anchor: with the anchor at y = 0 and a spacing of 1.5, rows
    // 0, 1 and 2 go to 0, -1.5 and -3.
    for (int32_t i = 0; i < ListCount(goals); ++i)
        AddRow(ListAt(goals, i), QE::Vector3(anchor.x, anchor.y - rowSpacing * float(i), anchor.z));
    if (ListCount(goals) == 0)
    {
        Checked(emptyObject)->SetActive(true);
        Checked(extraObjectA)->SetActive(false);
        Checked(extraObjectB)->SetActive(false);
    }
    else
        Checked(emptyObject)->SetActive(false);
    isShown = true;
}

void GoalsPanel::Hide(bool deactivate)
{
    if (!isShown)
        return;
    QE::Transform* transform = get_transform();
    TweenManager::KillAllTweensWithTarget(transform);
    const QE::Vector3 hidden = WorldPoint(hiddenPoint);
    const QE::Vector3 position = transform->get_position();
    // Keeps the current height and moves only x and z, the counterpart of the sideways entry in
    // MoveTo.
    TweenManager::To(transform, hideDuration,
                     TweenConfig::New()->Position(QE::Vector3(hidden.x, position.y, hidden.z), false));
    if (Checked(emptyObject)->get_activeInHierarchy())
    {
        Checked(extraObjectB)->SetActive(false);
        Checked(extraObjectA)->SetActive(false);
    }
    // The delay equals the slide's duration, so the object stays active until the slide has had
    // its time.
    if (deactivate)
        Invoke(mrt::StringNew(GameLiterals::kPanelDeactivate), hideDuration);
    // Cleared at once, while the slide is still running, so a Show during it takes the path for an
    // object that is still active.
    isShown = false;
}

void GoalsPanel::Deactivate() { get_gameObject()->SetActive(false); }

void GoalsPanel::Park()
{
    // Puts the panel away at once, with no tween. The position needs the controller for its
    // conversion, so without one only the object and the flag change.
    if (QE::Object::op_Implicit(GameController::get_Instance()))
        get_transform()->set_position(WorldPoint(hiddenPoint));
    get_gameObject()->SetActive(false);
    isShown = false;
}

void GoalsPanel::RefreshRows()
{
    GameController* controller = GameController::get_Instance();
    // Styling follows live goal state only during unpaused play with the panel shown; at other
    // times rows keep their last look.
    if (!isShown || !QE::Object::op_Implicit(controller) || controller->get_IsPaused())
        return;
    for (int32_t i = 0; i < ListCount(rows); ++i)
        StyleRow(ListAt(rows, i));
}

void GoalsPanel::StyleRow(GoalRow* row)
{
    Goal* goal = Checked(Checked(row)->get_Goal());
    ShadowText* label = Checked(row->label);
    label->set_Text(goal->GetText());
    QE::Material* material = Checked(label->GetComponent<QE::Renderer>())->get_material();
    if (highlightMode && goal->IsCompleted())
        Checked(material)->set_color(highlightColour);
    else if (!goal->IsAvailable())
        Checked(material)->set_color(normalColour);
    label->set_Scale(goal->TextScale);
}

// Adds at most one row per call, for the first goal in list order that has none, and returns true
// if it did. Repeated calls therefore bring in several goals one after another.
bool GoalsPanel::AddNewGoal()
{
    GoalList* goals = CurrentGoals();
    for (int32_t i = 0; i < ListCount(goals); ++i)
    {
        Goal* goal = ListAt(goals, i);
        if (HasRowFor(goal))
            continue;
        const QE::Vector3 anchor = Checked(rowAnchor)->get_localPosition();
        // The row count is read before AddRow appends, so it is the index of the new slot. With
        // two rows, an anchor at y = 0 and a spacing of 1.5, the slot is at -3.
        const QE::Vector3 slot(anchor.x, anchor.y - rowSpacing * float(ListCount(rows)), anchor.z);
        GoalRow* row = AddRow(goal, slot);
        const QE::Vector3 from(slot.x + slideOffset.x, slot.y + slideOffset.y, slot.z + slideOffset.z);
        // The row already stands in its slot; the tween only supplies the starting point. With the
        // default slide offset of -10, a slot at -3 is entered from -13.
        TweenManager::From(row->get_transform(), rowMoveTime, TweenConfig::New()->LocalPosition(from, false));
        return true;
    }
    // Goals remain and each has its row, so there is nothing to add. The objects below are for an
    // empty goal list only.
    if (ListCount(goals) > 0)
        return false;
    if (!Checked(MissionManager::get_Instance())->get_Finished())
    {
        Checked(emptyObject)->SetActive(true);
        Checked(extraObjectA)->SetActive(true);
        Checked(extraObjectB)->SetActive(true);
        TweenManager::To(extraObjectB->get_transform(), 0.5f,
                         TweenConfig::New()->Scale(QE::Vector3(0.2f, 0.2f, 0.2f), true)->SetEaseType(EaseType::Punch));
        PlayInterfaceSound(doneSound);
    }
    return false;
}

GoalRow* GoalsPanel::AddRow(Goal* goal, QE::Vector3 offset)
{
    QE::Transform* transform = get_transform();
    // The clone starts at the panel's own position, so its local position after parenting is about
    // zero and the offset added below places it relative to the panel.
    QE::Object* clone = QE::Object::Instantiate(Checked(rowPrefab), transform->get_position(), transform->get_rotation());
    auto* row = static_cast<GoalRow*>(mrt::IsInstance(clone, mrt::GetClass<GoalRow>()));
    if (row == nullptr)
        return nullptr;
    QE::Transform* rowTransform = row->get_transform();
    rowTransform->set_parent(transform);
    const QE::Vector3 local = rowTransform->get_localPosition();
    rowTransform->set_localPosition(QE::Vector3(local.x + offset.x, local.y + offset.y, local.z + offset.z));
    rowTransform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    row->SetGoal(goal);
    Checked(row->checkMark)->SetActive(goal->IsCompleted());
    // The badge must be set before MarkSeen, while the goal still reports whether it is new.
    Checked(row->newBadge)->SetActive(goal->IsNew());
    goal->MarkSeen(false);
    // Needs the goal bound by SetGoal above, because the text, colour and scale are all read from
    // it.
    StyleRow(row);
    ListAdd(rows, row);
    return row;
}

void GoalsPanel::RemoveRow(GoalRow* row)
{
    const int32_t index = ListIndexOf(rows, row);
    // Steps down one spacing per iteration, so it holds the slot height of row i as numbered
    // before the removal.
    float slotY = Checked(rowAnchor)->get_localPosition().y;
    for (int32_t i = 0; i < ListCount(rows); ++i, slotY -= rowSpacing)
    {
        if (index < 0 || i <= index)
            continue;
        QE::Transform* moving = Checked(ListAt(rows, i))->get_transform();
        const QE::Vector3 position = moving->get_localPosition();
        // The row is placed one slot higher at once and the tween starts from its old slot.
        // Removing row 1 of three with a spacing of 1.5 and the anchor at 0 puts row 2 at -1.5,
        // animated from -3.
        moving->set_localPosition(QE::Vector3(position.x, position.y + rowSpacing, position.z));
        TweenManager::From(moving, rowMoveTime,
                           TweenConfig::New()->LocalPosition(QE::Vector3(position.x, slotY, position.z), false));
    }
    // Removed only after the loop, which relies on the old indices. A row that is not in the list
    // shifts nothing but is still destroyed.
    if (index >= 0)
        ListRemoveAt(rows, index);
    QE::Object::Destroy(Checked(row)->get_gameObject());
}

// Gives the first match in list order, or null when no row's goal is complete.
GoalRow* GoalsPanel::FindCompletedRow()
{
    for (int32_t i = 0; i < ListCount(rows); ++i)
    {
        GoalRow* row = ListAt(rows, i);
        if (Checked(Checked(row)->get_Goal())->IsCompleted())
            return row;
    }
    return nullptr;
}

bool GoalsPanel::HasRowFor(Goal* goal)
{
    mrt::String* name = Checked(goal)->get_name();
    // Compares names, not pointers, so a goal still counts as shown if its object has been
    // replaced by another of the same name.
    for (int32_t i = 0; i < ListCount(rows); ++i)
        if (TextEquals(Checked(ListAt(rows, i))->get_GoalName(), name))
            return true;
    return false;
}

bool GoalsPanel::Rebind(GoalRow* row)
{
    GoalList* goals = CurrentGoals();
    for (int32_t i = 0; i < ListCount(goals); ++i)
    {
        Goal* goal = ListAt(goals, i);
        if (TextEquals(Checked(goal)->get_name(), Checked(row)->get_GoalName()))
        {
            // Only the binding is renewed here; the row keeps its place, check mark and badge. A
            // false result tells Refresh that the goal has left the list.
            row->SetGoal(goal);
            return true;
        }
    }
    return false;
}

void GoalsPanel::Refresh()
{
    // The index advances only when the row stays. RemoveRow moves the next row into index i, and
    // stepping on would skip it.
    for (int32_t i = 0; i < ListCount(rows);)
    {
        if (Rebind(ListAt(rows, i)))
            ++i;
        else
            RemoveRow(ListAt(rows, i));
    }
}

MRT_LIST_INSTANCE(Game::GoalRow*)

MRT_CLASS(GoalsPanel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GoalsPanel")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kAccessor = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("rowPrefab", &GoalsPanel::rowPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("doneSound", &GoalsPanel::doneSound);
    c.Field("anchorMenu", &GoalsPanel::anchorMenu);
    c.Field("anchorMenuAlt", &GoalsPanel::anchorMenuAlt);
    c.Field("anchorPlay", &GoalsPanel::anchorPlay);
    c.Field("anchorPaused", &GoalsPanel::anchorPaused);
    c.Field("hiddenPoint", &GoalsPanel::hiddenPoint);
    c.Field("showDuration", &GoalsPanel::showDuration);
    c.Field("hideDuration", &GoalsPanel::hideDuration);
    c.Field("rowAnchor", &GoalsPanel::rowAnchor, mrt::kFieldPublic, kNeeded);
    c.Field("rowSpacing", &GoalsPanel::rowSpacing);
    c.Field("rowMoveTime", &GoalsPanel::rowMoveTime);
    c.Field("slideOffset", &GoalsPanel::slideOffset);
    c.Field("normalColour", &GoalsPanel::normalColour);
    c.Field("highlightColour", &GoalsPanel::highlightColour);
    c.Field("emptyObject", &GoalsPanel::emptyObject, mrt::kFieldPublic, kNeeded);
    c.Field("extraObjectA", &GoalsPanel::extraObjectA, mrt::kFieldPublic, kNeeded);
    c.Field("extraObjectB", &GoalsPanel::extraObjectB, mrt::kFieldPublic, kNeeded);
    c.Field("isShown", &GoalsPanel::isShown, kRunTime);
    c.Field("highlightMode", &GoalsPanel::highlightMode, kRunTime);
    c.Field("rows", &GoalsPanel::rows, kRunTime);
    c.StaticField("Instance", &GoalsPanelStatics::Instance, mrt::kFieldPrivate);
    c.Method<&GoalsPanel::Constructor>(".ctor", kAccessor);
    c.Method<&GoalsPanel::get_Instance>("get_Instance", kAccessor);
    c.Method<&GoalsPanel::set_Instance>("set_Instance", kAccessor);
    c.Method<&GoalsPanel::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GoalsPanel::Start>("Start", mrt::kMethodPrivate);
    c.Method<&GoalsPanel::Update>("Update", mrt::kMethodPrivate);
    c.Method<&GoalsPanel::Show>("Show");
    c.Method<&GoalsPanel::Hide>("Hide");
    // Registered under the same constant that Hide passes to Invoke and Show to CancelInvoke; the
    // three must agree, since the delayed call finds the method by name.
    c.Method<&GoalsPanel::Deactivate>(GameLiterals::kPanelDeactivate);
    c.Method<&GoalsPanel::Park>("Park");
    c.Method<&GoalsPanel::MoveTo>("MoveTo");
    c.Method<&GoalsPanel::RefreshRows>("RefreshRows");
    c.Method<&GoalsPanel::StyleRow>("StyleRow");
    c.Method<&GoalsPanel::get_IsShown>("get_IsShown", kAccessor);
    c.Method<&GoalsPanel::get_Rows>("get_Rows", kAccessor);
    c.Method<&GoalsPanel::AddNewGoal>("AddNewGoal");
    c.Method<&GoalsPanel::AddRow>("AddRow");
    c.Method<&GoalsPanel::RemoveRow>("RemoveRow");
    c.Method<&GoalsPanel::FindCompletedRow>("FindCompletedRow");
    c.Method<&GoalsPanel::HasRowFor>("HasRowFor");
    c.Method<&GoalsPanel::Refresh>("Refresh");
    c.Method<&GoalsPanel::Rebind>("Rebind");
}
} // namespace Game
