#pragma once
// A scene fixture with a filled manager-class table, a virtual real clock for
// the time manager and captured console output.
#include "SceneTestSupport.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include <string>
#include <vector>

namespace scenetest
{
class ManagerTest : public SceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Seconds on the virtual real clock.
    static double s_Now;
    static double Now() { return s_Now; }

    // Console lines printed since the last call.
    static std::vector<std::string> TakeConsole();

    // A time manager in slot 7, run through its first two frames (the first
    // does not advance; the second advances 0.02) so that later frames follow
    // the clock.
    TimeManager& InstallTimeManager();
    // Moves the clock and runs the frame-time step.
    void AdvanceFrame(TimeManager& time, double seconds)
    {
        s_Now += seconds;
        time.Update();
    }

private:
    static int CaptureConsole(int level, const char* format, va_list args);
    static std::vector<std::string> s_Console;
};
} // namespace scenetest
