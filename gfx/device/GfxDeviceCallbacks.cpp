/*
 * Both lists live at file scope and are handed out by reference, so modules register in the very
 * objects that the invoke function runs.
 */
#include "gfx/device/GfxDeviceCallbacks.h"

namespace
{
CallbackArray<GlobalCallback> s_ResetCallbacks;
CallbackArray<GlobalCallback> s_RebuiltCallbacks;
} // namespace

CallbackArray<GlobalCallback>& GetGfxDeviceResourceResetCallbacks() { return s_ResetCallbacks; }
CallbackArray<GlobalCallback>& GetGfxDeviceResourceRebuiltCallbacks() { return s_RebuiltCallbacks; }

void InvokeGfxDeviceResourceCallbacks()
{
    s_ResetCallbacks.Invoke();
    s_RebuiltCallbacks.Invoke();
}
