/*
 * Turns one fuzz input into work for the web cache, all inside a memory file system. The first
 * byte chooses between a download and two kinds of "__info" file, and the rest is passed to that
 * reader. Each run mounts the file system, opens the cache, feeds the bytes and removes the cache
 * folder again, so runs do not affect each other. A path that leads outside its folder raises a
 * trap, which the fuzzer sees as a crash.
 */
#include "WebCacheFuzzEntry.h"
#include "WebStreamWriter.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/PathNameUtility.h"
#include "files/CacheManager.h"
#include "files/FileStream.h"
#include "files/FileSystem.h"
#include "files/FileUtilities.h"
#include "files/WebStreamDecompressor.h"
#include "tests/support/FuzzProcess.h"
#include <algorithm>
#include <string>
#include <vector>

namespace
{
const char kCacheRoot[] = "mem:/fuzzcache";
const char kBundleURL[] = "http://fuzz.invalid/bundle.quarn3d";

int64_t FixedClock()
{
    return 1700000000;
}

// A file written by the stream must lie inside the folder it was written to.
void CheckWrittenInside(FileStream* stream)
{
    // There is no file stream when the header was never parsed.
    if (stream == nullptr)
        return;
    // The slash is part of the prefix: without it "mem:/ab/x" would pass as lying in "mem:/a". An
    // empty path means the entry was not written.
    for (const FileStream::Entry& entry : stream->GetEntries())
        if (!entry.writtenPath.empty() && entry.writtenPath.rfind(stream->GetFolder() + "/", 0) != 0)
            __builtin_trap();
}

void Download(uint8_t selector, const uint8_t* input, size_t size)
{
    // A copy, because the dictionary limit is written into the bytes and the input is const.
    std::string bytes(reinterpret_cast<const char*>(input), size);
    webstreamtest::LimitLzmaDictionary(bytes, 1u << 16);
    const char* data = bytes.data();
    const bool diskCache = (selector & 1) != 0;
    const uint32_t crc = (selector & 4) != 0 ? 0x2144DF1Cu : 0u;
    WebStreamDecompressor* stream =
        QuarnNew<WebStreamDecompressor>(kMemFile, diskCache ? std::string(kBundleURL) : std::string(), 7, 0, crc);
    stream->Retain();
    // Selector 0x19, for example, goes to the disk cache and gives 0x19 >> 3 = 3, so pieces of 291
    // bytes.
    const size_t piece = (selector >> 3) == 0 ? size : size_t(selector >> 3) * 97;
    size_t at = 0;
    // The body runs once even for an empty download, which still has to be marked complete.
    do
    {
        const size_t count = std::min(piece, size - at);
        stream->FeedData(data + at, count, at + count == size);
        at += count;
    } while (at < size);
    // The worker has to be finished before its entries are inspected.
    stream->StopThreadAndUpdate();
    CheckWrittenInside(stream->GetFileStream());
    stream->Release();
}

void ReadBundleInfoFile(const uint8_t* data, size_t size)
{
    const std::string folder = AppendPathName(AppendPathName(kCacheRoot, "Shared"), "bundle");
    CreateDirectoryRecursive(folder);
    WriteBufferToFile("data", 4, AppendPathName(folder, "data"));
    WriteBufferToFile(data, size, AppendPathName(folder, "__info"));
    int64_t lastUse = 0;
    std::vector<std::string> names;
    if (ReadBundleInfo(folder, &lastUse, &names))
        for (const std::string& name : names)
            if (AppendPathName(folder, name).rfind(folder + "/", 0) != 0)
                __builtin_trap(); // a listed name leads outside the folder
    // The index walk reads it again (and deletes an expired folder).
    GetCacheManager().Setup(kCacheRoot);
    WaitForBundleCacheThread();
}

void ReadRootInfoFile(const uint8_t* data, size_t size)
{
    const std::string shared = AppendPathName(kCacheRoot, "Shared");
    CreateDirectoryRecursive(shared);
    WriteBufferToFile(data, size, AppendPathName(shared, "__info"));
    GetCacheManager().Setup(kCacheRoot);
    WaitForBundleCacheThread();
}
} // namespace

void WebCacheFuzzInitialize()
{
    InitializeFuzzProcess();
}

int WebCacheFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    SetCacheClock(&FixedClock);
    GetFileSystem()->MountMemoryFileSystem();
    // A node of its own, so that deleting it takes everything below along
    // (memory directories need no parent nodes).
    CreateDirectoryRecursive(kCacheRoot);
    GetCacheManager().Setup(kCacheRoot);
    switch (selector & 3)
    {
    case 0:
    case 1:
        Download(selector, data + 1, size - 1);
        break;
    case 2:
        ReadBundleInfoFile(data + 1, size - 1);
        break;
    default:
        ReadRootInfoFile(data + 1, size - 1);
        break;
    }
    // Nothing stays for the next input.
    GetCacheManager().Shutdown();
    DeleteFileOrDirectory(kCacheRoot, true);
    return 0;
}
