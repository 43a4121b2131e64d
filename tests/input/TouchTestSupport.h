#pragma once
// Touches without a host on a 640 x 960 portrait screen: views are
// full-screen, so with no main screen a location maps with view size 1 x 1.
#include "tests/scene/ManagerTestSupport.h"
#include "platform/ios/Input.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include <vector>

class TouchFrameTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        InstallTimeManager();
        m_Input = Produce<InputManager>();
        SetManagerInTable(kInputManagerSlot, m_Input);
        CreateScreenManager();
        // The device's screen record outlives the screen manager: a size or
        // orientation another test requested must not carry into this one.
        m_SavedScreen = GetIPhoneScreenRecord();
        GetIPhoneScreenRecord() = IPhoneScreenRecord();
        UpdateScreenSizeAndOrientation(640, 960, kPortrait);
        InitTouches();
    }
    void TearDown() override
    {
        ShutdownTouches();
        ReleaseScreenManager();
        GetIPhoneScreenRecord() = m_SavedScreen;
        ManagerTest::TearDown();
    }

    InputManager* m_Input = nullptr;
    std::vector<ios::TouchRef> m_All;
    IPhoneScreenRecord m_SavedScreen;
};
