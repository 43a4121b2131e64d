/*
 * Links the application shell with the engine through plain functions, most of which hand their
 * arguments straight to one engine call. The motion setters are different: they fill one
 * file-level record that GetMotionValues exposes by reference. The surface getters ask for a Metal
 * main display surface first and turn to the OpenGL ES one only when there is none.
 * DisplayListChanged goes furthest, turning the shell's screens into a managed array and invoking
 * a script method with it. Nothing here takes a lock, so the shared record relies on the callers
 * staying on one thread.
 */
#include "shell/player/ShellGlue.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "core/utility/PlayerPrefs.h"
#include "files/BuildSettings.h"
#include "gfx/device/GfxDevice.h"
#include "shell/Classes/MPVideoContext.h"
#include "shell/Classes/QuarnAppController.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "input/InputManager.h"
#include "input/PlatformEvents.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include "playerservices/PlayerPause.h"
#include "platform/ios/Device.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include <vector>
#include <algorithm>

namespace
{
// Each setter replaces one group and leaves the others alone. A group that was never stored keeps
// its initial value: zeros, or the identity rotation (0, 0, 0, 1) for the attitude.
MotionValues g_Motion;

// Writes exactly three floats, so the target needs room for at least three; a fourth component is
// left to the caller.
void Store(float* target, float x, float y, float z)
{
    target[0] = x;
    target[1] = y;
    target[2] = z;
}
}  // namespace

int GetRuntimePlatform()
{
    return kRuntimePlatformValue;
}

// --- Player life cycle ---

void QuarnSetPlayerFocus(bool focused)
{
    SetPlayerFocus(focused);
}

void QuarnPause(bool paused)
{
    SetPlayerPause(paused ? kPlayerPaused : kPlayerRunning);
    // Runs on resume as well as on pause, after the new state is set.
    PlayerPrefs::Sync();
}

// Any pause state other than kPlayerPaused answers false.
bool QuarnIsPaused()
{
    return GetPlayerPause() == kPlayerPaused;
}

void QuarnWillPause()
{
    MarkApplicationPaused();
}

void QuarnWillResume()
{
    MarkApplicationResumed();
}

void QuarnFinishCurrentMovie()
{
    FinishCurrentMovie();
}

void QuarnSetConsoleHook(ConsoleOutputHook hook)
{
    SetConsoleOutputHook(hook);
}

// --- Rendering ---

int QuarnGetRenderingAPIs(int capacity, int* codes)
{
    return GetRenderingAPIPreferenceList(GetBuildSettingsPtr(), capacity, codes);
}

void QuarnFinishRendering()
{
    // Without a graphics device there is nothing to wait for, and asking for one is avoided.
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
}

void QuarnCommitFrame()
{
    // Only the Metal device keeps a frame command buffer.
    if (!IsGfxDevice() || GetRealGfxDevice().GetRenderer() != kGfxRendererMetal)
        return;
    // The cast is valid only because the renderer was checked above. An empty reference means the
    // frame has no buffer to commit.
    if (mtl::Ref<mtl::CommandBuffer> buffer = static_cast<GfxDeviceMetal&>(GetRealGfxDevice()).EndFrameCommandBuffer())
        buffer->commit();
}

void DisableRenderBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Only the two OpenGL ES APIs wait for the GPU here.
    const int api = QuarnSelectedRenderingAPI();
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        QuarnFinishRendering();
    // Cameras render into the back buffer only until render-texture targets
    // exist; no camera can hold one of these surfaces as its target yet.
    (void)color;
    (void)depth;
}

// --- Screen and orientation ---

void QuarnGetRequestedRenderingSize(int* width, int* height)
{
    // The dimensions are chosen separately: a request of 1280 x 0 on a 2048 x 1536 screen gives
    // 1280 x 1536.
    const IPhoneScreenRecord& screen = GetIPhoneScreenRecord();
    *width = screen.requestedWidth > 0 ? screen.requestedWidth : screen.screenWidth;
    *height = screen.requestedHeight > 0 ? screen.requestedHeight : screen.screenHeight;
}

bool QuarnIsOrientationAllowed(int orientation)
{
    // Values such as 0 or 5 are refused before the screen manager is asked.
    if (orientation < 1 || orientation > 4)
        return false;
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsAutorotationAllowed(orientation);
}

int QuarnGetTargetOrientation()
{
    return GetTargetOrientation();
}

bool QuarnIsAutorotating()
{
    return IsAutorotating();
}

int QuarnUpdateSurfaceSize(int width, int height, int orientation)
{
    return UpdateScreenSizeAndOrientation(width, height, orientation);
}

bool IsDisplayIndexZero(int displayIndex)
{
    return displayIndex == 0;
}

void DisplayListChanged(DisplayManager* manager)
{
    // Marked before the early returns below, so the change is recorded even when no managed list
    // can be rebuilt.
    MarkDisplaysUpdated();
    MonoManager* scripting = GetMonoManager();
    if (manager == nullptr || scripting == nullptr)
        return;
    const CommonScriptingClasses& common = scripting->GetCommonClasses();
    if (!common.recreateDisplayList || common.intPtr == nullptr)
        return;
    std::vector<const ios::Screen*> screens;
    for (const ios::Screen* screen : ios::Screen::Screens())
        if (manager->displayAvailable(screen))
            screens.push_back(screen);
    // The elements are native screen pointers held as IntPtr values, not managed references. With
    // no available screen a list of length 0 is still handed over.
    ScriptingArrayPtr handles = ScriptingArrayNew(common.intPtr, sizeof(void*), int64_t(screens.size()));
    if (handles == nullptr)
        return;
    for (size_t i = 0; i < screens.size(); ++i)
        *static_cast<const void**>(ScriptingArrayElementAddress(handles, int(i), sizeof(void*))) = screens[i];
    ScriptingInvocation invocation(common.recreateDisplayList);
    invocation.arguments.AddArray(handles);
    invocation.Invoke();
}

// --- Input and events ---

int QuarnStringToKeyCode(const char* name)
{
    // A null name gives the same 0 as an unknown one.
    return name != nullptr ? StringToKeyCode(name) : 0;
}

void QuarnSetAcceleration(float x, float y, float z, double timestamp)
{
    SetAcceleration(x, y, z, timestamp);
}

void QuarnSetGyroRotationRate(float x, float y, float z)
{
    Store(g_Motion.gyroRotationRate, x, y, z);
}

void QuarnSetGyroRotationRateUnbiased(float x, float y, float z)
{
    Store(g_Motion.gyroRotationRateUnbiased, x, y, z);
}

void QuarnSetUserAcceleration(float x, float y, float z)
{
    Store(g_Motion.userAcceleration, x, y, z);
}

void QuarnSetGravity(float x, float y, float z)
{
    Store(g_Motion.gravity, x, y, z);
}

void QuarnSetAttitude(float x, float y, float z, float w)
{
    Store(g_Motion.attitude, x, y, z);
    // Store covers only x, y and z.
    g_Motion.attitude[3] = w;
}

// The reference is to the live record, so later setter calls show through it; copy the values to
// keep them.
const MotionValues& GetMotionValues()
{
    return g_Motion;
}

void QuarnMarkBannerWasClicked()
{
    MarkBannerWasClicked();
}

void QuarnMarkBannerWasLoaded()
{
    MarkBannerWasLoaded();
}

void QuarnMarkInterstitialWasLoaded()
{
    MarkInterstitialWasLoaded();
}

const char* QuarnGetLaunchStoryboardName()
{
    return GetLaunchStoryboardName();
}

// --- Shell services ---

RenderSurfaceBase* GetMainDisplayColorSurface()
{
    // An existing Metal surface decides the answer even if its colour buffer is null; the OpenGL
    // ES surface is not consulted then.
    if (const QuarnDisplaySurfaceMTL* surface = GetMainDisplaySurfaceMTL())
        return surface->engineColorBuffer;
    const QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    return surface != nullptr ? surface->engineColorBuffer : nullptr;
}

RenderSurfaceBase* GetMainDisplayDepthSurface()
{
    if (const QuarnDisplaySurfaceMTL* surface = GetMainDisplaySurfaceMTL())
        return surface->engineDepthBuffer;
    const QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    return surface != nullptr ? surface->engineDepthBuffer : nullptr;
}

void* GetMainDisplayCommandQueue()
{
    // Only a Metal display surface has a command queue.
    const QuarnDisplaySurfaceMTL* surface = GetMainDisplaySurfaceMTL();
    // The pointer is borrowed: the surface's own reference keeps the queue, and the caller gains
    // no ownership.
    return surface != nullptr ? surface->commandQueue.get() : nullptr;
}

