#include "platform/ios/Host.h"
#include "platform/ios/DataHomeFiles.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/URLConnection.h"
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ios
{
namespace
{
std::mutex g_HostLock;
std::atomic<Host*> g_Current{nullptr};
std::atomic<uint64_t> g_CurrentSerial{0};
uint64_t g_LastSerial = 0;

std::string ExecutableFolder()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string DefaultsFileName(const std::string& bundleIdentifier)
{
    std::string id = bundleIdentifier.empty() ? "application" : bundleIdentifier;
    for (char& c : id)
        if (c == '/')
            c = '_';
    return id + ".plist";
}

// A folder given relative to the working directory, made absolute: the
// engine's file layer resolves relative paths against its own current
// directory, so a relative data home would not be found again.
std::string AbsoluteFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char buf[4096];
    if (getcwd(buf, sizeof(buf)) == nullptr)
        return path;
    std::string folder = path;
    while (folder.size() >= 2 && folder.compare(0, 2, "./") == 0)
        folder.erase(0, 2);
    return folder.empty() || folder == "." ? std::string(buf) : std::string(buf) + "/" + folder;
}

std::string BundleIdentifierOf(const DeviceProfile& profile)
{
    const Value* id = profile.info.Find("CFBundleIdentifier");
    return id ? id->StringValue() : std::string();
}

// The first link on the way to path (an absolute path) that stands in a
// shared folder (one that every user may write to, such as /tmp) and that
// another user made: such a link is never followed, since whoever made it
// chose where the home's files go. Empty when there is none.
std::string LinkInASharedFolder(const std::string& path)
{
    const uid_t self = geteuid();
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string part = path.substr(0, slash);
        struct stat link;
        if (lstat(part.c_str(), &link) != 0)
            return std::string(); // missing: the rest is made, not followed
        if (S_ISLNK(link.st_mode) && link.st_uid != self)
        {
            const size_t cut = part.find_last_of('/');
            const std::string parent = cut == 0 ? "/" : part.substr(0, cut);
            struct stat folder;
            if (stat(parent.c_str(), &folder) == 0 && (folder.st_mode & S_IWOTH) != 0)
                return part + ": a symbolic link in the shared folder " + parent +
                       " that another user made: it is not followed";
        }
        if (slash == std::string::npos)
            return std::string();
    }
}

// The lock file of a data home, in its Library folder.
constexpr const char* kHomeLockFile = "/Library/.data-home-lock";

// Takes the data home's lock: the file is opened (made when missing, never
// through a link, never waiting on a FIFO) and locked without waiting. The
// lock goes with the open file: closing it, or the end of the process,
// releases it. -1 with the reason when the home is in use or the file cannot
// be locked.
int LockDataHome(const std::string& dataHome, std::string* error)
{
    const std::string path = dataHome + kHomeLockFile;
    // Made only inside the home, as every file of it.
    if (const std::string link = LinkOutOfDataHomeReason(path); !link.empty())
    {
        *error = "cannot lock the data home " + dataHome + ": " + link;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
    {
        const int e = errno;
        const std::string kind = NotARegularFileReason(path);
        *error = "cannot lock the data home " + dataHome + ": " + path + ": " +
                 (e == ELOOP ? std::string("a symbolic link, not a file")
                             : !kind.empty() && kind != "missing" ? kind : SystemErrorText(e));
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        *error = "cannot lock the data home " + dataHome + ": " + path + ": " + NotARegularFileReason(path);
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int e = errno;
        *error = e == EWOULDBLOCK ? "the data home " + dataHome + " is in use by another process"
                                  : "cannot lock the data home " + dataHome + ": " + SystemErrorText(e);
        close(fd);
        return -1;
    }
    return fd;
}
}

std::string PasswordDatabaseHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    for (;;)
    {
        const int e = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (e == ERANGE && buffer.size() < (size_t(1) << 20))
        {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    if (found == nullptr || found->pw_dir == nullptr)
        return std::string();
    return found->pw_dir;
}

std::string DefaultDataHome(const std::string& bundleIdentifier, std::string* error, std::string (*homeOfUser)())
{
    // The folder given, without its trailing slashes ("/" gives "").
    const auto folder = [](std::string path) {
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        return path;
    };
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        base = folder(xdg);
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        base = folder(home) + "/.local/share";
    else if (const std::string user = (homeOfUser != nullptr ? homeOfUser : &PasswordDatabaseHome)();
             !user.empty() && user[0] == '/')
        base = folder(user) + "/.local/share";
    else
    {
        if (error)
            *error = "no data home: HOME is not set and the user has no home folder in the password database; give "
                     "one with --data-home";
        return std::string();
    }
    std::string id = bundleIdentifier.empty() ? "application" : bundleIdentifier;
    for (char& c : id)
        if (c == '/')
            c = '_';
    return base + "/quarn/" + id;
}

Host::Host(DeviceProfile profile, std::string dataHome, std::string bundleRoot, bool virtualTime, int homeLock)
    : m_HomeLock{homeLock}, m_Profile(std::move(profile)), m_DataHome(std::move(dataHome)), m_Clock(virtualTime),
      m_RunLoop(m_Clock),
      m_Screen(m_Profile), m_Bundle(std::move(bundleRoot), m_Profile.info),
      m_Device(m_Profile, m_DataHome + "/Library/.vendor-identifier", m_Center, m_DataHome),
      m_Application(m_Center, m_Device)
{
    m_Defaults = std::make_unique<UserDefaults>(m_DataHome + "/Library/Preferences/" + DefaultsFileName(BundleIdentifierOf(m_Profile)),
                                                m_DataHome);
    m_Application.SetOpenableSchemes(m_Profile.urlOpenSchemes);
}

Host::~Host() = default;

Host::HomeLock::~HomeLock()
{
    if (fd >= 0)
        close(fd);
}

const Screen* Host::ConnectScreen(double width, double height, double scale)
{
    m_ExternalScreens.push_back(std::make_unique<Screen>(width, height, scale, scale));
    const Screen* screen = m_ExternalScreens.back().get();
    m_Center.Post(kScreenDidConnectNotification, screen);
    return screen;
}

bool Host::DisconnectScreen(const Screen* screen)
{
    for (auto it = m_ExternalScreens.begin(); it != m_ExternalScreens.end(); ++it)
        if (it->get() == screen)
        {
            m_Center.Post(kScreenDidDisconnectNotification, screen);
            m_ExternalScreens.erase(it);
            return true;
        }
    return false;
}

Host* Host::Start(const HostOptions& options, std::string* error)
{
    std::lock_guard<std::mutex> lock(g_HostLock);
    if (g_Current.load() != nullptr)
    {
        if (error) *error = "a host is already running";
        return nullptr;
    }
    DeviceProfile profile;
    std::string reason;
    bool ok = options.profilePath.empty()
        ? DeviceProfile::Parse(DeviceProfile::DefaultText(), std::string(), &profile, &reason)
        : DeviceProfile::Load(options.profilePath, &profile, &reason);
    if (!ok)
    {
        if (error) *error = reason;
        return nullptr;
    }
    if (options.screenWidth > 0.0 && options.screenHeight > 0.0)
    {
        profile.screenWidth = options.screenWidth;
        profile.screenHeight = options.screenHeight;
        if (!profile.CheckScreen(&reason))
        {
            if (error) *error = reason;
            return nullptr;
        }
    }
    std::string dataHome = !options.dataHome.empty() ? options.dataHome
                         : !profile.dataHome.empty() ? profile.dataHome
                         : DefaultDataHome(BundleIdentifierOf(profile), &reason);
    if (dataHome.empty())
    {
        if (error) *error = reason;
        return nullptr;
    }
    std::string bundleRoot = !options.bundleRoot.empty() ? options.bundleRoot
                           : !profile.bundleRoot.empty() ? profile.bundleRoot
                           : ExecutableFolder();
    dataHome = AbsoluteFolder(dataHome);
    bundleRoot = AbsoluteFolder(bundleRoot);
    while (dataHome.size() > 1 && dataHome.back() == '/')
        dataHome.pop_back();
    // The game's paths (the saves' folder, the caches, the data) reach it as
    // UTF-16 text, which holds no byte that is not UTF-8: such a byte would
    // turn into another character on the way, and the saves would go to a
    // folder of another name than the home's lock and defaults. A home or
    // bundle whose path is not UTF-8 text is refused.
    for (const auto& [folder, what] : {std::pair<const std::string&, const char*>(dataHome, "data home"),
                                       std::pair<const std::string&, const char*>(bundleRoot, "bundle folder")})
        if (!IsUtf8Text(folder))
        {
            if (error)
                *error = std::string("the ") + what + " " + ShownPath(folder) +
                         " is no UTF-8 text: its name cannot be kept whole on its way to the game";
            return nullptr;
        }
    if (const std::string link = LinkInASharedFolder(dataHome); !link.empty())
    {
        if (error) *error = "cannot make the data home: " + link;
        return nullptr;
    }
    for (const std::string& folder : {dataHome, dataHome + "/Documents", dataHome + "/Library",
                                      dataHome + "/Library/Caches", dataHome + "/Library/Preferences", dataHome + "/tmp"})
    {
        if (!CreateDirectory(folder, true, &reason))
        {
            if (error) *error = "cannot make the data home: " + reason;
            return nullptr;
        }
    }
    // From here on every write and removal in the home follows its rules:
    // no link out of it, no home made again once it is gone.
    SetDataHomeOfFiles(dataHome);
    const int homeLock = LockDataHome(dataHome, &reason);
    if (homeLock < 0)
    {
        SetDataHomeOfFiles(std::string());
        if (error) *error = reason;
        return nullptr;
    }
    Host* host =
        new Host(std::move(profile), std::move(dataHome), std::move(bundleRoot), options.virtualTime, homeLock);
    host->m_Serial = ++g_LastSerial;
    g_Current.store(host);
    g_CurrentSerial.store(host->m_Serial);
    return host;
}

void Host::Shutdown()
{
    std::lock_guard<std::mutex> lock(g_HostLock);
    Host* host = g_Current.exchange(nullptr);
    g_CurrentSerial.store(0);
    // Transfers post to the host's run loop: they end before it goes.
    StopURLLoading();
    delete host;  // the user defaults write what is pending
    if (host != nullptr)
        SetDataHomeOfFiles(std::string());
}

Host* Host::Current()
{
    return g_Current.load();
}

uint64_t Host::CurrentSerial()
{
    return g_CurrentSerial.load();
}
}
