// Natives of the device facts over the shell's application queries, the
// managed SystemInfo members that call them, and their registration.
#include "scriptapi/device/SystemInfo.h"
#include "core/device/ApplicationQueries.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingRuntime.h"
#include "playerservices/EngineServices.h"
#include <string>

namespace
{
mrt::String* NewString(const std::string& text) { return ScriptingStringNewLen(text.data(), text.size()); }
} // namespace

namespace icall
{
mrt::String* SystemInfo_get_operatingSystem() { return NewString(GetOperatingSystemText()); }

mrt::String* SystemInfo_get_processorType() { return NewString(GetProcessorTypeText()); }

int32_t SystemInfo_get_systemMemorySize() { return GetPhysicalMemoryMB(); }

mrt::String* SystemInfo_get_deviceUniqueIdentifier() { return NewString(GetDeviceUniqueIdentifier()); }

mrt::String* SystemInfo_get_cleanDeviceUniqueIdentifier() { return NewString(GetDeviceUniqueIdentifier()); }

mrt::String* SystemInfo_get_deviceModel() { return NewString(GetDeviceModel()); }
} // namespace icall

namespace QuarnEngine
{
mrt::String* SystemInfo::get_operatingSystem() { return QUARN_ICALL(SystemInfo_get_operatingSystem)(); }
mrt::String* SystemInfo::get_processorType() { return QUARN_ICALL(SystemInfo_get_processorType)(); }
int32_t SystemInfo::get_systemMemorySize() { return QUARN_ICALL(SystemInfo_get_systemMemorySize)(); }
mrt::String* SystemInfo::get_deviceUniqueIdentifier() { return QUARN_ICALL(SystemInfo_get_deviceUniqueIdentifier)(); }
mrt::String* SystemInfo::get_cleanDeviceUniqueIdentifier()
{
    return QUARN_ICALL(SystemInfo_get_cleanDeviceUniqueIdentifier)();
}
mrt::String* SystemInfo::get_deviceModel() { return QUARN_ICALL(SystemInfo_get_deviceModel)(); }

MRT_CLASS(SystemInfo, mrt::Object, kQuarnEngineImage, "QuarnEngine", "SystemInfo")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&SystemInfo::get_operatingSystem>("get_operatingSystem", kManagedSpecial);
    c.Method<&SystemInfo::get_processorType>("get_processorType", kManagedSpecial);
    c.Method<&SystemInfo::get_systemMemorySize>("get_systemMemorySize", kManagedSpecial);
    c.Method<&SystemInfo::get_deviceUniqueIdentifier>("get_deviceUniqueIdentifier", kManagedSpecial);
    c.Method<&SystemInfo::get_cleanDeviceUniqueIdentifier>("get_cleanDeviceUniqueIdentifier", kManagedSpecial);
    c.Method<&SystemInfo::get_deviceModel>("get_deviceModel", kManagedSpecial);
}
} // namespace QuarnEngine

void RegisterSystemInfoInternalCalls() { QUARN_SYSTEMINFO_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
