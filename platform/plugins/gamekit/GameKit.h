#pragma once
// A stand-in of the platform's game-service framework. It keeps the local
// player, other players, leaderboards with their scores and achievements
// with their descriptions in one JSON file (written to a temporary file,
// then renamed into place); photos and achievement images are PNG files
// named in the store, relative to its folder. Every request answers through
// its completion handler on the service's own worker thread, in request
// order. Tests steer the next answers: answer, fail with an error, hold
// back until released, or never answer.
#include "platform/ios/Views.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gk
{
struct Error
{
    int code = 0;
    std::string localizedDescription;
};
using ErrorRef = std::shared_ptr<const Error>;

// A PNG image with its size in points.
struct Image
{
    double width = 0;
    double height = 0;
    std::vector<uint8_t> png;
};
using ImageRef = std::shared_ptr<const Image>;

// The size of a PNG file from its signature and header chunk; false unless
// the bytes start with the signature and a whole header chunk (length 13,
// type "IHDR") whose width and height are from 1 to 2^31 - 1.
bool ReadPNGHeader(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height);

using ErrorHandler = std::function<void(ErrorRef)>;
using ImageHandler = std::function<void(ImageRef, ErrorRef)>;

// The framework bundle: opens only at the framework's path and only when
// the framework is installed (SetInstalled). Classes are looked up by name.
class Bundle
{
public:
    static const char* Path() { return "/System/Library/Frameworks/GameKit.framework"; }
    // Null when nothing is installed at the path.
    static Bundle* Open(const std::string& path);
    bool Load();
    // A non-null token for each class the framework has, null otherwise.
    const void* ClassNamed(const std::string& name) const;
    static void SetInstalled(bool installed);
};

class Player
{
public:
    std::string alias;
    std::string playerID;
    bool isFriend = false;
    std::string photoFile; // relative to the store's folder; empty: none

    // Size 0 is the small photo. Without a photo the handler gets an error.
    void LoadPhotoForSize(int size, ImageHandler handler) const;
};
using PlayerRef = std::shared_ptr<Player>;

class LocalPlayer : public Player
{
public:
    static LocalPlayer* localPlayer();
    // The signed-in player's alias and identifier (empty before), safe to
    // read while an authentication is under way.
    std::string Alias() const;
    std::string PlayerID() const;
    bool isAuthenticated() const;
    bool isUnderage() const;
    void AuthenticateWithCompletionHandler(ErrorHandler handler);
    void LoadFriendsWithCompletionHandler(std::function<void(std::vector<std::string>, ErrorRef)> handler);
};

void LoadPlayersForIdentifiers(const std::vector<std::string>& ids,
                               std::function<void(std::vector<PlayerRef>, ErrorRef)> handler);

struct AchievementDescription
{
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool isHidden = false;
    int32_t maximumPoints = 0;
    std::string imageFile;

    void LoadImageWithCompletionHandler(ImageHandler handler) const;
};
using AchievementDescriptionRef = std::shared_ptr<AchievementDescription>;
void LoadAchievementDescriptions(std::function<void(std::vector<AchievementDescriptionRef>, ErrorRef)> handler);

class Achievement
{
public:
    explicit Achievement(std::string identifier) : identifier(std::move(identifier)) {}
    std::string identifier;
    double percentComplete = 0;
    bool isHidden = false;
    double lastReportedDate = 0; // seconds since 1970
    bool showsCompletionBanner = false;
    bool isCompleted() const { return percentComplete >= 100.0; }

    void ReportAchievementWithCompletionHandler(ErrorHandler handler);
};
using AchievementRef = std::shared_ptr<Achievement>;
void LoadAchievements(std::function<void(std::vector<AchievementRef>, ErrorRef)> handler);
void ResetAchievements(ErrorHandler handler);

class Score
{
public:
    explicit Score(std::string category) : category(std::move(category)) {}
    std::string category;
    int64_t value = 0;
    double date = 0;
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;

    void ReportScoreWithCompletionHandler(ErrorHandler handler);
};
using ScoreRef = std::shared_ptr<Score>;

class Leaderboard
{
public:
    Leaderboard() = default;
    explicit Leaderboard(std::vector<std::string> playerIDs) : playerIDs(std::move(playerIDs)), byPlayers(true) {}
    std::string category;
    int32_t timeScope = 2;   // 0 today, 1 week, 2 all time
    int32_t playerScope = 0; // 0 everybody, 1 friends
    int32_t rangeStart = 1;
    int32_t rangeLength = 25;
    std::vector<std::string> playerIDs;
    bool byPlayers = false;

    // Set when a load answers.
    ScoreRef localPlayerScore;
    uint32_t maxRange = 0;
    std::string title;
    bool isLoading() const;

    void LoadScoresWithCompletionHandler(std::function<void(std::vector<ScoreRef>, ErrorRef)> handler);

private:
    std::shared_ptr<bool> m_Loading = std::make_shared<bool>(false);
};
using LeaderboardRef = std::shared_ptr<Leaderboard>;

// The framework's views and their delegates.
class AchievementViewController;
class LeaderboardViewController;
struct AchievementViewControllerDelegate
{
    virtual ~AchievementViewControllerDelegate() = default;
    virtual void AchievementViewControllerDidFinish(AchievementViewController* controller) = 0;
};
struct LeaderboardViewControllerDelegate
{
    virtual ~LeaderboardViewControllerDelegate() = default;
    virtual void LeaderboardViewControllerDidFinish(LeaderboardViewController* controller) = 0;
};
class AchievementViewController : public ios::ViewController
{
public:
    AchievementViewControllerDelegate* achievementDelegate = nullptr;
    // The player closes the view.
    void Finish();
};
class LeaderboardViewController : public ios::ViewController
{
public:
    LeaderboardViewControllerDelegate* leaderboardDelegate = nullptr;
    std::string category;
    int32_t timeScope = 2;
    void Finish();
};

// The service behind the stand-in, and what tests steer.
namespace service
{
// Opens the store file (made with an empty local player when missing) and
// starts the worker. Opening another file closes the first.
// A store file that does not parse as a store (or nests too deep) is moved
// aside to "<file>.damaged" with one message, and the service starts from an
// empty store.
void Open(const std::string& storeFile);
void Close();
std::string StoreFile();
// Where the service's own messages go; standard error unless set. Messages
// never carry player identifiers or aliases.
void SetLogSink(std::function<void(const std::string&)> sink);

enum class Answer
{
    kAnswer,   // the stored data
    kFail,     // an error
    kHoldBack, // kept until Release()
    kNever,    // dropped
};
// The next request answers that way (each setting takes one request);
// afterwards requests answer normally.
void SetNextAnswer(Answer answer, const std::string& error = "The service is not reachable");
// Lets the held-back answers go, in order.
void Release();
// Waits until the worker has answered everything it may answer (bounded).
bool WaitIdle(double seconds = 10.0);
// The worker's thread identifier, for tests.
bool IsWorkerThread();

// Test data (written to the store at once).
void SetLocalPlayer(const std::string& id, const std::string& alias, bool underage, const std::string& photoFile);
void AddPlayer(const std::string& id, const std::string& alias, bool isFriend, const std::string& photoFile);
void AddLeaderboard(const std::string& id, const std::string& title);
void AddAchievement(const std::string& id, const std::string& title, int32_t points, const std::string& imageFile);
// The stored score of the player on the board, and achievement percent;
// -1 when none.
int64_t StoredScore(const std::string& board, const std::string& playerID);
double StoredPercent(const std::string& playerID, const std::string& achievement);
// Counters of what clients sent.
int ReportedAchievementCount();
// The last leaderboard load's settings.
struct LoadRequest
{
    std::string category;
    int32_t timeScope = 0, playerScope = 0, rangeStart = 0, rangeLength = 0;
    bool byPlayers = false;
};
LoadRequest LastLoad();
} // namespace service
} // namespace gk
