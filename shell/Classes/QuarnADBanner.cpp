/*
 * Runs two kinds of advertisement: a banner placed inside a parent view and an interstitial that
 * covers the game. The banner derives its centre from a layout code and is put away by moving it
 * below the parent's bottom edge. The interstitial works through a state shared by the whole file:
 * show moves it from idle to presenting, the game view's disappearance pauses the engine and marks
 * it covering, and the view's return resumes the engine. A failed interstitial is requested again
 * after a growing delay.
 */
#include "shell/Classes/QuarnADBanner.h"
#include "core/log/LogOutput.h"
#include "platform/ios/Device.h"
#include "platform/ios/Host.h"
#include "input/PlatformEvents.h"
#include "input/TouchInput.h"
#include "playerservices/PlayerPause.h"
#include <algorithm>

namespace
{
int g_InterstitialState = kInterstitialIdle;

// Changes nothing unless the state is exactly kPlayerPaused, so other pause states are left as
// they are.
void ResumeEngineIfPaused()
{
    if (GetPlayerPause() == kPlayerPaused)
        SetPlayerPause(kPlayerRunning);
}
}

QuarnADBanner::QuarnADBanner(ios::PeripheralView& parent, int layout, int type)
    : m_Parent(parent), m_BannerLayout(layout)
{
    GetShellViewHost().AddViewEventObserver(this);
    m_View = std::make_unique<ios::AdBannerView>(type);
    const ios::Screen* screen = ios::Screen::Main();
    m_View->contentScaleFactor = screen != nullptr ? screen->Scale() : 1.0;
    m_View->SetFrame(ios::Rect2D{0.0, 0.0, parent.Frame().width, parent.Frame().height});
    m_View->autoresizingMask = 18;  // flexible width and height
    m_View->delegate = this;
    // Must be set before the first layout, which then places the new banner outside the parent.
    m_ShowingBanner = false;
    m_View->SetSuperview(&m_Parent);
    layoutBannerImpl();
    // The engine takes touches on the ad, located in the main view.
    SetViewTouchMode(m_View.get(), 1);
}

// The host, the touch mode and the view all refer to this object or its view, so they are unhooked
// before the view is destroyed.
QuarnADBanner::~QuarnADBanner()
{
    GetShellViewHost().RemoveViewEventObserver(this);
    ClearViewTouchMode(m_View.get());
    m_View->delegate = nullptr;
    m_View->RemoveFromSuperview();
    m_View.reset();
}

void QuarnADBanner::layoutBanner(int layout)
{
    m_BannerLayout = layout;
    layoutBannerImpl();
}

// The centre is stored under every layout but used only where the layout code asks for it.
void QuarnADBanner::positionForUserLayout(const ios::Point2D& center)
{
    m_UserLayoutCenter = center;
    layoutBannerImpl();
}

void QuarnADBanner::showBanner(bool show)
{
    // Unhidden even when show is false: m_ShowingBanner then makes layoutYImpl move the view out
    // of sight. This also undoes the hiding done for a rotation.
    m_View->SetHidden(false);
    m_ShowingBanner = show;
    layoutBannerImpl();
}

void QuarnADBanner::layoutBannerImpl()
{
    float centerX = layoutXImpl(m_Parent);
    float centerY = layoutYImpl(m_Parent);
    ios::Size2D size = m_View->SizeThatFits(m_Parent.BoundsSize());
    m_View->SetCenter(ios::Point2D{centerX, centerY});
    m_View->SetBoundsSize(size);
    m_Parent.LayoutSubviews();
}

// Bits 2 and 3 of the layout pick the horizontal place, for medium rectangles only; other banners
// are centred. Layout 6 (binary 0110) gives 1, the right edge: a 300 wide ad in a 320 wide parent
// is centred at 320 - 150 = 170.
float QuarnADBanner::layoutXImpl(const ios::PeripheralView& parent) const
{
    double parentWidth = parent.Frame().width;
    double viewWidth = m_View->Frame().width;
    if (m_BannerLayout == -1)
        return static_cast<float>(IsMediumRectangle() ? m_UserLayoutCenter.x : parentWidth / 2);
    if (!IsMediumRectangle())
        return static_cast<float>(parentWidth / 2);
    switch ((m_BannerLayout >> 2) & 3)
    {
    case 0: return static_cast<float>(viewWidth / 2);
    case 1: return static_cast<float>(parentWidth - viewWidth / 2);
    case 2: return static_cast<float>(parentWidth / 2);
    default: return static_cast<float>(m_UserLayoutCenter.x);
    }
}

// The low bits pick the vertical place. Layout 6 gives 6 & 3 = 2, the middle, for a medium
// rectangle.
float QuarnADBanner::layoutYImpl(const ios::PeripheralView& parent) const
{
    double parentHeight = parent.Frame().height;
    double viewHeight = m_View->Frame().height;
    // With a parent 480 high and an ad 50 high the centre is 530, so the ad's top lies at 505,
    // below the edge.
    if (!m_ShowingBanner)
        return static_cast<float>(parentHeight + viewHeight);
    // Has to come before the masking: -1 & 1 is 1, which would mean the bottom edge.
    if (m_BannerLayout == -1)
        return static_cast<float>(m_UserLayoutCenter.y);
    // Other banners keep a single bit and know only top and bottom, so cases 2 and 3 are reached
    // by medium rectangles alone.
    int mask = IsMediumRectangle() ? 3 : 1;
    switch (m_BannerLayout & mask)
    {
    case 0: return static_cast<float>(viewHeight / 2);
    case 1: return static_cast<float>(parentHeight - viewHeight / 2);
    case 2: return static_cast<float>(parentHeight / 2);
    default: return static_cast<float>(m_UserLayoutCenter.y);
    }
}

// Keeps the banner out of sight while the parent's size changes; the layout follows once the
// rotation is over.
void QuarnADBanner::interfaceWillChangeOrientation()
{
    m_View->SetHidden(true);
}

void QuarnADBanner::interfaceDidChangeOrientation()
{
    // A banner that is not showing stays hidden until the next showBanner.
    if (m_ShowingBanner)
        m_View->SetHidden(false);
    layoutBannerImpl();
}

void QuarnADBanner::bannerViewDidLoadAd(ios::AdBannerView&)
{
    MarkBannerWasLoaded();
}

void QuarnADBanner::bannerViewDidFailToReceiveAd(ios::AdBannerView&, const std::string& errorDescription)
{
    PrintConsole("ADBannerView error: %s\n", errorDescription.c_str());
    // Moves the banner away; it stays there until showBanner(true) is called.
    m_ShowingBanner = false;
    layoutBannerImpl();
}

// Pauses only for an action that stays inside the application. Returning true lets the action go
// ahead.
bool QuarnADBanner::bannerViewActionShouldBegin(ios::AdBannerView&, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        SetPlayerPause(kPlayerPaused);
    return true;
}

void QuarnADBanner::bannerViewActionDidFinish(ios::AdBannerView&)
{
    ResumeEngineIfPaused();
    MarkBannerWasClicked();
}

int GetInterstitialPresentationState()
{
    return g_InterstitialState;
}

QuarnInterstitialAd::QuarnInterstitialAd(const void* presentController, bool autoReload)
    : m_PresentController(presentController), m_AutoReload(autoReload)
{
    GetShellViewHost().AddViewEventObserver(this);
    m_View = std::make_unique<ios::InterstitialAd>();
    m_View->delegate = this;
}

QuarnInterstitialAd::~QuarnInterstitialAd()
{
    // The pending retry captures this, so it is cancelled before anything else.
    CancelRetry();
    GetShellViewHost().RemoveViewEventObserver(this);
    if (m_View)
        m_View->delegate = nullptr;
    m_View.reset();
}

void QuarnInterstitialAd::show()
{
    // Only a loaded ad covers the game; otherwise the state would wait for a
    // disappearance that never comes from the ad.
    if (!m_View || !m_View->IsLoaded())
        return;
    // Set before presenting, so that a disappearance reported during the call is already
    // recognised; a refused presentation puts it back to idle.
    g_InterstitialState = kInterstitialPresenting;
    if (!m_View->PresentFromViewController(m_PresentController))
        g_InterstitialState = kInterstitialIdle;
}

// Disappearances that show did not announce are ignored, so other screens over the game do not
// pause it here.
void QuarnInterstitialAd::viewDidDisappear()
{
    if (g_InterstitialState == kInterstitialPresenting)
    {
        SetPlayerPause(kPlayerPaused);
        g_InterstitialState = kInterstitialCovering;
    }
}

// Resumes only after viewDidDisappear has paused for an ad, and ends the cycle.
void QuarnInterstitialAd::viewWillAppear()
{
    if (g_InterstitialState == kInterstitialCovering)
    {
        ResumeEngineIfPaused();
        g_InterstitialState = kInterstitialIdle;
    }
}

void QuarnInterstitialAd::interstitialAdDidLoad(ios::InterstitialAd&)
{
    // A success ends the back-off, so the next failure waits the first delay again.
    m_NextRetryDelay = kFirstRetryDelay;
    MarkInterstitialWasLoaded();
}

// Drops the failed ad and schedules a new one. Starting from a delay d, failures in a row wait d,
// 2d, 4d and so on up to kLongestRetryDelay. Without a host there is no run loop and no retry is
// set.
void QuarnInterstitialAd::interstitialAdDidFail(ios::InterstitialAd&, const std::string& errorDescription)
{
    PrintConsole("ADInterstitialAd error: %s\n", errorDescription.c_str());
    unloadAD();
    ios::Host* host = ios::Host::Current();
    if (host == nullptr)
        return;
    CancelRetry();
    m_LastRetryDelay = m_NextRetryDelay;
    m_NextRetryDelay = std::min(m_NextRetryDelay * 2.0, kLongestRetryDelay);
    m_RetryHost = host;
    m_RetryTimer = host->MainRunLoop().PerformAfterDelay(m_LastRetryDelay, [this]() {
        // Forgets the timer that has just fired, so that the CancelRetry inside reloadAD does not
        // try to cancel it.
        m_RetryTimer = 0;
        m_RetryHost = nullptr;
        reloadAD();
    });
}

void QuarnInterstitialAd::interstitialAdDidUnload(ios::InterstitialAd&)
{
    // Without automatic reloading no ad remains, and show returns at once until reloadAD makes a
    // new one.
    if (m_AutoReload)
        reloadAD();
    else
        unloadAD();
}

void QuarnInterstitialAd::interstitialAdActionDidFinish(ios::InterstitialAd&)
{
    if (m_AutoReload)
        reloadAD();
    else
        unloadAD();
}

void QuarnInterstitialAd::unloadAD()
{
    // Detached first, so the ad cannot call back while it is being destroyed.
    if (m_View)
        m_View->delegate = nullptr;
    m_View.reset();
}

void QuarnInterstitialAd::reloadAD()
{
    // Otherwise a retry still pending would later replace the ad created here.
    CancelRetry();
    unloadAD();
    m_View = std::make_unique<ios::InterstitialAd>();
    m_View->delegate = this;
}

void QuarnInterstitialAd::CancelRetry()
{
    // The remembered host is dereferenced only if it is still the current one, since it may have
    // gone away in the meantime. The fields are cleared either way, so a second call does nothing.
    if (m_RetryTimer != 0 && m_RetryHost != nullptr && m_RetryHost == ios::Host::Current())
        m_RetryHost->MainRunLoop().Cancel(m_RetryTimer);
    m_RetryTimer = 0;
    m_RetryHost = nullptr;
}
