/*
 * Checks the banner and interstitial ads against a simulated iOS host, with no real ad service
 * involved. Each test builds an ad object and injects ad events, or sends view notifications
 * through m_View, then reads the resulting position, visibility, presentation state or engine
 * pause. The two kinds share the player pause state: a banner pauses when an action begins, an
 * interstitial when the game's view disappears beneath it. Tests that go on after changing that
 * state by hand depend on the order of the calls.
 */
#include "tests/shell/Classes/PeripheryTestSupport.h"
#include "shell/Classes/QuarnADBanner.h"
#include "input/TouchInput.h"

namespace
{
using ios::Point2D;

class BannerTest : public PeripheryTest
{
protected:
    // Belongs to the fixture, so it outlives the banners that tests create as locals and that
    // attach their view to it.
    ios::PeripheralView parent{ios::Rect2D{0, 0, 320, 480}};
};

struct Placement
{
    int layout;
    int type;
    Point2D center;  // expected, with the user position at (100, 200)
};

TEST_F(BannerTest, LayoutCodesPlaceTheShownAd)
{
    // Banner 320 x 50, medium rectangle 300 x 250 in a 320 x 480 parent.
    const Placement cases[] = {
        {0, 0, {160, 25}},     {1, 0, {160, 455}},   {2, 0, {160, 25}},    {3, 0, {160, 455}},
        {-1, 0, {160, 200}},   {0, 1, {150, 125}},   {6, 1, {170, 240}},   {5, 1, {170, 355}},
        {10, 1, {160, 240}},   {15, 1, {100, 200}},  {-1, 1, {100, 200}},
    };
    for (const Placement& c : cases)
    {
        QuarnADBanner banner(parent, c.layout, c.type);
        // The user position is given to each case, which also shows that the other layouts ignore
        // it.
        banner.positionForUserLayout(Point2D{100, 200});
        banner.showBanner(true);
        banner.layoutBannerImpl();  // the first layout measured the view at the parent's size
        Point2D center = banner.view().Center();
        EXPECT_EQ(center.x, c.center.x) << "layout " << c.layout << " type " << c.type;
        EXPECT_EQ(center.y, c.center.y) << "layout " << c.layout << " type " << c.type;
        EXPECT_TRUE(banner.adVisible());
    }
}

TEST_F(BannerTest, SetUpWaitsBelowTheParent)
{
    QuarnADBanner banner(parent, 0);
    ios::AdBannerView& view = banner.view();
    EXPECT_EQ(view.Superview(), &parent);
    EXPECT_EQ(view.delegate, &banner);
    EXPECT_EQ(view.autoresizingMask, 18);
    EXPECT_EQ(view.Frame().width, 320);
    EXPECT_EQ(view.Frame().height, 50);
    EXPECT_FALSE(banner.adVisible());
    EXPECT_EQ(parent.LayoutCount(), 1);
    EXPECT_TRUE(m_View.IsObserving(&banner));
    banner.layoutBannerImpl();
    // A center at 530 puts the top edge at 530 - 25 = 505, below the parent's 480, so the waiting
    // view is out of sight.
    EXPECT_EQ(view.Center().y, 480 + 50) << "parent height plus the view's height";
}

TEST_F(BannerTest, FailedAdHidesTheBanner)
{
    QuarnADBanner banner(parent, 1);
    banner.showBanner(true);
    // The banner is showing at this point, so the failure has to move it back to the waiting place
    // as well as clear the visible state.
    ios::Inject::AdBannerFailed(banner.view(), "no inventory");
    EXPECT_FALSE(banner.adVisible());
    EXPECT_EQ(banner.view().Center().y, 480 + 50);
    auto console = TakeConsole();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "ADBannerView error: no inventory\n");
}

TEST_F(BannerTest, RotationHidesTheViewWhileItTurns)
{
    QuarnADBanner banner(parent, 0);
    banner.showBanner(true);
    m_View.NotifyInterfaceWillChangeOrientation();
    EXPECT_TRUE(banner.view().IsHidden());
    // The parent changes size between the two notifications, as in a real turn. The second one
    // must lay the banner out again, which gives x = 480 / 2 = 240.
    parent.SetFrame(ios::Rect2D{0, 0, 480, 320});
    m_View.NotifyInterfaceDidChangeOrientation();
    EXPECT_FALSE(banner.view().IsHidden());
    EXPECT_EQ(banner.view().Center().x, 240);

    banner.showBanner(false);
    m_View.NotifyInterfaceWillChangeOrientation();
    m_View.NotifyInterfaceDidChangeOrientation();
    EXPECT_TRUE(banner.view().IsHidden()) << "a banner not showing stays hidden after the turn";
}

TEST_F(BannerTest, AdActionsPauseAndResumeTheEngine)
{
    QuarnADBanner banner(parent, 0);
    // The last argument says whether the action leaves the application. Only an action that stays
    // inside it pauses the engine here.
    EXPECT_TRUE(ios::Inject::AdBannerActionBegins(banner.view(), false));
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    ios::Inject::AdBannerActionFinished(banner.view());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

    EXPECT_TRUE(ios::Inject::AdBannerActionBegins(banner.view(), true));
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning) << "an action that leaves the application does not pause";
    SetPlayerPause(kPlayerPaused);  // the application went to the background meanwhile
    ios::Inject::AdBannerActionFinished(banner.view());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning) << "the finish still resumes";
}

TEST_F(BannerTest, DestroyingTheBannerLetsGoOfEverything)
{
    auto banner = std::make_unique<QuarnADBanner>(parent, 0);
    // Kept as an identity to ask the view about. After reset() the object is gone and the pointer
    // must not be dereferenced.
    const ShellViewEventListener* listener = banner.get();
    ASSERT_TRUE(m_View.IsObserving(listener));
    banner.reset();
    EXPECT_FALSE(m_View.IsObserving(listener));
    EXPECT_TRUE(ios::AdBannerView::Live().empty());
}

class QuarnInterstitialAdTest : public PeripheryTest
{
protected:
    // Dereferences the current ad, so it may be called only while view() is not null. After a
    // failed load that is not the case until the retry has run.
    ios::InterstitialAd& Ad(QuarnInterstitialAd& ad) { return *ad.view(); }
    // Only the address matters: it plays the presenting controller and is compared with
    // PresentedFrom().
    char controller = 0;
};

TEST_F(QuarnInterstitialAdTest, PresentingAndReturningPausesAndResumesOnce)
{
    QuarnInterstitialAd ad(&controller, true);
    ASSERT_NE(ad.view(), nullptr);
    ad.show();
    EXPECT_EQ(GetInterstitialPresentationState(), kInterstitialIdle) << "nothing to show before the ad loaded";

    ios::Inject::InterstitialLoaded(Ad(ad));
    ad.show();
    EXPECT_EQ(GetInterstitialPresentationState(), kInterstitialPresenting);
    EXPECT_EQ(ad.view()->PresentedFrom(), &controller);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

    // Presenting alone does not pause. The pause comes when the game's view has really
    // disappeared, and a second notification changes nothing.
    m_View.NotifyViewDidDisappear();
    EXPECT_EQ(GetInterstitialPresentationState(), kInterstitialCovering);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    m_View.NotifyViewDidDisappear();
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);

    m_View.NotifyViewWillAppear();
    EXPECT_EQ(GetInterstitialPresentationState(), kInterstitialIdle);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    SetPlayerPause(kPlayerPaused);  // paused by something else afterwards
    // The state is idle again, so this appearance belongs to no interstitial and must leave the
    // other pause alone.
    m_View.NotifyViewWillAppear();
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused) << "resumed exactly once";
    SetPlayerPause(kPlayerRunning);

    int created = ios::InterstitialAd::CreatedCount();
    // Finishing replaces the ad: one more is created, the new one gets the delegate, and a single
    // live ad shows that the old one was released.
    ios::Inject::InterstitialActionFinished(Ad(ad));
    EXPECT_EQ(ios::InterstitialAd::CreatedCount(), created + 1) << "auto-reload loads a new ad";
    EXPECT_EQ(ad.view()->delegate, &ad);
    EXPECT_EQ(ios::InterstitialAd::Live().size(), 1u);
}

TEST_F(QuarnInterstitialAdTest, WithoutAutoReloadTheAdIsDropped)
{
    QuarnInterstitialAd ad(&controller, false);
    ios::Inject::InterstitialUnloaded(Ad(ad));
    EXPECT_EQ(ad.view(), nullptr);
    EXPECT_TRUE(ios::InterstitialAd::Live().empty());
    // With no ad left, show() does nothing and the state stays idle.
    ad.show();
    EXPECT_EQ(GetInterstitialPresentationState(), kInterstitialIdle);
}

TEST_F(QuarnInterstitialAdTest, FailedLoadsRetryWithGrowingDelays)
{
    QuarnInterstitialAd ad(&controller, true);
    ios::RunLoop& loop = ios::Host::Current()->MainRunLoop();
    // Follows the delay the ad should use: it doubles after each failure until it reaches the
    // longest delay and then stays there.
    double expected = QuarnInterstitialAd::kFirstRetryDelay;
    for (int failure = 0; failure < 8; ++failure)
    {
        ASSERT_NE(ad.view(), nullptr);
        int created = ios::InterstitialAd::CreatedCount();
        ios::Inject::InterstitialFailed(Ad(ad), "offline");
        EXPECT_EQ(ad.view(), nullptr) << "no new ad at once";
        EXPECT_EQ(ad.pendingRetryDelay(), expected);
        // Stopping half a second early shows that the retry does not come too soon; the remaining
        // half second must then trigger it.
        loop.RunFor(expected - 0.5);
        EXPECT_EQ(ios::InterstitialAd::CreatedCount(), created);
        loop.RunFor(0.5);
        EXPECT_EQ(ios::InterstitialAd::CreatedCount(), created + 1) << "failure " << failure;
        expected = std::min(expected * 2, QuarnInterstitialAd::kLongestRetryDelay);
    }
    // Confirms that eight failures are enough to reach the limit, so the cap has been exercised
    // and not just the doubling.
    EXPECT_EQ(expected, QuarnInterstitialAd::kLongestRetryDelay);
    auto console = TakeConsole();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.front(), "ADInterstitialAd error: offline\n");

    // The last retry has created a new ad, so there is one to load. The success resets the delay,
    // and the next failure waits the first delay again.
    ios::Inject::InterstitialLoaded(Ad(ad));
    ios::Inject::InterstitialFailed(Ad(ad), "offline");
    EXPECT_EQ(ad.pendingRetryDelay(), QuarnInterstitialAd::kFirstRetryDelay) << "a load starts the delays afresh";
}

TEST_F(QuarnInterstitialAdTest, DestroyedAdCancelsItsRetry)
{
    int created = 0;
    {
        QuarnInterstitialAd ad(&controller, true);
        ios::Inject::InterstitialFailed(Ad(ad), "offline");
        // Counted while a retry is pending. Leaving the scope must cancel it, or the timer would
        // later call into a destroyed ad.
        created = ios::InterstitialAd::CreatedCount();
    }
    ios::Host::Current()->MainRunLoop().RunFor(600);
    EXPECT_EQ(ios::InterstitialAd::CreatedCount(), created);
}
}
