#pragma once
#include "platform/ios/Input.h"
#include <cstdint>
#include <vector>

// The engine's side of touch input: a table of up to 128 touches keyed by
// the platform's touch objects, turned into screen pixels and tracked per
// frame, and the frame's snapshot that scripts and the mouse emulation read.
// Main thread only, except the acceleration, which the sensor queue writes.

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

enum { kMaxTouchCount = 128 };

// The touch as scripts receive it.
struct Touch
{
    int32_t fingerId = 0;
    float positionX = 0.0f, positionY = 0.0f;
    float rawPositionX = 0.0f, rawPositionY = 0.0f;
    float deltaPositionX = 0.0f, deltaPositionY = 0.0f;
    float deltaTime = 0.0f;
    int32_t tapCount = 0;
    int32_t phase = kTouchCanceled;
};

// Records the changed touches of one platform event; all holds every touch
// of the event (touches missing from it are cancelled as stale). A touch is
// located in its own view, or in the engine's main view when its view is in
// the main-view set: position = screen size in pixels times the location's
// share of that view's bounds, origin bottom left; raw position = the
// location in points, origin top left.
void ProcessTouchEvent(const std::vector<ios::TouchRef>& changed, const std::vector<ios::TouchRef>& all);
// The per-frame update: publishes the frame's snapshot, then runs the GUI's
// pointer emulation (EmulatePointerFromTouches) and the game-controller poll.
void UpdateTouchFrame();

// Touches of the frame just published.
int GetActiveTouchCount();
bool GetTouches(int index, Touch& touch);
// Touches of the snapshot that are neither ended nor cancelled.
int GetTouchesDownCount();

// Mode 1: touches of the view are located in the main view; mode 0: they
// are ignored; other modes: the view is unregistered.
void SetViewTouchMode(const void* view, int mode);
void ClearViewTouchMode(const void* view);
// The engine's main view, which the application controller answers (it
// installs the source at static initialisation). Without a source, or while
// the source answers null, touches of the main-view set are located in the
// main screen's points.
typedef const ios::View* (*TouchMainViewSource)();
void SetTouchMainViewSource(TouchMainViewSource source);

// The latest accelerometer sample, in units of gravity.
void SetAcceleration(float x, float y, float z, double timestamp);
void GetAcceleration(float& x, float& y, float& z);

// Frame counter 1, tables reset, acceleration 0 (engine graphics start).
void InitTouches();
// Tables reset and acceleration 0 (player clean-up).
void ShutdownTouches();

// The main bundle's Info key "UILaunchStoryboardName", read once and kept;
// null when the key is absent. Without a running host nothing is kept and
// the next call asks again.
const char* GetLaunchStoryboardName();

// The local file system's flags of a file: when the mask has bit 0x1 or 0x8,
// sets the backup-exclusion mark of the path if the flags have one of those
// bits and removes it otherwise, answering whether that succeeded; any other
// mask answers true and leaves the file alone.
bool SetFileNoBackupFlag(const char* path, uint32_t mask, uint32_t flags);
