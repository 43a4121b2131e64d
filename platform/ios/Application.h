#pragma once
#include "platform/ios/Value.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ios
{
class NotificationCenter;
class Device;

// A local notification: when it fires and what it shows. The fire date is in
// seconds since 1 January 2001 (UTC); an unset field is "nil".
struct LocalNotification
{
    std::optional<double> fireDate;
    std::optional<std::string> alertBody;
    Value userInfo;

    bool operator==(const LocalNotification& o) const
    {
        return fireDate == o.fireDate && alertBody == o.alertBody && userInfo == o.userInfo;
    }
};

// What a launch was started with.
struct LaunchOptions
{
    std::optional<LocalNotification> localNotification;
    std::optional<Value> remoteNotification;
    std::optional<std::string> url;
};

enum class ApplicationState { NotRunning, Inactive, Active, Background };

// Life-cycle notifications the application posts (object: the application).
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;
extern const char* const kApplicationDidReceiveMemoryWarningNotification;

class Application;

// Receives the application's life-cycle and notification events. Every
// method has an empty default.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool WillFinishLaunching(Application&, const LaunchOptions&) { return true; }
    virtual bool DidFinishLaunching(Application&, const LaunchOptions&) { return true; }
    virtual void DidBecomeActive(Application&) {}
    virtual void WillResignActive(Application&) {}
    virtual void DidEnterBackground(Application&) {}
    virtual void WillEnterForeground(Application&) {}
    virtual void WillTerminate(Application&) {}
    virtual void DidReceiveMemoryWarning(Application&) {}
    virtual void DidReceiveLocalNotification(Application&, const LocalNotification&) {}
    virtual void DidReceiveRemoteNotification(Application&, const Value& /*payload*/) {}
    virtual void DidRegisterForRemoteNotifications(Application&, const std::string& /*deviceToken*/) {}
    virtual void DidFailToRegisterForRemoteNotifications(Application&, const std::string& /*errorDescription*/) {}
    virtual bool OpenURL(Application&, const std::string& /*url*/, const std::string& /*sourceApplication*/,
                         const Value& /*annotation*/) { return false; }
};

// The running application: its state machine, the idle timer, local
// notification scheduling and URL opening. Main thread only.
class Application
{
public:
    Application(NotificationCenter& center, Device& device) : m_Center(center), m_Device(device) {}

    // The application of the running host, or null when no host runs.
    static Application* Shared();

    void SetDelegate(ApplicationDelegate* delegate) { m_Delegate = delegate; }
    ApplicationDelegate* Delegate() const { return m_Delegate; }
    ApplicationState State() const { return m_State; }

    // Life-cycle transitions (driven by the back end or the injection API).
    // Each checks the current state; a transition that does not apply is
    // ignored and answers false.
    bool Launch(const LaunchOptions& options);   // not running -> inactive
    bool BecomeActive();                         // inactive -> active
    bool ResignActive();                         // active -> inactive
    bool EnterBackground();                      // inactive -> background
    bool EnterForeground();                      // background -> inactive
    bool Terminate();                            // any running state -> not running
    void ReceiveMemoryWarning();
    void ReceiveLocalNotification(const LocalNotification& notification);
    void ReceiveRemoteNotification(const Value& payload);
    void RegisteredForRemoteNotifications(const std::string& deviceToken);
    void FailedToRegisterForRemoteNotifications(const std::string& errorDescription);
    bool ReceiveOpenURL(const std::string& url, const std::string& sourceApplication, const Value& annotation);

    // Idle timer: while disabled the screen never dims or locks.
    bool IsIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled = disabled; }

    // Local notifications. The host records what is scheduled; it shows
    // nothing. Scheduling is only available from system version 4.0.
    static bool LocalNotificationsAvailable(const Device& device);
    bool RespondsToScheduledLocalNotifications() const;
    void ScheduleLocalNotification(const LocalNotification& notification);
    const std::vector<LocalNotification>& ScheduledLocalNotifications() const { return m_Scheduled; }
    void CancelAllLocalNotifications() { m_Scheduled.clear(); }

    // Hands a URL to the system. The host records and logs it and launches
    // nothing, never through a shell. Answers whether the link was opened:
    // false (and records nothing) for text that is not an absolute URL, that
    // is not plain ASCII, or whose scheme is not one of the openable schemes.
    bool OpenURL(const std::string& url);
    // The schemes (lower case) of the links OpenURL opens; the device
    // profile's list.
    void SetOpenableSchemes(std::vector<std::string> schemes) { m_OpenableSchemes = std::move(schemes); }
    const std::vector<std::string>& OpenableSchemes() const { return m_OpenableSchemes; }
    const std::vector<std::string>& OpenedURLs() const { return m_OpenedURLs; }
    static bool IsValidURL(const std::string& url);

private:
    void PostLifeCycle(const char* name);

    NotificationCenter& m_Center;
    Device& m_Device;
    ApplicationDelegate* m_Delegate = nullptr;
    ApplicationState m_State = ApplicationState::NotRunning;
    bool m_IdleTimerDisabled = false;
    std::vector<LocalNotification> m_Scheduled;
    std::vector<std::string> m_OpenedURLs;
    std::vector<std::string> m_OpenableSchemes = {"http", "https", "mailto"};
};
}
