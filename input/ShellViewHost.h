#pragma once
#include "platform/ios/PeripheralView.h"
#include <string>
#include <vector>

// What the keyboard, movie and advertising classes need of the application's
// view hierarchy. The default answers from the device host alone: the main
// and root views cover the main screen (portrait points), window and main
// view coordinates are the same, no status bar, and view-controller events
// reach the observers only through the Notify calls. The application
// controller installs a host that answers from its real views.
class ShellViewEventListener
{
public:
    virtual ~ShellViewEventListener() = default;
    virtual void viewWillAppear() {}
    virtual void viewDidDisappear() {}
    virtual void interfaceWillChangeOrientation() {}
    virtual void interfaceDidChangeOrientation() {}
};

class ShellViewHost
{
public:
    virtual ~ShellViewHost() = default;

    // The engine's main view and the root view controller's view.
    virtual ios::Rect2D MainViewBounds();
    virtual ios::Rect2D RootViewBounds() { return MainViewBounds(); }
    virtual ios::Rect2D ConvertFromWindowToMainView(const ios::Rect2D& rect) { return rect; }
    virtual void AddToMainView(ios::PeripheralView& view);
    virtual void AddToRootView(ios::PeripheralView& view);
    virtual double StatusBarHeight() { return 0.0; }
    // The key window (views shown over everything) and the status bar.
    virtual void AddToKeyWindow(ios::PeripheralView& view) { view.SetSuperview(KeyWindowToken()); }
    virtual void SetStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }
    bool IsStatusBarHidden() const { return m_StatusBarHidden; }

    // Animation transactions around the keyboard's re-orientation.
    virtual void BeginAnimationTransaction() { ++m_TransactionsBegun; }
    virtual void CommitAnimationTransaction() { ++m_TransactionsCommitted; }

    // Device facts the keyboard's layout reads.
    virtual float ScreenDpi();
    virtual std::string SystemVersion();

    // View-controller events (the game's view appearing and disappearing,
    // interface rotations).
    virtual void AddViewEventObserver(ShellViewEventListener* listener);
    virtual void RemoveViewEventObserver(ShellViewEventListener* listener);
    void NotifyViewWillAppear();
    void NotifyViewDidDisappear();
    void NotifyInterfaceWillChangeOrientation();
    void NotifyInterfaceDidChangeOrientation();
    bool IsObserving(const ShellViewEventListener* listener) const;

    // Addresses that stand for the main and root views as superviews.
    const void* MainViewToken() const { return &m_MainViewToken; }
    const void* RootViewToken() const { return &m_RootViewToken; }
    const void* KeyWindowToken() const { return &m_KeyWindowToken; }

    int TransactionsBegun() const { return m_TransactionsBegun; }
    int TransactionsCommitted() const { return m_TransactionsCommitted; }

private:
    std::vector<ShellViewEventListener*> m_Listeners;
    char m_MainViewToken = 0;
    char m_RootViewToken = 0;
    char m_KeyWindowToken = 0;
    bool m_StatusBarHidden = true;
    int m_TransactionsBegun = 0;
    int m_TransactionsCommitted = 0;
};

// The installed host (the default one until SetShellViewHost); null restores
// the default.
ShellViewHost& GetShellViewHost();
void SetShellViewHost(ShellViewHost* host);
