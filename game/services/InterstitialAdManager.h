#pragma once
// Full-screen interstitial advertisements between menus. The manager starts
// the advertising SDK with the build's credentials, has an interstitial
// cached before it is needed and shows one only when the popup controller
// finds nothing else to show (its last choice). States: 0 idle, 1 caching,
// 2 cached, 3 showing (scheduled or on screen), 4 closing (only during the
// popup check that follows a finished interstitial). The SDK's events reach
// the handlers from its pump in Update.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
// The SDK's credentials. They are settings of the build, read from its
// configuration file at wake-up, never stored in a scene.
struct InterstitialAdSettings : mrt::Object
{
    mrt::String* AppId;
    mrt::String* AppSignature;
};

struct InterstitialAdManager;
struct InterstitialAdManagerStatics
{
    InterstitialAdManager* Instance;
};

struct InterstitialAdManager : QuarnEngine::MonoBehaviour
{
    float ShowDelay;
    InterstitialAdSettings* Settings;
    int32_t State;

    static InterstitialAdManagerStatics& Statics();
    static InterstitialAdManager* get_Instance() { return Statics().Instance; }

    void Constructor();
    void Awake();
    void Update();
    void OnDestroy();
    // True when an interstitial is shown or about to be.
    bool TryShowInterstitial();
    void ShowInterstitial();
    void Log(mrt::String* text);

    void OnInterstitialCached();
    void OnInterstitialFailedToLoad();
    void OnInterstitialFinished();
};
} // namespace Game
