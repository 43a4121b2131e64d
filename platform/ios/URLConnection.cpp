/*
 * Loads URLs with libcurl on one service thread and reports to a delegate through the host's main
 * run loop. Start sets up an easy handle inside a Transfer and hands it to URLService, whose
 * thread drives the transfers through a multi handle. The libcurl callbacks run on that thread and
 * turn what they receive into posted events: the response, then its data, then the finish, with a
 * failure reported just before the finish. Cancelling sets a flag that the callbacks, the service
 * loop and the posted events each check, so the events still waiting are dropped.
 */
#include "platform/ios/URLConnection.h"
#include "platform/ios/Host.h"
#include "platform/ios/RunLoop.h"
#include <curl/curl.h>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <strings.h>
#include <thread>

namespace ios
{
namespace
{
// The platform's request time-out: a transfer that receives nothing for this
// long fails.
constexpr long kIdleTimeoutSeconds = 60;
constexpr long kMaxRedirects = 16;

// Global setup has to come before other libcurl use. Start, SplitURLCredentials and the service
// all call this, possibly from different threads, so call_once lets one of them do it while the
// others wait.
void InitializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

std::string TrimSpace(const std::string& text)
{
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}
} // namespace

// What one request needs while it runs. libcurl holds raw pointers to this object, its error
// buffer and its header list, so it must stay at one address: it is passed around by unique_ptr
// and never copied.
struct URLConnection::Transfer
{
    std::shared_ptr<URLConnection> connection;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    // The fields of the response being received; a new status line starts
    // them afresh (interim, redirect and challenged responses come first).
    HeaderFields fields;
    bool responseDelivered = false;
    // Starts at -1 so that a first report of 0 bytes sent still counts as a change.
    curl_off_t lastUploaded = -1;

    ~Transfer()
    {
        // The easy handle goes first because it still refers to the header list, which libcurl
        // does not copy.
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (headers != nullptr)
            curl_slist_free_all(headers);
    }

    // Posts an event; it reaches the delegate only while the connection is
    // not cancelled.
    void Post(std::function<void(URLConnectionDelegate&)> event)
    {
        // The event holds the connection itself, since the Transfer may be gone when the run loop
        // gets to it. The cancelled flag is read when the event runs, so a cancel also stops
        // events posted earlier.
        std::shared_ptr<URLConnection> target = connection;
        target->m_Loop.Post([target, event = std::move(event)] {
            if (!target->IsCancelled())
                event(*target->m_Delegate);
        });
    }

    // Called at the first body bytes and again when the transfer succeeds, so a response without a
    // body is reported too. The flag keeps it to one report.
    void DeliverResponse()
    {
        if (responseDelivered)
            return;
        responseDelivered = true;
        URLResponse response;
        const char* scheme = nullptr;
        curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme);
        response.isHTTP = scheme != nullptr && (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.statusCode = int(status);
        // libcurl answers -1 when the length is not known.
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.expectedContentLength = length;
        if (response.isHTTP)
            response.headerFields = fields;
        Post([response](URLConnectionDelegate& delegate) { delegate.DidReceiveResponse(response); });
    }

    // Receives one header line per call. "Content-Type: text/html" is stored as "Content-Type" and
    // "text/html"; the blank line that ends the headers has no colon and is passed over. Returning
    // a count other than the length makes libcurl abort, which is how a cancel takes effect here.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        Transfer* self = static_cast<Transfer*>(user);
        const size_t length = size * count;
        if (self->connection->IsCancelled())
            return 0;
        std::string line(data, length);
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            self->fields.clear();
            return length;
        }
        const size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0)
            self->fields.emplace_back(line.substr(0, colon), TrimSpace(line.substr(colon + 1)));
        return length;
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        Transfer* self = static_cast<Transfer*>(user);
        const size_t length = size * count;
        if (self->connection->IsCancelled())
            return 0;
        // Must come before the data is posted, so that the delegate learns of the response first.
        self->DeliverResponse();
        if (length != 0)
        {
            // libcurl's buffer is valid only during this call, so the event carries a copy.
            std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + length);
            self->Post([bytes = std::move(bytes)](URLConnectionDelegate& delegate) {
                delegate.DidReceiveData(bytes.data(), bytes.size());
            });
        }
        return length;
    }

    // libcurl calls this again and again, even when nothing has moved, so an event is posted only
    // when the uploaded count changes. With nothing to upload the total is 0 and none is posted. A
    // result other than 0 aborts the transfer.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        Transfer* self = static_cast<Transfer*>(user);
        if (self->connection->IsCancelled())
            return 1;
        if (!self->responseDelivered && uploadTotal > 0 && uploaded != self->lastUploaded)
        {
            self->lastUploaded = uploaded;
            self->Post([uploaded, uploadTotal](URLConnectionDelegate& delegate) {
                delegate.DidSendBodyData(uploaded, uploadTotal);
            });
        }
        return 0;
    }
};

// The service thread and its multi handle. Transfers are handed over through
// a locked list; cancelled ones are dropped at the next turn.
class URLService
{
public:
    // Makes the service at first use, and makes a new one when a request follows Stop.
    static URLService& Get()
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        if (s_Service == nullptr)
            s_Service = new URLService();
        return *s_Service;
    }

    static void Stop()
    {
        URLService* service;
        {
            std::lock_guard<std::mutex> guard(s_Lock);
            service = s_Service;
            s_Service = nullptr;
        }
        // Deleted outside the lock, because the destructor waits for the thread and would block
        // other callers of Get and WakeRunning meanwhile.
        delete service;
    }

    void Add(std::unique_ptr<URLConnection::Transfer> transfer)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Incoming.push_back(std::move(transfer));
        // Ends the thread's poll early, so the transfer need not wait for the poll to time out.
        curl_multi_wakeup(m_Multi);
    }

    void Wake() { curl_multi_wakeup(m_Multi); }

    // Doesn't create a service just to wake it. The lock is held during the wake, so Stop can't
    // take the service away and delete it in between.
    static void WakeRunning()
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        if (s_Service != nullptr)
            s_Service->Wake();
    }

private:
    URLService()
    {
        InitializeCurlOnce();
        // Must exist before the thread starts, as Run uses it at once.
        m_Multi = curl_multi_init();
        m_Thread = std::thread([this] { Run(); });
    }

    // The order matters: the thread is stopped and joined before its list is touched, and the easy
    // handles leave the multi handle before they are destroyed and before it is cleaned up.
    // Transfers still running or waiting get no failure or finish event.
    ~URLService()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Stop = true;
        }
        curl_multi_wakeup(m_Multi);
        m_Thread.join();
        for (auto& transfer : m_Running)
            curl_multi_remove_handle(m_Multi, transfer->easy);
        m_Running.clear();
        m_Incoming.clear();
        curl_multi_cleanup(m_Multi);
    }

    // Erasing destroys the Transfer and its easy handle, so the handle has to leave the multi
    // handle first.
    void Remove(std::list<std::unique_ptr<URLConnection::Transfer>>::iterator it)
    {
        curl_multi_remove_handle(m_Multi, (*it)->easy);
        m_Running.erase(it);
    }

    // Each turn takes in new transfers, drops cancelled ones, lets libcurl work, reports what
    // ended and then waits.
    void Run()
    {
        for (;;)
        {
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                if (m_Stop)
                    return;
                for (auto& transfer : m_Incoming)
                {
                    curl_multi_add_handle(m_Multi, transfer->easy);
                    m_Running.push_back(std::move(transfer));
                }
                m_Incoming.clear();
            }
            for (auto it = m_Running.begin(); it != m_Running.end();)
            {
                // Taken before Remove, which invalidates the iterator of the erased element.
                auto next = std::next(it);
                if ((*it)->connection->IsCancelled())
                    Remove(it);
                it = next;
            }
            int running = 0;
            curl_multi_perform(m_Multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_Multi, &left))
            {
                if (message->msg != CURLMSG_DONE)
                    continue;
                for (auto it = m_Running.begin(); it != m_Running.end(); ++it)
                {
                    URLConnection::Transfer& transfer = **it;
                    if (transfer.easy != message->easy_handle)
                        continue;
                    // Copied out now, because the message is no longer valid once its handle is
                    // removed from the multi handle.
                    const CURLcode result = message->data.result;
                    if (result == CURLE_OK)
                        transfer.DeliverResponse();
                    else if (!transfer.connection->IsCancelled())
                    {
                        // The error buffer has the more exact text when libcurl filled it;
                        // otherwise the general text for the code is used.
                        const std::string text =
                            transfer.errorText[0] != 0 ? transfer.errorText : curl_easy_strerror(result);
                        transfer.Post([text](URLConnectionDelegate& delegate) { delegate.DidFail(text); });
                    }
                    // Posted after success and failure alike, so the delegate can treat it as the
                    // last event.
                    transfer.Post([](URLConnectionDelegate& delegate) { delegate.DidFinishLoading(); });
                    Remove(it);
                    break;
                }
            }
            // Returns early on socket activity or a wake-up; otherwise the loop turns again after
            // 100 ms.
            curl_multi_poll(m_Multi, nullptr, 0, 100, nullptr);
        }
    }

    static std::mutex s_Lock;
    static URLService* s_Service;

    CURLM* m_Multi = nullptr;
    std::thread m_Thread;
    // Guards m_Stop and m_Incoming. m_Running needs no lock: only the service thread uses it until
    // the destructor has joined that thread.
    std::mutex m_Lock;
    bool m_Stop = false;
    std::vector<std::unique_ptr<URLConnection::Transfer>> m_Incoming;
    std::list<std::unique_ptr<URLConnection::Transfer>> m_Running;
};

std::mutex URLService::s_Lock;
URLService* URLService::s_Service = nullptr;

URLConnection::URLConnection(RunLoop& loop, std::shared_ptr<URLConnectionDelegate> delegate)
    : m_Loop(loop), m_Delegate(std::move(delegate))
{
}

// The exchange lets only the first call wake the service, which then drops the transfer at its
// next turn.
void URLConnection::Cancel()
{
    if (!m_Cancelled.exchange(true))
        URLService::WakeRunning();
}

// Returns without waiting for the transfer, or null when no host runs. The results arrive as
// events on the host's main run loop.
std::shared_ptr<URLConnection> URLConnection::Start(const URLRequest& request,
                                                    std::shared_ptr<URLConnectionDelegate> delegate)
{
    Host* host = Host::Current();
    if (host == nullptr)
        return nullptr;
    InitializeCurlOnce();
    auto connection = std::make_shared<URLConnection>(host->MainRunLoop(), std::move(delegate));
    auto transfer = std::make_unique<Transfer>();
    transfer->connection = connection;
    CURL* easy = curl_easy_init();
    transfer->easy = easy;

    // A text that is no URL ends the transfer with the parser's error.
    std::string url, user, password, error;
    // On failure the transfer never reaches the service and is destroyed on return, yet the
    // delegate gets the same pair of events as for a failed load.
    if (!SplitURLCredentials(request.url, &url, &user, &password, &error))
    {
        transfer->Post([error](URLConnectionDelegate& d) { d.DidFail(error); });
        transfer->Post([](URLConnectionDelegate& d) { d.DidFinishLoading(); });
        return connection;
    }

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    // Keeps libcurl from using signals, which don't suit transfers on a thread of their own.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A file may be asked for directly, but a redirect can't lead to one.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kIdleTimeoutSeconds);
    // Gives up when the speed stays below 1 byte per second for the idle time. The total time has
    // no limit, so a slow but moving transfer goes on.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kIdleTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    // Without this libcurl never calls the progress function, and a cancel during a silent stretch
    // would go unnoticed there.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    // The credential answers the first challenge only: with more than one
    // method allowed, libcurl asks the server first and sends it only then.
    if (!request.user.empty() || !user.empty())
    {
        // The pair is taken whole from one source, and the request's user outranks the URL's. A
        // request user with an empty password therefore sends no credential, even when the URL
        // holds a full pair.
        const std::string& u = request.user.empty() ? user : request.user;
        const std::string& p = request.user.empty() ? password : request.password;
        if (!u.empty() && !p.empty())
        {
            curl_easy_setopt(easy, CURLOPT_USERNAME, u.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, p.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        }
    }

    // Anything but GET is set up as a POST with a body; a method such as PUT then only replaces
    // the verb.
    const bool hasBody = !EqualsIgnoringCase(request.method, "GET");
    if (hasBody)
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size must be set before the body is copied: libcurl copies that many bytes, where it
        // would otherwise stop at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
        if (!EqualsIgnoringCase(request.method, "POST"))
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    else
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);

    for (const auto& field : request.headerFields)
    {
        // libcurl writes the body's length itself.
        if (EqualsIgnoringCase(field.first, "Content-Length"))
            continue;
        // An empty value is written "Name;" for libcurl.
        const std::string line = field.second.empty() ? field.first + ";" : field.first + ": " + field.second;
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    }
    // The body goes out at once, without waiting for an interim answer.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    // The service thread may use the handle from here on, so all options have to be set by now.
    URLService::Get().Add(std::move(transfer));
    return connection;
}

// Splits a URL into its address without credentials and the decoded user and password, so a
// password written "p%40s" comes out as "p@s". Schemes libcurl doesn't support pass the parser
// here; the protocol list set in Start refuses them later. On failure only the error text is
// written or the address is left unset.
bool SplitURLCredentials(const std::string& url, std::string* withoutCredentials, std::string* user,
                         std::string* password, std::string* error)
{
    InitializeCurlOnce();
    CURLU* handle = curl_url();
    CURLUcode code = curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (code != CURLUE_OK)
    {
        *error = curl_url_strerror(code);
        curl_url_cleanup(handle);
        return false;
    }
    // A part the URL lacks makes the query fail, which leaves the output empty rather than holding
    // an old value.
    auto take = [&](CURLUPart part, std::string* out) {
        char* text = nullptr;
        out->clear();
        if (curl_url_get(handle, part, &text, CURLU_URLDECODE) == CURLUE_OK && text != nullptr)
            *out = text;
        curl_free(text);
    };
    take(CURLUPART_USER, user);
    take(CURLUPART_PASSWORD, password);
    // Setting a part to null removes it, so the URL read back below no longer carries it.
    curl_url_set(handle, CURLUPART_USER, nullptr, 0);
    curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
    char* text = nullptr;
    code = curl_url_get(handle, CURLUPART_URL, &text, 0);
    if (code != CURLUE_OK)
    {
        *error = curl_url_strerror(code);
        curl_url_cleanup(handle);
        return false;
    }
    *withoutCredentials = text;
    curl_free(text);
    curl_url_cleanup(handle);
    return true;
}

// Waits for the service thread to end. A later Start brings up a new service.
void StopURLLoading()
{
    URLService::Stop();
}
}
