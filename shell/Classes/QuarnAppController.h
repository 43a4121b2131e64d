#pragma once
#include "platform/ios/Application.h"
#include <string>

namespace ios { class Host; }
class BuildSettings;

// The application delegate: receives the host's life-cycle events and brings
// the engine up in two stages, without graphics when launching finished and
// with graphics on the first activation (scheduled for the next run-loop
// turn); it pauses, resumes and shuts the engine down with the application.
class QuarnAppController : public ios::ApplicationDelegate
{
public:
    explicit QuarnAppController(ios::Host& host);

    bool DidFinishLaunching(ios::Application& application, const ios::LaunchOptions& options) override;
    void DidBecomeActive(ios::Application& application) override;
    void WillResignActive(ios::Application& application) override;
    void DidEnterBackground(ios::Application& application) override;
    void WillEnterForeground(ios::Application& application) override;
    void WillTerminate(ios::Application& application) override;
    void DidReceiveMemoryWarning(ios::Application& application) override;

    // The second start-up stage. A second call is an assertion failure.
    void StartQuarn();

    bool IsEngineStarted() const { return m_EngineStarted; }
    bool IsStartScheduled() const { return m_StartScheduled; }
    bool IsApplicationInactive() const { return m_ApplicationInactive; }
    bool IsTerminated() const { return m_Terminated; }

private:
    ios::Host& m_Host;
    bool m_EngineStarted = false;
    bool m_StartScheduled = false;
    bool m_ApplicationInactive = false;
    bool m_Terminated = false;
};

// The rendering-API preference list of the build settings (m_GraphicsAPIs):
// the first min(capacity, list length) codes in order, 16 giving 4 (Metal),
// 11 giving 3 (OpenGL ES 3) and 8 giving 2 (OpenGL ES 2), other codes
// skipped; the single code 2 when nothing remains. Answers the count.
int GetRenderingAPIPreferenceList(const BuildSettings* settings, int capacity, int* codes);
// The choice at launch: the list above with capacity 3, then the first API
// that can be had (no Metal on this host, so OpenGL ES 3, else 2).
int SelectRenderingAPIAtLaunch();

// The shell's OS version flags: four for older versions, always set, and
// whether the running version compares (numerically) not lower than "7.0",
// "8.0", "8.1" and "8.2".
struct OSVersionFlags
{
    bool olderVersions[4] = {true, true, true, true};
    bool atLeast70 = false;
    bool atLeast80 = false;
    bool atLeast81 = false;
    bool atLeast82 = false;
};
OSVersionFlags ComputeOSVersionFlags(const std::string& systemVersion);
// Reads the device's system version into the process's flags.
void ProbeOSVersionFlags();
const OSVersionFlags& GetOSVersionFlags();

// Where the shell's window, view and main display are made. Headless: the
// main display's layer (an off-screen drawable at the main screen's size in
// pixels) stands for the window and view.
void CreateMainWindowAndView();
// Shows the main window on a real display (the X11 window back end); false
// with the reason when there is none.
bool ShowMainWindow(std::string* reason);
// The main display's rendering set-up once the engine has a device.
void InitMainDisplay();
