#include "platform/ios/Host.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/URLConnection.h"
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace ios
{
namespace
{
std::mutex g_HostLock;
std::atomic<Host*> g_Current{nullptr};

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

std::string DefaultDataHome(const std::string& bundleIdentifier)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    std::string id = bundleIdentifier.empty() ? "application" : bundleIdentifier;
    for (char& c : id)
        if (c == '/')
            c = '_';
    return base + "/quarn/" + id;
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
}

Host::Host(DeviceProfile profile, std::string dataHome, std::string bundleRoot, bool virtualTime)
    : m_Profile(std::move(profile)), m_DataHome(std::move(dataHome)), m_Clock(virtualTime), m_RunLoop(m_Clock),
      m_Screen(m_Profile), m_Bundle(std::move(bundleRoot), m_Profile.info),
      m_Device(m_Profile, m_DataHome + "/Library/.vendor-identifier", m_Center),
      m_Application(m_Center, m_Device)
{
    m_Defaults = std::make_unique<UserDefaults>(m_DataHome + "/Library/Preferences/" + DefaultsFileName(BundleIdentifierOf(m_Profile)));
    m_Application.SetOpenableSchemes(m_Profile.urlOpenSchemes);
}

Host::~Host() = default;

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
                         : DefaultDataHome(BundleIdentifierOf(profile));
    std::string bundleRoot = !options.bundleRoot.empty() ? options.bundleRoot
                           : !profile.bundleRoot.empty() ? profile.bundleRoot
                           : ExecutableFolder();
    dataHome = AbsoluteFolder(dataHome);
    bundleRoot = AbsoluteFolder(bundleRoot);
    while (dataHome.size() > 1 && dataHome.back() == '/')
        dataHome.pop_back();
    for (const std::string& folder : {dataHome, dataHome + "/Documents", dataHome + "/Library",
                                      dataHome + "/Library/Caches", dataHome + "/Library/Preferences", dataHome + "/tmp"})
    {
        if (!CreateDirectory(folder, true, &reason))
        {
            if (error) *error = "cannot make the data home: " + reason;
            return nullptr;
        }
    }
    Host* host = new Host(std::move(profile), std::move(dataHome), std::move(bundleRoot), options.virtualTime);
    g_Current.store(host);
    return host;
}

void Host::Shutdown()
{
    std::lock_guard<std::mutex> lock(g_HostLock);
    Host* host = g_Current.exchange(nullptr);
    // Transfers post to the host's run loop: they end before it goes.
    StopURLLoading();
    delete host;  // the user defaults write what is pending
}

Host* Host::Current()
{
    return g_Current.load();
}
}
