#pragma once
#include "core/log/LogOutput.h"

struct RenderSurfaceBase;

// The plain functions through which the application shell and the engine
// call each other, beyond the frame, rendering-surface and display entry
// points that live with their own code. Main thread only.

// --- Run-time platform ---

// The run-time platform value of this system.
enum { kRuntimePlatformValue = 8 };
int GetRuntimePlatform();

// --- Player life cycle (engine side) ---

extern "C" void QuarnSetPlayerFocus(bool focused);
// Pauses (true) or resumes the player, then writes the player preferences
// to disk.
extern "C" void QuarnPause(bool paused);
// Whether the pause state is paused (2).
extern "C" bool QuarnIsPaused();
// The next frame sends "OnApplicationPause" true (WillPause) or false
// (WillResume) to all active game objects.
extern "C" void QuarnWillPause();
extern "C" void QuarnWillResume();
extern "C" void QuarnFinishCurrentMovie();
extern "C" void QuarnSetConsoleHook(ConsoleOutputHook hook);

// --- Rendering ---

// The rendering API codes the shell tries, in order: the build settings'
// preference list (GetRenderingAPIPreferenceList). Answers the count written.
extern "C" int QuarnGetRenderingAPIs(int capacity, int* codes);
// Waits until the GPU has finished all submitted work.
extern "C" void QuarnFinishRendering();
// Metal only: commits the frame's command buffer when there is one.
extern "C" void QuarnCommitFrame();
// OpenGL ES: the GPU is finished first; then no camera keeps the pair as its
// target.
void DisableRenderBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The present step serves screenshots through Screenshot::IsPending and
// Screenshot::CaptureAndSave (render/textures/Screenshot.h).

// --- Screen and orientation ---

// Each dimension: the requested size when above 0, else the current size.
extern "C" void QuarnGetRequestedRenderingSize(int* width, int* height);
// The screen manager's autorotation bit for orientation 1-4.
extern "C" bool QuarnIsOrientationAllowed(int orientation);
extern "C" int QuarnGetTargetOrientation();
extern "C" bool QuarnIsAutorotating();
// The main view's surface changed; answers the orientation taken.
extern "C" int QuarnUpdateSurfaceSize(int width, int height, int orientation);
// Only display 0 is rendered to.
bool IsDisplayIndexZero(int displayIndex);
// The display list changed: marks the change for the scripts' next frame and
// hands the screens that have a display connection, in the platform's screen
// order, to the managed display list ("RecreateDisplayList" of "Display").
class DisplayManager;
void DisplayListChanged(DisplayManager* manager);

// --- Input and events ---

// The key code of a key name, 0 when unknown.
extern "C" int QuarnStringToKeyCode(const char* name);
extern "C" void QuarnSetAcceleration(float x, float y, float z, double timestamp);
extern "C" void QuarnSetGyroRotationRate(float x, float y, float z);
extern "C" void QuarnSetGyroRotationRateUnbiased(float x, float y, float z);
extern "C" void QuarnSetUserAcceleration(float x, float y, float z);
extern "C" void QuarnSetGravity(float x, float y, float z);
extern "C" void QuarnSetAttitude(float x, float y, float z, float w);
extern "C" void QuarnMarkBannerWasClicked();
extern "C" void QuarnMarkBannerWasLoaded();
extern "C" void QuarnMarkInterstitialWasLoaded();
extern "C" const char* QuarnGetLaunchStoryboardName();

// The motion values of the current frame as the shell last stored them.
struct MotionValues
{
    float gyroRotationRate[3] = {0.0f, 0.0f, 0.0f};
    float gyroRotationRateUnbiased[3] = {0.0f, 0.0f, 0.0f};
    float userAcceleration[3] = {0.0f, 0.0f, 0.0f};
    float gravity[3] = {0.0f, 0.0f, 0.0f};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
const MotionValues& GetMotionValues();

// --- Shell services the engine calls ---

// The main display surface's engine colour and depth surfaces; null before
// the main display has a surface.
RenderSurfaceBase* GetMainDisplayColorSurface();
RenderSurfaceBase* GetMainDisplayDepthSurface();
// The main display's Metal command queue; null without a Metal display.
void* GetMainDisplayCommandQueue();

// Capture authorisation for a media kind: shell/player/CaptureAuthorization.h.
