#pragma once
#include <string>

// The file of the installed font of the family that best matches the
// traits; the family must match. Empty when there is none. The font system
// asks it with a requested font's style bits (bit 0 bold, bit 1 italic).
std::string GetSystemFontPath(const char* familyName, bool bold, bool italic);

// The platform's null-terminated list of fallback system font names
// (GetFallbackFontNames), which the font engine appends to its own list.
const char* const* GetPlatformFallbackFontNames();
