/*
 * The data paths come from the file system's local handler, while the persistent and cache paths
 * go through EnsureFolder, which asks for the folder to be created on each call.
 */
#include "files/ApplicationFolders.h"
#include "core/device/DeviceIdentity.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"

namespace
{
std::string EnsureFolder(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return std::string();
    if (!CreateDirectoryRecursive(folder))
        return std::string();
    return folder;
}
}

std::string GetDataPath()
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return std::string();
    return fileSystem->LocalHandler()->DataFolder();
}

std::string GetStreamingAssetsPath()
{
    // Without a file system GetDataPath is empty, and the join then gives just "Raw".
    return AppendPathName(GetDataPath(), "Raw");
}

std::string GetPersistentDataPath()
{
    return EnsureFolder(GetDocumentsPath());
}

std::string GetTemporaryCachePath()
{
    return EnsureFolder(GetCachesPath());
}
