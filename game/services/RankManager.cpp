#include "game/services/RankManager.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"

namespace Game
{
RankManagerStatics& RankManager::Statics()
{
    return *mrt::StaticFields<RankManagerStatics>(mrt::GetClass<RankManager>());
}

int32_t RankManager::CurrentRank() { return Checked(get_Instance())->get_Rank(); }

MRT_CLASS(RankManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RankManager")
{
    c.Field("Rank", &RankManager::Rank);
    c.StaticField("Instance", &RankManagerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&RankManager::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&RankManager::get_Rank>("get_Rank", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
