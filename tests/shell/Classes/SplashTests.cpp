/*
 * Runs the splash screen on a host whose profile allows landscape only and names a launch
 * storyboard. ShowSplashScreen reads that profile into the settings, turns the splash view and
 * installs its controller in the window, and HideSplashScreen takes both away again.
 */
#include "tests/support/TempFolder.h"
#include "core/memory/MemoryLabels.h"
#include "platform/ios/Host.h"
#include "platform/ios/Views.h"
#include "shell/Classes/UI/OrientationSupport.h"
#include "shell/Classes/UI/SplashScreen.h"
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
TEST(SplashScreen, LandscapeOnlyStoryboardIsTurnedAndDropsLandscapeLeft)
{
    InitializeMemoryLabelIDs();
    TempFolder folder;
    ios::HostOptions options;
    options.dataHome = folder / "home";
    options.bundleRoot = folder.Path();
    options.virtualTime = true;
    options.profilePath = folder / "test.profile";
    // The temporary stream is closed at the end of this statement, so the profile is complete on
    // disk before the host starts.
    std::ofstream(options.profilePath)
        << ios::DeviceProfile::DefaultText()
        << "\ninfo.UISupportedInterfaceOrientations = array UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight\n"
        << "info.UILaunchStoryboardName = LaunchScreen-iPhone\n";
    std::string error;
    ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
    {
        // The inner block destroys the window before the host is shut down.
        ios::Window window(nullptr);
        ShowSplashScreen(&window);
        const SplashSettings& settings = GetSplashSettings();
        EXPECT_TRUE(settings.storyboard);
        EXPECT_TRUE(settings.landscapeOnlyStoryboard);
        ASSERT_NE(SplashScreenController::Instance(), nullptr);
        // The mask has one bit for each orientation code: 8 is 1 << 3, landscape right alone,
        // although the profile also lists landscape left.
        EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), 8u);
        SplashScreen* splash = SplashScreen::Instance();
        ASSERT_NE(splash, nullptr);
        EXPECT_NE(splash->xibView(), nullptr);
        EXPECT_EQ(splash->imageView(), nullptr);
        EXPECT_EQ(OrientationAfterTransform(1, splash->Transform()), 3);
        EXPECT_NEAR(splash->Width(), 667, 1e-9);
        EXPECT_NEAR(splash->Height(), 375, 1e-9);
        EXPECT_EQ(window.RootViewController(), SplashScreenController::Instance());
        HideSplashScreen();
        EXPECT_EQ(SplashScreen::Instance(), nullptr);
        EXPECT_EQ(window.RootViewController(), nullptr);
    }
    ios::Host::Shutdown();
}
}  // namespace
