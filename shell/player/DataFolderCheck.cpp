#include "shell/player/DataFolderCheck.h"
#include "core/utility/PathNameUtility.h"
#include "platform/ios/FileManager.h"
#include "platform/runtime/MrtMetadata.h"
#include "serialize/SerializedFile.h"
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace
{
std::string Damaged(const std::string& dataFolder, const std::string& file, const std::string& reason)
{
    return "The Data folder " + dataFolder + " is damaged: " + file + ": " + reason;
}

uint32_t BigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// The reason the file's header shows it to be cut or out of shape, if any:
// the reader only tells that it refused a file, this tells why.
std::string HeaderReason(const std::string& path, uint64_t length)
{
    if (length < kSerializedFileHeaderSize)
        return "too short for a serialized file (" + std::to_string(length) + " bytes)";
    unsigned char header[kSerializedFileHeaderSize] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    const size_t read = std::fread(header, 1, sizeof(header), file);
    const int readError = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    // A short read of a file whose length was just taken: it shrank, or the
    // device failed.
    if (read != sizeof(header))
        return std::string("cannot be read (") + (readError != 0 ? std::strerror(readError) : "it ended early") + ")";
    const uint32_t metadataSize = BigEndian32(header);
    const uint32_t fileSize = BigEndian32(header + 4);
    const uint32_t version = BigEndian32(header + 8);
    if (version > kSerializedFileNewestVersion)
        return "written in a newer format (version " + std::to_string(version) + ")";
    if (version < 9 || metadataSize == 0 || fileSize == 0)
        return "its header is not a serialized file header";
    if (fileSize > length)
        return "truncated: its header gives " + std::to_string(fileSize) + " bytes, the file has " + std::to_string(length);
    return std::string();
}
} // namespace

std::string CheckDataFolderMetadata(const std::string& dataFolder)
{
    const std::string file = "Managed/global-metadata.dat";
    const std::string path = AppendPathName(dataFolder, file);
    if (const std::string reason = ios::NotARegularFileReason(path); !reason.empty())
        return Damaged(dataFolder, file, reason);
    std::string error;
    if (!mrt::CheckMetadata(path, error))
    {
        // The runtime's reason names the file again: keep what follows it.
        const std::string prefix = "the metadata file " + path + " ";
        if (error.compare(0, prefix.size(), prefix) == 0)
            error = error.substr(prefix.size());
        return Damaged(dataFolder, file, error);
    }
    return std::string();
}

std::string CheckDataFolderSerializedFile(const std::string& dataFolder, const std::string& file)
{
    const std::string path = AppendPathName(dataFolder, file);
    uint64_t length = 0;
    if (const std::string reason = ios::NotARegularFileReason(path, &length); !reason.empty())
        return Damaged(dataFolder, file, reason);
    const std::string reason = HeaderReason(path, length);
    if (!reason.empty())
        return Damaged(dataFolder, file, reason);
    SerializedFileReader* reader = new SerializedFileReader();
    const int result = reader->InitializeRead(path.c_str(), ResourceImageGroup(), kSerializedFileCacheBlockSize, 0, 0, -1);
    if (result == kSerializedFileLoadVersionTooNew)
    {
        reader->Release();
        return Damaged(dataFolder, file, "written in a newer format");
    }
    // The reader's own reason says which check the file failed.
    const std::string refusal = result != kSerializedFileLoadSuccess ? reader->GetRefusalReason() : std::string();
    reader->Release();
    if (result != kSerializedFileLoadSuccess)
        return Damaged(dataFolder, file,
                       "its type table or object table is damaged" + (refusal.empty() ? std::string() : " (" + refusal + ")"));
    return std::string();
}

std::string CheckDataFolderFile(const std::string& dataFolder, const std::string& file)
{
    return ios::NotARegularFileReason(AppendPathName(dataFolder, file));
}

std::string DataFolderListingLine(const std::string& dataFolder, int openError, bool hasEntries)
{
    if (openError != 0)
        return "The Data folder " + dataFolder + " cannot be read (" + std::strerror(openError) + "), quitting player!";
    if (!hasEntries)
        return "The Data folder " + dataFolder + " is empty, quitting player!";
    return std::string();
}

std::string CheckDataFolderListing(const std::string& dataFolder)
{
    DIR* folder = opendir(dataFolder.c_str());
    if (folder == nullptr)
        return DataFolderListingLine(dataFolder, errno != 0 ? errno : EIO, false);
    bool hasEntries = false;
    errno = 0;
    while (const dirent* entry = readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        {
            hasEntries = true;
            break;
        }
    const int error = hasEntries ? 0 : errno;
    closedir(folder);
    return DataFolderListingLine(dataFolder, error, hasEntries);
}

std::string CheckDataFolderScenes(const std::string& dataFolder, const std::vector<std::string>& levelFiles)
{
    for (size_t index = 0; index < levelFiles.size(); ++index)
    {
        const std::string level = levelFiles[index];
        if (level.empty())
            return Damaged(dataFolder, "scene " + std::to_string(index), "the build names no level file");
        std::string failure = CheckDataFolderSerializedFile(dataFolder, level);
        if (failure.empty())
            failure = CheckDataFolderSerializedFile(dataFolder, "sharedassets" + std::to_string(index) + ".assets");
        if (!failure.empty())
            return failure;
    }
    return std::string();
}
