#pragma once
// Preferences the game keeps in the user defaults, read back within the
// values the game writes there. Each reader states the range of its key:
// a value outside it (or of another kind than the game writes) is damage of
// the user defaults file, named once with the file, the key and the value (a
// headless run then ends with the status of damaged data), and read as the
// key's default. An absent key reads as the default without a word.
#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
// An integer kept under the key within least .. most (both included).
int32_t StoredPreferenceInt(const std::string& key, int32_t least, int32_t most, int32_t fallback);

// A switch kept as 0 or 1 under the key.
int32_t StoredPreferenceSwitch(const std::string& key, int32_t fallback);

// A name kept under the key that is one of names (the names the game may
// store there); absent or damaged it reads as fallback. whose tells what the
// names are in the damage line ("the group 'Characters'").
std::string StoredPreferenceName(const std::string& key, const std::vector<std::string>& names,
                                 const std::string& whose, const std::string& fallback);
} // namespace Game
