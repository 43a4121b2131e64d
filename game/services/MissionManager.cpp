#include "game/services/MissionManager.h"
#include "game/GameLiterals.h"
#include "game/services/Goal.h"

namespace Game
{
MissionManagerStatics& MissionManager::Statics()
{
    return *mrt::StaticFields<MissionManagerStatics>(mrt::GetClass<MissionManager>());
}

void MissionManager::ShowGoalDone(Goal*)
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "NotSupportedException", "MissionManager.ShowGoalDone");
}

MRT_CLASS(MissionManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MissionManager")
{
    c.Field("GoalFlags", &MissionManager::GoalFlags, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &MissionManagerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&MissionManager::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MissionManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&MissionManager::get_GoalFlags>("get_GoalFlags", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MissionManager::ShowGoalDone>("ShowGoalDone");
}
} // namespace Game
