#include "platform/ios/Application.h"
#include "platform/ios/Device.h"
#include "platform/ios/Host.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/SystemLog.h"
#include <algorithm>
#include <cctype>

namespace ios
{
const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

Application* Application::Shared()
{
    Host* host = Host::Current();
    return host ? &host->App() : nullptr;
}

void Application::PostLifeCycle(const char* name)
{
    m_Center.Post(name, this);
}

bool Application::Launch(const LaunchOptions& options)
{
    if (m_State != ApplicationState::NotRunning)
        return false;
    m_State = ApplicationState::Inactive;
    if (m_Delegate)
    {
        m_Delegate->WillFinishLaunching(*this, options);
        m_Delegate->DidFinishLaunching(*this, options);
    }
    PostLifeCycle(kApplicationDidFinishLaunchingNotification);
    return true;
}

bool Application::BecomeActive()
{
    if (m_State != ApplicationState::Inactive)
        return false;
    m_State = ApplicationState::Active;
    if (m_Delegate)
        m_Delegate->DidBecomeActive(*this);
    PostLifeCycle(kApplicationDidBecomeActiveNotification);
    return true;
}

bool Application::ResignActive()
{
    if (m_State != ApplicationState::Active)
        return false;
    if (m_Delegate)
        m_Delegate->WillResignActive(*this);
    PostLifeCycle(kApplicationWillResignActiveNotification);
    m_State = ApplicationState::Inactive;
    return true;
}

bool Application::EnterBackground()
{
    if (m_State != ApplicationState::Inactive)
        return false;
    m_State = ApplicationState::Background;
    if (m_Delegate)
        m_Delegate->DidEnterBackground(*this);
    PostLifeCycle(kApplicationDidEnterBackgroundNotification);
    return true;
}

bool Application::EnterForeground()
{
    if (m_State != ApplicationState::Background)
        return false;
    if (m_Delegate)
        m_Delegate->WillEnterForeground(*this);
    PostLifeCycle(kApplicationWillEnterForegroundNotification);
    m_State = ApplicationState::Inactive;
    return true;
}

bool Application::Terminate()
{
    if (m_State == ApplicationState::NotRunning)
        return false;
    if (m_Delegate)
        m_Delegate->WillTerminate(*this);
    PostLifeCycle(kApplicationWillTerminateNotification);
    m_State = ApplicationState::NotRunning;
    return true;
}

void Application::ReceiveMemoryWarning()
{
    if (m_Delegate)
        m_Delegate->DidReceiveMemoryWarning(*this);
    PostLifeCycle(kApplicationDidReceiveMemoryWarningNotification);
}

void Application::ReceiveLocalNotification(const LocalNotification& notification)
{
    if (m_Delegate)
        m_Delegate->DidReceiveLocalNotification(*this, notification);
}

void Application::ReceiveRemoteNotification(const Value& payload)
{
    if (m_Delegate)
        m_Delegate->DidReceiveRemoteNotification(*this, payload);
}

void Application::RegisteredForRemoteNotifications(const std::string& deviceToken)
{
    if (m_Delegate)
        m_Delegate->DidRegisterForRemoteNotifications(*this, deviceToken);
}

void Application::FailedToRegisterForRemoteNotifications(const std::string& errorDescription)
{
    if (m_Delegate)
        m_Delegate->DidFailToRegisterForRemoteNotifications(*this, errorDescription);
}

bool Application::ReceiveOpenURL(const std::string& url, const std::string& sourceApplication, const Value& annotation)
{
    return m_Delegate ? m_Delegate->OpenURL(*this, url, sourceApplication, annotation) : false;
}

bool Application::LocalNotificationsAvailable(const Device& device)
{
    return device.SystemVersionAtLeast("4.0");
}

bool Application::RespondsToScheduledLocalNotifications() const
{
    return LocalNotificationsAvailable(m_Device);
}

void Application::ScheduleLocalNotification(const LocalNotification& notification)
{
    m_Scheduled.push_back(notification);
}

bool Application::IsValidURL(const std::string& url)
{
    // scheme ":" rest, with a scheme of a letter then letters, digits, + - .
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size())
        return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (size_t i = 1; i < colon; ++i)
    {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    // No spaces or control characters anywhere: such text is not a URL.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

bool Application::OpenURL(const std::string& url)
{
    if (!IsValidURL(url))
        return false;
    for (unsigned char c : url)
        if (c >= 0x80)
            return false;
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(m_OpenableSchemes.begin(), m_OpenableSchemes.end(), scheme) == m_OpenableSchemes.end())
    {
        SystemLog("Open URL refused, its scheme is not openable: %s", scheme.c_str());
        return false;
    }
    m_OpenedURLs.push_back(url);
    SystemLog("Open URL requested: %s", url.c_str());
    return true;
}
}
