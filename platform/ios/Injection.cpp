/*
 * Passes what happens outside to the running host's own objects: life cycle, notifications and
 * URLs go to its application, touches and keys to its input router, a turn to its device and time
 * to its main run loop. Each entry point looks the host up anew, so nothing is kept from one call
 * to the next. Touches are stamped here with the host clock, so callers give no time.
 */
#include "platform/ios/Injection.h"
#include "platform/ios/Views.h"
#include "platform/ios/Host.h"
#include "platform/ios/SoftKeyboard.h"

namespace ios
{
namespace Inject
{
namespace
{
double Now(Host* host)
{
    return host->GetClock().Now();
}
}

// Declares a local named host in the function that uses it and leaves that function when it is
// null. It expands to two statements without a block, since the name must stay visible after it;
// so it cannot be the lone body of an if. An empty argument gives the plain return a void function
// needs.
#define QUARN_WITH_HOST(fallback) Host* host = Host::Current(); if (host == nullptr) return fallback

bool Launch(const LaunchOptions& options) { QUARN_WITH_HOST(false); return host->App().Launch(options); }
bool BecomeActive() { QUARN_WITH_HOST(false); return host->App().BecomeActive(); }
bool ResignActive() { QUARN_WITH_HOST(false); return host->App().ResignActive(); }
bool EnterBackground() { QUARN_WITH_HOST(false); return host->App().EnterBackground(); }
bool EnterForeground() { QUARN_WITH_HOST(false); return host->App().EnterForeground(); }
bool Terminate() { QUARN_WITH_HOST(false); return host->App().Terminate(); }
void MemoryWarning() { QUARN_WITH_HOST(); host->App().ReceiveMemoryWarning(); }

void LocalNotificationReceived(const LocalNotification& notification)
{
    QUARN_WITH_HOST();
    host->App().ReceiveLocalNotification(notification);
}

void RemoteNotificationReceived(const Value& payload)
{
    QUARN_WITH_HOST();
    host->App().ReceiveRemoteNotification(payload);
}

void RemoteRegistrationSucceeded(const std::string& deviceToken)
{
    QUARN_WITH_HOST();
    host->App().RegisteredForRemoteNotifications(deviceToken);
}

void RemoteRegistrationFailed(const std::string& errorDescription)
{
    QUARN_WITH_HOST();
    host->App().FailedToRegisterForRemoteNotifications(errorDescription);
}

bool OpenURLFromOutside(const std::string& url, const std::string& sourceApplication, const Value& annotation)
{
    QUARN_WITH_HOST(false);
    return host->App().ReceiveOpenURL(url, sourceApplication, annotation);
}

uint64_t TouchBegan(double x, double y, int tapCount)
{
    // The router numbers touches from 1, so the 0 answered here never matches a live one.
    QUARN_WITH_HOST(0);
    return host->Input().TouchBegan(x, y, tapCount, Now(host));
}

bool TouchMoved(uint64_t touch, double x, double y)
{
    QUARN_WITH_HOST(false);
    return host->Input().TouchMoved(touch, x, y, Now(host));
}

bool TouchEnded(uint64_t touch)
{
    QUARN_WITH_HOST(false);
    return host->Input().TouchEnded(touch, Now(host));
}

bool TouchCancelled(uint64_t touch)
{
    QUARN_WITH_HOST(false);
    return host->Input().TouchCancelled(touch, Now(host));
}

void Key(const std::string& key, bool pressed)
{
    QUARN_WITH_HOST();
    // A text input that holds the keyboard takes the keys first.
    if (KeyboardHardwareKey(key, pressed))
        return;
    host->Input().Key(key, pressed);
}

void SetDeviceOrientation(DeviceOrientation orientation)
{
    QUARN_WITH_HOST();
    // Set first, as the rotation attempt below is not given the orientation.
    host->CurrentDevice().SetOrientation(orientation);
    // The system turns the interface with the device when the key window's
    // root controller allows it.
    AttemptRotationToDeviceOrientation();
}

void AdvanceTime(double seconds)
{
    QUARN_WITH_HOST();
    host->MainRunLoop().RunFor(seconds);
}

void SetReachabilityFlags(std::optional<uint32_t> flags)
{
    QUARN_WITH_HOST();
    // An empty optional removes the override, while 0 is itself an override with no flag set.
    host->SetReachabilityOverride(flags);
}

#undef QUARN_WITH_HOST
}
}
