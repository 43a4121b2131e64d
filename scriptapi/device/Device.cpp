// The native of the device generation code, the managed member that calls it,
// and its registration.
#include "scriptapi/device/Device.h"
#include "core/device/ApplicationQueries.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace icall
{
int32_t Device_get_generation() { return int32_t(GetDeviceGeneration()); }
} // namespace icall

namespace QuarnEngine
{
namespace iOS
{
int32_t Device::get_generation() { return QUARN_ICALL(Device_get_generation)(); }

MRT_CLASS(Device, mrt::Object, kQuarnEngineImage, "QuarnEngine.iOS", "Device")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&Device::get_generation>("get_generation", kManagedSpecial);
}
} // namespace iOS
} // namespace QuarnEngine

void RegisterDeviceInternalCalls() { QUARN_DEVICE_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
