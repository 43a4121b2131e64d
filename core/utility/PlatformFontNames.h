#pragma once

// The platform's own fallback font families, which the font engine appends
// to its list. The shell installs their source during engine start-up,
// before the font class is initialised; without a source the platform adds
// no families.
typedef const char* const* (*PlatformFallbackFontNamesSource)();
void SetPlatformFallbackFontNamesSource(PlatformFallbackFontNamesSource source);
// The installed source's null-terminated list; null without a source.
const char* const* QueryPlatformFallbackFontNames();
