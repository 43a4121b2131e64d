#pragma once
#include "core/utility/PlayerLoopCallbacks.h"
#include "playerservices/TargetFrameRate.h"
#include <cstdint>

// One frame of the running game; optional modules join it through the
// callback table of core/utility/PlayerLoopCallbacks.h. Main thread only.

// The frame callback object: its one operation runs twice per frame.
class PlayerLoopFrameCallback
{
public:
    virtual ~PlayerLoopFrameCallback() = default;
    virtual void OnFrame() = 0;
};

// Runs one frame: time, input, fixed steps, scripts, modules, rendering and
// the end-of-frame work, in fixed order. A call from inside a running frame
// reports "PlayerLoop called recursively!" and returns.
void PlayerLoop(bool batchMode, bool performRendering, PlayerLoopFrameCallback* frameCallback);
// One frame from the shell: PlayerLoop(batch mode, !batch mode, none). When
// a quit was requested during the frame (the input manager's should-quit
// flag), runs the quit clean-up and ends the process with status 0.
void QuarnPlayerLoopStep(bool batchMode);
// QuarnPlayerLoopStep(false).
void QuarnPlayerLoop();
// The clean-up a quit runs before the process exits: the player's, then the
// runtime's. Installed by the engine start-up; none runs while unset.
typedef void (*PlayerQuitCleanup)();
void SetPlayerQuitCleanup(PlayerQuitCleanup cleanup);

// The frame-time step: the rate from the vertical-sync count or the target
// frame rate, then the time manager's update.
void UpdateFrameTime();
// The rate UpdateFrameTime uses: (refresh rate or 60) / vsync count when
// the count is at least 1, else the target frame rate; 1000 when that is 0
// or less or above 1000.
float ComputeFrameTimeRate(int vsyncCount, int refreshRate, int targetFrameRate);

void RenderFrame(bool presentNow);
void PresentFrame();
// When the frame loop presents a drawn frame: 1 right after drawing, when
// the device is ready (and without a device); else 0, at the start of the
// next frame.
int GetDevicePresentMode();
// Mode 1: present; mode 0: present only when nothing was presented since the
// last resolution change. Then the presented-once flag is set.
void PresentFrameIfNeeded(int presentMode);
// Delayed calls with mask 32, then slot 34.
void PostRenderUpdate();

// The display-link rate at creation: the target rate, 30 when it is 0 or
// less, at most 60.
int GetDisplayLinkFrameRate();
// Frame interval of a 60 Hz display link for that rate.
int GetDisplayLinkFrameInterval(int rate);
// Frame interval after a rate change: 1 for a rate below 1, else 60 / rate,
// at least 1.
int GetFramerateChangeInterval(int rate);

// Loop state: a frame was drawn and not presented; a frame was presented
// since the last resolution change.
bool IsFrameRendered();
bool WasFramePresentedOnce();

// What the frame spent its time on: seven spans in machine absolute-time
// ticks (GetAbsoluteTimeTicks) that the player loop adds to, and the count of
// fixed steps run. The present path hands them on with the device's frame
// statistics; PresentFrame sets all of them to 0 after each present.
enum FrameTimingSpan
{
    kFrameTimingFixedBehaviours,  // script FixedUpdate
    kFrameTimingUpdate,           // script Update
    kFrameTimingLateUpdate,       // script LateUpdate
    kFrameTimingDelayedCalls,     // delayed calls and coroutines
    kFrameTimingRenderers,        // renderer updates
    kFrameTimingSkinning,         // skinned meshes
    kFrameTimingRendering,        // cameras and the overlay pass
    kFrameTimingSpanCount
};
struct FrameTimingRecord
{
    uint64_t spans[kFrameTimingSpanCount];
    int32_t fixedStepCount;
};
FrameTimingRecord& GetFrameTimingRecord();
