#pragma once
#include "core/memory/MemoryManager.h"
#include "net/WWW.h"
#include <string>
#include <vector>

// A request whose response and bytes the test hands over (FeedResponse,
// FeedWebStream) in place of a transfer.
class HandFedWWW : public WWW
{
public:
    HandFedWWW(const std::string& url, bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc)
        : WWW(url, caching, versionLow, versionHigh, crc)
    {
    }

    static HandFedWWW* New(const std::string& url)
    {
        return QuarnNew<HandFedWWW>(kMemNetwork, url, false, uint64_t(0), uint64_t(0), uint32_t(0));
    }

    // For WWW::SetRequestFactory: what Create would have made, fed by hand.
    static WWW* Factory(const WWW::CreateArguments& arguments)
    {
        HandFedWWW* request = QuarnNew<HandFedWWW>(kMemNetwork, std::string(arguments.url), arguments.caching,
                                                   arguments.versionLow, arguments.versionHigh, arguments.crc);
        request->m_Headers = arguments.headers;
        return request;
    }
};

// While it lives, WWW::Create hands out hand-fed requests.
class ScopedHandFedRequests
{
public:
    ScopedHandFedRequests() : m_Previous(WWW::SetRequestFactory(&HandFedWWW::Factory)) {}
    ~ScopedHandFedRequests() { WWW::SetRequestFactory(m_Previous); }
    ScopedHandFedRequests(const ScopedHandFedRequests&) = delete;
    ScopedHandFedRequests& operator=(const ScopedHandFedRequests&) = delete;

private:
    WWW::RequestFactory* m_Previous;
};

// For WWW::SetRequestFactory: hands out fed requests and keeps them, in the
// order they were made.
struct KeptHandFedRequests
{
    static std::vector<HandFedWWW*>& Made()
    {
        static std::vector<HandFedWWW*> made;
        return made;
    }
    static WWW* Factory(const WWW::CreateArguments& arguments)
    {
        auto* request = static_cast<HandFedWWW*>(HandFedWWW::Factory(arguments));
        Made().push_back(request);
        return request;
    }
};
