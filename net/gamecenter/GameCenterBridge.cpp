// The game-service bridge over the platform's game-service framework (our
// stand-in in platform/plugins/gamekit). The framework answers on its own
// threads; every completion is moved to the main thread before it touches
// the bridge, so the script callbacks, the photo counters, the achievement
// cache, the view wrappers and the textures are only used there.
#include "net/GameCenter.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadID.h"
#include "platform/ios/Host.h"
#include "platform/ios/RunLoop.h"
#include "platform/ios/SystemLog.h"
#include "platform/ios/Views.h"
#include "platform/plugins/gamekit/GameKit.h"
#include "render/textures/Texture2D.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scriptapi/device/TextureFactory.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "scripting/ScriptingThreadAttach.h"
#include "scripting/ScriptingUtility.h"
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <sys/stat.h>

using QuarnEngine::SocialPlatforms::GameCenter::GcAchievementData;
using QuarnEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData;
using QuarnEngine::SocialPlatforms::GameCenter::GcScoreData;
using QuarnEngine::SocialPlatforms::GameCenter::GcUserProfileData;

namespace
{
const char* const kPlatformNamespace = "QuarnEngine.SocialPlatforms.GameCenter";
const char* const kPlatformClass = "GameCenterPlatform";
const char* const kEngineAssembly = "QuarnEngine.dll";

// The framework's classes, looked up once by name.
enum GameKitClassIndex
{
    kGKLeaderboardViewController,
    kGKScore,
    kGKAchievement,
    kGKAchievementDescription,
    kGKLeaderboard,
    kGKPlayer,
    kGKAchievementViewController,
    kGKLocalPlayer,
    kGameKitClassCount
};
const char* const kGameKitClassNames[kGameKitClassCount] = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription",
    "GKLeaderboard", "GKPlayer", "GKAchievementViewController", "GKLocalPlayer"};

struct GameKitClassTable
{
    const void* classes[kGameKitClassCount] = {};
    bool loadAttempted = false;
};
GameKitClassTable g_GameKit;

// Fills the class table at most once. The flag is set whatever the result, so a missing host,
// profile setting or bundle leaves the entries null and later lookups do not try again until the
// table is reset.
void LoadGameKitFramework()
{
    if (g_GameKit.loadAttempted)
        return;
    const ios::Host* host = ios::Host::Current();
    if (host != nullptr && host->Profile().gamekitFramework)
    {
        gk::Bundle* bundle = gk::Bundle::Open(gk::Bundle::Path());
        if (bundle != nullptr && bundle->Load())
        {
            for (int i = 0; i < kGameKitClassCount; ++i)
                g_GameKit.classes[i] = bundle->ClassNamed(kGameKitClassNames[i]);
            // The service's store lives under the data home.
            if (gk::service::StoreFile().empty() && !host->Profile().dataHome.empty())
            {
                const std::string folder = host->Profile().dataHome + "/gameservice";
                // The result is not looked at, because the folder usually exists from an earlier
                // run and mkdir then fails with no effect.
                mkdir(folder.c_str(), 0755);
                gk::service::Open(folder + "/store.json");
            }
        }
    }
    g_GameKit.loadAttempted = true;
}

const void* GameKitClass(GameKitClassIndex which)
{
    // An entry that stayed null comes through here on each lookup, but the load returns at once
    // after its first attempt. A null answer therefore means the class is unavailable, and callers
    // use it as their test for the feature.
    if (g_GameKit.classes[which] == nullptr)
        LoadGameKitFramework();
    return g_GameKit.classes[which];
}

// "9.0" against "5.0", number by number; a missing number counts as 0.
bool IsOSVersionAtLeast(const char* version)
{
    const ios::Host* host = ios::Host::Current();
    const std::string system = host != nullptr ? host->Profile().systemVersion : std::string("9.0");
    const char* a = system.c_str();
    const char* b = version;
    // Numbers are compared, not text, so "10.0" is above "9.0". For "4.1" against "5.0" the first
    // pair, 4 and 5, already decides and the answer is false. For "5" against "5.0" the second
    // read starts at the end of the text, where strtol gives 0 and does not move, so the parts are
    // equal and the answer is true.
    for (int part = 0; part < 4; ++part)
    {
        char* endA;
        char* endB;
        const long x = std::strtol(a, &endA, 10);
        const long y = std::strtol(b, &endB, 10);
        if (x != y)
            return x > y;
        a = *endA == '.' ? endA + 1 : endA;
        b = *endB == '.' ? endB + 1 : endB;
    }
    return true;
}

struct GameCenterBridge
{
    bool available = false;
    int userImageID = 0;    // the local player's photo (or the default) while authenticated
    int defaultImageID = 0; // the default image handed out while not authenticated
};
ScriptingDomainPtr g_Domain = nullptr;
GameCenterBridge* g_Bridge = nullptr;

// Creates the bridge on first use and sets g_Domain along with it. Code that needs the domain must
// therefore call this first, as Invoke does.
GameCenterBridge& GetGameCenterBridge()
{
    if (g_Bridge == nullptr)
    {
        g_Domain = ScriptingDomainGet();
        g_Bridge = QuarnNew<GameCenterBridge>(kMemNetwork);
        // Decided once, when the bridge is made: the framework has to supply the local player
        // class and the system has to be 4.1 or later.
        g_Bridge->available = GameKitClass(kGKLocalPlayer) != nullptr && IsOSVersionAtLeast("4.1");
    }
    return *g_Bridge;
}

bool Available() { return GetGameCenterBridge().available; }

// The answers waiting for the player loop.
struct CallbackEntry
{
    // Only the pointer is stored, so the name must outlive its stay in the queue. The callers here
    // pass string literals.
    const char* method;
    // The value kCallbackNoArgument marks a method that takes no argument.
    int32_t argument;
};
struct GameCenterCallbackQueue
{
    // Needed because report completions add entries straight from the framework's threads while
    // the player loop takes them out.
    Mutex mutex;
    std::deque<CallbackEntry> entries;
};
GameCenterCallbackQueue g_CallbackQueue;

// Runs the task on the main thread: at once there, else posted to the
// host's main run loop.
void OnMainThread(std::function<void()> task)
{
    ios::Host* host = ios::Host::Current();
    // Without a host there is no run loop to post to, so the task runs on the calling thread. On
    // the main thread it runs before OnMainThread returns, so a completion answered there is
    // handled inside the call that reported it.
    if (host == nullptr || CurrentThreadIsMainThread())
    {
        task();
        return;
    }
    host->MainRunLoop().Post(std::move(task));
}

std::string ErrorText(const gk::ErrorRef& error) { return error ? error->localizedDescription : std::string(); }

std::string DateText(double seconds)
{
    // Fractions of a second are dropped. The time is broken down as UTC, which is what makes the
    // fixed "+0000" true: 0 gives "1970-01-01 00:00:00 +0000", 25 characters in a buffer of 40.
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

ScriptingStringPtr ManagedString(const std::string& text) { return ScriptingStringNew(text.c_str()); }

// The bridge remembers textures by instance id instead of by pointer, so one that was destroyed in
// the meantime is noticed here. An id of 0, an unknown id and an id of another class each give
// null, and the caller then makes a new image.
Texture2D* TextureOf(int instanceID)
{
    Object* kept = instanceID != 0 ? FindObjectInInstanceIDMap(instanceID) : nullptr;
    return kept != nullptr && kept->IsDerivedFromClassID(ClassID::Texture2D) ? static_cast<Texture2D*>(kept) : nullptr;
}

Texture2D* NewTexture(int width, int height)
{
    Texture2D* texture = CreateTexture2DFromCode(0, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, kTexFormatARGB32, 0, 1))
    {
        // The object already exists when its storage cannot be set up, so it has to be destroyed
        // here or it would stay behind without an owner.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetHideFlags(61);
    return texture;
}

ScriptingObjectPtr Managed(Texture2D* texture)
{
    return texture != nullptr ? GetOrCreateScriptingObject(texture) : nullptr;
}

enum { kDefaultImageSize = 76 };

Texture2D* CreateDefaultUserImage() { return NewTexture(kDefaultImageSize, kDefaultImageSize); }

// Makes a texture of the image's own size and then loads the PNG bytes into it. An image without
// bytes gives a texture of that size with nothing loaded, and no image at all gives null.
Texture2D* TextureFromImage(const gk::ImageRef& image)
{
    if (!image)
        return nullptr;
    Texture2D* texture = NewTexture(static_cast<int>(image->width), static_cast<int>(image->height));
    if (texture != nullptr && !image->png.empty())
        texture->LoadImageFromMemory(image->png.data(), image->png.size(), false, false);
    return texture;
}

Texture2D* TextureFromPhotoResult(const gk::ImageRef& image, const gk::ErrorRef& error)
{
    // The default picture stands in only when there is an error and no image. An image that
    // arrives together with an error is still used, and neither of the two gives null.
    if (error && !image)
        return CreateDefaultUserImage();
    return TextureFromImage(image);
}

// Calls the named static method of GameCenterPlatform (or a method of the
// owner object) with the arguments fill adds.
template<class Fill>
void Invoke(ScriptingObjectPtr owner, const char* method, Fill fill)
{
    // Called for its effect: it makes sure g_Domain is set before the attachment below reads it.
    GetGameCenterBridge();
    ScopedThreadAttach attach(g_Domain);
    // A thread other than the main one has to be attached to the scripting runtime before it may
    // run managed code. When that did not work, the call is dropped without a message.
    if (!CurrentThreadIsMainThread() && !attach.IsAttached())
        return;
    ScriptingInvocation invocation;
    if (owner != nullptr)
    {
        invocation.method = ScriptingClassFindMethod(ScriptingObjectGetClass(owner), method, -1, 0);
        invocation.object = owner;
    }
    else
        invocation.method = FindScriptMethod(kEngineAssembly, kPlatformNamespace, kPlatformClass, method);
    // A method that cannot be found is skipped silently, so a misspelt callback name shows up only
    // as a callback that does not arrive.
    if (!invocation.method)
        return;
    // The arguments are added and the method runs before Invoke returns. That is why callers can
    // pass addresses of local records and capture locals by reference.
    fill(invocation.arguments);
    invocation.Invoke();
}

// Makes a managed array whose elements are the records themselves, so callers fill them in place
// through Data(). A count of 0 gives the empty array that is used to report a failed load.
ScriptingArrayPtr NewRecordArray(const char* className, size_t count)
{
    ScriptingClassPtr klass = ScriptingFindClass(kEngineAssembly, kPlatformNamespace, className);
    return reinterpret_cast<ScriptingArrayPtr>(mrt::ArrayNew(klass, static_cast<int64_t>(count)));
}

void FillScoreRecord(GcScoreData& record, const gk::Score& score)
{
    // The 64 bits are split into two 32-bit halves without change: 5000000000 becomes high 1 and
    // low 705032704, and -1 becomes -1 in both. The low half can look negative, as 3000000000 does
    // with low -1294967296 and high 0, so it has to be read as unsigned when the halves are
    // joined.
    const uint64_t value = static_cast<uint64_t>(score.value);
    record.m_Category = ManagedString(score.category);
    record.m_ValueLow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xffffffffu));
    record.m_ValueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    record.m_Date = static_cast<int32_t>(score.date);
    record.m_FormattedValue = ManagedString(score.formattedValue);
    record.m_PlayerID = ManagedString(score.playerID);
    record.m_Rank = score.rank;
}

// Achievement cache, banner flag and view wrappers (main thread only).
std::unique_ptr<std::map<std::string, gk::AchievementRef>> g_AchievementCache;
// Read when ReportProgressWithCache makes a new achievement; those already in the cache keep the
// setting they have.
bool g_ShowsCompletionBanner = false;

// Friend and player loads -------------------------------------------------

void TriggerCallback(int condition)
{
    // Condition 1 stands for a friends load, anything else for a users load. The closing callback
    // is queued, so it reaches the scripts from the player loop, after the records that were
    // handed over directly.
    if (condition == 1)
        GameCenter::QueueCallback("TriggerFriendsCallbackWrapper", 1);
    else
        GameCenter::QueueCallback("TriggerUsersCallbackWrapper", kCallbackNoArgument);
}

// Hands a list of players to the scripts in a fixed order: a clear with the count, one record per
// player by index, the photos as they arrive, and a closing callback once nothing is outstanding.
// Must run on the main thread, as it creates textures and managed strings.
void ProcessUsers(const std::vector<gk::PlayerRef>& players, int condition)
{
    const int32_t n = static_cast<int32_t>(players.size());
    InvokeGameCenterCallback(condition == 1 ? "ClearFriends" : "ClearUsers", n);
    const bool photos = IsOSVersionAtLeast("5.0");
    // Each load counts its own photos.
    auto loaded = std::make_shared<int32_t>(0);
    for (int32_t i = 0; i < n; ++i)
    {
        const gk::PlayerRef& player = players[i];
        GcUserProfileData record{};
        record.userName = ManagedString(player->alias);
        record.userID = ManagedString(player->playerID);
        record.isFriend = player->isFriend ? 1 : 0;
        // From 5.0 on the image stays null here and follows in a call of its own; on earlier
        // systems the default picture goes along with the record.
        record.image = photos ? nullptr : reinterpret_cast<QuarnEngine::Texture2D*>(Managed(CreateDefaultUserImage()));
        InvokeGameCenterCallback(condition == 1 ? "SetFriends" : "SetUser", &record, i, true);
        if (photos)
            player->LoadPhotoForSize(0, [loaded, n, i, condition](gk::ImageRef image, gk::ErrorRef error) {
                OnMainThread([loaded, n, i, condition, image, error] {
                    ScriptingObjectPtr texture = Managed(TextureFromPhotoResult(image, error));
                    // Photos may arrive in a different order than they were asked for, so the
                    // captured index tells which player each belongs to.
                    InvokeGameCenterCallback(condition == 1 ? "SetFriendImage" : "SetUserImage", texture, i, false);
                    // With three players the third answer brings the count to 3 and sends the
                    // closing callback. Failed photos count as well, otherwise one failure would
                    // hold it back for good. A plain integer is enough because these tasks run one
                    // after another on the main thread.
                    if (++*loaded == n)
                    {
                        *loaded = 0;
                        TriggerCallback(condition);
                    }
                });
            });
    }
    // With photos the last one sends the closing callback. An empty list has no last photo, and
    // earlier systems load none, so it is sent from here.
    if (n == 0 || !photos)
        TriggerCallback(condition);
}

void LoadUsersWithCondition(const std::vector<std::string>& ids, int condition)
{
    if (GameKitClass(kGKPlayer) == nullptr)
    {
        // The scripts still get their closing callback, so a caller waiting for the load is not
        // left without an answer.
        TriggerCallback(condition);
        return;
    }
    // An empty list still clears the scripts' list (with a count of 0), so
    // that players from an earlier load do not stay.
    if (ids.empty())
    {
        ProcessUsers({}, condition);
        return;
    }
    gk::LoadPlayersForIdentifiers(ids, [condition](std::vector<gk::PlayerRef> players, gk::ErrorRef error) {
        // Players and error are captured by value, because the handler's own arguments are gone by
        // the time a posted task runs.
        OnMainThread([condition, players, error] {
            if (error)
                TriggerCallback(condition);
            else
                ProcessUsers(players, condition);
        });
    });
}

// Progress reports ----------------------------------------------------------

void ReportAchievement(const gk::AchievementRef& achievement)
{
    // The completion goes straight to the queue without a move to the main thread. That works
    // because the queue has its own lock and the handler touches nothing else of the bridge.
    achievement->ReportAchievementWithCompletionHandler([](gk::ErrorRef error) {
        GameCenter::QueueCallback("ProgressCallbackWrapper", error ? 0 : 1);
    });
}

// Reports progress against the cached achievement, or makes and caches a new one for an unknown
// identifier. The cache has to exist, which ReportProgress sees to, and the call belongs on the
// main thread.
void ReportProgressWithCache(double percent, const std::string& identifier)
{
    auto found = g_AchievementCache->find(identifier);
    if (found != g_AchievementCache->end())
    {
        gk::AchievementRef achievement = found->second;
        // Progress only moves forward. With 60 cached, a report of 60 or 40 is answered with 0 and
        // no request, while 75 goes on. At 100 nothing more is reported until the cache is dropped
        // after a reset.
        if (achievement->percentComplete >= 100.0 || achievement->percentComplete >= percent)
        {
            GameCenter::QueueCallback("ProgressCallbackWrapper", 0);
            return;
        }
        // The cached object itself is changed and sent, so a second report of the same percentage
        // is refused without waiting for the answer to this one.
        achievement->percentComplete = percent;
        ReportAchievement(achievement);
        return;
    }
    PrintConsole("Looking for %s, cache count is %zu\n", identifier.c_str(), g_AchievementCache->size());
    auto achievement = std::make_shared<gk::Achievement>(identifier);
    achievement->percentComplete = percent;
    // The banner property is set only from 5.0 on; on earlier systems the flag has no effect here.
    if (IsOSVersionAtLeast("5.0"))
        achievement->showsCompletionBanner = g_ShowsCompletionBanner;
    (*g_AchievementCache)[identifier] = achievement;
    ReportAchievement(achievement);
}

// Score loads -----------------------------------------------------------------

void SetLeaderboardDetails(const gk::Leaderboard& board, ScriptingObjectPtr owner)
{
    // The local player's score is optional. Without one, SetLocalScore is not called and the owner
    // keeps what it had.
    if (board.localPlayerScore)
    {
        GcScoreData local{};
        FillScoreRecord(local, *board.localPlayerScore);
        Invoke(owner, "SetLocalScore", [&](ScriptingArguments& a) { a.AddStruct(&local); });
    }
    // AddStruct takes an address, so the value is first copied into a local variable that lasts
    // through the call.
    uint32_t maxRange = board.maxRange;
    Invoke(owner, "SetMaxRange", [&](ScriptingArguments& a) { a.AddStruct(&maxRange); });
    Invoke(owner, "SetTitle", [&](ScriptingArguments& a) { a.AddString(board.title.c_str()); });
}

// Starts a load and delivers it in one of two ways. With an owner the results go to methods of
// that object, followed by a queued callback; without one they go as an array to a static method
// of the platform class. The flag is null for loads that have no record to be disposed of.
void StartScoreLoad(const gk::LeaderboardRef& board, ScriptingObjectPtr owner, std::shared_ptr<bool> alive)
{
    // The owner stays reachable through the managed list of loads while
    // its record lives; a load whose record was disposed (the object may be
    // gone) delivers nothing.
    board->LoadScoresWithCompletionHandler([board, owner, alive](std::vector<gk::ScoreRef> scores, gk::ErrorRef error) {
        // The board is captured too: the shared pointer keeps it valid although the record may
        // drop its own reference before the task runs, and its title and range are read below. The
        // flag is tested inside the task, since a disposal can still happen between the
        // framework's answer and this point.
        OnMainThread([board, owner, alive, scores, error] {
            if (alive && !*alive)
                return;
            // Made for failures as well, with no elements, so that a load without an owner
            // receives an empty array instead of null.
            ScriptingArrayPtr array = NewRecordArray("GcScoreData", error ? 0 : scores.size());
            if (error)
            {
                ios::SystemLog("Failed to load scores %s\n", ErrorText(error).c_str());
                if (owner != nullptr)
                    GameCenter::QueueCallback("LeaderboardCallbackWrapper", 0);
            }
            else
            {
                auto* records = static_cast<GcScoreData*>(array->Data());
                for (size_t i = 0; i < scores.size(); ++i)
                {
                    ios::SystemLog("Nr %d: %s - %s - %s\n", int(i), scores[i]->playerID.c_str(),
                                   scores[i]->formattedValue.c_str(), DateText(scores[i]->date).c_str());
                    // The log line above and this record share the index i, so scores keep the
                    // order in which the framework delivered them.
                    FillScoreRecord(records[i], *scores[i]);
                }
                if (owner != nullptr)
                {
                    Invoke(owner, "SetScores", [&](ScriptingArguments& a) { a.AddArray(array); });
                    SetLeaderboardDetails(*board, owner);
                    // Queued after the scores and the details were set directly, so the owner is
                    // complete when the scripts hear of the success.
                    GameCenter::QueueCallback("LeaderboardCallbackWrapper", 1);
                }
            }
            // Reached after success and failure alike, because this path has no separate success
            // flag: a failed load is seen as an empty array.
            if (owner == nullptr)
                InvokeGameCenterCallback("ScoreLoaderCallbackWrapper", array);
        });
    });
}

// Views -------------------------------------------------------------------------

ios::ViewController* RootViewController()
{
    // Falls back to the first window when none is the key window. Null means there is nothing to
    // present on, and callers then skip presenting or dismissing.
    ios::Window* window = ios::Window::KeyWindow();
    if (window == nullptr && !ios::Window::AllWindows().empty())
        window = ios::Window::AllWindows().front();
    return window != nullptr ? window->RootViewController() : nullptr;
}

// Owns the achievements view and is also its delegate. The view is given a pointer back to the
// wrapper, so the wrapper has to live until the view has reported that it finished.
class AchievementWrapper : public gk::AchievementViewControllerDelegate
{
public:
    void showAchievementsUI();
    void AchievementViewControllerDidFinish(gk::AchievementViewController*) override;
    std::unique_ptr<gk::AchievementViewController> m_AchievementsView;
};
// The same arrangement for the leaderboard view, which can also be opened on one category and time
// scope.
class LeaderboardWrapper : public gk::LeaderboardViewControllerDelegate
{
public:
    void showLeaderboardUI(const std::string* category, int32_t timeScope);
    void LeaderboardViewControllerDidFinish(gk::LeaderboardViewController*) override;
    std::unique_ptr<gk::LeaderboardViewController> m_LeaderboardController;
};
std::unique_ptr<AchievementWrapper> g_AchievementsViewWrapper;
std::unique_ptr<LeaderboardWrapper> g_LeaderboardViewWrapper;

void AchievementWrapper::showAchievementsUI()
{
    if (GameKitClass(kGKAchievementViewController) == nullptr)
        return;
    m_AchievementsView = std::make_unique<gk::AchievementViewController>();
    m_AchievementsView->achievementDelegate = this;
    // Without a root controller the view is created but not shown, and the wrapper stays in its
    // global for the next attempt.
    if (ios::ViewController* root = RootViewController())
        root->PresentViewController(m_AchievementsView.get(), true, nullptr);
}

void AchievementWrapper::AchievementViewControllerDidFinish(gk::AchievementViewController*)
{
    auto finish = [] {
        if (ios::ViewController* root = RootViewController())
            root->DismissModalViewControllerAnimated(true);
        if (g_AchievementsViewWrapper)
        {
            // The finished call comes from the view that this wrapper owns, so deleting it at once
            // could destroy the view in the middle of its own method. The global is emptied now,
            // which lets a new wrapper be made, and the delete waits for a later turn of the run
            // loop. Without a host there is no such turn, so it happens here.
            AchievementWrapper* finished = g_AchievementsViewWrapper.release();
            ios::Host* host = ios::Host::Current();
            if (host != nullptr)
                host->MainRunLoop().Post([finished] { delete finished; });
            else
                delete finished;
        }
    };
    OnMainThread(finish);
}

void LeaderboardWrapper::showLeaderboardUI(const std::string* category, int32_t timeScope)
{
    if (GameKitClass(kGKLeaderboardViewController) == nullptr)
        return;
    m_LeaderboardController = std::make_unique<gk::LeaderboardViewController>();
    m_LeaderboardController->leaderboardDelegate = this;
    // Category and time scope are set together. Without a category the controller keeps its own
    // defaults for both, and the time scope passed in is not used.
    if (category != nullptr)
    {
        m_LeaderboardController->category = *category;
        m_LeaderboardController->timeScope = timeScope;
    }
    if (ios::ViewController* root = RootViewController())
        root->PresentViewController(m_LeaderboardController.get(), true, nullptr);
}

void LeaderboardWrapper::LeaderboardViewControllerDidFinish(gk::LeaderboardViewController*)
{
    OnMainThread([] {
        if (ios::ViewController* root = RootViewController())
            root->DismissModalViewControllerAnimated(true);
        if (g_LeaderboardViewWrapper)
        {
            // Released before the posted delete for the same reason as in the achievements
            // wrapper: the view may still be inside the call that led here, and ShowLeaderboard
            // can already build a new wrapper.
            LeaderboardWrapper* finished = g_LeaderboardViewWrapper.release();
            ios::Host* host = ios::Host::Current();
            if (host != nullptr)
                host->MainRunLoop().Post([finished] { delete finished; });
            else
                delete finished;
        }
    });
}

void ShowLeaderboard(const std::string* category, int32_t timeScope)
{
    // Finishing a view empties the global, so the next request gets a new wrapper; one that was
    // never finished is used again.
    if (!g_LeaderboardViewWrapper)
        g_LeaderboardViewWrapper = std::make_unique<LeaderboardWrapper>();
    g_LeaderboardViewWrapper->showLeaderboardUI(category, timeScope);
}
} // namespace

// Script callbacks ----------------------------------------------------------------

void InvokeGameCenterCallback(const char* method)
{
    Invoke(nullptr, method, [](ScriptingArguments&) {});
}

void InvokeGameCenterCallback(const char* method, int32_t argument)
{
    Invoke(nullptr, method, [&](ScriptingArguments& a) { a.AddInt(argument); });
}

void InvokeGameCenterCallback(const char* method, ScriptingArrayPtr array)
{
    Invoke(nullptr, method, [&](ScriptingArguments& a) { a.AddArray(array); });
}

void InvokeGameCenterCallback(const char* method, void* objectOrRecord, int32_t index, bool isRecord)
{
    Invoke(nullptr, method, [&](ScriptingArguments& a) {
        // A record is passed by its address as a struct, while anything else is taken as a managed
        // object, which may be null. The flag must match the pointer, since the untyped parameter
        // gives the compiler nothing to check.
        if (isRecord)
            a.AddStruct(objectOrRecord);
        else
            a.AddObject(static_cast<ScriptingObjectPtr>(objectOrRecord));
        a.AddInt(index);
    });
}

void GameCenter::QueueCallback(const char* method, int32_t argument)
{
    // May be called from any thread. The entry waits for DeliverQueuedCallbacks and no managed
    // code runs here, so the caller needs no attachment to the scripting runtime.
    Mutex::AutoLock lock(g_CallbackQueue.mutex);
    g_CallbackQueue.entries.push_back(CallbackEntry{method, argument});
}

size_t GameCenter::QueuedCallbackCount()
{
    Mutex::AutoLock lock(g_CallbackQueue.mutex);
    return g_CallbackQueue.entries.size();
}

// Delivers at most one entry per call, the oldest first, so three waiting answers take three
// calls. Callbacks queued one after the other therefore arrive in that order, in separate calls.
void GameCenter::DeliverQueuedCallbacks()
{
    Mutex::AutoLock lock(g_CallbackQueue.mutex);
    if (g_CallbackQueue.entries.empty())
        return;
    const CallbackEntry entry = g_CallbackQueue.entries.front();
    if (entry.method != nullptr)
    {
        // The marker selects the overload without a parameter, so a callback that takes a number
        // must not be queued with that value.
        if (entry.argument == kCallbackNoArgument)
            InvokeGameCenterCallback(entry.method);
        else
            InvokeGameCenterCallback(entry.method, entry.argument);
    }
    g_CallbackQueue.entries.pop_front();
}

// Local player --------------------------------------------------------------------

bool GameCenter::IsAvailable() { return Available(); }

// Answers directly when the outcome is already known: 0 when the service is unavailable, 1 when
// the player is signed in. Otherwise the framework is asked and the answer comes later through the
// queue, so scripts have to cope with both.
void GameCenter::Authenticate()
{
    if (!Available())
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    gk::LocalPlayer* local = gk::LocalPlayer::localPlayer();
    if (local->isAuthenticated())
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    local->AuthenticateWithCompletionHandler([](gk::ErrorRef) {
        OnMainThread([] {
            gk::LocalPlayer* player = gk::LocalPlayer::localPlayer();
            // The player's state decides, read again on the main thread; the error handed to the
            // handler is not consulted.
            if (!player->isAuthenticated())
            {
                QueueCallback("AuthenticateCallbackWrapper", 0);
                return;
            }
            if (IsOSVersionAtLeast("5.0"))
            {
                // Success is held back until the photo has been answered, so that GetUserImage can
                // return it when the callback runs.
                player->LoadPhotoForSize(0, [](gk::ImageRef image, gk::ErrorRef error) {
                    OnMainThread([image, error] {
                        Texture2D* texture = TextureFromPhotoResult(image, error);
                        // An id of 0 is stored when no texture could be made; GetUserImage then
                        // makes a default picture on demand. A failed photo does not change the
                        // result of the sign-in, which is still reported as 1.
                        GetGameCenterBridge().userImageID = texture != nullptr ? texture->GetInstanceID() : 0;
                        QueueCallback("AuthenticateCallbackWrapper", 1);
                    });
                });
                return;
            }
            // Systems before 5.0 take this path: no photo is requested and the default picture is
            // used at once.
            Texture2D* texture = CreateDefaultUserImage();
            GetGameCenterBridge().userImageID = texture != nullptr ? texture->GetInstanceID() : 0;
            QueueCallback("AuthenticateCallbackWrapper", 1);
        });
    });
}

// Availability comes first, so the framework's local player is not asked for when the class is
// missing or the system is too old. The name and id getters rely on this test and give an empty
// string when it fails.
bool GameCenter::IsAuthenticated() { return Available() && gk::LocalPlayer::localPlayer()->isAuthenticated(); }

std::string GameCenter::GetUserName()
{
    return IsAuthenticated() ? gk::LocalPlayer::localPlayer()->Alias() : std::string();
}

std::string GameCenter::GetUserID()
{
    return IsAuthenticated() ? gk::LocalPlayer::localPlayer()->PlayerID() : std::string();
}

bool GameCenter::IsUnderage() { return Available() && gk::LocalPlayer::localPlayer()->isUnderage(); }

// Returns the stored picture for the current sign-in state and replaces it when it no longer
// exists. Signed-in and signed-out pictures have separate ids, so signing in does not hand out the
// signed-out default as the player's photo.
ScriptingObjectPtr GameCenter::GetUserImage()
{
    GameCenterBridge& bridge = GetGameCenterBridge();
    if (IsAuthenticated())
    {
        // The id can point to nothing, either because no photo was stored or because the texture
        // has been destroyed since. A default picture is then made and remembered in its place.
        if (Texture2D* stored = TextureOf(bridge.userImageID))
            return Managed(stored);
        Texture2D* made = CreateDefaultUserImage();
        bridge.userImageID = made != nullptr ? made->GetInstanceID() : 0;
        return Managed(made);
    }
    // Not signed in: one default image, kept, instead of a new one per call.
    if (Texture2D* stored = TextureOf(bridge.defaultImageID))
        return Managed(stored);
    Texture2D* made = CreateDefaultUserImage();
    bridge.defaultImageID = made != nullptr ? made->GetInstanceID() : 0;
    return Managed(made);
}

void GameCenter::LoadFriends()
{
    if (!IsAuthenticated())
    {
        // Goes out directly and under a different method name than the closing callback of a load
        // that was started.
        InvokeGameCenterCallback("FriendsCallbackWrapper", 0);
        return;
    }
    gk::LocalPlayer::localPlayer()->LoadFriendsWithCompletionHandler(
        [](std::vector<std::string> ids, gk::ErrorRef) {
            // The error is not passed on: the list alone is used, and an empty one clears the
            // scripts' friends with a count of 0. The ids are copied into the task because it may
            // run after the handler has returned.
            OnMainThread([ids] { LoadUsersWithCondition(ids, 1); });
        });
}

void GameCenter::LoadUsers(const std::vector<std::string>& playerIDs) { LoadUsersWithCondition(playerIDs, 0); }

// Achievements ---------------------------------------------------------------------

void GameCenter::LoadAchievementDescriptions()
{
    if (GameKitClass(kGKAchievementDescription) == nullptr)
        return;
    gk::LoadAchievementDescriptions([](std::vector<gk::AchievementDescriptionRef> list, gk::ErrorRef error) {
        OnMainThread([list, error] {
            if (error)
            {
                ios::SystemLog("Failed to load achievement descriptions %s\n", ErrorText(error).c_str());
                // Both entries are queued, so the clear with a count of 0 is delivered first and
                // the closing callback in the delivery after it.
                QueueCallback("ClearAchievementDescriptions", 0);
                QueueCallback("TriggerAchievementDescriptionCallback", kCallbackNoArgument);
                return;
            }
            const int32_t n = static_cast<int32_t>(list.size());
            InvokeGameCenterCallback("ClearAchievementDescriptions", n);
            // No image will be requested for an empty list, so no image answer could send the
            // closing callback.
            if (n == 0)
                QueueCallback("TriggerAchievementDescriptionCallback", kCallbackNoArgument);
            auto loaded = std::make_shared<int32_t>(0);
            for (int32_t i = 0; i < n; ++i)
            {
                // Refers into the task's own copy of the list, which lasts until the loop has
                // ended. The image handler below captures only the counter, the count and the
                // index, not this reference.
                const gk::AchievementDescription& d = *list[i];
                GcAchievementDescriptionData record{};
                record.m_Identifier = ManagedString(d.identifier);
                record.m_Title = ManagedString(d.title);
                record.m_AchievedDescription = ManagedString(d.achievedDescription);
                record.m_UnachievedDescription = ManagedString(d.unachievedDescription);
                record.m_Hidden = d.isHidden ? 1 : 0;
                record.m_Points = d.maximumPoints;
                // Sent before the image is requested, so the record for index i is in place even
                // when the image is answered at once.
                InvokeGameCenterCallback("SetAchievementDescription", &record, i, true);
                d.LoadImageWithCompletionHandler([loaded, n, i](gk::ImageRef image, gk::ErrorRef imageError) {
                    OnMainThread([loaded, n, i, image, imageError] {
                        // An image that failed is left out but still counted below; otherwise the
                        // closing callback would not come after a single failure.
                        if (!imageError)
                            InvokeGameCenterCallback("SetAchievementDescriptionImage",
                                                     Managed(TextureFromImage(image)), i, false);
                        // With two descriptions the second answer makes the count 2 and queues the
                        // callback, whichever of the two images came first.
                        if (++*loaded == n)
                        {
                            *loaded = 0;
                            QueueCallback("TriggerAchievementDescriptionCallback", kCallbackNoArgument);
                        }
                    });
                });
            }
        });
    });
}

void GameCenter::LoadAchievements()
{
    if (GameKitClass(kGKAchievement) == nullptr)
        return;
    gk::LoadAchievements([](std::vector<gk::AchievementRef> list, gk::ErrorRef error) {
        OnMainThread([list, error] {
            if (error)
            {
                ios::SystemLog("Failed to load achievements %s\n", ErrorText(error).c_str());
                // A failure is reported as an empty array, and a cache from an earlier load stays
                // in use.
                InvokeGameCenterCallback("AchievementCallbackWrapper", NewRecordArray("GcAchievementData", 0));
                return;
            }
            ScriptingArrayPtr array = NewRecordArray("GcAchievementData", list.size());
            auto* records = static_cast<GcAchievementData*>(array->Data());
            // Built separately and moved into place as a whole, so achievements that are missing
            // from the new list do not linger from the old one.
            auto cache = std::make_unique<std::map<std::string, gk::AchievementRef>>();
            for (size_t i = 0; i < list.size(); ++i)
            {
                const gk::Achievement& a = *list[i];
                ios::SystemLog("Nr %d: %s - %d - %s\n", int(i), a.identifier.c_str(), a.isCompleted() ? 1 : 0,
                               DateText(a.lastReportedDate).c_str());
                (*cache)[a.identifier] = list[i];
                records[i].m_Identifier = ManagedString(a.identifier);
                records[i].m_PercentCompleted = a.percentComplete;
                records[i].m_Completed = a.isCompleted() ? 1 : 0;
                records[i].m_Hidden = a.isHidden ? 1 : 0;
                records[i].m_LastReportedDate = static_cast<int32_t>(a.lastReportedDate);
            }
            // Replaced before the scripts are told, so a progress report made from inside the
            // callback already works with the new values.
            g_AchievementCache = std::move(cache);
            InvokeGameCenterCallback("AchievementCallbackWrapper", array);
        });
    });
}

void GameCenter::ReportProgress(const std::string& identifier, double percent)
{
    if (GameKitClass(kGKAchievement) == nullptr)
        return;
    // With a cache the report runs now; without one it runs once the
    // achievements arrived (and only then: a report already made against
    // the cache is not made twice).
    const bool reportedNow = g_AchievementCache != nullptr;
    if (reportedNow)
        ReportProgressWithCache(percent, identifier);
    // The list is asked for even when the report has already been made. The answer then changes
    // nothing, unless the cache was dropped by a reset in the meantime, in which case it is
    // rebuilt from this list.
    gk::LoadAchievements([identifier, percent, reportedNow](std::vector<gk::AchievementRef> list, gk::ErrorRef error) {
        OnMainThread([identifier, percent, reportedNow, list, error] {
            if (error)
                return;
            // Another load may have filled the cache while this one was under way. For two early
            // reports, the first answer builds the cache and the second finds it there, which
            // keeps the progress the first one has just entered.
            if (g_AchievementCache == nullptr)
            {
                g_AchievementCache = std::make_unique<std::map<std::string, gk::AchievementRef>>();
                for (const gk::AchievementRef& a : list)
                    (*g_AchievementCache)[a->identifier] = a;
            }
            if (!reportedNow)
                ReportProgressWithCache(percent, identifier);
        });
    });
}

void GameCenter::ResetAllAchievements()
{
    if (GameKitClass(kGKAchievement) == nullptr)
        return;
    gk::ResetAchievements([](gk::ErrorRef error) {
        OnMainThread([error] {
            // Achievements reset from 100 percent can be reported again.
            if (!error)
                g_AchievementCache.reset();
            // The outcome is queued in both cases. After a failed reset the cache stays, so the
            // known percentages still hold reports back.
            QueueCallback("TriggerResetAchievementCallback", error ? 0 : 1);
        });
    });
}

void GameCenter::ShowDefaultAchievementBanner(bool flag) { g_ShowsCompletionBanner = flag; }

// Scores ------------------------------------------------------------------------------

void GameCenter::ReportScore(int64_t score, const std::string& board)
{
    if (GameKitClass(kGKScore) == nullptr)
        return;
    auto report = std::make_shared<gk::Score>(board);
    report->value = score;
    // The handler captures the score object, which keeps it alive after this function returns and
    // until the framework is done with it. Like achievement reports, the answer goes directly to
    // the locked queue.
    report->ReportScoreWithCompletionHandler([report](gk::ErrorRef error) {
        QueueCallback("ScoreCallbackWrapper", error ? 0 : 1);
    });
}

void GameCenter::LoadScores(const std::string& board)
{
    if (GameKitClass(kGKLeaderboard) == nullptr)
        return;
    auto leaderboard = std::make_shared<gk::Leaderboard>();
    leaderboard->category = board;
    leaderboard->timeScope = 2;
    // The range covers a single entry, beginning at 1.
    leaderboard->rangeStart = 1;
    leaderboard->rangeLength = 1;
    // There is no record and so no flag to watch. The board stays alive through the handler's
    // capture, and the result arrives as an array at the platform class.
    StartScoreLoad(leaderboard, nullptr, nullptr);
}

// Only prepares a record; no request is made until SetupAndLoad is called on it. The record is
// freed through Destroy.
GameCenterLeaderboard* GameCenterLeaderboard::LoadScores(ScriptingObjectPtr owner)
{
    auto* record = QuarnNew<GameCenterLeaderboard>(kMemNetwork);
    record->owner = owner;
    if (GameKitClass(kGKLeaderboard) != nullptr)
        record->platformLeaderboard = QuarnNew<gk::LeaderboardRef>(kMemNetwork, std::make_shared<gk::Leaderboard>());
    return record;
}

// Differs from LoadScores in that the leaderboard is created for the given players. Without the
// leaderboard class platformLeaderboard is not set, which the record's other methods test for.
GameCenterLeaderboard* GameCenterLeaderboard::LoadScoresWithUsers(ScriptingObjectPtr owner,
                                                                  const std::vector<std::string>& ids)
{
    auto* record = QuarnNew<GameCenterLeaderboard>(kMemNetwork);
    record->owner = owner;
    if (GameKitClass(kGKLeaderboard) != nullptr)
        record->platformLeaderboard =
            QuarnNew<gk::LeaderboardRef>(kMemNetwork, std::make_shared<gk::Leaderboard>(ids));
    return record;
}

void GameCenterLeaderboard::SetupAndLoad(const std::string& board, int32_t start, int32_t length, int32_t playerScope,
                                         int32_t timeScope)
{
    // Nothing is loaded and no callback follows when the framework lacks leaderboards or the
    // record has been disposed of.
    if (platformLeaderboard == nullptr)
        return;
    // The member is untyped and points to a shared pointer on the heap, not to the leaderboard
    // itself. Changing what the two creating functions store there means changing each cast as
    // well.
    gk::LeaderboardRef& leaderboard = *static_cast<gk::LeaderboardRef*>(platformLeaderboard);
    leaderboard->category = board;
    leaderboard->timeScope = timeScope;
    leaderboard->playerScope = playerScope;
    leaderboard->rangeStart = start;
    leaderboard->rangeLength = length;
    // The flag is shared with the load instead of being read through the record, so it can still
    // be checked after the record has been freed.
    StartScoreLoad(leaderboard, owner, alive);
}

bool GameCenterLeaderboard::IsLoading() const
{
    return platformLeaderboard != nullptr && (*static_cast<gk::LeaderboardRef*>(platformLeaderboard))->isLoading();
}

void GameCenterLeaderboard::Destroy(GameCenterLeaderboard* record)
{
    if (record == nullptr)
        return;
    // Comes before the delete so that loads under way see the cleared flag and the leaderboard
    // reference is given back.
    record->Dispose();
    QuarnDelete(record, kMemNetwork);
}

// Ends the record's interest in its loads: the shared flag is cleared, and a load that completes
// later then delivers nothing to an owner that may be gone. Only this reference to the leaderboard
// is dropped, and a running load keeps its own. Has to run on the main thread, where the flag is
// tested.
void GameCenterLeaderboard::Dispose()
{
    *alive = false;
    QuarnDelete(static_cast<gk::LeaderboardRef*>(platformLeaderboard), kMemNetwork);
    // Marks the record as disposed, so SetupAndLoad returns at once and IsLoading answers false.
    platformLeaderboard = nullptr;
}

// Views ---------------------------------------------------------------------------------

void GameCenter::ShowAchievementsUI()
{
    if (!g_AchievementsViewWrapper)
        g_AchievementsViewWrapper = std::make_unique<AchievementWrapper>();
    g_AchievementsViewWrapper->showAchievementsUI();
}

void GameCenter::ShowLeaderboardUI() { ShowLeaderboard(nullptr, 2); }

void GameCenter::ShowSpecificLeaderboardUI(const std::string& board, int32_t timeScope)
{
    ShowLeaderboard(&board, timeScope);
}

void GameCenterBridgeResetForTests()
{
    {
        // The inner block limits the lock to the queue; the remaining state is not guarded by it
        // and is reset after the lock has been released.
        Mutex::AutoLock lock(g_CallbackQueue.mutex);
        g_CallbackQueue.entries.clear();
    }
    // This clears the attempt flag together with the classes, so the next lookup tries the
    // framework again with the host profile of that moment.
    g_GameKit = GameKitClassTable{};
    QuarnDelete(g_Bridge, kMemNetwork);
    // The next use makes a new bridge, which also fetches the scripting domain again and decides
    // availability anew.
    g_Bridge = nullptr;
    g_AchievementCache.reset();
    g_ShowsCompletionBanner = false;
    g_AchievementsViewWrapper.reset();
    g_LeaderboardViewWrapper.reset();
}
