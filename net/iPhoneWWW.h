#pragma once
// The platform's web request: the transfer runs over the host's URL loading
// (libcurl beneath) and is started from the main queue; its events arrive on
// the main thread, where a connection delegate turns them into calls of the
// callbacks below. The callbacks find their request in the live-request list
// under LiveWWWMutex and do nothing for a request that is gone, so a request
// may be destroyed on any thread while events still arrive.
#include "core/threads/Mutex.h"
#include "net/WWW.h"
#include <memory>
#include <string>

class QuarnWWWConnectionDelegate;

class iPhoneWWW : public WWW
{
public:
    // Enters the live-request list, then starts the transfer: a POST when
    // there is post data with a positive length (copied here), else a GET.
    iPhoneWWW(const char* url, const char* postData, int64_t postLength, const WWWHeaders& headers, bool caching,
              uint64_t versionLow, uint64_t versionHigh, uint32_t crc);
    // Leaves the live-request list, then stops the transfer.
    ~iPhoneWWW() override;

    // Take LiveWWWMutex: the bytes arrive on the main thread and other threads
    // read them.
    void LockPartialData() override;
    void UnlockPartialData() override;
    // While the transfer runs: it stops at the next arrival of data.
    void Cancel() override;
    // The transfer's error (the status line of an HTTP error, a failure of
    // the connection) when there is one, else the request's own.
    std::string GetError() override;
    std::string GetResponseHeaders() override;
    // The URL requested, without user and password.
    const std::string& GetURL() const override { return m_RequestURL; }

    // FeedWebStream of what has arrived, with the finished flag.
    void Feed(bool finished) { FeedWebStream(nullptr, 0, finished); }
    // The expected response length when known, else the web stream's
    // complete size once its header is read, else 0.
    uint64_t GetExpectedSize();

    // The delegate's callbacks. Each looks the request up under LiveWWWMutex
    // and keeps the lock for its whole work. Those answering bool answer
    // false when the transfer is to stop (the response is too large).
    static void OnResponseError(void* request, int status, const std::string& statusText);
    static bool OnResponse(void* request, int status, uint64_t expectedLength, const char* headerText);
    static bool OnData(void* request, const uint8_t* bytes, size_t length);
    static void OnFinish(void* request);
    static void OnFail(void* request, const std::string& description);
    static void OnUploadProgress(void* request, int64_t written, int64_t toWrite);

private:
    void StartConnection(const char* postData, int64_t postLength, const WWWHeaders& headers);

    std::shared_ptr<QuarnWWWConnectionDelegate> m_Delegate;
    std::string m_RequestURL;
    std::string m_TransferError;
};

// The lock of the live-request list (recursive).
Mutex& LiveWWWMutex();
// The live request that is this user data, or null. Call with LiveWWWMutex held.
iPhoneWWW* LookupLiveWWW(void* userData);
// Live requests (tests and leak checks).
size_t GetLiveWWWCount();

// The reason phrase of an HTTP status ("Not Found" for 404); "Unknown" for a
// status without one.
const char* GetHTTPStatusText(int status);
