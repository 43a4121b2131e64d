#pragma once
#include "core/utility/Hash128.h"
#include "files/PreloadManager.h"
#include "net/WWW.h"
#include <string>

class AssetBundle;

// Loads a bundle from the disk cache on the loading thread.
class AsyncCachedQuarnWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedQuarnWebStream(const std::string& url, const Hash128& version, uint32_t expectedCRC);

    void PerformOnLoadingThread() override;
    void CompleteOnMainThread() override;

    // Valid once done.
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    const std::string& GetError() const { return m_Error; }
    bool HasNameClash() const { return m_NameClash; }

private:
    void LoadCachedAssetBundle();

    int m_AssetBundleInstanceID;
    std::string m_URL;
    std::string m_Error;
    Hash128 m_Version;
    uint32_t m_ExpectedCRC;
    bool m_NameClash;
};

// A new cache load on the preload queue; the caller owns the returned reference.
AsyncCachedQuarnWebStream* QueueCachedBundleLoad(const std::string& url, const Hash128& version, uint32_t expectedCRC);

// A bundle request by URL and version: loaded from the disk cache when it is
// there (and its CRC matches), else downloaded into the cache and then loaded
// from it; kept in memory when it cannot be cached.
class WWWCached : public WWW
{
public:
    WWWCached(const std::string& url, uint64_t versionLow, uint64_t versionHigh, uint32_t expectedCRC);
    ~WWWCached() override;

    // The data is only available as a bundle: these report so and answer
    // nothing.
    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    int GetSize() override;
    int GetPartialSize() override;
    double GetETA() override;
    // Cancels the download; a bundle loaded from the cache but never handed
    // out is unloaded with its objects.
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override { return 0.0f; }
    std::string GetError() override;
    const std::string& GetURL() const override { return m_URL; }
    // False, with a report, once the request has an error; else the
    // download's answer, or true without a download.
    bool IsDownloadingDone() override;
    void BlockUntilDone() override;
    int GetRequestKind() const override { return kCachedRequest; }
    WebStreamDecompressor* GetWebStream() override { return nullptr; }
    bool IsCaching() const override { return true; }
    void SetPriority(int priority) override;
    bool IsDone() override { return Update(); }

    // Moves the request on; true once it is done.
    bool Update();
    void StartDownload(bool caching);
    AssetBundle* GetCachedAssetBundle();

    // The download in progress, whose transfer delivers its bytes; null when
    // none runs.
    WWW* GetDownload() { return m_Request; }

private:
    void ReleaseRequest();
    void ReleaseOperation();
    // Loading from the cache after a download, or the cache gave a bundle.
    bool HasBundleFromCache();

    std::string m_URL;
    bool m_LoadingAfterDownload;
    bool m_Finished;
    bool m_BundleHandedOut;
    WWW* m_Request;
    AsyncCachedQuarnWebStream* m_CacheOperation;
};
