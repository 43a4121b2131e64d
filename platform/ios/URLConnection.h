#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ios
{
class RunLoop;

// Header fields in the order they were given or received.
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// What to load: method, URL, header fields and body. Protocols http, https
// and file; redirects are followed to http and https only; TLS peers and host
// names are always verified; a transfer that receives nothing for 60 seconds
// fails; no cookies are kept.
struct URLRequest
{
    std::string method = "GET";
    std::string url;
    HeaderFields headerFields;
    // Sent with its own "Content-Length" (a field of that name is not passed
    // on) when the method is not GET.
    std::vector<uint8_t> body;
    // The credential for the server's first authentication challenge. It is
    // not sent before the server asks; a second challenge ends the transfer
    // with that response.
    std::string user;
    std::string password;
};

struct URLResponse
{
    bool isHTTP = false;
    int statusCode = 0;
    // -1 when unknown.
    int64_t expectedContentLength = -1;
    // The final response's fields (after redirects and challenges).
    HeaderFields headerFields;
};

// Receives a connection's events, on the main run loop, in order: upload
// progress, the response, data, then a failure (optional) and the finish.
class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void DidSendBodyData(int64_t totalWritten, int64_t totalExpected) = 0;
    virtual void DidReceiveResponse(const URLResponse& response) = 0;
    virtual void DidReceiveData(const uint8_t* bytes, size_t length) = 0;
    virtual void DidFail(const std::string& description) = 0;
    virtual void DidFinishLoading() = 0;
};

// One transfer of the host's URL loading service: a libcurl multi handle
// driven by a service thread; events are posted to the main run loop.
class URLConnection
{
public:
    // Starts the transfer from the running host's main run loop (call it on
    // the main thread). The connection keeps the delegate until it is
    // cancelled or finished. Null without a running host.
    static std::shared_ptr<URLConnection> Start(const URLRequest& request,
                                                std::shared_ptr<URLConnectionDelegate> delegate);

    // Any thread. No event reaches the delegate after this returns, unless
    // one is being delivered on the main thread at this moment.
    void Cancel();
    bool IsCancelled() const { return m_Cancelled.load(); }

    struct Transfer;
    URLConnection(RunLoop& loop, std::shared_ptr<URLConnectionDelegate> delegate);

private:
    friend struct Transfer;
    friend class URLService;
    RunLoop& m_Loop;
    std::shared_ptr<URLConnectionDelegate> m_Delegate;
    std::atomic<bool> m_Cancelled{false};
};

// A URL split for loading: the URL without user and password (query and
// fragment kept) and the credential that was in it. False with the parser's
// error text when the text is no URL.
bool SplitURLCredentials(const std::string& url, std::string* withoutCredentials, std::string* user,
                         std::string* password, std::string* error);

// Stops the service thread and drops every transfer; the host calls it when
// it shuts down.
void StopURLLoading();
}
