/*
 * Binds one goal to the objects that display it, and gives up the icon's texture both on binding
 * and on destruction. GoalsPanel creates the rows, calls SetGoal for a new row and again when the
 * goal list has changed, and itself sets the check mark, the badge and the label text.
 */
#include "game/frontend/goals/GoalRow.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/services/GameResourceManager.h"
#include "game/services/Goal.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace QE = QuarnEngine;

void GoalRow::Constructor()
{
    labelPlain = QE::Vector3(0.7f, 0.0f, 0.0f);
    labelWithIcon = QE::Vector3(1.5f, 0.0f, 0.0f);
}

void GoalRow::SetGoal(Goal* value)
{
    goal = value;
    // Kept beside the pointer because GoalsPanel::Rebind matches rows to goals by this text, and
    // may then pass in a different Goal object of the same name.
    goalName = Checked(value)->get_name();
    GameResourceManager::ReleaseMaterialTexture(iconRenderer);
    Checked(label)->get_transform()->set_localPosition(labelPlain);
    // The icon renderer is optional, unlike the label, which is used without such a test.
    if (QE::Object::op_Implicit(iconRenderer))
        iconRenderer->set_enabled(false);
}

void GoalRow::OnDestroy() { GameResourceManager::ReleaseMaterialTexture(iconRenderer); }

MRT_CLASS(GoalRow, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GoalRow")
{
    // The bound goal and its name are run-time state: they are marked as not serialized and come
    // from SetGoal.
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("label", &GoalRow::label, mrt::kFieldPublic, kNeeded);
    c.Field("labelPlain", &GoalRow::labelPlain);
    c.Field("labelWithIcon", &GoalRow::labelWithIcon);
    c.Field("checkMark", &GoalRow::checkMark, mrt::kFieldPublic, kNeeded);
    c.Field("newBadge", &GoalRow::newBadge, mrt::kFieldPublic, kNeeded);
    c.Field("iconRenderer", &GoalRow::iconRenderer);
    c.Field("goal", &GoalRow::goal, kRunTime);
    c.Field("goalName", &GoalRow::goalName, kRunTime);
    c.Method<&GoalRow::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GoalRow::SetGoal>("SetGoal");
    c.Method<&GoalRow::get_Goal>("get_Goal", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GoalRow::get_GoalName>("get_GoalName", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GoalRow::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
}
} // namespace Game
