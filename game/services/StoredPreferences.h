#pragma once
// Preferences the game keeps in the user defaults, read back within the
// values the game writes there. Each reader states the range of its key:
// a value outside it (or of another kind than the game writes) is damage of
// the user defaults file, named once with the file, the key and the value (a
// headless run then ends with the status of damaged data), and read as the
// key's default. An absent key reads as the default without a word.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Game
{
// An integer kept under the key within least .. most (both included).
int32_t StoredPreferenceInt(const std::string& key, int32_t least, int32_t most, int32_t fallback);

// A switch kept as 0 or 1 under the key.
int32_t StoredPreferenceSwitch(const std::string& key, int32_t fallback);

// A text kept under the key that fits (fits answers whether the game may
// store it there); absent or damaged it reads as fallback. unfit tells in
// the damage line what a stored text is not ("is none of ...").
std::string StoredPreferenceText(const std::string& key, const std::function<bool(const std::string&)>& fits,
                                 const std::string& unfit, const std::string& fallback);

// A name kept under the key that is one of names (the names the game may
// store there). whose tells what the names are in the damage line ("the
// items of the group 'Characters'").
std::string StoredPreferenceName(const std::string& key, const std::vector<std::string>& names,
                                 const std::string& whose, const std::string& fallback);

// A text of UTF-8 of at most longest UTF-16 code units (a name the player
// typed into a field of that length).
std::string StoredPreferenceTyped(const std::string& key, int32_t longest, const std::string& fallback);

// A text of count digits of base 16, in upper case (a code the game made).
std::string StoredPreferenceCode(const std::string& key, size_t count, const std::string& fallback);
} // namespace Game
