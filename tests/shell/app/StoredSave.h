#pragma once
// Reading back the save a player run left in its data home: the one store
// file of its documents folder, parsed as the game parses it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace playertest
{
// The stored integers under the keys (0 for a missing key); empty when the
// folder holds no single store file or the file does not parse.
std::map<std::string, int32_t> StoredInts(const std::filesystem::path& documents, const std::vector<std::string>& keys);
} // namespace playertest
