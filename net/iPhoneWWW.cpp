#include "net/iPhoneWWW.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "files/WebStreamDecompressor.h"
#include "platform/ios/Host.h"
#include "platform/ios/RunLoop.h"
#include "platform/ios/URLConnection.h"
#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>

namespace
{
typedef std::list<iPhoneWWW*, LabelledAllocator<iPhoneWWW*>> LiveWWWList;

// Made on first use: the memory labels are assigned after static
// initialisation.
LiveWWWList& GetLiveWWWList()
{
    static LiveWWWList* list = new LiveWWWList(LabelledAllocator<iPhoneWWW*>(kMemNetwork));
    return *list;
}

const char* kTooLargeText = "The response is larger than 2147483647 bytes";
} // namespace

// Receives the connection's events on the main thread and reports them to
// its request through the callbacks. The connection keeps the delegate until
// the transfer ends or is cancelled; the request keeps it until it goes.
class QuarnWWWConnectionDelegate : public ios::URLConnectionDelegate,
                                   public std::enable_shared_from_this<QuarnWWWConnectionDelegate>
{
public:
    // The credentials in the URL are taken out of it; they answer the server's
    // first authentication challenge.
    QuarnWWWConnectionDelegate(const char* url, void* udata) : m_UserData(udata)
    {
        std::string stripped, error;
        if (ios::SplitURLCredentials(url, &stripped, &m_User, &m_Password, &error) && !m_User.empty())
            m_URL = stripped;
        else
            m_URL = url;
    }

    // Schedules the start on the main queue; false without a host.
    bool Schedule(const char* method, const WWWHeaders& headers, const char* body, size_t bodyLength)
    {
        ios::Host* host = ios::Host::Current();
        if (host == nullptr)
            return false;
        ios::URLRequest request;
        request.method = method;
        request.url = m_URL;
        request.user = m_User;
        request.password = m_Password;
        for (const auto& header : headers)
            request.headerFields.emplace_back(header.first, header.second);
        if (body != nullptr)
            request.body.assign(body, body + bodyLength);
        std::shared_ptr<QuarnWWWConnectionDelegate> self = shared_from_this();
        host->MainRunLoop().Post([self, request = std::move(request)] {
            std::shared_ptr<ios::URLConnection> connection = ios::URLConnection::Start(request, self);
            std::lock_guard<std::mutex> guard(self->m_Lock);
            self->m_Connection = connection;
        });
        return true;
    }

    const std::string& GetURL() const { return m_URL; }
    void RequestAbort() { m_ShouldAbort = true; }

    // Any thread: the transfer stops and the delegate lets go of it.
    void Cleanup()
    {
        std::shared_ptr<ios::URLConnection> connection;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            connection.swap(m_Connection);
        }
        if (connection != nullptr)
            connection->Cancel();
    }

    void DidSendBodyData(int64_t totalWritten, int64_t totalExpected) override
    {
        iPhoneWWW::OnUploadProgress(m_UserData, totalWritten, totalExpected);
    }

    void DidReceiveResponse(const ios::URLResponse& response) override
    {
        m_Status = 200;
        const char* headerText = nullptr;
        if (response.isHTTP)
        {
            m_Status = response.statusCode;
            char statusLine[128];
            std::snprintf(statusLine, sizeof(statusLine), "Status: HTTP/1.1 %d %s\n", m_Status,
                          GetHTTPStatusText(m_Status));
            m_ResponseHeader = statusLine;
            for (const auto& field : response.headerFields)
                m_ResponseHeader += field.first + ": " + field.second + "\n";
            headerText = m_ResponseHeader.c_str();
        }
        m_EstimatedLength = response.expectedContentLength > 0 ? uint64_t(response.expectedContentLength) : 0;
        if (response.isHTTP && (m_Status < 200 || m_Status >= 300))
            iPhoneWWW::OnResponseError(m_UserData, m_Status, GetHTTPStatusText(m_Status));
        if (!iPhoneWWW::OnResponse(m_UserData, m_Status, m_EstimatedLength, headerText))
            Stop();
    }

    void DidReceiveData(const uint8_t* bytes, size_t length) override
    {
        if (!iPhoneWWW::OnData(m_UserData, bytes, length) || m_ShouldAbort)
            Stop();
    }

    void DidFail(const std::string& description) override
    {
        iPhoneWWW::OnFail(m_UserData, description);
        FinishProcessing();
    }

    void DidFinishLoading() override { FinishProcessing(); }

private:
    // Cancels the connection and ends the request.
    void Stop()
    {
        Cleanup();
        iPhoneWWW::OnFinish(m_UserData);
    }

    void FinishProcessing()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Connection.reset();
        }
        iPhoneWWW::OnFinish(m_UserData);
    }

    void* m_UserData;
    std::mutex m_Lock; // guards m_Connection
    std::shared_ptr<ios::URLConnection> m_Connection;
    std::string m_URL;
    std::string m_User;
    std::string m_Password;
    std::string m_ResponseHeader;
    int m_Status = 200;
    uint64_t m_EstimatedLength = 0;
    std::atomic<bool> m_ShouldAbort{false};
};

Mutex& LiveWWWMutex()
{
    static Mutex mutex;
    return mutex;
}

iPhoneWWW* LookupLiveWWW(void* userData)
{
    for (iPhoneWWW* request : GetLiveWWWList())
        if (request == userData)
            return request;
    return nullptr;
}

size_t GetLiveWWWCount()
{
    Mutex::AutoLock lock(LiveWWWMutex());
    return GetLiveWWWList().size();
}

iPhoneWWW::iPhoneWWW(const char* url, const char* postData, int64_t postLength, const WWWHeaders& headers,
                     bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc)
    : WWW(url, caching, versionLow, versionHigh, crc), m_RequestURL(url)
{
    m_Headers = headers;
    {
        Mutex::AutoLock lock(LiveWWWMutex());
        GetLiveWWWList().push_back(this);
    }
    StartConnection(postData, postLength, headers);
}

void iPhoneWWW::StartConnection(const char* postData, int64_t postLength, const WWWHeaders& headers)
{
    m_StartTime = GetTimeSinceStartup();
    m_Delegate = std::make_shared<QuarnWWWConnectionDelegate>(m_URL.c_str(), this);
    m_RequestURL = m_Delegate->GetURL();
    bool scheduled;
    if (postData != nullptr && postLength > 0)
    {
        WWWHeaders postHeaders = headers;
        postHeaders["Content-Length"] = std::to_string(postLength);
        scheduled = m_Delegate->Schedule("POST", postHeaders, postData, size_t(postLength));
    }
    else
        scheduled = m_Delegate->Schedule("GET", headers, nullptr, 0);
    if (!scheduled)
    {
        Mutex::AutoLock lock(LiveWWWMutex());
        m_TransferError = "There is no device host to carry out the request";
        Feed(true);
    }
}

iPhoneWWW::~iPhoneWWW()
{
    {
        Mutex::AutoLock lock(LiveWWWMutex());
        GetLiveWWWList().remove(this);
    }
    m_Delegate->Cleanup();
}

void iPhoneWWW::LockPartialData()
{
    LiveWWWMutex().Lock();
}

void iPhoneWWW::UnlockPartialData()
{
    LiveWWWMutex().Unlock();
}

void iPhoneWWW::Cancel()
{
    if (!m_Done)
        m_Delegate->RequestAbort();
}

std::string iPhoneWWW::GetError()
{
    Mutex::AutoLock lock(LiveWWWMutex());
    if (!m_TransferError.empty())
        return m_TransferError;
    return WWW::GetError();
}

std::string iPhoneWWW::GetResponseHeaders()
{
    Mutex::AutoLock lock(LiveWWWMutex());
    return m_HeaderText;
}

uint64_t iPhoneWWW::GetExpectedSize()
{
    if (const uint64_t expected = m_ExpectedLength)
        return expected;
    Mutex::AutoLock lock(LiveWWWMutex());
    WebStreamDecompressor* stream = GetWebStream();
    if (stream != nullptr && stream->IsHeaderParsed())
        return stream->GetHeader().completeFileSize;
    return 0;
}

void iPhoneWWW::OnResponseError(void* request, int status, const std::string& statusText)
{
    Mutex::AutoLock lock(LiveWWWMutex());
    iPhoneWWW* www = LookupLiveWWW(request);
    if (www == nullptr)
        return;
    www->m_Done = true;
    char number[16];
    std::snprintf(number, 9, "%d: ", status);
    www->m_TransferError = std::string(number) + statusText;
}

bool iPhoneWWW::OnResponse(void* request, int, uint64_t expectedLength, const char* headerText)
{
    Mutex::AutoLock lock(LiveWWWMutex());
    iPhoneWWW* www = LookupLiveWWW(request);
    if (www == nullptr)
        return true;
    www->FeedResponse(expectedLength, headerText);
    if (!ExceedsSizeLimit(expectedLength))
        return true;
    if (www->m_TransferError.empty())
        www->m_TransferError = kTooLargeText;
    return false;
}

bool iPhoneWWW::OnData(void* request, const uint8_t* bytes, size_t length)
{
    Mutex::AutoLock lock(LiveWWWMutex());
    iPhoneWWW* www = LookupLiveWWW(request);
    if (www == nullptr)
        return true;
    return www->FeedWebStream(bytes, length, false);
}

void iPhoneWWW::OnFinish(void* request)
{
    Mutex::AutoLock lock(LiveWWWMutex());
    iPhoneWWW* www = LookupLiveWWW(request);
    if (www == nullptr)
        return;
    www->m_Done = true;
    www->Feed(true);
}

void iPhoneWWW::OnFail(void* request, const std::string& description)
{
    Mutex::AutoLock lock(LiveWWWMutex());
    iPhoneWWW* www = LookupLiveWWW(request);
    if (www == nullptr)
        return;
    www->m_TransferError = description;
}

void iPhoneWWW::OnUploadProgress(void* request, int64_t written, int64_t toWrite)
{
    Mutex::AutoLock lock(LiveWWWMutex());
    iPhoneWWW* www = LookupLiveWWW(request);
    if (www == nullptr || toWrite <= 0)
        return;
    www->m_UploadProgress = double(float(written) / float(toWrite));
}

const char* GetHTTPStatusText(int status)
{
    static const struct
    {
        int status;
        const char* text;
    } kTexts[] = {
        {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
        {203, "Non-Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
        {206, "Partial Content"}, {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"},
        {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"},
        {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"},
        {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
        {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
        {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"}, {422, "Unprocessable Entity"}, {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    };
    for (const auto& entry : kTexts)
        if (entry.status == status)
            return entry.text;
    return "Unknown";
}
