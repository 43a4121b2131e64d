#pragma once
// The game-service plugin: the thin call layer the game uses to reach the
// platform's game service (sign-in of the local player, score reports and
// retrievals, achievement reports, the leaderboard view), with events
// through which it reports results.
//
// Here the service is the game-service stand-in (platform/plugins/gamekit):
// one JSON store on local disk that simulated devices share. The plugin's
// settings name the store and the player who signs in on this device, and
// say how sign-ins answer (as on the device, with a failure, or not at all,
// as off the device). Answers never arrive inside the call that caused
// them: each reaches the listeners at a later Pump, which the game's binding
// calls once per frame on the main thread. Tests steer the next answer
// (answer, fail with a text, hold back for N pumps, never answer) and read
// the record of the calls made. Nothing the plugin logs carries a player
// identifier or alias.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plugins
{
// One entry of a retrieved leaderboard page.
struct GameServiceScore
{
    int32_t rank = 0;
    std::string player; // the player's identifier; empty when the service gave none
    int64_t value = 0;
};

class GameServicePlugin
{
public:
    enum class SignIn
    {
        kSucceed,  // the configured player signs in
        kFail,     // the sign-in fails with the failure text
        kNoAnswer, // nothing ever answers (off the device)
    };
    struct Settings
    {
        std::string storeFile; // the shared store; empty: the stand-in's open store
        std::string playerId;
        std::string alias;
        SignIn signIn = SignIn::kNoAnswer;
        std::string failText = "The player cancelled the sign-in";
    };
    enum class Answer
    {
        kAnswer,
        kFail,
        kHoldBack, // delivered only after the given number of further pumps
        kNever,
    };
    struct Listener
    {
        std::function<void()> playerAuthenticated;
        std::function<void(const std::string& error)> playerFailedToAuthenticate;
        std::function<void(const std::string& leaderboardId)> reportScoreFinished;
        std::function<void(const std::string& error)> reportScoreFailed;
        std::function<void(const std::vector<GameServiceScore>& scores)> scoresRetrieved;
        std::function<void(const std::string& error)> scoresRetrieveFailed;
    };
    using LogSink = std::function<void(const std::string&)>;

    // The plugin of the running device; SetCurrent chooses another (null:
    // the process's own). Devices in one process take turns: configuring
    // one opens the shared store for its player.
    static GameServicePlugin& Get();
    static void SetCurrent(GameServicePlugin* plugin);

    GameServicePlugin() = default;
    GameServicePlugin(const GameServicePlugin&) = delete;
    GameServicePlugin& operator=(const GameServicePlugin&) = delete;

    // Opens the store (when named) and makes the settings' player the one
    // who signs in here. Signs the player out.
    void Configure(const Settings& settings);
    // Drops listeners, pending answers, test settings and the call record.
    void Reset();
    const Settings& GetSettings() const { return m_Settings; }

    // Calls.
    bool IsPlayerAuthenticated() const { return m_Authenticated; }
    // Empty until the player is signed in.
    std::string PlayerAlias() const;
    std::string PlayerIdentifier() const;
    void AuthenticateLocalPlayer(bool showLoginScreen);
    void ReportScore(int64_t score, uint64_t context, const std::string& leaderboardId);
    void ReportAchievement(const std::string& achievementId, float percent);
    void RetrieveScores(bool friendsOnly, int32_t timeScope, int32_t rangeStart, int32_t rangeLength,
                        const std::string& leaderboardId);
    void ShowLeaderboard(int32_t timeScope, const std::string& leaderboardId);

    // Delivers the answers that are due and that the service has filled to
    // the listeners, in the order of the calls; never waits for the
    // service. Main thread.
    void Pump();

    // Listeners; the returned id unsubscribes.
    int Subscribe(Listener listener);
    void Unsubscribe(int id);
    void SetLogSink(LogSink sink);

    // Test control: how the next call that answers answers (each setting
    // takes one call, in order).
    void SetNextAnswer(Answer answer, const std::string& failText = "The service is not reachable", int pumps = 0);
    // The calls made, one line each ("authenticate 1", "reportScore 37 0
    // board", "reportAchievement a 37", "retrieveScores 1 2 1 5 board",
    // "showLeaderboard 2 board").
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }
    // Answers not yet delivered (held back or awaiting the service).
    size_t PendingAnswers() const { return m_Pending.size(); }

private:
    struct Outcome;
    struct Pending
    {
        int kind = 0;
        int pumpsLeft = 0;
        bool failed = false; // answered with a failure by the test control
        std::string leaderboardId;
        std::shared_ptr<Outcome> outcome;
    };
    // A call that answers: its outcome is filled by the service (or at
    // once for a failure), and delivered once due. Null: never answered.
    Pending* Expect(int kind);
    void Deliver(const Pending& pending);

    Settings m_Settings;
    bool m_Authenticated = false;
    std::vector<std::string> m_Calls;
    std::deque<std::pair<Answer, std::pair<std::string, int>>> m_NextAnswers;
    std::deque<Pending> m_Pending;
    std::vector<std::pair<int, Listener>> m_Listeners;
    int m_NextListener = 1;
    LogSink m_Log;
};
} // namespace plugins
