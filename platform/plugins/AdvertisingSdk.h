#pragma once
// The advertising SDK: started once with the game's credentials, it caches
// an interstitial advertisement on request and shows the cached one, and
// tells its listeners when an interstitial is cached, failed to load, or
// finished (dismissed, closed or clicked).
//
// Here no advertisement is fetched: a cache request answers cached after a
// number of pumps (or with a load failure), and a show answers finished
// after a number of pumps with a configured reason. Answers never arrive
// inside the call that caused them: they reach the listeners at a later
// Pump, which the game's binding calls once per frame on the main thread.
// The credentials are settings of the build, read from a configuration file
// at start-up; they are never logged and never kept in the call record,
// which shows the start with its app id only.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace plugins
{
struct AdvertisingCredentials
{
    std::string appId;
    std::string appSignature;
    bool Empty() const { return appId.empty(); }
};

class AdvertisingSdk
{
public:
    enum class FinishReason
    {
        kDismissed,
        kClosed,
        kClicked,
    };
    struct Listener
    {
        std::function<void(const std::string& location)> interstitialCached;
        std::function<void(const std::string& location, const std::string& error)> interstitialFailedToLoad;
        std::function<void(const std::string& location, FinishReason reason)> interstitialFinished;
    };
    enum class Answer
    {
        kAnswer,
        kFail,
        kHoldBack, // delivered only after the given number of further pumps
        kNever,
    };
    using LogSink = std::function<void(const std::string&)>;

    // Reads "app_id" and "app_signature" lines ("key = value"; "#" starts a
    // comment) from the configuration file. A missing file gives empty
    // credentials (advertising off) without a message; a file that cannot
    // be read as such gives empty credentials and one message naming the
    // file, never its values.
    static AdvertisingCredentials ReadCredentials(const std::string& configFile, const LogSink& log);

    static AdvertisingSdk& Get();
    static void SetCurrent(AdvertisingSdk* sdk);

    AdvertisingSdk() = default;
    AdvertisingSdk(const AdvertisingSdk&) = delete;
    AdvertisingSdk& operator=(const AdvertisingSdk&) = delete;

    // Calls. The location is empty for the default location.
    void Start(const std::string& appId, const std::string& appSignature, bool requestInterstitialsInFirstSession);
    bool IsStarted() const { return m_Started; }
    void CacheInterstitial(const std::string& location);
    void ShowInterstitial(const std::string& location);

    void Pump();
    int Subscribe(Listener listener);
    void Unsubscribe(int id);

    // Test control. Cache requests answer cached after cachePumps pumps
    // (0: at the next pump); shows answer finished after showPumps pumps
    // with the reason. SetNextAnswer overrides the next answering call.
    void SetTiming(int cachePumps, int showPumps, FinishReason reason);
    void SetNextAnswer(Answer answer, const std::string& failText = "No advertisement available", int pumps = 0);
    // "start <app id> <first session 0|1>", "cache <location>", "show
    // <location>".
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }
    void Reset();

private:
    enum Kind
    {
        kCached,
        kFinished,
    };
    struct Pending
    {
        Kind kind;
        bool failed;
        std::string location;
        std::string error;
        int pumpsLeft;
    };
    void Expect(Kind kind, const std::string& location, int pumps);

    bool m_Started = false;
    std::string m_AppId;
    std::string m_AppSignature;
    int m_CachePumps = 0;
    int m_ShowPumps = 0;
    FinishReason m_Reason = FinishReason::kDismissed;
    std::vector<std::string> m_Calls;
    std::deque<std::pair<Answer, std::pair<std::string, int>>> m_NextAnswers;
    std::deque<Pending> m_Pending;
    std::vector<std::pair<int, Listener>> m_Listeners;
    int m_NextListener = 1;
};
} // namespace plugins
