#include "input/PlatformEvents.h"
#include "scene/GameObject.h"
#include "scene/MessageIdentifier.h"
#include "scripting/CommonScriptingClasses.h"
#include "scripting/ScriptingInvocation.h"

namespace
{
enum PlatformEvent
{
    kDisplaysUpdated,
    kBannerClicked,
    kBannerLoaded,
    kInterstitialLoaded,
    kApplicationPaused,
    kApplicationResumed,
    kPlatformEventCount,
};

bool g_Pending[kPlatformEventCount];
PlatformEventMethods g_Methods;

void InvokeStatic(ScriptingMethodPtr method)
{
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.Invoke();
}

void SendApplicationPause(bool paused)
{
    MessageData data = MessageData::Bool(paused);
    Quarn::SendMessageToAllActiveGameObjects(kApplicationPause, data);
}

bool TakePending(PlatformEvent event)
{
    if (!g_Pending[event])
        return false;
    g_Pending[event] = false;
    return true;
}
}  // namespace

void MarkDisplaysUpdated() { g_Pending[kDisplaysUpdated] = true; }
void MarkBannerWasClicked() { g_Pending[kBannerClicked] = true; }
void MarkBannerWasLoaded() { g_Pending[kBannerLoaded] = true; }
void MarkInterstitialWasLoaded() { g_Pending[kInterstitialLoaded] = true; }
void MarkApplicationPaused() { g_Pending[kApplicationPaused] = true; }
void MarkApplicationResumed() { g_Pending[kApplicationResumed] = true; }

PlatformEventMethods& GetPlatformEventMethods()
{
    return g_Methods;
}

void CachePlatformEventMethods(const CommonScriptingClasses& common)
{
    g_Methods.fireDisplaysUpdated = common.fireDisplaysUpdated;
    g_Methods.fireBannerWasClicked = common.fireBannerWasClicked;
    g_Methods.fireBannerWasLoaded = common.fireBannerWasLoaded;
    g_Methods.fireInterstitialWasLoaded = common.fireInterstitialWasLoaded;
}

void DeliverPlatformEvents()
{
    if (TakePending(kDisplaysUpdated))
        InvokeStatic(g_Methods.fireDisplaysUpdated);
    if (TakePending(kBannerClicked))
        InvokeStatic(g_Methods.fireBannerWasClicked);
    if (TakePending(kBannerLoaded))
        InvokeStatic(g_Methods.fireBannerWasLoaded);
    if (TakePending(kInterstitialLoaded))
        InvokeStatic(g_Methods.fireInterstitialWasLoaded);
    if (TakePending(kApplicationPaused))
        SendApplicationPause(true);
    if (TakePending(kApplicationResumed))
        SendApplicationPause(false);
}
