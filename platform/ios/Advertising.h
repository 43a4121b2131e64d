#pragma once
#include "platform/ios/PeripheralView.h"
#include <string>
#include <vector>

namespace ios
{
class AdBannerView;
class InterstitialAd;

enum { kAdTypeBanner = 0, kAdTypeMediumRectangle = 1 };

class AdBannerViewDelegate
{
public:
    virtual ~AdBannerViewDelegate() = default;
    virtual void bannerViewDidLoadAd(AdBannerView&) {}
    virtual void bannerViewDidFailToReceiveAd(AdBannerView&, const std::string& /*errorDescription*/) {}
    // The user tapped the ad; the answer says whether the action may run.
    virtual bool bannerViewActionShouldBegin(AdBannerView&, bool /*willLeaveApplication*/) { return true; }
    virtual void bannerViewActionDidFinish(AdBannerView&) {}
};

// An ad view of one of two types: a banner as wide as the space it is given,
// or a 300 x 250 medium rectangle. What the ad network does comes from the
// injection API.
class AdBannerView : public PeripheralView
{
public:
    explicit AdBannerView(int adType);
    ~AdBannerView() override;

    static const std::vector<AdBannerView*>& Live();

    int AdType() const { return m_AdType; }
    // Banner: the given width, 50 high (66 on a tablet); medium rectangle:
    // 300 x 250.
    Size2D SizeThatFits(const Size2D& size) const;

    double contentScaleFactor = 1.0;
    int64_t autoresizingMask = 0;
    AdBannerViewDelegate* delegate = nullptr;

private:
    int m_AdType;
};

class InterstitialAdDelegate
{
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual void interstitialAdDidLoad(InterstitialAd&) {}
    virtual void interstitialAdDidFail(InterstitialAd&, const std::string& /*errorDescription*/) {}
    virtual void interstitialAdDidUnload(InterstitialAd&) {}
    virtual bool interstitialAdActionShouldBegin(InterstitialAd&, bool /*willLeaveApplication*/) { return true; }
    virtual void interstitialAdActionDidFinish(InterstitialAd&) {}
};

// A full-screen ad that loads on creation and is presented from a view
// controller once loaded.
class InterstitialAd
{
public:
    InterstitialAd();
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    static const std::vector<InterstitialAd*>& Live();
    static int CreatedCount();

    InterstitialAdDelegate* delegate = nullptr;
    bool IsLoaded() const { return m_Loaded; }
    // False (nothing shown) until the ad has loaded.
    bool PresentFromViewController(const void* controller);
    const void* PresentedFrom() const { return m_PresentedFrom; }
    int PresentCount() const { return m_PresentCount; }

private:
    friend void InterstitialSetLoaded(InterstitialAd& ad, bool loaded);
    bool m_Loaded = false;
    const void* m_PresentedFrom = nullptr;
    int m_PresentCount = 0;
};

namespace Inject
{
// The ad network answers; each reaches the ad's delegate, if any.
void AdBannerLoaded(AdBannerView& view);
void AdBannerFailed(AdBannerView& view, const std::string& errorDescription);
// Answers the delegate's decision (true without a delegate).
bool AdBannerActionBegins(AdBannerView& view, bool willLeaveApplication);
void AdBannerActionFinished(AdBannerView& view);

void InterstitialLoaded(InterstitialAd& ad);
void InterstitialFailed(InterstitialAd& ad, const std::string& errorDescription);
void InterstitialUnloaded(InterstitialAd& ad);
bool InterstitialActionBegins(InterstitialAd& ad, bool willLeaveApplication);
void InterstitialActionFinished(InterstitialAd& ad);
}
}
