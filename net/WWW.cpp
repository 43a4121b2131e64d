#include "net/WWW.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "files/AssetBundleLoading.h"
#include "files/WWWCached.h"
#include "files/WebStreamDecompressor.h"
#include "net/iPhoneWWW.h"
#include "scene/DelayedCallManager.h"
#include "scene/ManagerContext.h"
#include "scene/Object.h"
#include <algorithm>
#include <cstring>

namespace
{
WWW::RequestFactory* s_RequestFactory = nullptr;

bool HoldsLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

struct WaitRecord
{
    WWW* request;
    WWW::Continuation* continuation;
    void* userData;
    WWW::Cleanup* cleanup;
};

int MatchWaitRecord(void* callUserData, void* matchData)
{
    return callUserData == matchData ? 1 : 0;
}

void ReleaseWaitRecord(void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    if (record->request != nullptr)
        record->request->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    QuarnDelete(record, kMemNetwork);
}
} // namespace

WWW* WWW::Create(const char* url, const char* postData, int64_t postLength, const WWWHeaders& headers, bool caching,
                 uint64_t versionLow, uint64_t versionHigh, uint32_t crc)
{
    WWWHeaders copied;
    for (const auto& header : headers)
    {
        // A line break would end the header and start another one.
        if (HoldsLineBreak(header.first) || HoldsLineBreak(header.second))
        {
            ReportError(LogModeError, __LINE__, "A WWW header name or value holds a line break; the header is not sent");
            continue;
        }
        copied.insert(header);
    }
    if (std::strncmp(url, "http", 4) == 0)
        copied["X-Quarn-Version"] = "5.1.3p2";
    if (s_RequestFactory != nullptr)
        return s_RequestFactory(CreateArguments{url, postData, postLength, copied, caching, versionLow, versionHigh, crc});
    return QuarnNew<iPhoneWWW>(kMemNetwork, url, postData, postLength, copied, caching, versionLow, versionHigh, crc);
}

WWW::RequestFactory* WWW::SetRequestFactory(RequestFactory* factory)
{
    RequestFactory* previous = s_RequestFactory;
    s_RequestFactory = factory;
    return previous;
}

WWW::WWW(const std::string& url, bool caching, uint64_t versionLow, uint64_t versionHigh, uint32_t crc)
    : m_URL(url), m_Priority(2), m_VersionLow(versionLow), m_VersionHigh(versionHigh), m_ExpectedCRC(crc),
      m_Caching(caching), m_Done(false), m_ResponseReceived(false), m_ExpectedLength(0), m_ReceivedBytes(0),
      m_ETA(0.0), m_UploadProgress(0.0), m_StartTime(GetTimeSinceStartup()), m_RefCount(1), m_WebStream(nullptr),
      m_StreamFedBytes(0), m_StreamState(0), m_StreamFinished(false), m_TransferFinished(false), m_AbortRequested(false)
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
        QuarnDelete(this, kMemNetwork);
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
    return m_Done ? 0.0 : m_ETA.load();
}

void WWW::Cancel()
{
    if (!m_Done)
        m_AbortRequested = true;
}

float WWW::GetProgress()
{
    if (m_Done)
        return 1.0f;
    const uint64_t expected = m_ExpectedLength;
    if (expected == 0)
        return 0.0f;
    return float(double(m_ReceivedBytes) / double(expected));
}

float WWW::GetUploadProgress()
{
    return m_ResponseReceived ? 1.0f : float(m_UploadProgress.load());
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
    return m_Done;
}

void WWW::BlockUntilDone()
{
    if (m_WebStream != nullptr && m_StreamFinished)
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
    return m_WebStream != nullptr ? m_WebStream->IsDone() : m_Done.load();
}

bool WWW::FeedWebStream(const void* data, size_t length, bool downloadComplete)
{
    LockPartialData();
    if (m_StreamFinished)
    {
        UnlockPartialData();
        return true;
    }
    bool fits = true;
    if (length != 0 && ExceedsSizeLimit(uint64_t(m_Data.size()) + length))
    {
        m_Error = "The response is larger than 2147483647 bytes";
        fits = false;
        downloadComplete = true;
    }
    else if (length != 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Data.insert(m_Data.end(), bytes, bytes + length);
        m_ReceivedBytes = m_Data.size();
        m_ETA = CalculateEta(int64_t(m_Data.size()), int64_t(m_ExpectedLength.load()), m_StartTime,
                             GetTimeSinceStartup());
    }
    // A stop that was asked for takes effect now.
    if (m_AbortRequested)
        downloadComplete = true;
    if (downloadComplete)
        m_StreamFinished = true;

    if (m_StreamState == 0 && m_Data.empty())
    {
        // No bytes to judge yet; an end without any is no web stream.
        if (downloadComplete)
            m_StreamState = 2;
    }
    else if (m_StreamState == 0)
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
    // Readers may look at the data once the end shows.
    if (downloadComplete)
    {
        m_Done = true;
        m_TransferFinished.store(true, std::memory_order_release);
    }
    UnlockPartialData();
    return fits;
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

void WWW::CallWhenDone(WWW* request, Continuation* continuation, Object* behaviour, void* userData, Cleanup* cleanup)
{
    WaitRecord* record = QuarnNew<WaitRecord>(kMemNetwork, WaitRecord{request, continuation, userData, cleanup});
    if (request != nullptr)
        request->Retain();
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetManagerPtrFromTable(kDelayedCallManagerSlot));
    if (calls == nullptr)
    {
        // Nothing could poll the request: the wait ends unanswered.
        ReportError(LogModeError, __LINE__, "There is no delayed call manager: a wait for a WWW cannot run");
        ReleaseWaitRecord(record);
        return;
    }
    // Repeats once per frame from the next frame on, after Update and
    // LateUpdate; dropped with its clean-up when the behaviour is gone.
    calls->ScheduleCall(&PollWaitForDone, behaviour != nullptr ? behaviour->GetInstanceID() : 0, record,
                                         &ReleaseWaitRecord,
                                         DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame,
                                         0.0f, -1.0f);
}

void WWW::PollWaitForDone(Object* behaviour, void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    if (record->request != nullptr && !record->request->IsDone())
        return;
    record->continuation(behaviour, record->userData);
    GetDelayedCallManager().CancelCalls(behaviour != nullptr ? behaviour->GetInstanceID() : 0, &PollWaitForDone,
                                        &MatchWaitRecord, record);
}
