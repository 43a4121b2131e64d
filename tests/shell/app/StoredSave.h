#pragma once
// Reading back the save a player run left in its data home: the one store
// file of its documents folder, parsed as the game parses it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Game
{
struct SaveData;
}

namespace playertest
{
// The stored integers under the keys (0 for a missing key); empty when the
// folder holds no single store file or the file does not parse.
std::map<std::string, int32_t> StoredInts(const std::filesystem::path& documents, const std::vector<std::string>& keys);

// The stored coins and the floats under the keys (each 0 when missing) of
// that file; false when there is no single store file or it does not parse.
bool StoredValues(const std::filesystem::path& documents, int32_t* coins, const std::vector<std::string>& floatKeys,
                  std::map<std::string, float>* floats);

// The number of rows of that file's high-score table under the key; -1 when
// there is no single store file or it does not parse.
int StoredHighScoreCount(const std::filesystem::path& documents, const std::string& key);

// The names of the rows of that file's high-score table under the key, best
// first (a row without a name as ""); empty when there is no single store
// file, it does not parse or has no such table.
std::vector<std::string> StoredHighScoreNames(const std::filesystem::path& documents, const std::string& key);

// The text the user defaults of a data home hold under the key (the one
// defaults file of its Library/Preferences folder); empty when there is
// none.
std::string StoredDefaultsText(const std::filesystem::path& home, const std::string& key);
// Sets that text in that defaults file; false when there is no such file or
// it cannot be read or written.
bool SetStoredDefaultsText(const std::filesystem::path& home, const std::string& key, const std::string& text);

// Loads that file, lets edit change the store and writes the store back as
// the game writes it; false when there is no single store file or it does not
// parse.
bool RewriteStoredSave(const std::filesystem::path& documents, const std::function<void(Game::SaveData*)>& edit);
} // namespace playertest
