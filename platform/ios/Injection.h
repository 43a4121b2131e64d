#pragma once
#include "platform/ios/Application.h"
#include "platform/ios/Device.h"
#include <cstdint>
#include <optional>
#include <string>

namespace ios
{
// What the outside world does to the running host: the user and the system
// act through these (tests, and the window back end for mouse and keys).
// Each acts on Host::Current() and does nothing when no host runs. Main
// thread only.
namespace Inject
{
// Life cycle: launch, activation, backgrounding and termination, in the
// order the system would send them. Each answers whether it applied.
bool Launch(const LaunchOptions& options = LaunchOptions());
bool BecomeActive();
bool ResignActive();
bool EnterBackground();
bool EnterForeground();
bool Terminate();
void MemoryWarning();

// System deliveries to the application delegate.
void LocalNotificationReceived(const LocalNotification& notification);
void RemoteNotificationReceived(const Value& payload);
void RemoteRegistrationSucceeded(const std::string& deviceToken);
void RemoteRegistrationFailed(const std::string& errorDescription);
bool OpenURLFromOutside(const std::string& url, const std::string& sourceApplication, const Value& annotation = Value());

// Touches in screen points (origin top left). TouchBegan answers the touch's
// identifier, 0 when no host runs.
uint64_t TouchBegan(double x, double y, int tapCount = 1);
bool TouchMoved(uint64_t touch, double x, double y);
bool TouchEnded(uint64_t touch);
bool TouchCancelled(uint64_t touch);

// A hardware key, by name.
void Key(const std::string& key, bool pressed);

// The device turns.
void SetDeviceOrientation(DeviceOrientation orientation);

// Runs the main run loop for the given seconds of host time (instant with
// virtual time).
void AdvanceTime(double seconds);

// Forces the reachability flags (none: measure again).
void SetReachabilityFlags(std::optional<uint32_t> flags);
}
}
