#include "game/services/HintManager.h"
#include "game/GameLiterals.h"

namespace Game
{
HintManagerStatics& HintManager::Statics() { return *mrt::StaticFields<HintManagerStatics>(mrt::GetClass<HintManager>()); }

MRT_CLASS(HintManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "HintManager")
{
    c.StaticField("Instance", &HintManagerStatics::Instance);
    c.Method<&HintManager::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&HintManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&HintManager::HideBanner>("HideBanner");
    c.Method<&HintManager::NextRun>("NextRun");
}
} // namespace Game
