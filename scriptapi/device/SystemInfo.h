#pragma once
// The scripting API's facts about the device: operating system, processor,
// memory, the device identifier and the model, as the shell answers them.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
struct SystemInfo : mrt::Object
{
    static mrt::String* get_operatingSystem();
    static mrt::String* get_processorType();
    static int32_t get_systemMemorySize();
    static mrt::String* get_deviceUniqueIdentifier();
    static mrt::String* get_cleanDeviceUniqueIdentifier();
    static mrt::String* get_deviceModel();
};
} // namespace QuarnEngine

#define QUARN_SYSTEMINFO_INTERNAL_CALLS(X)                                                                             \
    X(SystemInfo_get_operatingSystem, "QuarnEngine.SystemInfo::get_operatingSystem()")                                 \
    X(SystemInfo_get_processorType, "QuarnEngine.SystemInfo::get_processorType()")                                     \
    X(SystemInfo_get_systemMemorySize, "QuarnEngine.SystemInfo::get_systemMemorySize()")                               \
    X(SystemInfo_get_deviceUniqueIdentifier, "QuarnEngine.SystemInfo::get_deviceUniqueIdentifier()")                   \
    X(SystemInfo_get_cleanDeviceUniqueIdentifier, "QuarnEngine.SystemInfo::get_cleanDeviceUniqueIdentifier()")         \
    X(SystemInfo_get_deviceModel, "QuarnEngine.SystemInfo::get_deviceModel()")

namespace icall
{
mrt::String* SystemInfo_get_operatingSystem();
mrt::String* SystemInfo_get_processorType();
int32_t SystemInfo_get_systemMemorySize();
mrt::String* SystemInfo_get_deviceUniqueIdentifier();
mrt::String* SystemInfo_get_cleanDeviceUniqueIdentifier();
mrt::String* SystemInfo_get_deviceModel();
} // namespace icall

QUARN_SYSTEMINFO_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterSystemInfoInternalCalls();
