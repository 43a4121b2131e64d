#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AssetBundle;
class WebStreamDecompressor;

// A web request. Reference counted; the creator holds the first reference.
// The transfer itself belongs to the platform: it hands the bytes over
// through FeedWebStream as they arrive. A request whose bytes form a web
// stream gets a decompressor that writes the stream's files into memory or,
// when caching, into the disk cache.
class WWW
{
public:
    enum RequestKind { kPlainRequest = 1, kCachedRequest = 2 };
    typedef std::map<std::string, std::string> HeaderMap;

    // A new request with reference count 1. Requests to the web scheme carry
    // the header "X-Quarn-Version".
    static WWW* Create(const std::string& url, const char* postData, size_t postLength, const HeaderMap& headers,
                       bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc);

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    virtual float GetProgress();
    // The error text; empty when there is none. Errors of the web stream
    // count as the request's.
    virtual std::string GetError();
    virtual void SetError(const std::string& error) { m_Error = error; }
    virtual const std::string& GetURL() const { return m_URL; }
    // Waits for the web stream's thread once the download is complete.
    virtual void BlockUntilDone();
    virtual int GetRequestKind() const { return kPlainRequest; }
    virtual WebStreamDecompressor* GetWebStream() { return m_WebStream; }
    // A web stream with a cache URL, else the caching flag.
    virtual bool IsCaching() const;
    virtual void SetPriority(int priority);
    // The web stream's done state when there is one, else whether the
    // transfer has delivered its last bytes.
    virtual bool IsDone();

    // Called by the transfer with each arrival of bytes (only the new ones).
    void FeedWebStream(const void* data, size_t length, bool downloadComplete);

    // The bundle of a finished request; null while it is not done or when
    // its data holds no bundle.
    AssetBundle* GetAssetBundle();

    int GetPriority() const { return m_Priority; }
    const HeaderMap& GetHeaders() const { return m_Headers; }

    // Use Create and Release.
    WWW(const std::string& url, bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

protected:
    std::string m_URL;
    std::string m_Error;
    HeaderMap m_Headers;
    int m_Priority;
    uint64_t m_VersionLow;
    uint64_t m_VersionHigh;
    uint32_t m_ExpectedCRC;
    bool m_Caching;

private:
    std::atomic<int> m_RefCount;
    WebStreamDecompressor* m_WebStream;
    // The bytes seen until it is known whether they form a web stream.
    std::vector<uint8_t> m_HeaderBytes;
    // 0 undecided, 1 a web stream, 2 not one.
    int m_StreamState;
    bool m_DownloadComplete;
};
