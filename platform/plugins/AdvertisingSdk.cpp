/*
 * Stands in for an advertising network with scripted answers and a pump counter. Start opens the
 * gate; a cache or show request is written to the call record and, once started, goes through
 * Expect, which turns it into an entry of m_Pending. Pump counts those entries down and hands the
 * due ones to the subscribed listeners. A scripted answer or a new pump count has to be set before
 * the request it shapes.
 */
#include "platform/plugins/AdvertisingSdk.h"
#include "platform/ios/FileManager.h"
#include <cstdio>
#include <sstream>
#include <string>

namespace plugins
{
namespace
{
AdvertisingSdk*& Current()
{
    static AdvertisingSdk* s_Current = nullptr;
    return s_Current;
}

// The carriage return counts as blank because std::getline cuts at the line feed alone, so a file
// with CRLF line ends leaves one behind. Text made of blanks alone gives an empty string.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Configuration files are a few lines; anything larger is not one.
constexpr std::streamoff kMaxConfigBytes = 64 * 1024;
} // namespace

AdvertisingCredentials AdvertisingSdk::ReadCredentials(const std::string& configFile, const LogSink& log)
{
    // Returns fresh empty credentials, so pairs read before the bad line are dropped too.
    auto refuse = [&](const char* why) {
        if (log)
            log("Advertising: the configuration " + configFile + " " + why + "; advertising is off");
        return AdvertisingCredentials{};
    };
    // Read through the device layer: what is no regular file (a FIFO, a
    // device, a folder) is refused at once for what it is, never waited on.
    std::string contents, reason;
    switch (ios::ReadRegularFile(configFile, uint64_t(kMaxConfigBytes), &contents, &reason))
    {
    case ios::FileReadOutcome::Read:
        break;
    case ios::FileReadOutcome::NotARegularFile:
        return refuse(("is " + reason).c_str());
    case ios::FileReadOutcome::TooLarge:
        return refuse("is too large");
    default:
        return AdvertisingCredentials{};
    }
    std::istringstream in(contents);
    AdvertisingCredentials credentials;
    std::string line;
    while (std::getline(in, line))
    {
        // Without a '#', find gives npos and substr keeps the whole line. 'app_id = abc # test'
        // becomes 'app_id = abc', so a value cannot hold a '#' itself.
        const std::string text = Trimmed(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        // The first equals sign splits the line, so 'app_id = a=b' gives the value 'a=b'. A key
        // given twice keeps its last value.
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            return refuse("has a line without \"=\"");
        const std::string key = Trimmed(text.substr(0, equals));
        const std::string value = Trimmed(text.substr(equals + 1));
        if (key == "app_id")
            credentials.appId = value;
        else if (key == "app_signature")
            credentials.appSignature = value;
        else
            return refuse("has an unknown key");
    }
    return credentials;
}

AdvertisingSdk& AdvertisingSdk::Get()
{
    static AdvertisingSdk s_Own;
    return Current() != nullptr ? *Current() : s_Own;
}

// The pointer is not owned, so the object has to outlive its use here. Null brings back the
// built-in instance.
void AdvertisingSdk::SetCurrent(AdvertisingSdk* sdk) { Current() = sdk; }

void AdvertisingSdk::Start(const std::string& appId, const std::string& appSignature,
                           bool requestInterstitialsInFirstSession)
{
    m_Started = true;
    m_AppId = appId;
    m_AppSignature = appSignature;
    m_Calls.push_back("start " + appId + " " + (requestInterstitialsInFirstSession ? "1" : "0"));
}

// Takes one scripted answer per request, in the order they were set; without one the request
// succeeds after the given pumps. Only kHoldBack replaces that pump count.
void AdvertisingSdk::Expect(Kind kind, const std::string& location, int pumps)
{
    Answer answer = Answer::kAnswer;
    std::string text;
    if (!m_NextAnswers.empty())
    {
        answer = m_NextAnswers.front().first;
        text = m_NextAnswers.front().second.first;
        if (answer == Answer::kHoldBack)
            pumps = m_NextAnswers.front().second.second;
        m_NextAnswers.pop_front();
    }
    if (answer == Answer::kNever)
        return;
    m_Pending.push_back({kind, answer == Answer::kFail, location, text, pumps});
}

void AdvertisingSdk::CacheInterstitial(const std::string& location)
{
    m_Calls.push_back("cache " + location);
    // Nothing answers an SDK that was never started.
    if (m_Started)
        Expect(kCached, location, m_CachePumps);
}

void AdvertisingSdk::ShowInterstitial(const std::string& location)
{
    m_Calls.push_back("show " + location);
    if (m_Started)
        Expect(kFinished, location, m_ShowPumps);
}

// Works in two passes: due entries leave m_Pending first, then the listeners run. A listener may
// therefore make a new request, which waits for a later Pump. With pumpsLeft at 2, two pumps count
// down and the third delivers.
void AdvertisingSdk::Pump()
{
    std::vector<Pending> due;
    for (auto it = m_Pending.begin(); it != m_Pending.end();)
    {
        if (it->pumpsLeft > 0)
        {
            --it->pumpsLeft;
            ++it;
        }
        else
        {
            due.push_back(*it);
            it = m_Pending.erase(it);
        }
    }
    for (const Pending& pending : due)
    {
        // A copy for each answer lets a listener subscribe or unsubscribe while it is called; the
        // change counts from the next answer on.
        const std::vector<std::pair<int, Listener>> listeners = m_Listeners;
        for (const auto& [id, listener] : listeners)
        {
            if (pending.kind == kCached && pending.failed)
            {
                if (listener.interstitialFailedToLoad)
                    listener.interstitialFailedToLoad(pending.location, pending.error);
            }
            else if (pending.kind == kCached)
            {
                if (listener.interstitialCached)
                    listener.interstitialCached(pending.location);
            }
            // A show always ends; a failed one ends as closed.
            else if (listener.interstitialFinished)
                listener.interstitialFinished(pending.location, pending.failed ? FinishReason::kClosed : m_Reason);
        }
    }
}

int AdvertisingSdk::Subscribe(Listener listener)
{
    const int id = m_NextListener++;
    m_Listeners.emplace_back(id, std::move(listener));
    return id;
}

void AdvertisingSdk::Unsubscribe(int id)
{
    for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it)
        if (it->first == id)
        {
            m_Listeners.erase(it);
            return;
        }
}

// The pump counts apply to requests made afterwards, but the reason is read at delivery and so
// reaches shows already pending.
void AdvertisingSdk::SetTiming(int cachePumps, int showPumps, FinishReason reason)
{
    m_CachePumps = cachePumps;
    m_ShowPumps = showPumps;
    m_Reason = reason;
}

void AdvertisingSdk::SetNextAnswer(Answer answer, const std::string& failText, int pumps)
{
    m_NextAnswers.emplace_back(answer, std::make_pair(failText, pumps));
}

// m_NextListener keeps counting, so an id from before the reset never matches a listener added
// later.
void AdvertisingSdk::Reset()
{
    m_Started = false;
    m_AppId.clear();
    m_AppSignature.clear();
    m_CachePumps = m_ShowPumps = 0;
    m_Reason = FinishReason::kDismissed;
    m_Calls.clear();
    m_NextAnswers.clear();
    m_Pending.clear();
    m_Listeners.clear();
}
} // namespace plugins
