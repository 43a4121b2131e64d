/*
 * Runs a small state machine that asks the advertising SDK for an interstitial, shows it after a
 * delay and asks for the next one. Awake subscribes to the SDK and starts it, Update pumps it, and
 * the events raised by the pump move State through the three On handlers. The link between a
 * manager and its subscription is kept in a list beside the object, which OnDestroy must clear.
 * TryShowInterstitial is the entry point for callers, and its answer depends on State alone.
 */
#include "game/services/InterstitialAdManager.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/services/GameLog.h"
#include "platform/plugins/AdvertisingSdk.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include <string>
#include <vector>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// A plain enum, so its values convert directly to the int32_t State field.
enum AdState
{
    kIdle = 0,
    kCaching = 1,
    kCached = 2,
    kShowing = 3,
    kClosing = 4,
};

// The default location.
const std::string kLocation;


// The manager pointer serves as a lookup key and is compared, not followed. The SDK is kept with
// the id because the id has to go back to the SDK that issued it.
struct Subscription
{
    InterstitialAdManager* manager;
    plugins::AdvertisingSdk* sdk;
    int id;
};
std::vector<Subscription>& Subscriptions()
{
    static std::vector<Subscription> s_List;
    return s_List;
}

// The result points into the vector, so it must not be kept across a push_back or an erase.
const Subscription* Find(const InterstitialAdManager* manager)
{
    for (const Subscription& s : Subscriptions())
        if (s.manager == manager)
            return &s;
    return nullptr;
}

plugins::AdvertisingSdk& Sdk(const InterstitialAdManager* manager)
{
    const Subscription* s = Find(manager);
    // A manager that never subscribed, as when credentials are empty, still gets the shared SDK
    // object.
    return s != nullptr ? *s->sdk : plugins::AdvertisingSdk::Get();
}
} // namespace

InterstitialAdManagerStatics& InterstitialAdManager::Statics()
{
    return *mrt::StaticFields<InterstitialAdManagerStatics>(mrt::GetClass<InterstitialAdManager>());
}

void InterstitialAdManager::Constructor() { ShowDelay = 2.0f; }

void InterstitialAdManager::Awake()
{
    // Set before the credentials are checked, so get_Instance also finds a manager that has no
    // advertising.
    Statics().Instance = this;
    const std::string config =
        ToUtf8(QE::Application::get_dataPath()) + "/" + GameLiterals::kAdvertisingConfigFile;
    const plugins::AdvertisingCredentials credentials =
        plugins::AdvertisingSdk::ReadCredentials(config, [](const std::string& message) { LogError(message); });
    if (credentials.Empty())
        return; // no advertising: the SDK is not started and nothing is heard
    auto* settings = static_cast<InterstitialAdSettings*>(mrt::ObjectNew(mrt::GetClass<InterstitialAdSettings>()));
    settings->AppId = ManagedText(credentials.appId);
    settings->AppSignature = ManagedText(credentials.appSignature);
    Settings = settings;

    plugins::AdvertisingSdk& sdk = plugins::AdvertisingSdk::Get();
    // The listener outlives this call, so it holds a weak handle: it does not keep the manager
    // alive, and an event that arrives after collection finds a null target and is dropped.
    const mrt::GCHandle handle = mrt::GCHandleNewWeak(this);
    auto target = [handle] { return static_cast<InterstitialAdManager*>(mrt::GCHandleGetTarget(handle)); };
    plugins::AdvertisingSdk::Listener listener;
    listener.interstitialCached = [target](const std::string&) {
        if (auto* manager = target())
            manager->OnInterstitialCached();
    };
    listener.interstitialFailedToLoad = [target](const std::string&, const std::string&) {
        if (auto* manager = target())
            manager->OnInterstitialFailedToLoad();
    };
    listener.interstitialFinished = [target](const std::string&, plugins::AdvertisingSdk::FinishReason) {
        if (auto* manager = target())
            manager->OnInterstitialFinished();
    };
    // Subscribing comes before Start so that no event raised during start-up is missed.
    Subscriptions().push_back({this, &sdk, sdk.Subscribe(std::move(listener))});
    sdk.Start(credentials.appId, credentials.appSignature, true);
}

void InterstitialAdManager::Update()
{
    // The handlers run inside Pump. The entry is not touched after that call, so a handler may
    // change the list.
    if (const Subscription* s = Find(this))
        s->sdk->Pump();
}

void InterstitialAdManager::OnDestroy()
{
    auto& list = Subscriptions();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->manager == this)
        {
            // The id is read before erase destroys the entry, and the loop stops there because
            // erase invalidates the iterator.
            it->sdk->Unsubscribe(it->id);
            list.erase(it);
            break;
        }
    // If another manager has woken since and taken the static, its reference is left alone.
    if (Statics().Instance == this)
        Statics().Instance = nullptr;
}

bool InterstitialAdManager::TryShowInterstitial()
{
    switch (State)
    {
    // Covers the wait before the show as well, so asking again does not schedule a second one.
    // State leaves kShowing through OnInterstitialFinished.
    case kShowing:
        return true;
    case kCached:
        State = kShowing;
        // Invoke finds the method by this text, so it must match the name registered for
        // ShowInterstitial below.
        Invoke(ManagedText("ShowInterstitial"), ShowDelay);
        return true;
    case kIdle:
        // The first request only starts the caching and answers false; a later call can show the
        // result.
        State = kCaching;
        Sdk(this).CacheInterstitial(kLocation);
        return false;
    default: // caching or closing
        return false;
    }
}

void InterstitialAdManager::ShowInterstitial() { Sdk(this).ShowInterstitial(kLocation); }

void InterstitialAdManager::Log(mrt::String* text) { LogInfo(text != nullptr ? ShownMessage(text) : std::string()); }

void InterstitialAdManager::OnInterstitialCached()
{
    // Accepted while idle or caching. In the other states the event must not overwrite a show in
    // progress or the closing check.
    if (State == kIdle || State == kCaching)
        State = kCached;
}

void InterstitialAdManager::OnInterstitialFailedToLoad()
{
    if (State == kCaching)
        State = kIdle;
}

void InterstitialAdManager::OnInterstitialFinished()
{
    // A request made by the check that follows answers false.
    State = kClosing;
    if (PopupManager* popups = PopupManager::get_Instance())
        popups->CheckPopups();
    // State changes before the request, so the answer finds kCaching, which both load handlers
    // accept.
    State = kCaching;
    Sdk(this).CacheInterstitial(kLocation);
}

MRT_CLASS(InterstitialAdSettings, mrt::Object, GameLiterals::kImage, "", "InterstitialAdSettings")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("AppId", &InterstitialAdSettings::AppId);
    c.Field("AppSignature", &InterstitialAdSettings::AppSignature);
}

MRT_CLASS(InterstitialAdManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "InterstitialAdManager")
{
    // Serialized, so the constructor's 2.0 is a default that stored data can replace.
    c.Field("ShowDelay", &InterstitialAdManager::ShowDelay);
    // Filled from the build's configuration, never from the scene.
    c.Field("Settings", &InterstitialAdManager::Settings, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("State", &InterstitialAdManager::State, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &InterstitialAdManagerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&InterstitialAdManager::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&InterstitialAdManager::get_Instance>("get_Instance",
                                                   mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodSpecialName);
    c.Method<&InterstitialAdManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&InterstitialAdManager::Update>("Update", mrt::kMethodPrivate);
    c.Method<&InterstitialAdManager::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&InterstitialAdManager::TryShowInterstitial>("TryShowInterstitial");
    c.Method<&InterstitialAdManager::ShowInterstitial>("ShowInterstitial", mrt::kMethodPrivate);
    c.Method<&InterstitialAdManager::Log>("Log");
    c.Method<&InterstitialAdManager::OnInterstitialCached>("OnInterstitialCached", mrt::kMethodPrivate);
    c.Method<&InterstitialAdManager::OnInterstitialFailedToLoad>("OnInterstitialFailedToLoad", mrt::kMethodPrivate);
    c.Method<&InterstitialAdManager::OnInterstitialFinished>("OnInterstitialFinished", mrt::kMethodPrivate);
}
} // namespace Game
