/*
 * Hands the font engine a function to call for the fallback names, not the list itself.
 */
#include "shell/input/PlatformFonts.h"
#include "core/utility/PlatformFontNames.h"
#include "shell/platform/DeviceIdentity.h"

const char* const* GetPlatformFallbackFontNames()
{
    return GetFallbackFontNames();
}

void InstallPlatformFallbackFontNames()
{
    SetPlatformFallbackFontNamesSource(&GetPlatformFallbackFontNames);
}
