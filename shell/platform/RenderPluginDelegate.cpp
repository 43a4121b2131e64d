/*
 * Decides which messages a delegate receives and fans them out to a list of delegates. RespondsTo
 * is the single gate: RespondsToEvent translates application events into it, and Forward asks it
 * before each call. MainDisplayInited comes first, since it stores the surface and subscribes to
 * the application events.
 */
#include "shell/platform/RenderPluginDelegate.h"

bool RenderPluginDelegate::RespondsTo(Message message) const
{
    // A subclass that overrides another handler must also answer true for its message here, or
    // Forward skips it.
    return message == kMainDisplayInited;
}

bool RenderPluginDelegate::RespondsToEvent(Event event) const
{
    // Event and Message are separate enums, so they are matched by name, not by value. RespondsTo
    // is virtual, so a subclass's answer counts here too.
    switch (event)
    {
        case ApplicationEventListener::kDidBecomeActive: return RespondsTo(RenderPluginDelegate::kDidBecomeActive);
        case ApplicationEventListener::kWillResignActive: return RespondsTo(RenderPluginDelegate::kWillResignActive);
        case ApplicationEventListener::kDidEnterBackground: return RespondsTo(RenderPluginDelegate::kDidEnterBackground);
        case ApplicationEventListener::kWillEnterForeground: return RespondsTo(RenderPluginDelegate::kWillEnterForeground);
        case ApplicationEventListener::kWillTerminate: return RespondsTo(RenderPluginDelegate::kWillTerminate);
        default: return false;
    }
}

void RenderPluginDelegate::MainDisplayInited(QuarnDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    AddApplicationEventObserver(this);
}

bool RenderPluginArrayDelegate::RespondsTo(Message) const
{
    // The list is consulted per message in Forward, so changing it never changes this answer.
    return true;
}

template<class Call>
void RenderPluginArrayDelegate::Forward(Message message, Call call)
{
    // A copy: a delegate may change the list while it is being walked.
    std::vector<std::shared_ptr<RenderPluginDelegate>> delegates = m_DelegateArray;
    // The copied shared pointers keep a delegate alive even if a handler drops it from the list;
    // it still gets this message. One added meanwhile first gets the next message. Null entries
    // are skipped.
    for (const auto& d : delegates)
        if (d && d->RespondsTo(message))
            call(*d);
}

void RenderPluginArrayDelegate::MainDisplayInited(QuarnDisplaySurfaceBase* surface)
{
    // The base call stores the surface and subscribes the array itself before any listed delegate
    // is told.
    RenderPluginDelegate::MainDisplayInited(surface);
    Forward(kMainDisplayInited, [&](RenderPluginDelegate& d) { d.MainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // Every delegate gets the same params pointer, so a later one sees what an earlier one
    // changed.
    Forward(kOnBeforeMainDisplaySurfaceRecreate, [&](RenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    Forward(kOnAfterMainDisplaySurfaceRecreate, [](RenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    Forward(kOnFrameResolved, [](RenderPluginDelegate& d) { d.OnFrameResolved(); });
}

void RenderPluginArrayDelegate::DidBecomeActive(const ios::Notification& n)
{
    // Capturing the notification by reference works because Forward makes its calls before it
    // returns.
    Forward(kDidBecomeActive, [&](RenderPluginDelegate& d) { d.DidBecomeActive(n); });
}

void RenderPluginArrayDelegate::WillResignActive(const ios::Notification& n)
{
    Forward(kWillResignActive, [&](RenderPluginDelegate& d) { d.WillResignActive(n); });
}

void RenderPluginArrayDelegate::DidEnterBackground(const ios::Notification& n)
{
    Forward(kDidEnterBackground, [&](RenderPluginDelegate& d) { d.DidEnterBackground(n); });
}

void RenderPluginArrayDelegate::WillEnterForeground(const ios::Notification& n)
{
    Forward(kWillEnterForeground, [&](RenderPluginDelegate& d) { d.WillEnterForeground(n); });
}

void RenderPluginArrayDelegate::WillTerminate(const ios::Notification& n)
{
    Forward(kWillTerminate, [&](RenderPluginDelegate& d) { d.WillTerminate(n); });
}
