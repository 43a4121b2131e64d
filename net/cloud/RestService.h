#pragma once
#include "net/WWW.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace QuarnEngine
{
namespace CloudWebService
{
// Header maps of the cloud services: response keys are kept in ASCII upper
// case (ParseResponseHeaders).
typedef WWWHeaders HeaderMap;

// The one HTTP request of a cloud service handler at a time.
class IRestService
{
public:
    virtual void Close() = 0;
    virtual bool Start(const std::string& url, const HeaderMap& headers, const void* body, uint64_t bodyLength) = 0;
    virtual bool IsDone() = 0;
    virtual const uint8_t* GetResponse(uint64_t* length) = 0;
    virtual bool ParseResponse(HeaderMap* headers, int* status) = 0;
    // Whether the response body has stopped changing. A request is done as
    // soon as an error status arrives, while the error's body may still be
    // arriving; the body is read once this is true.
    virtual bool IsTransferFinished() { return true; }
    virtual ~IRestService() {}
};

// IRestService over a WWW request, which it holds one reference of.
class RestService : public IRestService
{
public:
    RestService() : m_Request(nullptr) {}
    ~RestService() override { Close(); }
    RestService(const RestService&) = delete;
    RestService& operator=(const RestService&) = delete;

    // Releases the current request, if any.
    void Close() override;
    // Closes the current request and starts a new one: a POST of the body
    // when there is one, else a GET; not cached. True when it was created.
    bool Start(const std::string& url, const HeaderMap& headers, const void* body, uint64_t bodyLength) override;
    bool IsDone() override;
    // The response bytes and their count; null and 0 without a request.
    const uint8_t* GetResponse(uint64_t* length) override;
    // ParseResponseHeaders of the request's header text with its error text;
    // false without a request.
    bool ParseResponse(HeaderMap* headers, int* status) override;
    // The request's IsTransferFinished; true without a request.
    bool IsTransferFinished() override;

private:
    WWW* m_Request;
};

// Reads a response header text into the map. Its first line, when it begins
// with "HTTP", is the status line: its second word gives the status and the
// whole line goes under "STATUS". Every other line holding ": " gives a key
// (the text before the first ": ", in ASCII upper case) and its value; later
// lines replace earlier ones of the same key. With an error text the status
// is the error's leading number; without one a status still 0 becomes 200.
// True when the text had at least one non-empty line.
bool ParseResponseHeaders(const std::string& text, HeaderMap* headers, int* status, const char* errorText);

// Looks the name up as given, then in ASCII upper case. False for an empty map.
bool FindHeader(const HeaderMap& headers, const std::string& name, std::string* value);
} // namespace CloudWebService
} // namespace QuarnEngine
