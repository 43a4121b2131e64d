#pragma once
// Preferences the game keeps in the user defaults, read back within the
// values the game writes there.
#include <cstdint>

namespace Game
{
// A switch kept as 0 or 1 under the key (absent, it reads as the fallback).
// Another stored value is damage of the user defaults file: named once with
// the file and the key (a headless run then ends with the status of damaged
// data), and read as the fallback.
int32_t StoredPreferenceSwitch(const char* key, int32_t fallback);
} // namespace Game
