#include "scriptapi/math/Resolution.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
MRT_VALUETYPE(Resolution, kQuarnEngineImage, "QuarnEngine", "Resolution")
{
    c.Field("m_Width", &Resolution::m_Width, mrt::kFieldPrivate);
    c.Field("m_Height", &Resolution::m_Height, mrt::kFieldPrivate);
    c.Field("m_RefreshRate", &Resolution::m_RefreshRate, mrt::kFieldPrivate);
    c.Method<&Resolution::get_width>("get_width", kManagedSpecial);
    c.Method<&Resolution::set_width>("set_width", kManagedSpecial);
    c.Method<&Resolution::get_height>("get_height", kManagedSpecial);
    c.Method<&Resolution::set_height>("set_height", kManagedSpecial);
    c.Method<&Resolution::get_refreshRate>("get_refreshRate", kManagedSpecial);
    c.Method<&Resolution::set_refreshRate>("set_refreshRate", kManagedSpecial);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkResolutionClass() {}
} // namespace QuarnEngine
