#pragma once
#include <string>
#include <vector>

namespace ios
{
// What the application kept from one launch to the next (its vendor
// identifier) and found damaged when it read it back. Each reader notes the
// file once, under its path, with what it found and made of it; the program
// running the application tells at its end of every file noted (the player
// counts them as damaged data, status 3). Any thread.
struct DamagedHomeFile
{
    std::string path;
    std::string what;  // a phrase after the file's name: "is empty: ..."
};
// Notes the file at path as damaged; a file noted before keeps its first
// note.
void NoteHomeFileDamaged(const std::string& path, const std::string& what);
// The files noted, in the order first noted.
std::vector<DamagedHomeFile> GetDamagedHomeFiles();
// Forgets every file (for tests that start the application more than once).
void ResetDamagedHomeFiles();
} // namespace ios
