#pragma once
// The scripting API's device generation code (QuarnEngine.iOS.Device): the
// shell's code for the device model, 0 for a model it does not know.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
namespace iOS
{
struct Device : mrt::Object
{
    static int32_t get_generation();
};
} // namespace iOS
} // namespace QuarnEngine

#define QUARN_DEVICE_INTERNAL_CALLS(X) X(Device_get_generation, "QuarnEngine.iOS.Device::get_generation()")

namespace icall
{
int32_t Device_get_generation();
} // namespace icall

QUARN_DEVICE_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterDeviceInternalCalls();
