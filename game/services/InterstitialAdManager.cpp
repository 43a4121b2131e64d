#include "game/services/InterstitialAdManager.h"
#include "game/GameLiterals.h"

namespace Game
{
InterstitialAdManagerStatics& InterstitialAdManager::Statics()
{
    return *mrt::StaticFields<InterstitialAdManagerStatics>(mrt::GetClass<InterstitialAdManager>());
}

MRT_CLASS(InterstitialAdManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "InterstitialAdManager")
{
    c.StaticField("Instance", &InterstitialAdManagerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&InterstitialAdManager::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodSpecialName);
    c.Method<&InterstitialAdManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&InterstitialAdManager::TryShowInterstitial>("TryShowInterstitial");
}
} // namespace Game
