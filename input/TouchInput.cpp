/*
 * Folds the platform's touch events into a table of slots and publishes one copy of it per frame.
 * ProcessTouchEvent writes the live table, possibly several times between two frames;
 * UpdateTouchFrame settles the phases, copies the table and advances the counter. The query
 * functions read the copy alone, so events arriving in between do not alter their answers. A
 * slot's lastFrame, compared with g_FrameCounter, tells whether it was touched in the current
 * frame, and the phase logic rests on that. InitTouches comes before the first event, as it
 * numbers the fingers and starts the counter.
 */
#include "input/TouchInput.h"
#include "core/device/DeviceIdentity.h"
#include "core/log/LogOutput.h"
#include "core/threads/Mutex.h"
#include "files/FileSystemHandler.h"
#include "gui/InputEvents.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/Device.h"
#include "platform/ios/Views.h"
#include "input/Sensors.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include <algorithm>
#include <string>

namespace
{
// One finger's place in a table. The slot is free while platformTouch is null; its index is the
// finger id, so a touch keeps its slot for as long as it lasts.
struct TouchSlot
{
    Touch touch;
    ios::TouchRef platformTouch;
    uint32_t lastFrame = 0;
    float timestamp = 0.0f;
    // An end phase held back because the touch also began in this frame. 0 means none: it equals
    // kTouchBegan, which is never held back.
    int32_t pendingPhase = 0;
};

// The table events write to. g_LiveCount is one past the highest used slot, not the number of
// touches: with slots 0 and 2 in use it is 3.
TouchSlot g_Live[kMaxTouchCount];
int g_LiveCount = 0;
TouchSlot g_Frame[kMaxTouchCount];
int g_FrameCount = 0;
uint32_t g_FrameCounter = 0;

// Bare view addresses, compared but never dereferenced. An entry stays until the view's mode is
// set again or cleared; resetting the touch tables leaves both lists alone.
std::vector<const void*> g_IgnoredViews;
std::vector<const void*> g_MainViewViews;
TouchMainViewSource g_MainViewSource = nullptr;

Mutex g_AccelerationLock;
float g_Acceleration[3] = {0.0f, 0.0f, 0.0f};

bool IsEndPhase(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

bool Contains(const std::vector<const void*>& views, const void* view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

void Remove(std::vector<const void*>& views, const void* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void ResetTable(TouchSlot* table)
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = table[i];
        slot.touch.fingerId = i;
        slot.platformTouch.reset();
        slot.lastFrame = 0;
        slot.touch.phase = kTouchCanceled;
        slot.pendingPhase = 0;
    }
}

void ResetTables()
{
    g_LiveCount = 0;
    g_FrameCount = 0;
    ResetTable(g_Live);
    ResetTable(g_Frame);
}

// The view a touch is located in: the engine's main view for views of the
// main-view set, else the touch's own view (null when it has none).
const ios::View* ReferenceView(const ios::Touch& touch)
{
    // A null answer from the source is passed on, and ReferenceBounds then falls back to the main
    // screen.
    if (Contains(g_MainViewViews, touch.view))
        return g_MainViewSource != nullptr ? g_MainViewSource() : nullptr;
    return touch.view;
}

// Screen pixels, origin bottom left, of a location in a view of the given
// bounds: the location's share of the bounds times the screen manager's size.
void LocationToScreen(const ios::Point& location, float w, float h, float& x, float& y)
{
    ScreenManager* manager = GetScreenManagerPtr();
    const float W = manager != nullptr ? float(manager->GetWidth()) : 0.0f;
    const float H = manager != nullptr ? float(manager->GetHeight()) : 0.0f;
    // For a 400 x 800 view on an 800 x 1600 screen, location (100, 200) gives x = 800 * 0.25 = 200
    // and y = 1600 * (1 - 0.25) = 1200. Y is flipped because locations count from the top.
    x = W * (float(location.x) / w);
    y = H * (1.0f - float(location.y) / h);
}

// The bounds of the view a location is measured in. Without a view the
// location counts in the main screen's points (1 x 1 without a screen).
void ReferenceBounds(const ios::View* view, float& w, float& h)
{
    if (view != nullptr)
    {
        w = float(view->Width());
        h = float(view->Height());
        return;
    }
    const ios::Screen* screen = ios::Screen::Main();
    w = screen != nullptr ? float(screen->Width()) : 1.0f;
    h = screen != nullptr ? float(screen->Height()) : 1.0f;
}

bool IsPublished(const TouchSlot& slot)
{
    // UpdateTouchFrame stamps slots with frame N and then moves the counter to N + 1, hence the +
    // 1. An ended touch gets no new stamp, so it drops out of the results one frame later.
    return slot.platformTouch != nullptr && slot.lastFrame + 1 == g_FrameCounter;
}
}  // namespace

void ProcessTouchEvent(const std::vector<ios::TouchRef>& changed, const std::vector<ios::TouchRef>& all)
{
    const uint32_t frame = g_FrameCounter;

    // Frees touches whose end was recorded in an earlier frame. An end from the current frame
    // stays, since it has not been published yet.
    for (int i = 0; i < g_LiveCount; ++i)
    {
        TouchSlot& slot = g_Live[i];
        if (slot.lastFrame < frame && slot.platformTouch != nullptr && IsEndPhase(slot.touch.phase))
            slot.platformTouch.reset();
    }
    // Only free slots at the tail are trimmed. A gap in the middle stays, because moving the slots
    // behind it would change their finger ids.
    while (g_LiveCount > 0 && g_Live[g_LiveCount - 1].platformTouch == nullptr)
        --g_LiveCount;

    for (const ios::TouchRef& t : changed)
    {
        if (t == nullptr || Contains(g_IgnoredViews, t->view))
            continue;

        TouchSlot* slot = nullptr;
        for (int i = 0; i < g_LiveCount && slot == nullptr; ++i)
        {
            TouchSlot& candidate = g_Live[i];
            // A slot whose end was already recorded in this frame, or is still held back, does not
            // match. If the same platform object turns up again it gets another slot, and the
            // recorded end is not overwritten.
            if (candidate.platformTouch == t && !IsEndPhase(candidate.pendingPhase) &&
                (candidate.lastFrame < frame || !IsEndPhase(candidate.touch.phase)))
                slot = &candidate;
        }
        if (slot == nullptr)
        {
            // The lowest free slot is taken, so finger ids stay small and are reused.
            for (int i = 0; i < kMaxTouchCount && slot == nullptr; ++i)
                if (g_Live[i].platformTouch == nullptr)
                {
                    slot = &g_Live[i];
                    slot->platformTouch = t;
                    g_LiveCount = std::max(g_LiveCount, i + 1);
                }
            if (slot == nullptr)
            {
                LogOutput("Out of free touches!", 0, "", 150, LogModeError, 0, 0);
                continue;
            }
        }

        Touch& touch = slot->touch;
        // The cast relies on the platform's phases having the same numbers as TouchPhase.
        const int phase = int(t->phase);
        if (phase == kTouchBegan)
        {
            slot->timestamp = float(t->timestamp);
            touch.deltaPositionX = touch.deltaPositionY = 0.0f;
            touch.deltaTime = 0.0f;
            touch.tapCount = 0;
            touch.phase = kTouchBegan;
            slot->pendingPhase = 0;
        }
        else if (slot->lastFrame < frame)
        {
            touch.deltaPositionX = touch.deltaPositionY = 0.0f;
            touch.deltaTime = 0.0f;
            touch.tapCount = 0;
            touch.phase = phase;
            slot->pendingPhase = 0;
        }
        else if (phase == kTouchMoved)
        {
            // A touch that began in this frame stays in the began phase when it also moves, so
            // readers do not miss its start.
            if (touch.phase == kTouchStationary)
                touch.phase = kTouchMoved;
        }
        else if (IsEndPhase(phase))
        {
            // A tap that begins and ends within frame N is published as began in N; the end waits
            // in pendingPhase and is published in N + 1.
            if (touch.phase == kTouchBegan)
                slot->pendingPhase = phase;
            else
                touch.phase = phase;
        }

        // Views lie at the screen's origin, so the platform location is the
        // location in the reference view; its bounds scale it to pixels.
        float w, h, x, y, previousX, previousY;
        ReferenceBounds(ReferenceView(*t), w, h);
        LocationToScreen(t->location, w, h, x, y);
        LocationToScreen(t->previousLocation, w, h, previousX, previousY);
        touch.positionX = x;
        touch.positionY = y;
        touch.rawPositionX = float(t->location.x);
        touch.rawPositionY = float(t->location.y);
        // Both locations are scaled by the same bounds. Two events in one frame that move 3 and 4
        // pixels leave a delta of 7.
        touch.deltaPositionX += x - previousX;
        touch.deltaPositionY += y - previousY;

        touch.tapCount = t->tapCount;
        touch.deltaTime += std::max(0.0f, float(t->timestamp) - slot->timestamp);
        touch.deltaTime = std::max(touch.deltaTime, 0.0f);
        slot->lastFrame = frame;
        slot->timestamp = t->timestamp < 0.0 ? 0.0f : float(t->timestamp);
    }

    for (int i = 0; i < g_LiveCount; ++i)
    {
        TouchSlot& slot = g_Live[i];
        // Touches that have ended, or have an end waiting, may rightly be missing from the event's
        // full list.
        if (slot.platformTouch == nullptr || IsEndPhase(slot.touch.phase) || IsEndPhase(slot.pendingPhase))
            continue;
        if (std::find(all.begin(), all.end(), slot.platformTouch) == all.end())
        {
            slot.touch.phase = kTouchCanceled;
            LogOutput("Stale touch detected!", 0, "", 323, LogModeError, 0, 0);
        }
    }
}

void UpdateTouchFrame()
{
    const uint32_t frame = g_FrameCounter;
    // Held-back ends are promoted before the stationary pass. In the reverse order that pass would
    // stamp the slot with this frame and the end would be put off.
    for (int i = 0; i < g_LiveCount; ++i)
    {
        TouchSlot& slot = g_Live[i];
        if (slot.lastFrame < frame && slot.platformTouch != nullptr && !IsEndPhase(slot.touch.phase) &&
            IsEndPhase(slot.pendingPhase))
        {
            slot.touch.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
            slot.touch.deltaPositionX = slot.touch.deltaPositionY = 0.0f;
            slot.lastFrame = frame;
        }
    }
    // Touches without an event in this frame are still down: they become stationary and get the
    // frame's stamp, without which IsPublished would leave them out.
    for (int i = 0; i < g_LiveCount; ++i)
    {
        TouchSlot& slot = g_Live[i];
        if (slot.lastFrame < frame && slot.platformTouch != nullptr && !IsEndPhase(slot.touch.phase))
        {
            slot.touch.phase = kTouchStationary;
            slot.touch.deltaPositionX = slot.touch.deltaPositionY = 0.0f;
            slot.lastFrame = frame;
        }
    }
    g_FrameCount = g_LiveCount;
    for (int i = 0; i < g_FrameCount; ++i)
        g_Frame[i] = g_Live[i];
    // The counter moves after the copy and before the pointer emulation, so that queries made from
    // there already see the new snapshot.
    g_FrameCounter = frame + 1;

    EmulatePointerFromTouches();
    PollGameControllers();
}

int GetActiveTouchCount()
{
    int count = 0;
    for (int i = 0; i < g_FrameCount; ++i)
        if (IsPublished(g_Frame[i]))
            ++count;
    return count;
}

// The index counts published touches, not slots: with slots 0 and 2 published, index 1 gives the
// touch with finger id 2. On false the output is left as it was.
bool GetTouches(int index, Touch& touch)
{
    if (index < 0)
        return false;
    for (int i = 0; i < g_FrameCount; ++i)
    {
        if (!IsPublished(g_Frame[i]))
            continue;
        if (index-- == 0)
        {
            touch = g_Frame[i].touch;
            return true;
        }
    }
    return false;
}

int GetTouchesDownCount()
{
    int count = 0;
    // IsPublished is not needed here, because the update stamps each touch that has not ended
    // before it copies the table.
    for (int i = 0; i < g_FrameCount; ++i)
        if (g_Frame[i].platformTouch != nullptr && !IsEndPhase(g_Frame[i].touch.phase))
            ++count;
    return count;
}

void SetViewTouchMode(const void* view, int mode)
{
    // Clearing first keeps a view in at most one list and without duplicates.
    ClearViewTouchMode(view);
    if (mode == 1)
        g_MainViewViews.push_back(view);
    else if (mode == 0)
        g_IgnoredViews.push_back(view);
}

void ClearViewTouchMode(const void* view)
{
    Remove(g_IgnoredViews, view);
    Remove(g_MainViewViews, view);
}

void SetTouchMainViewSource(TouchMainViewSource source)
{
    g_MainViewSource = source;
}

void SetAcceleration(float x, float y, float z, double)
{
    Mutex::AutoLock lock(g_AccelerationLock);
    g_Acceleration[0] = x;
    g_Acceleration[1] = y;
    g_Acceleration[2] = z;
}

void GetAcceleration(float& x, float& y, float& z)
{
    // The sample is written on the sensor queue: read it under the same lock
    // so that the three components belong to one sample.
    Mutex::AutoLock lock(g_AccelerationLock);
    x = g_Acceleration[0];
    y = g_Acceleration[1];
    z = g_Acceleration[2];
}

void InitTouches()
{
    // Reset slots carry lastFrame 0, so starting at 1 makes them count as older than the current
    // frame, and a new touch takes the first-event branch.
    g_FrameCounter = 1;
    ResetTables();
    SetAcceleration(0.0f, 0.0f, 0.0f, 0.0);
    ResetPointerEmulation();
}

void ShutdownTouches()
{
    ResetTables();
    SetAcceleration(0.0f, 0.0f, 0.0f, 0.0);
}

const char* GetLaunchStoryboardName()
{
    static bool s_LookedUp = false;
    static bool s_Found = false;
    static std::string s_Name;
    if (!s_LookedUp)
    {
        const ios::Bundle* bundle = ios::Bundle::Main();
        if (bundle == nullptr)
            return nullptr;
        const ios::Value* value = bundle->ObjectForInfoDictionaryKey("UILaunchStoryboardName");
        s_Found = value != nullptr && value->IsString();
        if (s_Found)
            s_Name = value->StringValue();
        // Set for a missing or non-string key too, so that answer is also kept. The name is
        // assigned at most once, which keeps the returned pointer valid.
        s_LookedUp = true;
    }
    return s_Found ? s_Name.c_str() : nullptr;
}

bool SetFileNoBackupFlag(const char* path, uint32_t mask, uint32_t flags)
{
    // Mask 8 with flags 8 sets the mark, mask 8 with flags 0 removes it, and mask 2 touches
    // nothing and answers true.
    if ((mask & kFileFlagsNoBackupMask) == 0)
        return true;
    return SetNoBackupFlag(path, (flags & kFileFlagsNoBackupMask) != 0);
}
