#pragma once
#include "platform/ios/Advertising.h"
#include "platform/ios/RunLoop.h"
#include "input/ShellViewHost.h"
#include <memory>

namespace ios
{
class Host;
}

// A banner or medium-rectangle ad over a parent view, placed by a layout
// code or a user position. Layout code -1: centred on the user position.
// Otherwise bits 0-1 place it vertically (0 top, 1 bottom, 2 middle, 3 the
// user position's y) and bits 2-3 horizontally (0 left, 1 right, 2 middle,
// 3 the user position's x); a banner uses only bit 0 and is always centred
// horizontally. Until it is shown it waits below the parent. Main thread.
class QuarnADBanner : public ios::AdBannerViewDelegate, public ShellViewEventListener
{
public:
    // initWithParent:layout:type: (type 0: banner, 1: medium rectangle).
    QuarnADBanner(ios::PeripheralView& parent, int layout, int type = ios::kAdTypeBanner);
    ~QuarnADBanner() override;
    QuarnADBanner(const QuarnADBanner&) = delete;
    QuarnADBanner& operator=(const QuarnADBanner&) = delete;

    void layoutBanner(int layout);
    void positionForUserLayout(const ios::Point2D& center);
    void showBanner(bool show);
    void layoutBannerImpl();
    float layoutXImpl(const ios::PeripheralView& parent) const;
    float layoutYImpl(const ios::PeripheralView& parent) const;

    void interfaceWillChangeOrientation() override;
    void interfaceDidChangeOrientation() override;

    void bannerViewDidLoadAd(ios::AdBannerView&) override;
    void bannerViewDidFailToReceiveAd(ios::AdBannerView&, const std::string& errorDescription) override;
    bool bannerViewActionShouldBegin(ios::AdBannerView&, bool willLeaveApplication) override;
    void bannerViewActionDidFinish(ios::AdBannerView&) override;

    ios::AdBannerView& view() { return *m_View; }
    bool adVisible() const { return m_ShowingBanner; }

private:
    bool IsMediumRectangle() const { return m_View->AdType() == ios::kAdTypeMediumRectangle; }

    ios::PeripheralView& m_Parent;
    std::unique_ptr<ios::AdBannerView> m_View;
    ios::Point2D m_UserLayoutCenter;
    int m_BannerLayout;
    bool m_ShowingBanner = false;
};

// Interstitial presentation: 0 idle, 1 presenting, 2 covering the game
// (engine paused). Process-wide.
enum InterstitialPresentationState
{
    kInterstitialIdle = 0,
    kInterstitialPresenting = 1,
    kInterstitialCovering = 2,
};
int GetInterstitialPresentationState();

// A full-screen interstitial ad presented from a view controller; the engine
// is paused while it covers the game. After an ad was shown or unloaded a
// new one loads when auto-reload is on. A failed load is retried after a
// delay that doubles with each failure in a row (kFirstRetryDelay up to
// kLongestRetryDelay seconds), so an ad network that keeps failing is not
// asked again at once. Main thread.
class QuarnInterstitialAd : public ios::InterstitialAdDelegate, public ShellViewEventListener
{
public:
    static constexpr double kFirstRetryDelay = 2.0;
    static constexpr double kLongestRetryDelay = 120.0;

    // initWithController:autoReload:.
    QuarnInterstitialAd(const void* presentController, bool autoReload);
    ~QuarnInterstitialAd() override;
    QuarnInterstitialAd(const QuarnInterstitialAd&) = delete;
    QuarnInterstitialAd& operator=(const QuarnInterstitialAd&) = delete;

    // Presents the loaded ad; nothing happens while none is loaded.
    void show();
    void unloadAD();
    void reloadAD();

    void interstitialAdDidLoad(ios::InterstitialAd&) override;
    void interstitialAdDidFail(ios::InterstitialAd&, const std::string& errorDescription) override;
    void interstitialAdDidUnload(ios::InterstitialAd&) override;
    bool interstitialAdActionShouldBegin(ios::InterstitialAd&, bool) override { return true; }
    void interstitialAdActionDidFinish(ios::InterstitialAd&) override;

    void viewDidDisappear() override;
    void viewWillAppear() override;

    ios::InterstitialAd* view() const { return m_View.get(); }
    // Seconds until the next retry after a failure (0 when none is due).
    double pendingRetryDelay() const { return m_RetryTimer != 0 ? m_LastRetryDelay : 0.0; }

private:
    void CancelRetry();

    std::unique_ptr<ios::InterstitialAd> m_View;
    const void* m_PresentController;
    bool m_AutoReload;
    double m_NextRetryDelay = kFirstRetryDelay;
    double m_LastRetryDelay = 0.0;
    ios::RunLoop::TimerID m_RetryTimer = 0;
    ios::Host* m_RetryHost = nullptr;
};
