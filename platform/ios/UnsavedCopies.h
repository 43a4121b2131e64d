#pragma once
#include <string>
#include <vector>

namespace ios
{
// What the application keeps from one launch to the next (its saved
// progress, its user defaults) and could not put where the next launch reads
// it. Each keeper notes the failed write of a copy under the copy's path, and
// forgets it once a write of that copy succeeds; the program running the
// application tells at its end of those that remain (the player ends with a
// status of its own). Any thread.
struct UnsavedCopy
{
    std::string path;
    std::string reason;  // the last failure's
};
// Notes that the copy at path was not written; reason says why (and where
// the progress went instead, when it went anywhere).
void NoteCopyNotSaved(const std::string& path, const std::string& reason);
// The copy at path was written: it is no longer unsaved.
void NoteCopySaved(const std::string& path);
// The copies noted and not written since, in the order first noted.
std::vector<UnsavedCopy> GetUnsavedCopies();
// Forgets every copy (for tests that start the application more than once).
void ResetUnsavedCopies();
} // namespace ios
