/*
 * Serves an asset bundle from the disk cache, downloading it when the cache cannot supply it. The
 * request is a small state machine driven by Update: it holds a cache load or a download, and the
 * end of one decides whether the other starts. The cache load does its file work on the loading
 * thread and leaves an instance ID or an error, which the request reads once the operation is
 * done. Callers poll IsDone or block, then ask for the bundle; an ID of 0 means that the load gave
 * none.
 */
#include "files/WWWCached.h"
#include "core/log/LogOutput.h"
#include "core/threads/Thread.h"
#include "core/utility/Hashing.h"
#include "core/utility/PathNameUtility.h"
#include "core/utility/StringUtility.h"
#include "files/AssetBundle.h"
#include "files/AssetBundleFileSystem.h"
#include "files/AssetBundleLoading.h"
#include "files/AssetBundleManager.h"
#include "files/CacheManager.h"
#include "files/File.h"
#include "files/FileUtilities.h"
#include "files/WebStreamDecompressor.h"
#include "scene/ClassIDs.h"
#include "serialize/PersistentManager.h"

namespace
{
const uint64_t kCRCBlockSize = 65536;

// One running sum covers the files back to back, so the order of the names matters. Files are read
// in blocks: 150000 bytes arrive as 65536, 65536 and 18928, and a read of 0 ends the file.
uint32_t ComputeFilesCRC(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<uint8_t> block(kCRCBlockSize);
    uint32_t crc = CRCBegin();
    for (const std::string& name : names)
    {
        File file;
        if (!file.Open(AppendPathName(folder, name).c_str(), kFileRead, 0))
            continue;
        for (uint64_t read = file.Read(block.data(), kCRCBlockSize); read != 0; read = file.Read(block.data(), kCRCBlockSize))
            crc = CRCFeed(crc, block.data(), size_t(read));
        file.Close();
    }
    return CRCDone(crc);
}
} // namespace

AsyncCachedQuarnWebStream::AsyncCachedQuarnWebStream(const std::string& url, const Hash128& version,
                                                     uint32_t expectedCRC)
    : m_AssetBundleInstanceID(0), m_URL(url), m_Version(version), m_ExpectedCRC(expectedCRC), m_NameClash(false)
{
    m_Priority = 2;
}

void AsyncCachedQuarnWebStream::PerformOnLoadingThread()
{
    LoadCachedAssetBundle();
    m_Progress = 1.0f;
}

// The loading thread read the object; here it is fetched through its ID again to confirm that the
// main thread gets an AssetBundle.
void AsyncCachedQuarnWebStream::CompleteOnMainThread()
{
    if (m_AssetBundleInstanceID == 0)
        return;
    Object* bundle = PPtr<Object>(m_AssetBundleInstanceID).Dereference();
    if (bundle == nullptr || !bundle->IsDerivedFromClassID(ClassID::AssetBundle))
        m_Error = "Cannot load cached AssetBundle. Unable to integrate AssetBundle object.";
}

// Runs in stages, each of which can return with m_Error set: find the folder, read its info file,
// check the CRC, open the serialized files, then load the bundle object. The instance ID is set
// only after the last check, so it stays 0 on every failure here.
void AsyncCachedQuarnWebStream::LoadCachedAssetBundle()
{
    Cache* cache = GetCacheManager().GetCurrentCache();
    const std::string folder = cache != nullptr ? cache->GetFolderPath(Cache::GetBundleKey(m_URL, m_Version), false)
                                                : std::string();
    if (folder.empty())
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        return;
    }
    std::vector<std::string> names;
    int64_t lastUse = 0;
    if (!ReadBundleInfo(folder, &lastUse, &names) || names.empty())
    {
        m_Error = "Could not read __info file.";
        return;
    }
    const int64_t now = GetCacheTime();
    WriteBundleInfo(folder, names, now);
    cache->TouchEntry(folder, now);

    // An expected CRC of 0 turns the check off. On a mismatch the folder is deleted, and
    // WWWCached::Update then goes on to a download.
    if (m_ExpectedCRC != 0)
    {
        const uint32_t crc = ComputeFilesCRC(folder, names);
        if (crc != m_ExpectedCRC)
        {
            DeleteFileOrDirectory(folder, true);
            m_Error = FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load "
                                   "cached AssetBundle",
                                   m_ExpectedCRC, crc);
            return;
        }
    }

    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
    {
        m_Error = "Cannot load cached AssetBundle.";
        return;
    }
    // The archive name is derived from the first file, and each path below is built on that one
    // prefix.
    const std::string prefix = GetArchivePath(GetArchiveRelativeName(names.front()));
    std::vector<std::string> opened;
    // Held across the loop, so the answer of IsFileLoaded still stands when the file is loaded.
    manager->Lock();
    for (const std::string& name : names)
    {
        const std::string path = prefix + name;
        if (!HasAssetsFileExtension(path))
            continue;
        if (manager->IsFileLoaded(path.c_str()))
        {
            m_Error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                      "AssetBundle.";
            // Marks the one load failure that a download is not tried for: Update ends the request
            // instead.
            m_NameClash = true;
            break;
        }
        if (!manager->LoadFileStream(path.c_str(), AppendPathName(folder, name).c_str(), 256, 0, -1))
        {
            m_Error = "Cannot load cached AssetBundle.";
            break;
        }
        // Recorded before the script check, so a file that fails it is unloaded with the others.
        opened.push_back(path);
        std::string message;
        if (!CheckScriptCompatibility(path, m_URL, message))
        {
            m_Error = message;
            break;
        }
    }
    manager->Unlock();
    if (!m_Error.empty())
    {
        UnloadSerializedFiles(opened);
        return;
    }

    const std::string path = prefix + names.front();
    // The bundle object has local ID 1, unless a PreloadData object sits there; then it is looked
    // for at 2.
    const int64_t localID = manager->GetStoredClassIDAtPath(path.c_str(), 1) == ClassID::PreloadData ? 2 : 1;
    if (manager->GetStoredClassIDAtPath(path.c_str(), localID) != ClassID::AssetBundle)
    {
        m_Error = "Cannot load cached AssetBundle. Cached file does not contain AssetBundle data.";
        UnloadSerializedFiles(opened);
        return;
    }
    const int instanceID = manager->InstanceIDForPathAndLocalID(path.c_str(), localID);
    Object* object = FindObjectInInstanceIDMap(instanceID);
    if (object == nullptr)
        object = manager->LoadObjectInternal(instanceID);
    if (object == nullptr || !object->IsDerivedFromClassID(ClassID::AssetBundle))
    {
        m_Error = "Cannot load cached AssetBundle. Unable to read AssetBundle object.";
        UnloadSerializedFiles(opened);
        return;
    }
    AssetBundle* bundle = static_cast<AssetBundle*>(object);
    // From here on the load counts as successful. The bundle gets a lock object made with its
    // cache folder, and the folder is marked in use.
    m_AssetBundleInstanceID = instanceID;
    bundle->SetCachedBundleLock(QuarnNew<CachedBundleLock>(kMemFile, m_Version, names, folder));
    cache->MarkInUse(folder);
    GetAssetBundleManager().RegisterAssetBundle(*bundle);
}

AsyncCachedQuarnWebStream* QueueCachedBundleLoad(const std::string& url, const Hash128& version, uint32_t expectedCRC)
{
    AsyncCachedQuarnWebStream* operation = new AsyncCachedQuarnWebStream(url, version, expectedCRC);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

WWWCached::WWWCached(const std::string& url, uint64_t versionLow, uint64_t versionHigh, uint32_t expectedCRC)
    : WWW(url, true, versionLow, versionHigh, expectedCRC), m_URL(url), m_LoadingAfterDownload(false),
      m_Finished(false), m_BundleHandedOut(false), m_Request(nullptr), m_CacheOperation(nullptr)
{
    // Without an initialised cache the bundle is downloaded straight into memory; otherwise the
    // cache is tried first.
    if (GetCacheManager().IsInitialized())
        m_CacheOperation = QueueCachedBundleLoad(m_URL, Hash128(m_VersionLow, m_VersionHigh), m_ExpectedCRC);
    else
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseOperation();
    ReleaseRequest();
}

void WWWCached::ReleaseRequest()
{
    if (m_Request != nullptr)
        m_Request->Release();
    m_Request = nullptr;
}

void WWWCached::ReleaseOperation()
{
    if (m_CacheOperation != nullptr)
        m_CacheOperation->Release();
    m_CacheOperation = nullptr;
}

// Drops a previous download first. With caching the bytes go to the disk cache and must be loaded
// from there afterwards; without it they stay with the request. A null result from Create is
// tolerated and leaves no download running.
void WWWCached::StartDownload(bool caching)
{
    ReleaseRequest();
    PrintConsole("starting www download: %s\n", m_URL.c_str());
    m_Request = WWW::Create(m_URL.c_str(), nullptr, -1, WWWHeaders(), caching, m_VersionLow, m_VersionHigh, m_ExpectedCRC);
    if (m_Request != nullptr)
        m_Request->SetPriority(m_Priority);
}

// A download is looked at before a cache load, and each call takes at most one step. A call that
// records a failure still returns false; the next one returns true through m_Finished.
bool WWWCached::Update()
{
    if (m_Finished)
        return true;
    if (m_Request != nullptr)
    {
        if (!m_Request->IsDone())
            return false;
        m_Request->BlockUntilDone();
        const bool caching = m_Request->IsCaching();
        const std::string error = m_Request->GetError();
        if (!caching)
        {
            // The request is kept, because GetCachedAssetBundle extracts the bundle from its
            // stream.
            if (error.empty())
                return true;
            m_Error = error;
            m_Finished = true;
            ReleaseRequest();
            return false;
        }
        if (error.empty())
        {
            // Remembered so that a failed load after this download leads to one in memory, not to
            // another round through the cache.
            m_LoadingAfterDownload = true;
            PrintConsole("loading from cache: %s\n", m_URL.c_str());
            ReleaseOperation();
            m_CacheOperation = QueueCachedBundleLoad(m_URL, Hash128(m_VersionLow, m_VersionHigh), m_ExpectedCRC);
            ReleaseRequest();
            return false;
        }
        WebStreamDecompressor* stream = m_Request->GetWebStream();
        if (stream != nullptr && stream->HasError())
        {
            // The cache could not take it: download again into memory.
            StartDownload(false);
            return false;
        }
        m_Error = error;
        m_Finished = true;
        ReleaseRequest();
        return false;
    }
    if (m_CacheOperation != nullptr)
    {
        if (!m_CacheOperation->IsDone())
            return false;
        if (m_CacheOperation->GetAssetBundleInstanceID() != 0)
        {
            Object* object = FindObjectInInstanceIDMap(m_CacheOperation->GetAssetBundleInstanceID());
            // A missing object still counts as done; GetCachedAssetBundle then returns null.
            if (object == nullptr || !object->IsDerivedFromClassID(ClassID::AssetBundle))
                return true;
            std::string message;
            if (CheckRuntimeCompatibility(*static_cast<AssetBundle*>(object), m_URL, message))
                return true;
            m_Error = message;
            m_Finished = true;
            return false;
        }
        if (m_CacheOperation->HasNameClash())
        {
            m_Error = m_CacheOperation->GetError();
            m_Finished = true;
        }
        else
        {
            Cache* cache = GetCacheManager().GetCurrentCache();
            // The first miss downloads through the cache when its index is ready. After a caching
            // download that still could not be loaded, the flag forces a download into memory.
            StartDownload(!m_LoadingAfterDownload && cache != nullptr && cache->IsIndexReady());
        }
        ReleaseOperation();
        return false;
    }
    return false;
}

const uint8_t* WWWCached::GetData()
{
    ReportError(LogModeError, __LINE__, "WWWCached data can only be accessed using the assetBundle property!");
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData()
{
    ReportError(LogModeError, __LINE__, "WWWCached data can only be accessed using the assetBundle property!");
    return nullptr;
}

int WWWCached::GetSize()
{
    ReportError(LogModeError, __LINE__, "WWWCached data can only be accessed using the assetBundle property!");
    return 0;
}

int WWWCached::GetPartialSize()
{
    ReportError(LogModeError, __LINE__, "WWWCached data can only be accessed using the assetBundle property!");
    return 0;
}

bool WWWCached::HasBundleFromCache()
{
    return m_LoadingAfterDownload ||
           (m_CacheOperation != nullptr && m_CacheOperation->IsDone() && m_CacheOperation->GetAssetBundleInstanceID() != 0);
}

double WWWCached::GetETA()
{
    if (HasBundleFromCache())
        return 0.0;
    return m_Request != nullptr ? m_Request->GetETA() : 0.0;
}

// Gives the full value while the cache load after a download runs, so progress does not fall back
// when the download is released.
float WWWCached::GetProgress()
{
    if (HasBundleFromCache())
        return 1.0f;
    return m_Request != nullptr ? m_Request->GetProgress() : 0.0f;
}

bool WWWCached::IsDownloadingDone()
{
    const std::string error = GetError();
    if (!error.empty())
    {
        ReportError(LogModeError, __LINE__,
                    "You are trying to load data from a www stream which had the following error when downloading.\n%s",
                    error.c_str());
        return false;
    }
    return m_Request != nullptr ? m_Request->IsDownloadingDone() : true;
}

std::string WWWCached::GetError()
{
    if (!m_Error.empty())
        return m_Error;
    return m_Request != nullptr ? m_Request->GetError() : std::string();
}

void WWWCached::SetPriority(int priority)
{
    if (m_Request != nullptr)
        m_Request->SetPriority(priority);
}

void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        if (m_Request != nullptr)
            m_Request->BlockUntilDone();
        // The blocked caller has to drive the preload queue itself, or the operation's main-thread
        // step might not run.
        if (m_CacheOperation != nullptr)
            GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.05);
    }
}

void WWWCached::Cancel()
{
    if (m_Request != nullptr)
        m_Request->Cancel();
    ReleaseRequest();
    // A bundle already handed out is the caller's and is left alone.
    if (m_CacheOperation != nullptr && !m_BundleHandedOut)
    {
        // The instance ID is valid only once the operation is done, so the wait comes before the
        // lookup.
        while (!m_CacheOperation->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.05);
        }
        if (Object* object = FindObjectInInstanceIDMap(m_CacheOperation->GetAssetBundleInstanceID()))
            if (object->IsDerivedFromClassID(ClassID::AssetBundle))
                UnloadAssetBundle(static_cast<AssetBundle*>(object), true);
    }
    m_Finished = true;
}

// Blocks until the request is done. An in-memory download is extracted from its stream; otherwise
// the object is looked up by the operation's ID, and null comes back for a failed load.
AssetBundle* WWWCached::GetCachedAssetBundle()
{
    BlockUntilDone();
    if (m_Request != nullptr && !m_Request->IsCaching())
        return ExtractAssetBundle(m_Request->GetWebStream(), m_URL, true);
    if (m_CacheOperation != nullptr)
    {
        m_BundleHandedOut = true;
        Object* object = FindObjectInInstanceIDMap(m_CacheOperation->GetAssetBundleInstanceID());
        return object != nullptr && object->IsDerivedFromClassID(ClassID::AssetBundle) ? static_cast<AssetBundle*>(object)
                                                                                        : nullptr;
    }
    return nullptr;
}
