/*
 * Keeps one process-wide list of damaged files behind a single mutex, which noting, reading and
 * clearing all hold while they touch the list.
 */
#include "platform/ios/DamagedHomeFiles.h"
#include <algorithm>
#include <mutex>

namespace ios
{
namespace
{
std::mutex& Lock()
{
    // Made at first use, so a note works even during another file's static initialisation.
    static std::mutex s_Lock;
    return s_Lock;
}
std::vector<DamagedHomeFile>& Files()
{
    static std::vector<DamagedHomeFile> s_Files;
    return s_Files;
}
} // namespace

void NoteHomeFileDamaged(const std::string& path, const std::string& what)
{
    std::lock_guard<std::mutex> lock(Lock());
    std::vector<DamagedHomeFile>& files = Files();
    if (std::none_of(files.begin(), files.end(), [&](const DamagedHomeFile& f) { return f.path == path; }))
        files.push_back(DamagedHomeFile{path, what});
}

std::vector<DamagedHomeFile> GetDamagedHomeFiles()
{
    std::lock_guard<std::mutex> lock(Lock());
    // The copy is made before the lock is released.
    return Files();
}

void ResetDamagedHomeFiles()
{
    std::lock_guard<std::mutex> lock(Lock());
    Files().clear();
}
} // namespace ios
