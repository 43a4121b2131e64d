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

    // The received bytes, whole and so far (one and the same buffer here),
    // and their counts. Null and 0 before any bytes arrived. Read the whole
    // data once IsDownloadingDone is true or GetError is not empty; the
    // pointer stays valid until more bytes arrive.
    virtual const uint8_t* GetData();
    virtual const uint8_t* GetPartialData();
    virtual int GetSize();
    virtual int GetPartialSize();
    // Estimated seconds left: 0 once the transfer has ended, else the estimate
    // made at the last arrival of bytes.
    virtual double GetETA();
    // Bracket reads of the partial data. Bytes arrive on the thread that
    // reads them, so there is nothing to lock.
    virtual void LockPartialData() {}
    virtual void UnlockPartialData() {}
    // Asks the transfer to stop; it ends at the next arrival of bytes.
    virtual void Cancel();
    // Download progress 0..1: 1 once the transfer has ended, 0 while the
    // length is unknown, else received bytes over the expected length.
    virtual float GetProgress();
    // 1 once the response has arrived, else 0.
    virtual float GetUploadProgress();
    // The error text; empty when there is none. An error of the web stream
    // becomes the request's, followed by " URL: " and the URL.
    virtual std::string GetError();
    virtual void SetError(const std::string& error) { m_Error = error; }
    virtual const std::string& GetURL() const { return m_URL; }
    // A copy of the response header text; empty before the response.
    virtual std::string GetResponseHeaders() { return m_HeaderText; }
    // Whether the transfer has ended (finished, failed or stopped), so that
    // its data may be read.
    virtual bool IsDownloadingDone();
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

    // Called by the transfer with each arrival of bytes (only the new ones),
    // and with downloadComplete once it has ended. The bytes are kept as the
    // request's data; when they form a web stream they also go to its
    // decompressor, each byte once and in order. Arrivals after the end are
    // ignored; an arrival after Cancel ends the transfer.
    void FeedWebStream(const void* data, size_t length, bool downloadComplete);
    // Called by the transfer when the response has arrived: the expected
    // length (0 when unknown) and the response header text (null keeps the
    // text there is).
    void FeedResponse(uint64_t expectedLength, const char* headerText);

    // Seconds left at the rate seen so far: remaining bytes over received
    // bytes per second, where less than 0.1 seconds count as 0.1. 0 with an
    // unknown length (expected 0) or before any byte arrived.
    static double CalculateEta(int64_t received, int64_t expected, double startTime, double now);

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
    std::string m_HeaderText;
    HeaderMap m_Headers;
    int m_Priority;
    uint64_t m_VersionLow;
    uint64_t m_VersionHigh;
    uint32_t m_ExpectedCRC;
    bool m_Caching;

private:
    std::atomic<int> m_RefCount;
    WebStreamDecompressor* m_WebStream;
    // Every byte received.
    std::vector<uint8_t> m_Data;
    // How many of them the decompressor has been given.
    size_t m_StreamFedBytes;
    // 0 undecided, 1 a web stream, 2 not one.
    int m_StreamState;
    uint64_t m_ExpectedLength;
    double m_StartTime;
    double m_ETA;
    bool m_DownloadComplete;
    bool m_ResponseReceived;
    bool m_AbortRequested;
};
