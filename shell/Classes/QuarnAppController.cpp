/*
 * Turns the application's life-cycle callbacks into start-up, pause, resume and shutdown of the
 * engine. DidFinishLaunching brings it up without graphics, chooses the rendering API and builds
 * the window and view; the first activation queues StartQuarn, which adds graphics, loads the
 * application and starts the frame driver. From then on m_EngineStarted makes activation and
 * resignation act on the running engine, while m_Terminated cancels a start still queued at
 * shutdown. The free functions turn build settings into an API choice and the device's version
 * into flags.
 */
#include "shell/Classes/QuarnAppController.h"
#include "core/log/LogOutput.h"
#include "files/BuildSettings.h"
#include "files/PlayerSettings.h"
#include "platform/ios/Device.h"
#include "platform/ios/Host.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerFrame.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "shell/Classes/MPVideoContext.h"
#include "input/Keyboard.h"
#include "shell/Classes/UI/QuarnView.h"
#include "shell/player/ShellGlue.h"
#include "input/Sensors.h"
#include "input/PlatformEvents.h"
#include "playerservices/NotificationServices.h"
#include "shell/player/PlayerCleanup.h"
#include "shell/player/PlayerStartup.h"

namespace
{
const int kRenderingAPICapacity = 3;
// Codes of the build settings' graphics API list.
enum
{
    kGraphicsAPIOpenGLES2 = 8,
    kGraphicsAPIOpenGLES3 = 11,
    kGraphicsAPIMetal = 16,
};
OSVersionFlags s_OSVersionFlags;
} // namespace

// Versions compare by number, so "10.0" passes all four tests though it sorts before "7.0" as
// text. "8.1.3" sets the first three flags and leaves atLeast82 false.
OSVersionFlags ComputeOSVersionFlags(const std::string& systemVersion)
{
    OSVersionFlags flags;
    flags.atLeast70 = ios::CompareVersions(systemVersion, "7.0") >= 0;
    flags.atLeast80 = ios::CompareVersions(systemVersion, "8.0") >= 0;
    flags.atLeast81 = ios::CompareVersions(systemVersion, "8.1") >= 0;
    flags.atLeast82 = ios::CompareVersions(systemVersion, "8.2") >= 0;
    return flags;
}

void ProbeOSVersionFlags()
{
    if (const ios::Device* device = ios::Device::Current())
        s_OSVersionFlags = ComputeOSVersionFlags(device->SystemVersion());
}

const OSVersionFlags& GetOSVersionFlags()
{
    return s_OSVersionFlags;
}

// The capacity limits how many settings entries are read, not how many are accepted: with capacity
// 3 the list {7, 16, 11, 8} gives 4 and 3, and the 8 is never reached. codes needs room for
// capacity entries. Null settings act as an empty list.
int GetRenderingAPIPreferenceList(const BuildSettings* settings, int capacity, int* codes)
{
    int count = 0;
    if (settings != nullptr)
    {
        const std::vector<int>& list = settings->m_GraphicsAPIs;
        const int considered = capacity < int(list.size()) ? capacity : int(list.size());
        for (int i = 0; i < considered; ++i)
        {
            switch (list[i])
            {
                case kGraphicsAPIMetal: codes[count++] = apiMetal; break;
                case kGraphicsAPIOpenGLES3: codes[count++] = apiOpenGLES3; break;
                case kGraphicsAPIOpenGLES2: codes[count++] = apiOpenGLES2; break;
                default: break;
            }
        }
    }
    // With a capacity of 0 even the fallback is left out: nothing is written and the count is 0.
    if (count == 0 && capacity > 0)
        codes[count++] = apiOpenGLES2;
    return count;
}

int SelectRenderingAPIAtLaunch()
{
    int codes[kRenderingAPICapacity];
    const int count = GetRenderingAPIPreferenceList(GetBuildSettingsPtr(), kRenderingAPICapacity, codes);
    return SelectRenderingAPI(codes, count);
}

void CreateMainWindowAndView()
{
    // The application window, the engine's view over the main screen, the
    // display manager with its main display, and the root controllers with
    // the splash screen. Headless, the view's layer is an off-screen drawable;
    // ShowMainWindow puts the window on a real display.
    CreateMainDisplayUI();
}

bool ShowMainWindow(std::string* reason)
{
    return ShowMainDisplayInWindow(reason);
}

void InitMainDisplay()
{
    int width = 0;
    int height = 0;
    InitMainDisplayRendering(&width, &height);
}

QuarnAppController::QuarnAppController(ios::Host& host) : m_Host(host)
{
}

bool QuarnAppController::DidFinishLaunching(ios::Application&, const ios::LaunchOptions& options)
{
    PrintConsole("-> applicationDidFinishLaunching()\n");
    if (options.localNotification)
        AppendLocalNotification(*options.localNotification);
    if (options.remoteNotification)
        AppendRemoteNotification(*options.remoteNotification);
    if (!m_Host.CurrentDevice().IsGeneratingDeviceOrientationNotifications())
        m_Host.CurrentDevice().BeginGeneratingDeviceOrientationNotifications();
    QuarnInitApplicationNoGraphics(m_Host.MainBundle().BundlePath().c_str());
    // Has to precede the view, because CreateMainDisplayUI hands the selected API to
    // QuarnRenderingView before it makes one.
    SelectRenderingAPIAtLaunch();
    CreateMainWindowAndView();
    KeyboardDelegate::Initialize();
    return true;
}

void QuarnAppController::DidBecomeActive(ios::Application&)
{
    PrintConsole("-> applicationDidBecomeActive()\n");
    if (m_EngineStarted)
    {
        // Resignation does not pause the engine for background behaviours other than 0 and 1;
        // there is then nothing to resume and only the focus is given back.
        if (QuarnIsPaused())
        {
            QuarnPause(false);
            QuarnWillResume();
        }
        QuarnSetPlayerFocus(true);
    }
    else if (!m_StartScheduled)
    {
        // Set at once, so a second activation before the queued start has run does not queue
        // another.
        m_StartScheduled = true;
        // A zero delay still goes through the run loop, so this callback returns before graphics
        // start. The block holds a bare this, so the controller must outlive it, and m_Terminated
        // is tested when the block runs, not when it is queued.
        m_Host.MainRunLoop().PerformAfterDelay(0.0, [this] {
            if (!m_Terminated)
                StartQuarn();
        });
    }
    m_ApplicationInactive = false;
    SetApplicationInactive(false);
}

void QuarnAppController::WillResignActive(ios::Application&)
{
    PrintConsole("-> applicationWillResignActive()\n");
    if (m_EngineStarted)
    {
        FinishCurrentMovie();
        QuarnSetPlayerFocus(false);
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        // Missing player settings count as behaviour 0, which pauses.
        const int behavior = settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
        if (behavior == 0 || behavior == 1)
        {
            QuarnWillPause();
            // One more frame, so the pause message reaches the scripts.
            Repaint();
            // Has to follow Repaint, which draws no frame once the player is paused.
            QuarnPause(true);
        }
    }
    // Raised after the last Repaint, because NotifyPresent presents nothing while the application
    // is inactive.
    m_ApplicationInactive = true;
    SetApplicationInactive(true);
}

void QuarnAppController::DidEnterBackground(ios::Application&)
{
    PrintConsole("-> applicationDidEnterBackground()\n");
}

void QuarnAppController::WillEnterForeground(ios::Application&)
{
    PrintConsole("-> applicationWillEnterForeground()\n");
    if (m_EngineStarted)
        if (QuarnView* view = GetQuarnAppUI().quarnView)
            view->recreateGLESSurfaceIfNeeded();
}

void QuarnAppController::DidReceiveMemoryWarning(ios::Application&)
{
    PrintConsole("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void QuarnAppController::WillTerminate(ios::Application&)
{
    PrintConsole("-> applicationWillTerminate()\n");
    // The frame driver goes first: once the engine is gone no tick may reach it.
    DestroyDisplayLink();
    m_Terminated = true;
    QuarnCleanupPlayer();
    DestroyMainDisplayUI();
    StopMotionSensors();
}

void QuarnAppController::StartQuarn()
{
    if (m_EngineStarted)
    {
        ReportError(LogModeAssert, __LINE__, "[QuarnAppController startQuarn:] called after Quarn has been initialized");
        return;
    }
    InitMainDisplay();
    QuarnInitApplicationGraphics();
    DisplayManager::Instance()->updateDisplayListInQuarn();
    QuarnLoadApplication();
    // Set once the application is loaded; until then life-cycle events take the paths for an
    // engine that is not running.
    m_EngineStarted = true;
    showGameUI();
    // Ticks run the player loop, so the link is made after the application is loaded and the game
    // view is in place.
    CreateDisplayLink(m_Host.MainRunLoop());
    QuarnSetPlayerFocus(true);
}
