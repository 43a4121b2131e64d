#include "net/WWW.h"
#include "core/memory/MemoryManager.h"
#include "files/AssetBundleLoading.h"
#include "files/WWWCached.h"
#include "files/WebStreamDecompressor.h"
#include <cstring>

WWW* WWW::Create(const std::string& url, const char* postData, size_t postLength, const HeaderMap& headers,
                 bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc)
{
    (void)postData;
    (void)postLength;
    WWW* request = QuarnNew<WWW>(kMemFile, url, caching, versionLow, versionHigh, crc);
    request->m_Headers = headers;
    if (strncasecmp(url.c_str(), "http", 4) == 0)
        request->m_Headers["X-Quarn-Version"] = "5.1.3p2";
    return request;
}

WWW::WWW(const std::string& url, bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc)
    : m_URL(url), m_Priority(2), m_VersionLow(versionLow), m_VersionHigh(versionHigh), m_ExpectedCRC(crc),
      m_Caching(caching), m_RefCount(1), m_WebStream(nullptr), m_StreamState(0), m_DownloadComplete(false)
{
}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        QuarnDelete(this, kMemFile);
}

float WWW::GetProgress()
{
    return IsDone() ? 1.0f : 0.0f;
}

std::string WWW::GetError()
{
    if (!m_Error.empty())
        return m_Error;
    if (m_WebStream != nullptr && m_WebStream->HasError())
        return m_WebStream->GetError();
    return std::string();
}

void WWW::BlockUntilDone()
{
    if (m_WebStream != nullptr && m_DownloadComplete)
        m_WebStream->StopThreadAndUpdate();
}

bool WWW::IsCaching() const
{
    return m_WebStream != nullptr ? m_WebStream->HasCacheURL() : m_Caching;
}

void WWW::SetPriority(int priority)
{
    m_Priority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->SetThreadPriority(priority);
}

bool WWW::IsDone()
{
    return m_WebStream != nullptr ? m_WebStream->IsDone() : m_DownloadComplete;
}

void WWW::FeedWebStream(const void* data, size_t length, bool downloadComplete)
{
    if (m_StreamState == 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_HeaderBytes.insert(m_HeaderBytes.end(), bytes, bytes + length);
        WebStreamHeader header;
        const int result =
            ParseWebStreamHeader(header, m_HeaderBytes.data(), m_HeaderBytes.data() + m_HeaderBytes.size());
        if (result == kWebStreamInvalid || (result == kWebStreamNeedMoreData && downloadComplete))
            m_StreamState = 2;
        else if (result == kWebStreamParsed)
        {
            m_StreamState = 1;
            m_WebStream = QuarnNew<WebStreamDecompressor>(kMemFile, m_Caching ? m_URL : std::string(), m_VersionLow,
                                                          m_VersionHigh, m_ExpectedCRC);
            m_WebStream->Retain();
            if (m_Priority != 2)
                m_WebStream->SetThreadPriority(m_Priority);
            // Everything so far goes in at once: it all is new to the stream.
            m_WebStream->FeedData(m_HeaderBytes.data(), m_HeaderBytes.size(), downloadComplete);
            m_HeaderBytes.clear();
            m_HeaderBytes.shrink_to_fit();
            m_DownloadComplete = downloadComplete;
            return;
        }
    }
    else if (m_StreamState == 1)
        m_WebStream->FeedData(data, length, downloadComplete);
    m_DownloadComplete = m_DownloadComplete || downloadComplete;
}

AssetBundle* WWW::GetAssetBundle()
{
    if (!IsDone())
        return nullptr;
    if (m_WebStream != nullptr)
        m_WebStream->StopThreadAndUpdate();
    if (GetRequestKind() == kCachedRequest)
        return static_cast<WWWCached*>(this)->GetCachedAssetBundle();
    return ExtractAssetBundle(m_WebStream, GetURL(), true);
}
