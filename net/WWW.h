#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AssetBundle;
class Object;
class WebStreamDecompressor;

// The request header set: one value per name, names compared byte by byte
// (case-sensitive).
typedef std::map<std::string, std::string> WWWHeaders;

// A web request. Reference counted; the creator holds the first reference.
// The transfer hands the bytes over through FeedWebStream as they arrive; they
// are kept as the request's data and, when they form a web stream, also go to
// a decompressor that writes the stream's files into memory or, when
// caching, into the disk cache. Create makes the platform's request
// (iPhoneWWW), which carries out the transfer.
class AudioClip;

class WWW
{
public:
    enum RequestKind { kPlainRequest = 1, kCachedRequest = 2 };
    enum AccessPolicy { kAccessAllowed = 1 };
    typedef WWWHeaders HeaderMap;

    // What Create was asked for, after its header rule (for a request factory).
    struct CreateArguments
    {
        const char* url;
        const char* postData;
        int64_t postLength;
        const WWWHeaders& headers;
        bool caching;
        uint64_t versionLow;
        uint64_t versionHigh;
        uint32_t crc;
    };
    typedef WWW* RequestFactory(const CreateArguments& arguments);

    // A new request with reference count 1 whose transfer has started. The
    // headers are copied; a header whose name or value holds a carriage
    // return or line feed is dropped with an error. URLs that begin with
    // "http" (case-sensitive) carry "X-Quarn-Version". postLength -1 (or
    // null postData) sends no body; the post data is copied before Create
    // returns.
    static WWW* Create(const char* url, const char* postData, int64_t postLength, const WWWHeaders& headers,
                       bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc);
    // Makes Create hand out the factory's requests instead of the platform's
    // (null restores the platform's). Answers the previous factory.
    static RequestFactory* SetRequestFactory(RequestFactory* factory);

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    // The received bytes, whole and so far (one and the same buffer here),
    // and their counts. Null and 0 before any bytes arrived. Read the whole
    // data once IsDownloadingDone is true or GetError is not empty; read the
    // partial data between LockPartialData and UnlockPartialData.
    virtual const uint8_t* GetData();
    virtual const uint8_t* GetPartialData();
    virtual int GetSize();
    virtual int GetPartialSize();
    // Estimated seconds left: 0 once the transfer has ended, else the estimate
    // made at the last arrival of bytes.
    virtual double GetETA();
    // Bracket reads of the partial data from threads other than the one the
    // bytes arrive on.
    virtual void LockPartialData() {}
    virtual void UnlockPartialData() {}
    // Asks the transfer to stop; it ends at the next arrival of bytes.
    virtual void Cancel();
    // Download progress 0..1: 1 once the transfer has ended, 0 while the
    // length is unknown, else received bytes over the expected length.
    virtual float GetProgress();
    // 1 once the response has arrived, else the body's share sent so far.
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
    // Whether the transfer has handed over its last bytes. An error status
    // makes the request done (IsDownloadingDone, IsDone) while the error's
    // body may still be arriving; once this is true the data no longer
    // changes and may be read from any thread without the data lock.
    bool IsTransferFinished() const { return m_TransferFinished.load(std::memory_order_acquire); }
    // Waits for the web stream's thread once the download is complete.
    virtual void BlockUntilDone();
    virtual int GetRequestKind() const { return kPlainRequest; }
    // Whether the data may be read (kAccessAllowed); every request allows it,
    // there being no cross-domain policy to consult.
    virtual int GetAccessPolicy() const { return kAccessAllowed; }
    virtual WebStreamDecompressor* GetWebStream() { return m_WebStream; }
    // A web stream with a cache URL, else the caching flag.
    virtual bool IsCaching() const;
    virtual void SetPriority(int priority);
    // The web stream's done state when there is one, else whether the
    // transfer has ended.
    virtual bool IsDone();

    // Called by the transfer with each arrival of bytes (only the new ones),
    // and with downloadComplete once it has ended. The bytes are kept as the
    // request's data; when they form a web stream they also go to its
    // decompressor, each byte once and in order. Arrivals after the end are
    // ignored; an arrival after Cancel ends the transfer. False when the
    // data would pass the largest size a request can describe (2^31 - 1
    // bytes): the request then ends with an error and keeps what it had.
    bool FeedWebStream(const void* data, size_t length, bool downloadComplete);
    // Called by the transfer when the response has arrived: the expected
    // length (0 when unknown) and the response header text (null keeps the
    // text there is).
    void FeedResponse(uint64_t expectedLength, const char* headerText);

    // Seconds left at the rate seen so far: remaining bytes over received
    // bytes per second, where less than 0.1 seconds count as 0.1. 0 with an
    // unknown length (expected 0) or before any byte arrived.
    static double CalculateEta(int64_t received, int64_t expected, double startTime, double now);
    // Whether a body of that many bytes is more than a request can describe.
    static bool ExceedsSizeLimit(uint64_t bytes) { return bytes > uint64_t(INT32_MAX); }

    // Runs continuation(behaviour, userData) once, on the main thread, at the
    // first poll (once per frame, from the next frame on) that finds the
    // request done; then cleanup(userData) when given. The wait holds a
    // reference of the request. A wait without behaviour, or whose behaviour
    // is destroyed first, is dropped at its next due time: the clean-up runs,
    // the continuation never.
    typedef void Continuation(Object* behaviour, void* userData);
    typedef void Cleanup(void* userData);
    static void CallWhenDone(WWW* request, Continuation* continuation, Object* behaviour, void* userData,
                             Cleanup* cleanup);
    // The delayed call that polls a wait (StopAllCoroutines cancels it).
    static void PollWaitForDone(Object* behaviour, void* record);

    // The bundle of a finished request; null while it is not done or when
    // its data holds no bundle.
    AssetBundle* GetAssetBundle();

    // The audio clip made from the request's data (null for none).
    AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }

    int GetPriority() const { return m_Priority; }
    const WWWHeaders& GetHeaders() const { return m_Headers; }
    uint64_t GetExpectedLength() const { return m_ExpectedLength.load(); }

    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

protected:
    // Use Create and Release.
    WWW(const std::string& url, bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc);

    std::string m_URL;
    std::string m_Error;
    std::string m_HeaderText;
    WWWHeaders m_Headers;
    int m_Priority;
    uint64_t m_VersionLow;
    uint64_t m_VersionHigh;
    uint32_t m_ExpectedCRC;
    bool m_Caching;

    // Read from any thread.
    std::atomic<bool> m_Done;
    std::atomic<bool> m_ResponseReceived;
    std::atomic<uint64_t> m_ExpectedLength;
    std::atomic<uint64_t> m_ReceivedBytes;
    std::atomic<double> m_ETA;
    std::atomic<double> m_UploadProgress;
    double m_StartTime;

private:
    std::atomic<int> m_RefCount;
    AudioClip* m_AudioClip = nullptr;
    WebStreamDecompressor* m_WebStream;
    // Every byte received.
    std::vector<uint8_t> m_Data;
    // How many of them the decompressor has been given.
    size_t m_StreamFedBytes;
    // 0 undecided, 1 a web stream, 2 not one.
    int m_StreamState;
    // The last arrival has been fed; later ones are ignored.
    bool m_StreamFinished;
    // Set, after the last change to the data, once the last arrival is fed.
    std::atomic<bool> m_TransferFinished;
    std::atomic<bool> m_AbortRequested;
};
