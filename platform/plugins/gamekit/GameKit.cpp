/*
 * Plays the game service inside the process: requests become tasks that one worker thread answers
 * from a JSON store kept in a file. A request passes through Submit, reads the store or changes it
 * through Update under one lock, and calls its handler after letting the lock go. Open has to come
 * first, because it gives the store the lists and objects that requests read; Close lets queued
 * tasks finish and stops the worker. Tests script the outcome of coming requests with
 * SetNextAnswer, free held ones with Release and wait for the worker with WaitIdle.
 */
#include "platform/plugins/gamekit/GameKit.h"
#include "platform/ios/FileManager.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace gk
{
namespace
{
using json = nlohmann::json;
using Task = std::function<void()>;

// The state of the one service. Its lock guards the queue and the store, and also the names in
// LocalPlayer and the loading flags of leaderboards, which the worker writes. The lock is not
// recursive, so code that holds it must not call a function that takes it.
struct Service
{
    std::mutex lock;
    // wake tells the worker of new tasks or of a stop; idle tells WaitIdle that the queue ran
    // empty.
    std::condition_variable wake, idle;
    std::deque<Task> tasks;
    // Requests answered with kHoldBack wait here, outside the queue, so WaitIdle does not count
    // them.
    std::vector<Task> held;
    std::deque<std::pair<service::Answer, std::string>> nextAnswers;
    bool running = false;
    // True while a task runs without the lock. The task has left the queue by then, so an empty
    // queue alone does not mean idle.
    bool busy = false;
    std::thread worker;
    std::thread::id workerID;
    std::string file;
    json store;
    bool authenticated = false;
    int reported = 0;
    service::LoadRequest lastLoad;
};

Service& S()
{
    // Never destroyed: a worker still running at exit keeps a live lock and queue, and no joinable
    // std::thread is destructed, which would end the process.
    static Service* s = new Service;
    return *s;
}

// Atomic because the Bundle functions read it without the service's lock.
std::atomic<bool> g_Installed{true};

json EmptyStore()
{
    return json{{"localPlayer", {{"id", ""}, {"alias", ""}, {"underage", false}, {"photo", ""}}},
                {"players", json::array()},
                {"leaderboards", json::array()},
                {"achievements", json::array()},
                {"progress", json::object()}};
}

std::string Folder(const std::string& file)
{
    // "/a/store.json" gives "/a", and a bare "store.json" gives ".". "/store.json" gives an empty
    // text, which still works because ReadImage puts a "/" before the name.
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

void LogMessage(const std::string& message);

// Caller holds the lock. The whole store is written through the device
// layer's atomic write (a per-process temporary name, synced, renamed into
// place): a reader, another process or one killed half-way sees the old file
// or the new one, never a mix.
void Save(Service& s)
{
    // Without a file the store lives in memory only.
    if (s.file.empty())
        return;
    // Strings in the store must be UTF-8, since dump() throws on others.
    std::string error;
    if (!ios::WriteFileAtomically(s.file, s.store.dump(2), &error))
        LogMessage("Game service: the store could not be written: " + error);
}

// Stores nest four levels deep; anything deeper is not a store.
constexpr int kMaxStoreDepth = 16;

// The deepest nesting of arrays and objects in a JSON text (strings skipped).
int NestingDepth(const std::string& text)
{
    // For {"a":[1,{"b":"]"}]} the depth goes 1, 2, 3 and the bracket inside the string is passed
    // over, so the answer is 3. Unbalanced text is not refused here; parsing does that.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // An escape takes the next character with it, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

// An absent key passes, because the readers use value() with a default. contains() comes first
// since operator[] on a const object must not be given a missing key. Callers test is_object()
// before these checks: for anything but an object, contains() is false and the check would pass.
bool IsText(const json& o, const char* key) { return !o.contains(key) || o[key].is_string(); }
bool IsFlag(const json& o, const char* key) { return !o.contains(key) || o[key].is_boolean(); }
bool IsNumber(const json& o, const char* key) { return !o.contains(key) || o[key].is_number(); }
// Signed and unsigned integers pass; 5.0 parses as a floating-point number and does not.
bool IsWhole(const json& o, const char* key) { return !o.contains(key) || o[key].is_number_integer(); }

// An absent or empty list passes; otherwise one bad element refuses the whole list, and with it
// the store.
bool ListOf(const json& o, const char* key, bool (*valid)(const json&))
{
    if (!o.contains(key))
        return true;
    if (!o[key].is_array())
        return false;
    return std::all_of(o[key].begin(), o[key].end(), valid);
}

bool ValidPlayer(const json& p)
{
    return p.is_object() && IsText(p, "id") && IsText(p, "alias") && IsText(p, "photo") && IsFlag(p, "friend") &&
           IsFlag(p, "underage");
}

bool ValidScore(const json& sc)
{
    return sc.is_object() && IsText(sc, "player") && IsWhole(sc, "value") && IsNumber(sc, "date");
}

bool ValidLeaderboard(const json& b)
{
    return b.is_object() && IsText(b, "id") && IsText(b, "title") && ListOf(b, "scores", ValidScore);
}

bool ValidAchievement(const json& a)
{
    return a.is_object() && IsText(a, "id") && IsText(a, "title") && IsText(a, "achieved") &&
           IsText(a, "unachieved") && IsText(a, "image") && IsFlag(a, "hidden") && IsWhole(a, "points");
}

// Every value the service reads has the type it reads it as, so no read of
// a loaded store can fail.
bool ValidStore(const json& store)
{
    if (!store.is_object())
        return false;
    if (store.contains("localPlayer") && !ValidPlayer(store["localPlayer"]))
        return false;
    if (!ListOf(store, "players", ValidPlayer) || !ListOf(store, "leaderboards", ValidLeaderboard) ||
        !ListOf(store, "achievements", ValidAchievement))
        return false;
    if (store.contains("progress"))
    {
        const json& progress = store["progress"];
        if (!progress.is_object())
            return false;
        // Two levels of maps: player identifier to achievement identifier to an entry with
        // "percent" and "date". Iterating a JSON object gives its values, so the keys are not
        // looked at.
        for (const json& player : progress)
        {
            if (!player.is_object())
                return false;
            for (const json& entry : player)
                if (!entry.is_object() || !IsNumber(entry, "percent") || !IsNumber(entry, "date"))
                    return false;
        }
    }
    return true;
}

std::function<void(const std::string&)>& LogSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

// Save and Open call this with the service's lock held, so a sink must not call service functions
// that take that lock. Without a sink the message goes to the standard error stream.
void LogMessage(const std::string& message)
{
    if (LogSink())
        LogSink()(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

// Runs tasks one at a time in queue order. After Close clears running, the loop still works off
// what is queued and ends only when the queue is empty, so handlers of queued requests are called
// before Close returns.
void WorkerLoop()
{
    Service& s = S();
    std::unique_lock<std::mutex> guard(s.lock);
    while (true)
    {
        // The condition is tested before sleeping, so a task queued before this thread first got
        // the lock is not missed.
        s.wake.wait(guard, [&] { return !s.running || !s.tasks.empty(); });
        if (s.tasks.empty())
        {
            if (!s.running)
                break;
            continue;
        }
        Task task = std::move(s.tasks.front());
        s.tasks.pop_front();
        // Set before the lock is let go, so WaitIdle cannot see an empty queue and no running task
        // while this one is about to start.
        s.busy = true;
        // The task takes the lock itself and calls the game's handler, which may submit further
        // requests; running it under the lock would deadlock.
        guard.unlock();
        task();
        guard.lock();
        s.busy = false;
        // A request submitted by the handler is already queued here, so a chain of requests counts
        // as idle only after its last one.
        if (s.tasks.empty())
            s.idle.notify_all();
    }
}

// Caller holds the lock. Starts the worker on the first request, and again on a request after
// Close.
void EnsureWorker(Service& s)
{
    if (s.running)
        return;
    s.running = true;
    // The new thread first waits for the lock the caller holds, so workerID is set before any task
    // runs. Close has moved the former thread out, as assigning over a joinable std::thread would
    // end the process.
    s.worker = std::thread(WorkerLoop);
    s.workerID = s.worker.get_id();
}

// Used for scripted failures and for the service's own refusals alike: they share one code and
// differ in their text.
std::shared_ptr<const Error> MakeError(const std::string& text)
{
    auto e = std::make_shared<Error>();
    e->code = 3;
    e->localizedDescription = text;
    return e;
}

// Runs answer(error) on the worker as the next answer setting says: error is
// null for a normal answer. The answer reads and writes the store under the
// lock itself.
void Submit(std::function<void(ErrorRef)> answer)
{
    Service& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureWorker(s);
    service::Answer mode = service::Answer::kAnswer;
    std::string text;
    // A setting is used up when a request is submitted, not when it is answered, and image loads
    // count as requests too. With kHoldBack and then kFail set, the first request is held, the
    // second fails and the third is answered normally.
    if (!s.nextAnswers.empty())
    {
        mode = s.nextAnswers.front().first;
        text = s.nextAnswers.front().second;
        s.nextAnswers.pop_front();
    }
    switch (mode)
    {
    case service::Answer::kAnswer:
        s.tasks.push_back([answer] { answer(nullptr); });
        break;
    case service::Answer::kFail:
        s.tasks.push_back([answer, text] { answer(MakeError(text)); });
        break;
    case service::Answer::kHoldBack:
        // The worker is not woken, since nothing was queued; Release moves the task over later.
        s.held.push_back([answer] { answer(nullptr); });
        return;
    case service::Answer::kNever:
        // The handler is dropped uncalled, and the setting is used up all the same.
        return;
    }
    s.wake.notify_all();
}

// Must be called without the lock, which it takes just to build the path; the file is read after
// that, so a slow read holds up no other caller. Null when the name is not plain, the file cannot
// be read or it has no valid PNG header.
ImageRef ReadImage(const std::string& name)
{
    // The name comes from the store: only a file of the store's own folder.
    if (!ios::IsPlainFileName(name))
        return nullptr;
    std::string path;
    {
        std::lock_guard<std::mutex> guard(S().lock);
        path = Folder(S().file) + "/" + name;
    }
    std::string text, reason;
    if (ios::ReadRegularFile(path, ios::kMaxReadFileSize, &text, &reason) != ios::FileReadOutcome::Read)
        return nullptr;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    uint32_t width = 0, height = 0;
    if (!ReadPNGHeader(bytes, &width, &height))
        return nullptr;
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->png = std::move(bytes);
    return image;
}

// The file is read on the worker when the task runs, not at the call. The handler gets either an
// image or an error, never both.
void LoadImageFile(const std::string& name, ImageHandler handler)
{
    Submit([name, handler](ErrorRef error) {
        if (error)
        {
            handler(nullptr, error);
            return;
        }
        ImageRef image = ReadImage(name);
        handler(image, image ? nullptr : MakeError("No image"));
    });
}

// Caller holds the lock. This is the stored player, whether signed in or not, so requests that
// need a signed-in player test authenticated first.
std::string LocalID()
{
    return S().store["localPlayer"].value("id", std::string());
}

// Caller holds the lock. The pointer leads into the list and is good only until the list changes
// or the lock is let go. Of entries with the same identifier the first is found, and an entry
// without one matches an empty id.
json* FindByID(json& list, const std::string& id)
{
    for (json& item : list)
        if (item.value("id", std::string()) == id)
            return &item;
    return nullptr;
}

ErrorRef NotSignedIn() { return MakeError("The local player is not authenticated"); }

// Reads the store file; false when it is missing or damaged.
bool ReadStore(const std::string& file, json* store)
{
    // What is no regular file (a FIFO, a device, a folder) is never waited
    // on or read without end: it reads as a damaged store.
    std::string text, reason;
    if (ios::ReadRegularFile(file, ios::kMaxReadFileSize, &text, &reason) != ios::FileReadOutcome::Read)
        return false;
    // Depth is counted on the raw text, so too deep a text never reaches the parser. With
    // exceptions turned off, parse() answers a discarded value for bad JSON, which is tested below
    // together with the value types.
    json loaded = NestingDepth(text) <= kMaxStoreDepth ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
    if (loaded.is_discarded() || !ValidStore(loaded))
        return false;
    *store = EmptyStore();
    // Laid over an empty store, so each top-level key exists afterwards even when the file lacks
    // it. A key in the file replaces the default whole, and unknown keys are kept and written back
    // by the next Save.
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
        (*store)[it.key()] = it.value();
    return true;
}

// Holds the store's lock file exclusively while it lives: processes that
// share a store make their changes one after another.
class StoreFileLock
{
public:
    // The lock is on a file beside the store, not on the store itself: each write renames a new
    // file into the store's place, so a lock on the old file would not hold off a process that
    // opens the new one. An empty name takes no lock.
    explicit StoreFileLock(const std::string& file)
        : m_Fd(file.empty() ? -1 : ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        // A signal can interrupt the wait, which is then taken up again.
        while (m_Fd >= 0 && ::flock(m_Fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    ~StoreFileLock()
    {
        // Closing the descriptor gives up the lock; the lock file itself stays on disk.
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

private:
    int m_Fd;
};

// Caller holds the lock. Another process may have written the store since
// this one read it: under the file's lock the change is made to the store as
// it now is on disk (keeping this process's local player) and the result is
// written whole, so no process loses another's scores. The change answers
// whether it changed anything.
void Update(Service& s, const std::function<bool(json&)>& change)
{
    // Taken before the read and kept until after Save. Otherwise another process could write
    // between the two, and its change would be overwritten.
    StoreFileLock fileLock(s.file);
    json current;
    if (!s.file.empty() && ReadStore(s.file, &current))
    {
        // The local player belongs to this process, so the one in the file does not replace it.
        // When the file cannot be read, the change is made to the store in memory.
        current["localPlayer"] = s.store["localPlayer"];
        s.store = std::move(current);
    }
    // The change runs after the reload, so it must find its entries anew in the store it is given;
    // pointers taken before Update are no longer good.
    if (change(s.store))
        Save(s);
}
} // namespace

// Reads the size from the fixed start of a PNG without decoding the picture. The length needed is
// 8 + 4 + 4 + 13 + 4 = 33 bytes. On false, *width and *height are left alone.
bool ReadPNGHeader(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const uint8_t kHeaderStart[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Signature, chunk length and type, 13 bytes of header, its CRC.
    if (bytes.size() < 33 || !std::equal(kSignature, kSignature + 8, bytes.begin()) ||
        !std::equal(kHeaderStart, kHeaderStart + 8, bytes.begin() + 8))
        return false;
    // Big-endian: bytes 0, 0, 1, 0 give 256. Each byte is widened to unsigned first, as shifting a
    // promoted int of 0x80 or more by 24 would reach the sign bit.
    auto be32 = [&](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               uint32_t(bytes[at + 3]);
    };
    // The width follows 8 bytes of signature and 8 of chunk length and type, at 16, and the height
    // is 4 further on. PNG allows 1 to 2^31 - 1 for both.
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
        return false;
    *width = w;
    *height = h;
    return true;
}

// Bundle --------------------------------------------------------------------

Bundle* Bundle::Open(const std::string& path)
{
    // One shared object, so callers never own or delete the pointer. Null stands for a framework
    // that is not there: wrong path, or SetInstalled(false).
    static Bundle bundle;
    return g_Installed && path == Path() ? &bundle : nullptr;
}
bool Bundle::Load() { return g_Installed; }
// The answer is a pointer to the matching name in the static list. It stays good for the whole
// run, and the same name gives the same pointer.
const void* Bundle::ClassNamed(const std::string& name) const
{
    static const char* const kClasses[] = {"GKLeaderboardViewController", "GKScore", "GKAchievement",
                                           "GKAchievementDescription", "GKLeaderboard", "GKPlayer",
                                           "GKAchievementViewController", "GKLocalPlayer"};
    for (const char* c : kClasses)
        if (name == c)
            return c;
    return nullptr;
}
void Bundle::SetInstalled(bool installed) { g_Installed = installed; }

// Players -------------------------------------------------------------------

void Player::LoadPhotoForSize(int, ImageHandler handler) const { LoadImageFile(photoFile, std::move(handler)); }

LocalPlayer* LocalPlayer::localPlayer()
{
    static LocalPlayer player;
    return &player;
}

// Answers a copy made under the lock, because the worker writes the name while signing in.
std::string LocalPlayer::Alias() const
{
    std::lock_guard<std::mutex> guard(S().lock);
    return alias;
}

std::string LocalPlayer::PlayerID() const
{
    std::lock_guard<std::mutex> guard(S().lock);
    return playerID;
}

bool LocalPlayer::isAuthenticated() const
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().authenticated;
}

bool LocalPlayer::isUnderage() const
{
    std::lock_guard<std::mutex> guard(S().lock);
    // False until signed in, whatever the store says.
    return S().authenticated && S().store["localPlayer"].value("underage", false);
}

// Signs in the player that SetLocalPlayer or the store names; an empty identifier is refused as
// not authenticated. A failure leaves an earlier sign-in and its names as they were.
void LocalPlayer::AuthenticateWithCompletionHandler(ErrorHandler handler)
{
    Submit([this, handler](ErrorRef error) {
        {
            std::lock_guard<std::mutex> guard(S().lock);
            const json& local = S().store["localPlayer"];
            if (!error && !local.value("id", std::string()).empty())
            {
                // The names are copied here and not read from the store later, so a SetLocalPlayer
                // call shows in Alias and PlayerID only after the next sign-in.
                S().authenticated = true;
                alias = local.value("alias", std::string());
                playerID = local.value("id", std::string());
                photoFile = local.value("photo", std::string());
            }
            else if (!error)
                error = NotSignedIn();
        }
        // Called after the inner block has let the lock go, so the handler may call
        // isAuthenticated or Alias.
        handler(error);
    });
}

// Gives the identifiers of players marked as friends, in store order. The list is empty whenever
// there is an error.
void LocalPlayer::LoadFriendsWithCompletionHandler(std::function<void(std::vector<std::string>, ErrorRef)> handler)
{
    Submit([handler](ErrorRef error) {
        std::vector<std::string> ids;
        if (!error)
        {
            std::lock_guard<std::mutex> guard(S().lock);
            if (!S().authenticated)
                error = NotSignedIn();
            else
                for (const json& p : S().store["players"])
                    if (p.value("friend", false))
                        ids.push_back(p.value("id", std::string()));
        }
        handler(ids, error);
    });
}

void LoadPlayersForIdentifiers(const std::vector<std::string>& ids,
                               std::function<void(std::vector<PlayerRef>, ErrorRef)> handler)
{
    Submit([ids, handler](ErrorRef error) {
        std::vector<PlayerRef> players;
        if (!error)
        {
            std::lock_guard<std::mutex> guard(S().lock);
            // Players come in the order asked for and unknown identifiers are left out without an
            // error, so the answer may be shorter than ids. Callers must match by playerID, not by
            // position.
            for (const std::string& id : ids)
                if (json* p = FindByID(S().store["players"], id))
                {
                    auto player = std::make_shared<Player>();
                    player->playerID = id;
                    player->alias = p->value("alias", std::string());
                    player->isFriend = p->value("friend", false);
                    player->photoFile = p->value("photo", std::string());
                    players.push_back(player);
                }
        }
        handler(players, error);
    });
}

// Achievements --------------------------------------------------------------

void AchievementDescription::LoadImageWithCompletionHandler(ImageHandler handler) const
{
    LoadImageFile(imageFile, std::move(handler));
}

// Needs no signed-in player, unlike LoadAchievements. The picture is not read here: its file name
// goes along, and LoadImageWithCompletionHandler loads it on demand.
void LoadAchievementDescriptions(std::function<void(std::vector<AchievementDescriptionRef>, ErrorRef)> handler)
{
    Submit([handler](ErrorRef error) {
        std::vector<AchievementDescriptionRef> list;
        if (!error)
        {
            std::lock_guard<std::mutex> guard(S().lock);
            for (const json& a : S().store["achievements"])
            {
                auto d = std::make_shared<AchievementDescription>();
                d->identifier = a.value("id", std::string());
                d->title = a.value("title", std::string());
                d->achievedDescription = a.value("achieved", std::string());
                d->unachievedDescription = a.value("unachieved", std::string());
                d->isHidden = a.value("hidden", false);
                d->maximumPoints = a.value("points", 0);
                d->imageFile = a.value("image", std::string());
                list.push_back(d);
            }
        }
        handler(list, error);
    });
}

void Achievement::ReportAchievementWithCompletionHandler(ErrorHandler handler)
{
    // Copied, so the Achievement may be changed or destroyed before the worker answers.
    const std::string id = identifier;
    const double percent = percentComplete;
    {
        // Counted at the call, before an answer is chosen, so failed, held and never answered
        // reports count too. The block ends before Submit, which takes the same lock.
        std::lock_guard<std::mutex> guard(S().lock);
        ++S().reported;
    }
    Submit([id, percent, handler](ErrorRef error) {
        if (!error)
        {
            std::lock_guard<std::mutex> guard(S().lock);
            if (!S().authenticated)
                error = NotSignedIn();
            else
                Update(S(), [&](json& store) {
                    // operator[] creates the player's and the achievement's entries when missing.
                    // A new entry is null, which reads as 0 percent and becomes an object on the
                    // first write.
                    json& entry = store["progress"][LocalID()][id];
                    const double before = entry.is_object() ? entry.value("percent", 0.0) : 0.0;
                    // Progress never goes down: 40 reported after 60 leaves 60. The date is
                    // renewed in either case.
                    entry["percent"] = std::max(percent, before);
                    entry["date"] = static_cast<double>(std::time(nullptr));
                    return true;
                });
        }
        handler(error);
    });
}

void LoadAchievements(std::function<void(std::vector<AchievementRef>, ErrorRef)> handler)
{
    Submit([handler](ErrorRef error) {
        std::vector<AchievementRef> list;
        if (!error)
        {
            std::lock_guard<std::mutex> guard(S().lock);
            if (!S().authenticated)
                error = NotSignedIn();
            else
            {
                // A player without progress gets a null entry from operator[]; it is made an empty
                // object, so the answer is an empty list and no error.
                json& progress = S().store["progress"][LocalID()];
                if (!progress.is_object())
                    progress = json::object();
                // Goes through the progress entries, not the known achievements, so an achievement
                // never reported is absent. The order is that of the sorted identifiers.
                for (auto it = progress.begin(); it != progress.end(); ++it)
                {
                    auto a = std::make_shared<Achievement>(it.key());
                    a->percentComplete = it.value().value("percent", 0.0);
                    a->lastReportedDate = it.value().value("date", 0.0);
                    // An achievement that has progress but no description keeps the default
                    // isHidden.
                    if (json* d = FindByID(S().store["achievements"], it.key()))
                        a->isHidden = d->value("hidden", false);
                    list.push_back(a);
                }
            }
        }
        handler(list, error);
    });
}

// Drops the progress of the signed-in player alone. Erasing an absent entry changes nothing, and
// the request still succeeds.
void ResetAchievements(ErrorHandler handler)
{
    Submit([handler](ErrorRef error) {
        if (!error)
        {
            std::lock_guard<std::mutex> guard(S().lock);
            if (!S().authenticated)
                error = NotSignedIn();
            else
                Update(S(), [](json& store) {
                    store["progress"].erase(LocalID());
                    return true;
                });
        }
        handler(error);
    });
}

// Scores --------------------------------------------------------------------

void Score::ReportScoreWithCompletionHandler(ErrorHandler handler)
{
    // The worker uses these copies, so the Score need not outlive the call.
    const std::string board = category;
    const int64_t v = value;
    Submit([board, v, handler](ErrorRef error) {
        if (!error)
        {
            std::lock_guard<std::mutex> guard(S().lock);
            if (!S().authenticated)
                error = NotSignedIn();
            else
                Update(S(), [&](json& store) {
                    json* b = FindByID(store["leaderboards"], board);
                    if (b == nullptr)
                    {
                        // error is captured by reference, so the refusal reaches the handler
                        // below; false tells Update to write nothing.
                        error = MakeError("No such leaderboard");
                        return false;
                    }
                    // A board stored without "scores" gets a null here, which push_back turns into
                    // a list.
                    json& scores = (*b)["scores"];
                    json* mine = nullptr;
                    // A player has one entry on a board, holding the best value. With 500 stored,
                    // a report of 300 leaves value and date alone, and one of 700 replaces both.
                    for (json& sc : scores)
                        if (sc.value("player", std::string()) == LocalID())
                            mine = &sc;
                    if (mine == nullptr)
                    {
                        scores.push_back({{"player", LocalID()}, {"value", v}, {"date", double(std::time(nullptr))}});
                    }
                    else if (v > (*mine).value("value", int64_t(0)))
                    {
                        (*mine)["value"] = v;
                        (*mine)["date"] = double(std::time(nullptr));
                    }
                    return true;
                });
        }
        handler(error);
    });
}

bool Leaderboard::isLoading() const
{
    // The flag is true from the call of LoadScoresWithCompletionHandler until the worker has its
    // answer. It therefore stays true while a request is held back, and for good after kNever.
    std::lock_guard<std::mutex> guard(S().lock);
    return *m_Loading;
}

// Filters the board's scores, sorts them, ranks them and hands over the ranks asked for. The
// results are also written into this object, so the Leaderboard must live until the handler has
// been called.
void Leaderboard::LoadScoresWithCompletionHandler(std::function<void(std::vector<ScoreRef>, ErrorRef)> handler)
{
    {
        std::lock_guard<std::mutex> guard(S().lock);
        *m_Loading = true;
        // Noted before the answer is chosen, so LastLoad shows requests that fail or are held as
        // well.
        S().lastLoad = service::LoadRequest{category, timeScope, playerScope, rangeStart, rangeLength, byPlayers};
    }
    std::shared_ptr<bool> loading = m_Loading;
    Leaderboard* self = this;
    // A copy of the request's settings: changing the Leaderboard while the request waits does not
    // alter what is loaded.
    const Leaderboard settings = *this;
    Submit([self, loading, settings, handler](ErrorRef error) {
        std::vector<ScoreRef> page;
        ScoreRef local;
        uint32_t total = 0;
        std::string title;
        {
            std::lock_guard<std::mutex> guard(S().lock);
            json* b = FindByID(S().store["leaderboards"], settings.category);
            if (!error && b == nullptr)
                error = MakeError("No such leaderboard");
            if (!error)
            {
                title = b->value("title", std::string());
                std::vector<json> scores;
                for (const json& sc : (*b)["scores"])
                {
                    const std::string player = sc.value("player", std::string());
                    // Named players take precedence over playerScope. With scope 1 the local
                    // player and friends stay; with other scopes everyone does.
                    bool keep = true;
                    if (settings.byPlayers)
                        keep = std::find(settings.playerIDs.begin(), settings.playerIDs.end(), player) !=
                               settings.playerIDs.end();
                    else if (settings.playerScope == 1)
                    {
                        json* p = FindByID(S().store["players"], player);
                        keep = player == LocalID() || (p != nullptr && p->value("friend", false));
                    }
                    if (keep)
                        scores.push_back(sc);
                }
                // Highest value first. The sort is stable, so equal values keep their store order
                // and the ranks do not change from load to load.
                std::stable_sort(scores.begin(), scores.end(), [](const json& a, const json& c) {
                    return a.value("value", int64_t(0)) > c.value("value", int64_t(0));
                });
                // Counted after filtering and before the page is cut, so maxRange tells how many
                // ranks can be asked for.
                total = static_cast<uint32_t>(scores.size());
                for (size_t i = 0; i < scores.size(); ++i)
                {
                    auto score = std::make_shared<Score>(settings.category);
                    score->value = scores[i].value("value", int64_t(0));
                    score->date = scores[i].value("date", 0.0);
                    score->playerID = scores[i].value("player", std::string());
                    score->formattedValue = std::to_string(score->value);
                    // Ranks start at 1 and count within the filtered list, so the best friend has
                    // rank 1 in a friends' list. Equal values get ranks of their own: 900, 700,
                    // 700 are 1, 2, 3.
                    score->rank = static_cast<int32_t>(i + 1);
                    // Taken before the range test, so the player's own score is given even when it
                    // lies outside the page. It stays empty when the filter dropped it.
                    if (score->playerID == LocalID() && S().authenticated)
                        local = score;
                    const int32_t rank = static_cast<int32_t>(i + 1);
                    // rangeStart is a rank, not an index: start 11 with length 10 gives ranks 11
                    // to 20. A range beyond the last rank gives an empty page without an error.
                    if (rank >= settings.rangeStart && rank < settings.rangeStart + settings.rangeLength)
                        page.push_back(score);
                }
            }
            *loading = false;
            // After an error the object keeps the results of its last good load.
            if (!error)
            {
                self->localPlayerScore = local;
                self->maxRange = total;
                self->title = title;
            }
        }
        // The loading flag is already false here, so a handler that asks isLoading gets false and
        // may start the next load.
        handler(page, error);
    });
}

void AchievementViewController::Finish()
{
    // The delegate is told from the caller's thread, not from the worker.
    if (achievementDelegate != nullptr)
        achievementDelegate->AchievementViewControllerDidFinish(this);
}

void LeaderboardViewController::Finish()
{
    if (leaderboardDelegate != nullptr)
        leaderboardDelegate->LeaderboardViewControllerDidFinish(this);
}

// Service and tests ---------------------------------------------------------

namespace service
{
// Must not be called from a handler: Close joins the worker, and a thread cannot join itself.
void Open(const std::string& storeFile)
{
    // Before the lock is taken, because the old worker needs it to finish its tasks, and those
    // still use the old file and store.
    Close();
    Service& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.file = storeFile;
    s.store = EmptyStore();
    // The copies a killed write of the store left beside it.
    if (const size_t slash = storeFile.find_last_of('/'); slash != std::string::npos)
        ios::RemoveStaleTemporaryCopies(storeFile.substr(0, slash), storeFile.substr(slash + 1));
    // A missing file is the normal first start: the empty store is written at once and nothing is
    // logged.
    if (ios::NotARegularFileReason(storeFile) == "missing")
        Save(s);
    else if (!ReadStore(storeFile, &s.store))
    {
        // A damaged store is kept aside for a look and replaced by an
        // empty one; the message names only the files.
        s.store = EmptyStore();
        const std::string aside = storeFile + ".damaged";
        std::string moveError;
        // Renamed before Save, which puts a new file at the same path and would otherwise replace
        // the damaged one.
        ios::RenameFile(storeFile, aside, &moveError);
        LogMessage("Game service: the store " + storeFile + " is damaged; kept as " + aside +
                   ", starting from an empty store");
        Save(s);
    }
    // Reset here too, because Close returns early when no worker was running.
    s.authenticated = false;
    s.nextAnswers.clear();
    s.held.clear();
    s.reported = 0;
    s.lastLoad = LoadRequest{};
}

// Waits for queued requests, drops held ones without calling their handlers, and signs the player
// out. The store stays in memory, so StoredScore and its like still answer afterwards.
void Close()
{
    Service& s = S();
    std::thread worker;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.running)
            return;
        s.running = false;
        s.wake.notify_all();
        // Moved out under the lock and joined after it: the worker needs the lock to see that
        // running is false, so joining while holding it would never end.
        worker = std::move(s.worker);
    }
    worker.join();
    std::lock_guard<std::mutex> guard(s.lock);
    s.tasks.clear();
    s.held.clear();
    s.authenticated = false;
}

// An empty function brings back the standard error stream.
void SetLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> guard(S().lock);
    LogSink() = std::move(sink);
}

std::string StoreFile()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().file;
}

// Settings queue up, one for each coming request, and requests beyond them are answered normally.
// The text is used with kFail alone.
void SetNextAnswer(Answer answer, const std::string& error)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().nextAnswers.emplace_back(answer, error);
}

void Release()
{
    Service& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // Held requests go behind those already queued, in the order they were made, and get the
    // normal answer.
    for (Task& t : s.held)
        s.tasks.push_back(std::move(t));
    s.held.clear();
    s.wake.notify_all();
}

// False when the time runs out first. From a handler it could never succeed, as busy stays true
// until that handler returns.
bool WaitIdle(double seconds)
{
    Service& s = S();
    std::unique_lock<std::mutex> guard(s.lock);
    return s.idle.wait_for(guard, std::chrono::duration<double>(seconds),
                           [&] { return s.tasks.empty() && !s.busy; });
}

bool IsWorkerThread() { return std::this_thread::get_id() == S().workerID; }

void SetLocalPlayer(const std::string& id, const std::string& alias, bool underage, const std::string& photoFile)
{
    std::lock_guard<std::mutex> guard(S().lock);
    // Set in memory first: Update keeps this process's local player over the one in the file, then
    // writes the result. The player is not signed in by this.
    S().store["localPlayer"] = {{"id", id}, {"alias", alias}, {"underage", underage}, {"photo", photoFile}};
    Update(S(), [](json&) { return true; });
}

void AddPlayer(const std::string& id, const std::string& alias, bool isFriend, const std::string& photoFile)
{
    std::lock_guard<std::mutex> guard(S().lock);
    // A repeated identifier is appended as well, but lookups find the first entry.
    Update(S(), [&](json& store) {
        store["players"].push_back({{"id", id}, {"alias", alias}, {"friend", isFriend}, {"photo", photoFile}});
        return true;
    });
}

void AddLeaderboard(const std::string& id, const std::string& title)
{
    std::lock_guard<std::mutex> guard(S().lock);
    Update(S(), [&](json& store) {
        store["leaderboards"].push_back({{"id", id}, {"title", title}, {"scores", json::array()}});
        return true;
    });
}

void AddAchievement(const std::string& id, const std::string& title, int32_t points, const std::string& imageFile)
{
    std::lock_guard<std::mutex> guard(S().lock);
    Update(S(), [&](json& store) {
        // The two descriptions are made from the title: "Runner" gives "Runner done" and "Runner
        // to do".
        store["achievements"].push_back({{"id", id},
                                         {"title", title},
                                         {"achieved", title + " done"},
                                         {"unachieved", title + " to do"},
                                         {"hidden", false},
                                         {"points", points},
                                         {"image", imageFile}});
        return true;
    });
}

// Reads the store in memory, so another process's scores show only after this one's next Update.
// An unknown board, or a player without a score on it, gives -1.
int64_t StoredScore(const std::string& board, const std::string& playerID)
{
    std::lock_guard<std::mutex> guard(S().lock);
    if (json* b = FindByID(S().store["leaderboards"], board))
        for (const json& sc : (*b)["scores"])
            if (sc.value("player", std::string()) == playerID)
                return sc.value("value", int64_t(0));
    return -1;
}

double StoredPercent(const std::string& playerID, const std::string& achievement)
{
    std::lock_guard<std::mutex> guard(S().lock);
    const json& progress = S().store["progress"];
    // contains() is asked at both levels first, because the reference is const and operator[]
    // cannot add a missing key. -1 means never reported, which differs from a stored 0.
    if (!progress.contains(playerID) || !progress[playerID].contains(achievement))
        return -1;
    return progress[playerID][achievement].value("percent", 0.0);
}

// Counts calls since Open, not achievements stored.
int ReportedAchievementCount()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().reported;
}

LoadRequest LastLoad()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().lastLoad;
}
} // namespace service
} // namespace gk
