/*
 * Gives a display mode its managed text and registers the type, whose accessors read and write
 * plain integers without checking them.
 */
#include "scriptapi/math/Resolution.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"

namespace QuarnEngine
{
mrt::String* Resolution::ToString() const
{
    // The placeholders carry no number format, so the boxed integers print in their general form:
    // 1920, 1080 and 60 give "1920 x 1080 @ 60Hz".
    return FormatValues("{0} x {1} @ {2}Hz", m_Width, m_Height, m_RefreshRate);
}

MRT_VALUETYPE(Resolution, kQuarnEngineImage, "QuarnEngine", "Resolution")
{
    // The fields are registered as private, so managed code is meant to go through the accessor
    // pairs registered below.
    c.Field("m_Width", &Resolution::m_Width, mrt::kFieldPrivate);
    c.Field("m_Height", &Resolution::m_Height, mrt::kFieldPrivate);
    c.Field("m_RefreshRate", &Resolution::m_RefreshRate, mrt::kFieldPrivate);
    c.Method<&Resolution::get_width>("get_width", kManagedSpecial);
    c.Method<&Resolution::set_width>("set_width", kManagedSpecial);
    c.Method<&Resolution::get_height>("get_height", kManagedSpecial);
    c.Method<&Resolution::set_height>("set_height", kManagedSpecial);
    c.Method<&Resolution::get_refreshRate>("get_refreshRate", kManagedSpecial);
    c.Method<&Resolution::set_refreshRate>("set_refreshRate", kManagedSpecial);
    c.Method<static_cast<mrt::String* (Resolution::*)() const>(&Resolution::ToString)>("ToString", kManagedOverride);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkResolutionClass() {}
} // namespace QuarnEngine
