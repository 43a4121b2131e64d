/*
 * Decides for each file operation in the data home whether it may go ahead, and simulates disk
 * faults there. One part keeps the home's path and walks a path's folders for links that leave it.
 * The other counts operations and fails those inside a configured window. FileOperationStep ties
 * counting to the power-loss tracking: its constructor runs before the real call, Opened or Synced
 * after it succeeds. The home and the fault setting have separate locks.
 */
#include "platform/ios/DataHomeFiles.h"
#include "platform/ios/PowerLoss.h"
#include "platform/ios/ShownText.h"
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace ios
{
namespace
{
std::mutex g_HomeLock;
std::string g_Home;

// The switch: off, counting, or failing the operations first to last.
struct FaultSetting
{
    bool on = false;
    long first = 0;
    // Below first, so the default window is empty: in counting mode operation 1 is already greater
    // than -1 and passes.
    long last = -1;
    int error = 0;
    bool powerLoss = false;  // the power goes at operation first
};
std::mutex g_FaultLock;
FaultSetting g_Faults;
// Lets FileOperationFails return without taking g_FaultLock while the switch is off; the setting
// itself is checked again under the lock.
std::atomic<bool> g_FaultsOn{false};
std::atomic<long> g_Counted{0};
std::once_flag g_FromEnvironment;

void TellCount()
{
    std::fprintf(stderr, "File operations of the data home: %ld\n", g_Counted.load());
}

// On false the setting may be half filled, so callers must drop or reset it. "3-5:EIO" gives first
// 3, last 5 and error EIO; "3:EIO" gives 3 for both.
bool ParseSetting(const std::string& text, FaultSetting* setting)
{
    *setting = FaultSetting();
    if (text.empty())
        return true;
    setting->on = true;
    if (text == "count")
        return true;
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string range = text.substr(0, colon);
    const std::string name = text.substr(colon + 1);
    if (name == "ENOSPC")
        setting->error = ENOSPC;
    else if (name == "EIO")
        setting->error = EIO;
    else if (name == "EROFS")
        setting->error = EROFS;
    else if (name == "POWERLOSS")
        setting->powerLoss = true;
    else
        return false;
    const size_t dash = range.find('-');
    const std::string first = range.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : range.substr(dash + 1);
    // Digits only, so signs and spaces are refused and std::stol always has a number to read; 12
    // digits fit a 64-bit long.
    for (const std::string& number : {first, last})
        if (number.empty() || number.size() > 12 || number.find_first_not_of("0123456789") != std::string::npos)
            return false;
    setting->first = std::stol(first);
    setting->last = std::stol(last);
    // The power goes once.
    return setting->first >= 1 && setting->last >= setting->first && (!setting->powerLoss || setting->last == setting->first);
}

void ReadEnvironmentOnce()
{
    std::call_once(g_FromEnvironment, [] {
        const char* text = std::getenv("QUARN_FILE_FAULTS");
        if (text == nullptr || *text == '\0')
            return;
        FaultSetting setting;
        if (!ParseSetting(text, &setting))
        {
            std::fprintf(stderr, "QUARN_FILE_FAULTS=%s is not count, K:ERROR, K-L:ERROR (ENOSPC, EIO, EROFS) nor "
                                 "K:POWERLOSS; no file operation fails\n", text);
            // A text that is not understood still counts operations, with the empty default
            // window, so none fails.
            setting = FaultSetting();
            setting.on = true;
        }
        if (setting.powerLoss)
            StartPowerLossTracking();
        std::lock_guard<std::mutex> lock(g_FaultLock);
        g_Faults = setting;
        g_FaultsOn = true;
        std::atexit(&TellCount);
    });
}

bool Within(const std::string& path, const std::string& folder)
{
    // The byte after the prefix must be a slash: "/a/home" holds "/a/home/x" but not "/a/home2".
    // The folder "/" already ends in its slash, hence its own case.
    return !folder.empty() && path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
}

// Empty when the path cannot be resolved, which the link check treats as leading out of the home.
std::string RealPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    std::string real = resolved != nullptr ? std::string(resolved) : std::string();
    std::free(resolved);
    return real;
}
} // namespace

void SetDataHomeOfFiles(const std::string& home)
{
    std::lock_guard<std::mutex> lock(g_HomeLock);
    g_Home = home;
    // Within and the folder walk expect no trailing slash: "/h//" is kept as "/h", while "/"
    // stays.
    while (g_Home.size() > 1 && g_Home.back() == '/')
        g_Home.pop_back();
}

std::string DataHomeOfFiles()
{
    std::lock_guard<std::mutex> lock(g_HomeLock);
    return g_Home;
}

bool IsInDataHome(const std::string& path)
{
    return Within(path, DataHomeOfFiles());
}

std::string LinkOutOfDataHomeReason(const std::string& path)
{
    const std::string home = DataHomeOfFiles();
    if (!Within(path, home) || path.size() == home.size())
        return std::string();
    std::string realHome;
    // Each folder on the way from the home: a link among them leads the
    // step wherever it points, which must stay in the home. A link at the
    // path itself matters only when it leads to a folder (something is then
    // made or written in it); one to a file is replaced or removed itself.
    for (size_t slash = path.find('/', home.size() + 1);; slash = path.find('/', slash + 1))
    {
        const std::string part = path.substr(0, slash);
        struct stat status;
        if (lstat(part.c_str(), &status) != 0)
            return std::string(); // missing: the rest is made, not followed
        if (S_ISLNK(status.st_mode))
        {
            struct stat target;
            const bool last = slash == std::string::npos;
            if (!last || (stat(part.c_str(), &target) == 0 && S_ISDIR(target.st_mode)))
            {
                // Resolved only once a link is met. The home may itself be reached through a link,
                // so both sides are compared in resolved form.
                if (realHome.empty())
                    realHome = RealPath(home);
                const std::string real = RealPath(part);
                if (realHome.empty() || real.empty() || !Within(real, realHome))
                    return ShownPath(part) + ": a link to a folder outside " + ShownPath(home);
            }
        }
        // Must return before the loop advances: npos + 1 wraps to 0 and the walk would start over.
        if (slash == std::string::npos)
            return std::string();
    }
}

const char* FileOperationName(FileOperation operation)
{
    switch (operation)
    {
        case FileOperation::Open: return "open";
        case FileOperation::Write: return "write";
        case FileOperation::Sync: return "sync";
        case FileOperation::Rename: return "rename";
        case FileOperation::Remove: return "remove";
        case FileOperation::MakeFolder: return "make folder";
    }
    return "operation";
}

bool FileOperationFails(FileOperation operation, const std::string& path, int* error)
{
    ReadEnvironmentOnce();
    if (!g_FaultsOn.load(std::memory_order_relaxed) || !IsInDataHome(path))
        return false;
    std::lock_guard<std::mutex> lock(g_FaultLock);
    if (!g_Faults.on)
        return false;
    // Failed operations count too, so a retry gets the next number: under 3-4:EIO the third and
    // fourth fail and the fifth passes. Counting under the lock keeps the number and the window
    // from the same setting.
    const long number = ++g_Counted;
    if (number < g_Faults.first || number > g_Faults.last)
        return false;
    if (g_Faults.powerLoss)
        LosePower(number, FileOperationName(operation), path);
    *error = g_Faults.error;
    std::fprintf(stderr, "File fault: operation %ld, %s of %s: %s\n", number, FileOperationName(operation),
                 ShownPath(path).c_str(), std::strerror(g_Faults.error));
    return true;
}

bool SetFileFaultsForTests(const std::string& setting)
{
    // Uses up the one-time read first; otherwise the first file operation afterwards would put the
    // environment's setting over this one.
    ReadEnvironmentOnce();
    FaultSetting parsed;
    if (!ParseSetting(setting, &parsed))
        return false;
    if (parsed.powerLoss)
        StartPowerLossTracking();
    std::lock_guard<std::mutex> lock(g_FaultLock);
    g_Faults = parsed;
    g_Counted = 0;
    g_FaultsOn = parsed.on;
    return true;
}

FileOperationStep::FileOperationStep(FileOperation operation, const std::string& path, const std::string& from)
{
    // Comes before the tracking test, since reading the variable may be what starts the tracking.
    ReadEnvironmentOnce();
    const bool tracked = PowerLossTracking() && IsInDataHome(path);
    // Held by the member until the step is destroyed, so the step must outlive the real call and
    // its Opened or Synced.
    if (tracked)
        m_Lock = std::unique_lock<std::recursive_mutex>(PowerLossStepLock());
    int error = 0;
    if (FileOperationFails(operation, path, &error))
    {
        m_Failed = true;
        // Set last, after the fault message is printed, so that the caller finds the simulated
        // error as if the call had failed.
        errno = error;
        return;
    }
    // Stays false for a failed step, which makes Opened and Synced do nothing.
    m_Tracked = tracked;
    // Writing and syncing change a file's contents, not a folder's entries, so there is no entry
    // to note.
    if (!tracked || operation == FileOperation::Write || operation == FileOperation::Sync)
        return;
    // Noted before the caller makes the change; a rename touches two entries, its target and its
    // source.
    NoteEntryChange(path);
    if (!from.empty())
        NoteEntryChange(from);
}

void FileOperationStep::Opened(int fd)
{
    if (m_Tracked && fd >= 0)
        NoteOpenedForWriting(fd);
}

void FileOperationStep::Synced(int fd, const std::string& path)
{
    if (m_Tracked)
        NoteSynced(fd, path);
}

long CountedFileOperations()
{
    return g_Counted.load();
}
} // namespace ios
