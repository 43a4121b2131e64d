/*
 * Turns one fuzz input into an extracted asset bundle, uses it and takes everything down again, so
 * that the next input meets the same objects. The bytes after the selector are wrapped in a web
 * stream and fed whole to a decompressor; if that reports no error the bundle is extracted and
 * UseBundle walks its assets and files. The process has to be set up first, by
 * AssetBundleFuzzInitialize or by a test fixture.
 */
#include "AssetBundleFuzzEntry.h"
#include "WebStreamWriter.h"
#include "core/memory/MemoryMacros.h"
#include "files/AssetBundle.h"
#include "files/AssetBundleFileSystem.h"
#include "files/AssetBundleLoading.h"
#include "files/FileStream.h"
#include "files/FileSystem.h"
#include "files/WebStreamDecompressor.h"
#include "core/utility/PathNameUtility.h"
#include "playerservices/LevelLoading.h"
#include "tests/support/FuzzProcess.h"
#include <set>
#include <string>
#include <vector>

namespace
{
void UseBundle(AssetBundle& bundle, WebStreamDecompressor& stream)
{
    // Copied out first, so the outer loop holds no iterator into the container while assets load.
    // A path with two entries is listed twice and its range walked twice.
    std::vector<std::string> paths;
    for (const auto& item : bundle.GetContainer())
        paths.push_back(item.first);
    for (const std::string& path : paths)
    {
        AssetBundle::Range range = bundle.GetPathRange(path);
        for (AssetBundle::Container::const_iterator it = range.first; it != range.second; ++it)
        {
            bundle.PreloadAssetRange(it->second, false);
            it->second.asset.Dereference();
            std::vector<int> preload;
            bundle.AppendPreloadEntriesOfAsset(it->second.asset.GetInstanceID(), preload);
        }
        bundle.GetPathRange(GetLastPathNameComponent(path));
    }
    std::vector<std::string> scenes;
    bundle.GetSceneNames(scenes);
    // The files of the download, through the archive.
    if (FileStream* files = stream.GetFileStream())
    {
        const std::vector<FileStream::Entry> entries = files->GetEntries();
        for (const FileStream::Entry& entry : entries)
        {
            // The folder comes from the first file's name for all files: with "CAB-1a2b" first,
            // its resource is read as "archive:/CAB-1a2b/CAB-1a2b.resource".
            const std::string path = GetArchivePath(GetArchiveRelativeName(entries[0].name) + entry.name);
            std::string bytes;
            ReadStringFromFile(&bytes, path);
        }
    }
}
} // namespace

void AssetBundleFuzzInitialize()
{
    InitializeFuzzSceneProcess();
    ResetLoadedLevelState(-1);
}

int AssetBundleFuzzOne(const uint8_t* data, size_t size)
{
    // Without a selector byte there is nothing to read, and size - 1 below would wrap round.
    if (size < 1)
        return 0;
    const bool checkCompatibility = (data[0] & 1) != 0;
    const std::set<int> before = ObjectsInMemory();

    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string bytes = webstreamtest::BuildWebStream(content, webstreamtest::StreamOptions());
    WebStreamDecompressor* stream = QuarnNew<WebStreamDecompressor>(kMemFile, "", 0, 0, 0);
    stream->Retain();
    stream->FeedData(bytes.data(), bytes.size(), true);
    stream->StopThreadAndUpdate();
    if (!stream->HasError())
        if (AssetBundle* bundle = ExtractAssetBundle(stream, "fuzz", checkCompatibility))
        {
            UseBundle(*bundle, *stream);
            UnloadAssetBundle(bundle, true);
        }
    // Given up only after the bundle is unloaded, because UseBundle reads files out of the stream.
    stream->Release();
    DestroyObjectsNotIn(before);
    return 0;
}
