/*
 * Builds the paths of GI data files and opens them for reading. A scene path gives the folder and
 * a hash gives the name inside it. OpenGIFile joins the two through JoinGIPath on each attempt, so
 * its fallback folder is checked against the mounted file systems as well.
 */
#include "render/lighting/gi/GIFiles.h"
#include "core/log/LogOutput.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"

std::string GetSceneGIFolder(const std::string& scenePath)
{
    // For example, Assets/Town.scene gives Assets/GI/Town.
    return AppendPathName(AppendPathName(DeleteLastPathNameComponent(scenePath), "GI"),
                          DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}

std::string GetGIFileName(const Hash128& hash, const std::string& extension)
{
    const std::string digits = Hash128ToString(hash);
    return digits.substr(0, 2) + "/" + digits + "." + extension;
}

namespace
{
bool IsPathClaimedByFileSystem(const std::string& path)
{
    FileSystem* files = GetFileSystem();
    // Without a file system no path counts as claimed, so JoinGIPath resolves it against the
    // current directory.
    if (files == nullptr)
        return false;
    FileSystemHandler* local = files->LocalHandler();
    return files->FindHandlerForPath(path.c_str()) != local;
}

bool OpenForReading(FileAccessor& file, const std::string& folder, const std::string& fileName)
{
    const std::string path = JoinGIPath(folder, fileName);
    return file.Open(path.c_str(), kFileRead, 3);
}
} // namespace

std::string JoinGIPath(const std::string& folder, const std::string& fileName)
{
    if (IsPathClaimedByFileSystem(folder))
        return AppendPathName(folder, fileName);
    return ResolvePathString(AppendPathName(folder, fileName));
}

bool OpenGIFile(FileAccessor& file, const std::string& folder, const std::string& fileName)
{
    if (OpenForReading(file, folder, fileName))
        return true;
    // Searching backwards from position 0 can match only at the start, so the same text deeper in
    // a folder does not count.
    if (folder.rfind("archive:/", 0) == 0)
    {
        const std::string fallback =
            AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
        if (OpenForReading(file, fallback, fileName))
            return true;
    }
    ReportError(LogModeError, __LINE__, "Failed opening GI file: '%s'.\n", fileName.c_str());
    return false;
}
