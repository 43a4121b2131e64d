#pragma once
#include "platform/ios/Value.h"
#include <map>
#include <string>

// Small bridges between the shell and the engine.

// The file of the installed font of the family that best matches the
// traits; the family must match. Empty when there is none.
std::string GetSystemFontPath(const char* familyName, bool bold, bool italic);

// Adds 32 to every byte 'A'..'Z'; all other bytes stay.
void ToLowerASCII(std::string& text);

// A platform dictionary with every entry of the map as a string value (the
// header fields of web requests).
ios::Value StringMapToDictionary(const std::map<std::string, std::string>& map);
