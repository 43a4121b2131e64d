#include "gui/InputEvents.h"
#include "gui/GUIEventQueue.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include <algorithm>

namespace
{
// Mouse buttons the touches drive, and the slots that send GUI events.
const int kEmulatedButtonCount = 3;
const int kEventSlotCount = 2;
// Far off screen: where the pointer goes after a release.
const float kPointerAway = 3.4028235e38f;

struct PointerEmulationState
{
    int previousDownCount = 0;
    float previousMeanX = 0.0f;
    float previousMeanY = 0.0f;
    bool slotWasDown[kEventSlotCount] = {false, false};
};

PointerEmulationState g_Emulation;

// A record of the input manager's pointer: GUI coordinates (y from the top),
// the pointer's movement, full pressure, and the click count raised to the
// largest tap count among the first downCount touches of the frame.
GUIEventRecord MakePointerRecord(const InputManager& input, int downCount)
{
    GUIEventRecord record;
    const ScreenManager* screen = GetScreenManagerPtr();
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    record.mousePosition = Vector2f(input.GetMousePositionX(), height - input.GetMousePositionY());
    record.delta = Vector2f(input.GetMouseDelta(0), input.GetMouseDelta(1));
    record.pressure = 1.0f;
    int clickCount = 1;
    Touch touch;
    for (int i = 0; i < downCount && GetTouches(i, touch); ++i)
        clickCount = std::max(clickCount, int(touch.tapCount));
    record.clickCount = clickCount;
    return record;
}
} // namespace

void ResetPointerEmulation() { g_Emulation = PointerEmulationState(); }

void EmulatePointerFromTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;

    // 1. Buttons.
    const int downCount = GetTouchesDownCount();
    if (input->GetSimulateMouseWithTouches())
    {
        for (int i = 0; i < kEmulatedButtonCount; ++i)
        {
            if (i < downCount)
                input->SetKeyState(kMouseButton0KeyCode + i, true);
            else if (i < g_Emulation.previousDownCount)
                input->SetKeyState(kMouseButton0KeyCode + i, false);
        }
    }
    g_Emulation.previousDownCount = downCount;

    // 2. Pointer position and movement.
    const int active = GetActiveTouchCount();
    if (active != 0)
    {
        float sumX = 0.0f, sumY = 0.0f;
        int counted = 0;
        Touch touch;
        for (int i = 0; i < active && GetTouches(i, touch); ++i, ++counted)
        {
            sumX += touch.positionX;
            sumY += touch.positionY;
        }
        if (counted != 0)
        {
            const float meanX = sumX / float(counted), meanY = sumY / float(counted);
            input->SetMousePosition(meanX, meanY);
            input->SetMouseDelta(0, meanX - g_Emulation.previousMeanX);
            input->SetMouseDelta(1, meanY - g_Emulation.previousMeanY);
            input->SetMouseDelta(2, 0.0f);
            input->SetMouseDelta(3, 0.0f);
            g_Emulation.previousMeanX = meanX;
            g_Emulation.previousMeanY = meanY;
        }
    }

    bool isDown[kEventSlotCount];
    for (int slot = 0; slot < kEventSlotCount; ++slot)
        isDown[slot] = slot < downCount;

    GUIEventQueue& queue = GetGUIEventQueue();

    // 3. A move, or a drag while a slot stays down (slot 1 tested last).
    float deltaLengthSquared = 0.0f;
    for (int i = 0; i < 4; ++i)
        deltaLengthSquared += input->GetMouseDelta(i) * input->GetMouseDelta(i);
    if (deltaLengthSquared > 1e-6f)
    {
        GUIEventRecord move = MakePointerRecord(*input, downCount);
        move.type = kGUIMouseMove;
        move.button = 0;
        for (int slot = 0; slot < kEventSlotCount; ++slot)
            if (isDown[slot] && g_Emulation.slotWasDown[slot])
            {
                move.type = kGUIMouseDrag;
                move.button = slot;
            }
        queue.QueueEvent(move);
    }

    // 4. Presses and releases of slots 0 and 1.
    for (int slot = 0; slot < kEventSlotCount; ++slot)
    {
        if (isDown[slot] == g_Emulation.slotWasDown[slot])
            continue;
        GUIEventRecord button = MakePointerRecord(*input, downCount);
        button.button = slot;
        button.type = isDown[slot] ? kGUIMouseDown : kGUIMouseUp;
        queue.QueueEvent(button);
        if (!isDown[slot])
        {
            GUIEventRecord away;
            away.type = kGUIMouseUp;
            away.mousePosition = Vector2f(kPointerAway, kPointerAway);
            queue.QueueEvent(away);
        }
        g_Emulation.slotWasDown[slot] = isDown[slot];
    }
}
