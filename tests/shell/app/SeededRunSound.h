#pragma once
// The seeded run's sound, as its WAV file holds it (see AudioOutputTests.cpp):
// checked by the scripted-run test, whose first run writes the file.
#include <filesystem>
#include <string>

namespace playertest
{
// The player option that writes the run's mix to the file.
std::string WavOutputOption(const std::filesystem::path& wav);
// The file read back with libsndfile: 16-bit PCM, as long as the run's
// virtual time (from its log), never clipping; the coin, jump, landing and
// crash the log gives each with a band of its own, none the music's, all
// above the music; a landing's thump heard once; the game-over sting and
// the clicks of the shop's tab, tile and exit heard where the log and the
// script put them; the shop's music as it opens; the title music back on
// the title after the run.
void CheckSeededRunSound(const std::filesystem::path& wav, const std::string& output);
} // namespace playertest
