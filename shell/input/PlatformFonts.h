#pragma once

// The shell's null-terminated list of fallback system font names
// (GetFallbackFontNames), for the font engine.
const char* const* GetPlatformFallbackFontNames();
// Makes the list the font engine's platform fallback families; called by
// engine start-up before the classes are initialised.
void InstallPlatformFallbackFontNames();
