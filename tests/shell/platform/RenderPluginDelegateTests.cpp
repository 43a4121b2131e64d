/*
 * Checks that registering the shell's features turns the gyroscope off, and that the array
 * delegate passes calls on to its plug-ins. Each plug-in appends to a log, so one string
 * comparison covers which calls arrived, how often and in what order.
 */
#include "tests/support/ShellHost.h"
#include "platform/ios/Injection.h"
#include "input/Sensors.h"
#include "shell/platform/RenderPluginDelegate.h"
#include <memory>

TEST(ShellFeatures, StartUpTurnsTheGyroscopeFeatureOff)
{
    // Switched on first, so that the later "off" must come from the registration.
    SetGyroscopeFeatureEnabled(true);
    RegisterShellFeatures();
    EXPECT_FALSE(IsGyroscopeFeatureEnabled());
}

namespace
{
struct Plugin : RenderPluginDelegate
{
    std::string log;
    // The recreate message is overridden but not answered for here, so "after;" in a log would
    // mean it was forwarded without asking.
    bool RespondsTo(Message m) const override { return m == kMainDisplayInited || m == kOnFrameResolved || m == kWillResignActive; }
    void MainDisplayInited(QuarnDisplaySurfaceBase* s) override { log += "inited;"; RenderPluginDelegate::MainDisplayInited(s); }
    void OnFrameResolved() override { log += "frame;"; }
    void OnAfterMainDisplaySurfaceRecreate() override { log += "after;"; }
    void WillResignActive(const ios::Notification&) override { log += "resign;"; }
};
}

using RenderPluginDelegateTest = ShellHostTest;

TEST_F(RenderPluginDelegateTest, ArrayDelegateForwardsToDelegatesThatRespond)
{
    auto first = std::make_shared<Plugin>();
    auto second = std::make_shared<Plugin>();
    RenderPluginArrayDelegate array;
    // The null in the middle must be skipped without ending the walk: the second log has to equal
    // the first.
    array.setDelegateArray({first, nullptr, second});
    // Just an address to compare; no object stands behind it.
    auto* surface = reinterpret_cast<QuarnDisplaySurfaceBase*>(0x1000);

    array.MainDisplayInited(surface);
    EXPECT_EQ(array.mainDisplaySurface, surface);
    EXPECT_EQ(first->mainDisplaySurface, surface);
    array.OnFrameResolved();
    array.OnAfterMainDisplaySurfaceRecreate();  // no delegate implements it
    ios::Inject::Launch();
    ios::Inject::BecomeActive();
    ios::Inject::ResignActive();   // reaches each plug-in twice: through the array and its own subscription
    EXPECT_EQ(first->log, "inited;frame;resign;resign;");
    EXPECT_EQ(second->log, first->log);
    array.setDelegateArray({});
}
