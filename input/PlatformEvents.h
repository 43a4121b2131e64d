#pragma once
#include "scripting/ScriptingTypes.h"

// Events that shell callbacks raise at any time and that the player loop
// delivers to scripts once per frame, before the fixed-step loop. Several
// raises of one event between two deliveries are delivered once. Main
// thread only.

void MarkDisplaysUpdated();
void MarkBannerWasClicked();
void MarkBannerWasLoaded();
void MarkInterstitialWasLoaded();
void MarkApplicationPaused();
void MarkApplicationResumed();

// In fixed order: displays updated, banner clicked, banner loaded,
// interstitial loaded, "OnApplicationPause" true, "OnApplicationPause" false.
void DeliverPlatformEvents();

// The static script methods the events invoke, found by the scripting manager
// when it caches its common classes; a method still null is skipped.
struct PlatformEventMethods
{
    ScriptingMethodPtr fireDisplaysUpdated;
    ScriptingMethodPtr fireBannerWasClicked;
    ScriptingMethodPtr fireBannerWasLoaded;
    ScriptingMethodPtr fireInterstitialWasLoaded;
};
PlatformEventMethods& GetPlatformEventMethods();
// Takes the four methods from the scripting manager's common table once it
// has resolved it (start-up, after the global managers are loaded).
struct CommonScriptingClasses;
void CachePlatformEventMethods(const CommonScriptingClasses& common);
