#include "platform/plugins/GameServicePlugin.h"
#include "platform/plugins/gamekit/GameKit.h"
#include "platform/ios/Host.h"
#include <memory>
#include <mutex>

namespace plugins
{
namespace
{
enum Kind
{
    kAuthenticate,
    kReportScore,
    kRetrieveScores,
};

GameServicePlugin*& Current()
{
    static GameServicePlugin* s_Current = nullptr;
    return s_Current;
}

// How long a pump on virtual time waits for the local service to answer what
// was asked before it; the store is on local disk, so this bounds only a
// stuck disk.
constexpr double kVirtualTimeServiceWait = 5.0;

// On virtual time a frame takes no wall time, so the worker's pace (how busy
// the machine is) would decide on which frame an answer arrives, and a run
// would not be the same each time: there a pump waits for the worker. On a
// real clock the main thread never waits for it.
bool WaitsForTheWorker()
{
    ios::Host* host = ios::Host::Current();
    return host != nullptr && host->GetClock().IsVirtual();
}
} // namespace

// Filled on the service's worker thread, read on the main thread.
struct GameServicePlugin::Outcome
{
    std::mutex lock;
    bool ready = false;
    bool ok = false;
    std::string error;
    std::vector<GameServiceScore> scores;

    void Finish(bool success, const std::string& text, std::vector<GameServiceScore> list = {})
    {
        std::lock_guard<std::mutex> guard(lock);
        ok = success;
        error = text;
        scores = std::move(list);
        ready = true;
    }
    bool Ready()
    {
        std::lock_guard<std::mutex> guard(lock);
        return ready;
    }
};

GameServicePlugin& GameServicePlugin::Get()
{
    static GameServicePlugin s_Own;
    return Current() != nullptr ? *Current() : s_Own;
}

void GameServicePlugin::SetCurrent(GameServicePlugin* plugin) { Current() = plugin; }

void GameServicePlugin::Configure(const Settings& settings)
{
    m_Settings = settings;
    m_Authenticated = false;
    const std::string file = !settings.storeFile.empty() ? settings.storeFile : gk::service::StoreFile();
    if (!file.empty())
        gk::service::Open(file); // signs out whoever was signed in
    if (!settings.playerId.empty())
        gk::service::SetLocalPlayer(settings.playerId, settings.alias, false, "");
}

void GameServicePlugin::Reset()
{
    m_Authenticated = false;
    m_Calls.clear();
    m_NextAnswers.clear();
    m_Pending.clear();
    m_Listeners.clear();
    m_Settings = Settings{};
}

std::string GameServicePlugin::PlayerAlias() const
{
    return m_Authenticated ? gk::LocalPlayer::localPlayer()->Alias() : std::string();
}

std::string GameServicePlugin::PlayerIdentifier() const
{
    return m_Authenticated ? gk::LocalPlayer::localPlayer()->PlayerID() : std::string();
}

GameServicePlugin::Pending* GameServicePlugin::Expect(int kind)
{
    Answer answer = Answer::kAnswer;
    std::string text;
    int pumps = 0;
    if (!m_NextAnswers.empty())
    {
        answer = m_NextAnswers.front().first;
        text = m_NextAnswers.front().second.first;
        pumps = m_NextAnswers.front().second.second;
        m_NextAnswers.pop_front();
    }
    if (answer == Answer::kNever)
        return nullptr;
    Pending pending;
    pending.outcome = std::make_shared<Outcome>();
    pending.kind = kind;
    pending.pumpsLeft = answer == Answer::kHoldBack ? pumps : 0;
    if (answer == Answer::kFail)
    {
        pending.failed = true;
        pending.outcome->Finish(false, text);
    }
    m_Pending.push_back(std::move(pending));
    return &m_Pending.back();
}

void GameServicePlugin::AuthenticateLocalPlayer(bool showLoginScreen)
{
    m_Calls.push_back(std::string("authenticate ") + (showLoginScreen ? "1" : "0"));
    if (m_Settings.signIn == SignIn::kNoAnswer && m_NextAnswers.empty())
        return;
    Pending* pending = Expect(kAuthenticate);
    if (pending == nullptr || pending->failed)
        return;
    if (m_Settings.signIn == SignIn::kFail)
    {
        pending->outcome->Finish(false, m_Settings.failText);
        return;
    }
    std::shared_ptr<Outcome> outcome = pending->outcome;
    gk::LocalPlayer::localPlayer()->AuthenticateWithCompletionHandler([outcome](gk::ErrorRef error) {
        outcome->Finish(error == nullptr, error != nullptr ? error->localizedDescription : std::string());
    });
}

void GameServicePlugin::ReportScore(int64_t score, uint64_t context, const std::string& leaderboardId)
{
    m_Calls.push_back("reportScore " + std::to_string(score) + " " + std::to_string(context) + " " + leaderboardId);
    Pending* pending = Expect(kReportScore);
    if (pending == nullptr)
        return;
    pending->leaderboardId = leaderboardId;
    if (pending->failed)
        return;
    auto report = std::make_shared<gk::Score>(leaderboardId);
    report->value = score;
    std::shared_ptr<Outcome> outcome = pending->outcome;
    report->ReportScoreWithCompletionHandler([outcome, report](gk::ErrorRef error) {
        outcome->Finish(error == nullptr, error != nullptr ? error->localizedDescription : std::string());
    });
}

void GameServicePlugin::ReportAchievement(const std::string& achievementId, float percent)
{
    std::string shown = std::to_string(percent);
    shown.erase(shown.find_last_not_of('0') + 1);
    if (!shown.empty() && shown.back() == '.')
        shown.pop_back();
    m_Calls.push_back("reportAchievement " + achievementId + " " + shown);
    auto achievement = std::make_shared<gk::Achievement>(achievementId);
    achievement->percentComplete = percent;
    // No event reports the answer; the service keeps the highest percent.
    achievement->ReportAchievementWithCompletionHandler([achievement](gk::ErrorRef) {});
}

void GameServicePlugin::RetrieveScores(bool friendsOnly, int32_t timeScope, int32_t rangeStart, int32_t rangeLength,
                                       const std::string& leaderboardId)
{
    m_Calls.push_back("retrieveScores " + std::string(friendsOnly ? "1" : "0") + " " + std::to_string(timeScope) +
                      " " + std::to_string(rangeStart) + " " + std::to_string(rangeLength) + " " + leaderboardId);
    Pending* pending = Expect(kRetrieveScores);
    if (pending == nullptr || pending->failed)
        return;
    auto board = std::make_shared<gk::Leaderboard>();
    board->category = leaderboardId;
    board->timeScope = timeScope;
    board->playerScope = friendsOnly ? 1 : 0;
    board->rangeStart = rangeStart;
    board->rangeLength = rangeLength;
    std::shared_ptr<Outcome> outcome = pending->outcome;
    board->LoadScoresWithCompletionHandler([outcome, board](std::vector<gk::ScoreRef> page, gk::ErrorRef error) {
        std::vector<GameServiceScore> scores;
        for (const gk::ScoreRef& score : page)
            if (score != nullptr)
                scores.push_back({score->rank, score->playerID, score->value});
        outcome->Finish(error == nullptr, error != nullptr ? error->localizedDescription : std::string(),
                        std::move(scores));
    });
}

void GameServicePlugin::ShowLeaderboard(int32_t timeScope, const std::string& leaderboardId)
{
    // The view is the platform's; here the request is only recorded.
    m_Calls.push_back("showLeaderboard " + std::to_string(timeScope) + " " + leaderboardId);
}

void GameServicePlugin::Pump()
{
    // Answers due now leave in call order; held-back ones count down. The
    // main thread never waits for the service's worker: an answer it has not
    // filled yet leaves at a later pump, and the answers after it wait with
    // it, so they keep the order of the calls.
    if (WaitsForTheWorker())
    {
        bool waiting = false;
        for (const Pending& pending : m_Pending)
            waiting = waiting || (pending.pumpsLeft == 0 && !pending.outcome->Ready());
        if (waiting)
            gk::service::WaitIdle(kVirtualTimeServiceWait);
    }
    std::vector<Pending> due;
    bool behindUnanswered = false;
    for (auto it = m_Pending.begin(); it != m_Pending.end();)
    {
        if (it->pumpsLeft > 0)
        {
            --it->pumpsLeft;
            ++it;
        }
        else if (!behindUnanswered && it->outcome->Ready())
        {
            due.push_back(std::move(*it));
            it = m_Pending.erase(it);
        }
        else
        {
            behindUnanswered = true;
            ++it;
        }
    }
    for (const Pending& pending : due)
        Deliver(pending);
}

void GameServicePlugin::Deliver(const Pending& pending)
{
    Outcome& outcome = *pending.outcome;
    bool ok;
    std::string error;
    std::vector<GameServiceScore> scores;
    {
        std::lock_guard<std::mutex> guard(outcome.lock);
        ok = outcome.ok;
        error = outcome.error;
        scores = outcome.scores;
    }
    if (pending.kind == kAuthenticate)
        m_Authenticated = ok;
    // A copy: a listener may subscribe or unsubscribe while it is called.
    const std::vector<std::pair<int, Listener>> listeners = m_Listeners;
    for (const auto& [id, listener] : listeners)
    {
        switch (pending.kind)
        {
        case kAuthenticate:
            if (ok && listener.playerAuthenticated)
                listener.playerAuthenticated();
            else if (!ok && listener.playerFailedToAuthenticate)
                listener.playerFailedToAuthenticate(error);
            break;
        case kReportScore:
            if (ok && listener.reportScoreFinished)
                listener.reportScoreFinished(pending.leaderboardId);
            else if (!ok && listener.reportScoreFailed)
                listener.reportScoreFailed(error);
            break;
        case kRetrieveScores:
            if (ok && listener.scoresRetrieved)
                listener.scoresRetrieved(scores);
            else if (!ok && listener.scoresRetrieveFailed)
                listener.scoresRetrieveFailed(error);
            break;
        }
    }
}

int GameServicePlugin::Subscribe(Listener listener)
{
    const int id = m_NextListener++;
    m_Listeners.emplace_back(id, std::move(listener));
    return id;
}

void GameServicePlugin::Unsubscribe(int id)
{
    for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it)
        if (it->first == id)
        {
            m_Listeners.erase(it);
            return;
        }
}

void GameServicePlugin::SetLogSink(LogSink sink)
{
    m_Log = sink;
    gk::service::SetLogSink(std::move(sink));
}

void GameServicePlugin::SetNextAnswer(Answer answer, const std::string& failText, int pumps)
{
    m_NextAnswers.emplace_back(answer, std::make_pair(failText, pumps));
}
} // namespace plugins
