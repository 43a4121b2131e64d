#include "net/WWW.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "files/AssetBundleLoading.h"
#include "files/WWWCached.h"
#include "files/WebStreamDecompressor.h"
#include <algorithm>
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
      m_Caching(caching), m_RefCount(1), m_WebStream(nullptr), m_StreamFedBytes(0), m_StreamState(0),
      m_ExpectedLength(0), m_StartTime(GetTimeSinceStartup()), m_ETA(0.0), m_DownloadComplete(false),
      m_ResponseReceived(false), m_AbortRequested(false)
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

const uint8_t* WWW::GetData()
{
    return m_Data.empty() ? nullptr : m_Data.data();
}

const uint8_t* WWW::GetPartialData()
{
    return GetData();
}

int WWW::GetSize()
{
    return int(m_Data.size());
}

int WWW::GetPartialSize()
{
    return GetSize();
}

double WWW::GetETA()
{
    return m_DownloadComplete ? 0.0 : m_ETA;
}

void WWW::Cancel()
{
    if (!m_DownloadComplete)
        m_AbortRequested = true;
}

float WWW::GetProgress()
{
    if (m_DownloadComplete)
        return 1.0f;
    if (m_ExpectedLength == 0)
        return 0.0f;
    return float(double(m_Data.size()) / double(m_ExpectedLength));
}

float WWW::GetUploadProgress()
{
    return m_ResponseReceived ? 1.0f : 0.0f;
}

std::string WWW::GetError()
{
    if (!m_Error.empty())
        return m_Error;
    if (m_WebStream != nullptr && m_WebStream->HasError())
    {
        m_Error = m_WebStream->GetError() + " URL: " + GetURL();
        return m_Error;
    }
    return std::string();
}

bool WWW::IsDownloadingDone()
{
    return m_DownloadComplete;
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
    if (m_DownloadComplete)
        return;
    if (length != 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Data.insert(m_Data.end(), bytes, bytes + length);
        m_ETA = CalculateEta(int64_t(m_Data.size()), int64_t(m_ExpectedLength), m_StartTime, GetTimeSinceStartup());
    }
    // A stop that was asked for takes effect now.
    if (m_AbortRequested)
        downloadComplete = true;
    m_DownloadComplete = downloadComplete;

    LockPartialData();
    if (m_StreamState == 0)
    {
        WebStreamHeader header;
        const int result = ParseWebStreamHeader(header, m_Data.data(), m_Data.data() + m_Data.size());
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
        }
    }
    if (m_StreamState == 1)
    {
        // The header bytes too go to the decompressor: it has seen none yet.
        m_WebStream->FeedData(m_Data.data() + m_StreamFedBytes, m_Data.size() - m_StreamFedBytes, downloadComplete);
        m_StreamFedBytes = m_Data.size();
    }
    UnlockPartialData();
}

void WWW::FeedResponse(uint64_t expectedLength, const char* headerText)
{
    m_ResponseReceived = true;
    m_ExpectedLength = expectedLength;
    if (headerText != nullptr)
        m_HeaderText = headerText;
}

double WWW::CalculateEta(int64_t received, int64_t expected, double startTime, double now)
{
    if (expected <= 0 || received <= 0)
        return 0.0;
    const double elapsed = std::max(now - startTime, 0.1);
    const double rate = double(received) / elapsed;
    const int64_t remaining = std::max<int64_t>(expected - received, 0);
    return double(remaining) / rate;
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
