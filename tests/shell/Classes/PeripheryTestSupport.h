#pragma once
#include "tests/scene/ManagerTestSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TempFolder.h"
#include "files/BuildSettings.h"
#include "platform/ios/Host.h"
#include "platform/ios/SoftKeyboard.h"
#include "scene/ManagerContext.h"
#include "input/ShellViewHost.h"
#include "playerservices/PlayerPause.h"
#include <filesystem>
#include <ostream>

namespace ios
{
inline void PrintTo(const Rect2D& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}

// A view host whose status bar, density and system version tests set.
class TestViewHost : public ShellViewHost
{
public:
    double statusBar = 20.0;
    float dpi = 326.0f;
    std::string version = "9.0";
    ios::Rect2D mainBounds{0, 0, 320, 480};

    ios::Rect2D MainViewBounds() override { return mainBounds; }
    double StatusBarHeight() override { return statusBar; }
    float ScreenDpi() override { return dpi; }
    std::string SystemVersion() override { return version; }
};

// A device host on virtual time, the test view host, and build settings in
// the manager table so that the engine can be paused.
class PeripheryTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        ios::HostOptions options = VirtualTimeHostOptions(m_Folder);
        std::string error;
        ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
        ios::SoftKeyboard::Shared().Reset();
        SetShellViewHost(&m_View);
        SetManagerInTable(kBuildSettingsSlot, Produce<BuildSettings>());
        SetPlayerPause(kPlayerRunning);
        TakeConsole();
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        SetPlayerPause(kPlayerRunning);
        SetShellViewHost(nullptr);
        ios::Host::Shutdown();
        ManagerTest::TearDown();
    }
    void RunLoop() { ios::Host::Current()->MainRunLoop().RunUntilIdle(); }

    TempFolder m_Folder;
    TestViewHost m_View;
};
