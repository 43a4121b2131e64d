#include "shell/player/DataFolderCheck.h"
#include "core/utility/PathNameUtility.h"
#include "platform/ios/FileManager.h"
#include "platform/runtime/MrtMetadata.h"
#include "audio/SampleClip.h"
#include "files/StreamedResource.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "serialize/SerializedFile.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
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
// The other serialized files that an open file names (its externals) and
// that stand in the Data folder under their plain name: each must be a
// regular file there. Something else in its place (a FIFO, a device, a
// folder) is said for what it is before anything is loaded. A missing file,
// a name outside the folder or one of the application's own resources
// ("Library/...") is the loader's to judge.
std::string CheckNamedExternalFiles(SerializedFileReader& reader, const std::string& dataFolder, const std::string& file)
{
    for (size_t index = 0; index < reader.GetExternalRefCount(); ++index)
    {
        const std::string& name = reader.GetExternalRef(index).pathName;
        if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
            name.compare(0, 8, "Library/") == 0 || name.compare(0, 8, "library/") == 0)
            continue;
        const std::string reason = ios::NotARegularFileReason(AppendPathName(dataFolder, name));
        if (!reason.empty() && reason != "missing")
            return Damaged(dataFolder, name, reason + " (" + file + " refers to it)");
    }
    return std::string();
}

// The byte ranges of other files that the sound clips of an open file name
// (their streamed resources), checked against those files: each must be a
// regular file of the Data folder that holds every range named in it. A
// FIFO, a device or a folder there would hold the first sound's open (or
// read without end), a short file gives sounds that can never play. The
// clips are read with the classes' own transfer into objects that are
// destroyed at once; no clip is loaded. Without registered classes (no
// engine) nothing is read.
std::string CheckNamedResourceFiles(SerializedFileReader& reader, const std::string& dataFolder, const std::string& file)
{
    // source -> the end of its last range, and the clip whose range it is
    std::map<std::string, std::pair<uint64_t, int64_t>> ends;
    for (const SerializedObjectEntry& entry : reader.GetObjects())
    {
        if (!IsDerivedFromClassID(entry.classID, ClassID::SampleClip))
            continue;
        Object* object = ProduceAndReadObject(reader, entry.pathID);
        if (object == nullptr)
            continue;
        const StreamedResource resource = static_cast<SampleClip*>(object)->m_Resource;
        DestroySingleObject(object);
        std::string path;
        // An empty source holds no data; one the loader never opens (outside
        // the folder, in a bundle) is its own reader's to refuse.
        if (resource.m_Source.empty() || !StreamedResource::ResolveSourcePath(resource.m_Source, dataFolder, &path) ||
            path.compare(0, dataFolder.size(), dataFolder) != 0)
            continue;
        const uint64_t end = resource.m_Offset + resource.m_Size < resource.m_Offset ? UINT64_MAX
                                                                                      : resource.m_Offset + resource.m_Size;
        std::pair<uint64_t, int64_t>& last = ends[resource.m_Source];
        if (end > last.first || last.second == 0)
            last = {std::max(last.first, end), int64_t(entry.pathID)};
    }
    for (const auto& [source, last] : ends)
    {
        const uint64_t end = last.first;
        uint64_t size = 0;
        if (const std::string reason = ios::NotARegularFileReason(AppendPathName(dataFolder, source), &size);
            !reason.empty())
            return Damaged(dataFolder, source, reason + " (the sounds of " + file + " are in it)");
        if (size < end)
            return Damaged(dataFolder, source,
                           "too short for the sounds of " + file + ": " + std::to_string(size) +
                               " bytes, a sound ends at byte " + std::to_string(end) + " (object " +
                               std::to_string(static_cast<long long>(last.second)) +
                               ", field m_Resource: its m_Offset and m_Size)");
    }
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
    std::string named;
    if (result == kSerializedFileLoadSuccess)
        named = CheckNamedExternalFiles(*reader, dataFolder, file);
    if (result == kSerializedFileLoadSuccess && named.empty())
        named = CheckNamedResourceFiles(*reader, dataFolder, file);
    reader->Release();
    // The reader checks the metadata's tables against each other and the
    // header's sizes: a wrong number shows where the first check fails,
    // which may lie past it (a type count one short reads a type as the
    // object count), so the line names both.
    if (result != kSerializedFileLoadSuccess)
        return Damaged(dataFolder, file,
                       "its header or metadata is damaged" + (refusal.empty() ? std::string() : " (" + refusal + ")"));
    return named;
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
