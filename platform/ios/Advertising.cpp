#include "platform/ios/Advertising.h"
#include "platform/ios/Device.h"
#include "platform/ios/Host.h"
#include <algorithm>

namespace ios
{
namespace
{
std::vector<AdBannerView*>& LiveBanners()
{
    static std::vector<AdBannerView*> banners;
    return banners;
}
std::vector<InterstitialAd*>& LiveInterstitials()
{
    static std::vector<InterstitialAd*> ads;
    return ads;
}
int g_InterstitialsCreated = 0;
}

AdBannerView::AdBannerView(int adType) : m_AdType(adType)
{
    LiveBanners().push_back(this);
}

AdBannerView::~AdBannerView()
{
    auto& live = LiveBanners();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

const std::vector<AdBannerView*>& AdBannerView::Live()
{
    return LiveBanners();
}

Size2D AdBannerView::SizeThatFits(const Size2D& size) const
{
    if (m_AdType == kAdTypeMediumRectangle)
        return Size2D{300.0, 250.0};
    Host* host = Host::Current();
    bool tablet = host != nullptr && host->CurrentDevice().Idiom() == UserInterfaceIdiom::Pad;
    return Size2D{size.width, tablet ? 66.0 : 50.0};
}

InterstitialAd::InterstitialAd()
{
    LiveInterstitials().push_back(this);
    ++g_InterstitialsCreated;
}

InterstitialAd::~InterstitialAd()
{
    auto& live = LiveInterstitials();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

const std::vector<InterstitialAd*>& InterstitialAd::Live()
{
    return LiveInterstitials();
}

int InterstitialAd::CreatedCount()
{
    return g_InterstitialsCreated;
}

bool InterstitialAd::PresentFromViewController(const void* controller)
{
    if (!m_Loaded || controller == nullptr)
        return false;
    m_PresentedFrom = controller;
    ++m_PresentCount;
    return true;
}

void InterstitialSetLoaded(InterstitialAd& ad, bool loaded)
{
    ad.m_Loaded = loaded;
}

namespace Inject
{
void AdBannerLoaded(AdBannerView& view)
{
    if (view.delegate != nullptr)
        view.delegate->bannerViewDidLoadAd(view);
}

void AdBannerFailed(AdBannerView& view, const std::string& errorDescription)
{
    if (view.delegate != nullptr)
        view.delegate->bannerViewDidFailToReceiveAd(view, errorDescription);
}

bool AdBannerActionBegins(AdBannerView& view, bool willLeaveApplication)
{
    return view.delegate == nullptr || view.delegate->bannerViewActionShouldBegin(view, willLeaveApplication);
}

void AdBannerActionFinished(AdBannerView& view)
{
    if (view.delegate != nullptr)
        view.delegate->bannerViewActionDidFinish(view);
}

void InterstitialLoaded(InterstitialAd& ad)
{
    InterstitialSetLoaded(ad, true);
    if (ad.delegate != nullptr)
        ad.delegate->interstitialAdDidLoad(ad);
}

void InterstitialFailed(InterstitialAd& ad, const std::string& errorDescription)
{
    InterstitialSetLoaded(ad, false);
    if (ad.delegate != nullptr)
        ad.delegate->interstitialAdDidFail(ad, errorDescription);
}

void InterstitialUnloaded(InterstitialAd& ad)
{
    InterstitialSetLoaded(ad, false);
    if (ad.delegate != nullptr)
        ad.delegate->interstitialAdDidUnload(ad);
}

bool InterstitialActionBegins(InterstitialAd& ad, bool willLeaveApplication)
{
    return ad.delegate == nullptr || ad.delegate->interstitialAdActionShouldBegin(ad, willLeaveApplication);
}

void InterstitialActionFinished(InterstitialAd& ad)
{
    if (ad.delegate != nullptr)
        ad.delegate->interstitialAdActionDidFinish(ad);
}
}
}
