#include "input/ShellViewHost.h"
#include "core/device/DeviceIdentity.h"
#include "platform/ios/Device.h"
#include <algorithm>

namespace
{
ShellViewHost g_DefaultHost;
ShellViewHost* g_Host = nullptr;
}

ShellViewHost& GetShellViewHost()
{
    return g_Host != nullptr ? *g_Host : g_DefaultHost;
}

void SetShellViewHost(ShellViewHost* host)
{
    g_Host = host;
}

ios::Rect2D ShellViewHost::MainViewBounds()
{
    const ios::Screen* screen = ios::Screen::Main();
    if (screen == nullptr)
        return ios::Rect2D{};
    return ios::Rect2D{0.0, 0.0, screen->Width(), screen->Height()};
}

void ShellViewHost::AddToMainView(ios::PeripheralView& view)
{
    view.SetSuperview(MainViewToken());
}

void ShellViewHost::AddToRootView(ios::PeripheralView& view)
{
    view.SetSuperview(RootViewToken());
}

float ShellViewHost::ScreenDpi()
{
    return LookupScreenDpi();
}

std::string ShellViewHost::SystemVersion()
{
    const char* version = ReadSystemVersion();
    return version != nullptr ? version : "";
}

void ShellViewHost::AddViewEventObserver(ShellViewEventListener* listener)
{
    if (listener != nullptr && !IsObserving(listener))
        m_Listeners.push_back(listener);
}

void ShellViewHost::RemoveViewEventObserver(ShellViewEventListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

bool ShellViewHost::IsObserving(const ShellViewEventListener* listener) const
{
    return std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end();
}

// Listeners may unregister while an event is delivered: deliver to a copy,
// skipping those that left.
#define QUARN_NOTIFY_VIEW_EVENT(method)                                   \
    std::vector<ShellViewEventListener*> listeners = m_Listeners;         \
    for (ShellViewEventListener* listener : listeners)                    \
        if (IsObserving(listener))                                        \
            listener->method()

void ShellViewHost::NotifyViewWillAppear() { QUARN_NOTIFY_VIEW_EVENT(viewWillAppear); }
void ShellViewHost::NotifyViewDidDisappear() { QUARN_NOTIFY_VIEW_EVENT(viewDidDisappear); }
void ShellViewHost::NotifyInterfaceWillChangeOrientation() { QUARN_NOTIFY_VIEW_EVENT(interfaceWillChangeOrientation); }
void ShellViewHost::NotifyInterfaceDidChangeOrientation() { QUARN_NOTIFY_VIEW_EVENT(interfaceDidChangeOrientation); }
