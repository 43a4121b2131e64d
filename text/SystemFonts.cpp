/*
 * Answers the font system's two queries from the iOS font functions, treating a null family name
 * as not found.
 */
#include "text/SystemFonts.h"
#include "core/device/DeviceIdentity.h"
#include "platform/ios/Fonts.h"

std::string GetSystemFontPath(const char* familyName, bool bold, bool italic)
{
    if (familyName == nullptr)
        return std::string();
    return ios::FindFontFile(familyName, bold, italic);
}

const char* const* GetPlatformFallbackFontNames()
{
    return GetFallbackFontNames();
}
