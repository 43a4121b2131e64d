#pragma once
// The interstitial advertising service as far as the popup controller asks
// it. The advertising layer comes with the platform services; until then no
// scene holds an instance, and an instance shows no advertisement.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct InterstitialAdManager;
struct InterstitialAdManagerStatics
{
    InterstitialAdManager* Instance;
};

struct InterstitialAdManager : QuarnEngine::MonoBehaviour
{
    static InterstitialAdManagerStatics& Statics();
    static InterstitialAdManager* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    // True when an advertisement starts; without an advertising layer none
    // can.
    bool TryShowInterstitial() { return false; }
};
} // namespace Game
