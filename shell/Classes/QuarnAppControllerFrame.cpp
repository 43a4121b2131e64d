/*
 * Drives the frames: a display-link tick queues one Repaint, which checks the view and then runs
 * RenderOneFrame for input, the player loop and the commit. The link and its loop live in
 * file-level variables that CreateDisplayLink fills and DestroyDisplayLink empties, so code that
 * may run without a link tests for null first.
 */
#include "shell/Classes/QuarnAppControllerFrame.h"
#include "platform/ios/RunLoop.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/Quarn/GlesHelper.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "input/Sensors.h"
#include "input/ScreenKeyboard.h"
#include "input/TouchInput.h"
#include "shell/player/PlayerLoop.h"
#include "playerservices/PlayerPause.h"
#include "shell/player/RenderingGlue.h"
#include "shell/player/ShellGlue.h"
#include <memory>

namespace
{
std::unique_ptr<ios::DisplayLink> g_DisplayLink;
ios::RunLoop* g_Loop = nullptr;
bool g_ApplicationInactive = false;
std::function<void()> g_FrameBodyDone;
// Kept apart from the link, so that times set before CreateDisplayLink still apply to it.
std::vector<double> g_FrameTimes;
}  // namespace

void SetApplicationInactive(bool inactive)
{
    g_ApplicationInactive = inactive;
}

bool IsApplicationInactive()
{
    return g_ApplicationInactive;
}

void NotifyFramerateChange(int rate)
{
    if (g_DisplayLink != nullptr)
        g_DisplayLink->SetFrameInterval(GetFramerateChangeInterval(rate));
}

void CreateDisplayLink(ios::RunLoop& loop)
{
    g_Loop = &loop;
    g_DisplayLink.reset(new ios::DisplayLink(loop, RepaintDisplayLink));
    // The interval and the frame times are set before Start, so the first tick already follows
    // them.
    g_DisplayLink->SetFrameInterval(GetDisplayLinkFrameInterval(GetDisplayLinkFrameRate()));
    g_DisplayLink->SetFrameTimes(g_FrameTimes);
    SetFramerateChangeCallback(NotifyFramerateChange);
    g_DisplayLink->Start();
}

void SetDisplayLinkFrameTimes(std::vector<double> times)
{
    g_FrameTimes = std::move(times);
    if (g_DisplayLink != nullptr)
        g_DisplayLink->SetFrameTimes(g_FrameTimes);
}

void DestroyDisplayLink()
{
    SetFramerateChangeCallback(nullptr);
    g_DisplayLink.reset();
    g_Loop = nullptr;
}

void SetFrameBodyDoneCallback(std::function<void()> callback)
{
    g_FrameBodyDone = std::move(callback);
}

ios::DisplayLink* GetDisplayLink()
{
    return g_DisplayLink.get();
}

void RepaintDisplayLink()
{
    if (g_DisplayLink == nullptr || g_Loop == nullptr)
        return;
    g_DisplayLink->SetPaused(true);
    g_Loop->Post([] {
        if (!g_ApplicationInactive)
            Repaint();
        // The link may have been destroyed since the block was posted, so it is looked up again
        // here rather than captured.
        if (g_DisplayLink != nullptr)
            g_DisplayLink->SetPaused(false);
    });
}

void Repaint()
{
    // The orientation, surface and keyboard checks run even while paused.
    CheckViewBeforeRepaint();
    ApplyPendingKeyboardShow();
    if (GetPlayerPause() == kPlayerRunning)
        RenderOneFrame();
}

void QuarnProcessInput()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    PollMotionSensors();
    UpdateTouchFrame();
}

void RenderOneFrame()
{
    // The main display's context stays current for the whole frame (Metal
    // needs none).
    QuarnDisplaySurfaceGLES* gles = GetMainDisplaySurfaceGLES();
    EAGLContextScope scope(gles);
    QuarnProcessInput();
    const QuarnDisplaySurfaceBase* surface = gles;
    // Without an OpenGL ES surface the Metal one is used; with neither, QuarnStartFrame is skipped
    // but the player loop still runs.
    if (surface == nullptr)
        surface = GetMainDisplaySurfaceMTL();
    if (surface != nullptr)
        QuarnStartFrame(surface->engineColorBuffer, surface->engineDepthBuffer);
    QuarnPlayerLoop();
    if (DisplayManager* displays = DisplayManager::Existing())
        displays->endFrameRendering();
    QuarnCommitFrame();
    // Comes after the commit, so the callback counts completed frame bodies.
    if (g_FrameBodyDone)
        g_FrameBodyDone();
}
