#pragma once
// What the save store's three sources share and no other code uses: the
// store model (SaveData.cpp), its file format (SaveFileFormat.cpp) and the
// repairs of damaged copies (SaveFileRepairs.cpp).
#include "game/services/SaveData.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/Mrt.h"
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Game
{
// Every stored list holds at most its bound, far more than the game makes
// (its values are keyed by goal, item and hint names, its statistics by a
// few kinds of event and the names of characters): a file that holds more
// is damaged, and the list is cut to its first entries (a high-score table
// to its best, see HighScoreTable::SortAndTrim).
inline constexpr int32_t kMaxStoredValues = 4096; // ints, floats and texts, each
inline constexpr int32_t kMaxStatRecords = 1000;  // statistics, and the names of each
inline constexpr int32_t kMaxHighScoreTables = 1000;

// The parts as one text.
mrt::String* SaveJoin(std::initializer_list<std::string> parts);
// Whether two texts hold the same UTF-16 units; a missing text counts as the
// empty one.
bool SaveTextEquals(mrt::String* a, mrt::String* b);
// Logs the parts as one error line.
void SaveLogError(std::initializer_list<std::string> parts);
// Bytes of a foreign or damaged file, fit for a log line (the one form of
// every echo of outside text): control characters (a NUL would end the line
// early) show as \xNN, and with allBytes every byte outside printable ASCII
// too (a header's raw bytes, which need not be text at all); a long text is
// cut with its length.
std::string SaveShown(const std::string& text, bool allBytes = false);

// Whether every key, name and row of the store is one the game could have
// stored (see SaveFileRepairs.cpp): a read thrown off line shows in them.
bool KeysCouldBeStored(SaveData* store);
// The same of one section's entries (true for the closing block).
bool SectionKeysCouldBeStored(SaveData* store, SaveSection section);
// Looks for the one count of counts (those the read with the stored counts
// met, in their order), or two, that read instead read the body (the bytes
// after the header) whole: the store and what the counts name, or null.
SaveData* MendCount(mrt::String* name, const uint8_t* body, size_t length, const std::vector<SaveCountRead>& counts,
                    std::string* mismatch);
// Names a save copy with a section cut short or damaged: one line, and a
// fault of the file, so a headless run ends with the damaged data's status.
// fromOlder tells whether the sections from the cut on were read from an
// older copy; aside, where the cut copy's bytes are kept.
void NameCutSection(const std::string& file, const std::string& cut, bool fromOlder, const std::string& aside);
// Names a save copy read with a mended count: one line, and a fault of the
// file. aside, where the copy's bytes are kept.
void NameMendedCount(const std::string& file, const std::string& mismatch, const std::string& aside);
} // namespace Game
