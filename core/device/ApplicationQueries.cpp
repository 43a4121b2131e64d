/*
 * Answers questions about the application and the device by asking the iOS layer and turning its
 * results into plain strings, numbers and mode values. The bundle identifier, version and install
 * mode are kept under one lock and belong to the host serial they were read for, so a new host
 * causes a new read. The memory size is kept in an atomic without regard to the host, and the
 * remaining queries ask again on each call. Decisions that depend only on their input, such as
 * reading a profile or judging reachability flags, are separate functions that the querying ones
 * call.
 */
#include "core/device/ApplicationQueries.h"
#include "core/device/DeviceIdentity.h"
#include "platform/ios/Application.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include "platform/ios/PropertyList.h"
#include "platform/ios/SystemInfo.h"
#include <atomic>
#include <mutex>

namespace
{
// Kept once known (the application-information answers), for the device
// host that answered (a process has one; a test program one a test).
std::mutex g_InfoLock;
// An empty string means not known yet, so a failed lookup is tried again on the next call.
std::string g_BundleIdentifier;
std::string g_ApplicationVersion;
uint64_t g_InfoHost = 0;
int32_t g_InstallMode = 0;
// Kept apart from g_InfoHost because the install mode is computed at other times than the strings;
// with one shared serial, refreshing one would make the other look current.
uint64_t g_InstallModeHost = 0;

// Forgets the answers of an earlier host (with the lock held).
void ForgetEarlierHost()
{
    // Serial 0 means no current host; the answers already held are then kept.
    const uint64_t host = ios::Host::CurrentSerial();
    if (host != 0 && host != g_InfoHost)
    {
        g_InfoHost = host;
        g_BundleIdentifier.clear();
        g_ApplicationVersion.clear();
    }
}
std::atomic<int32_t> g_PhysicalMemoryMB{0};

std::string TextOrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}
}

// Returns a copy made under the lock, so a later change of host cannot alter the caller's string.
std::string GetBundleIdentifier()
{
    std::lock_guard<std::mutex> lock(g_InfoLock);
    ForgetEarlierHost();
    if (g_BundleIdentifier.empty())
    {
        if (const ios::Bundle* bundle = ios::Bundle::Main())
            g_BundleIdentifier = bundle->BundleIdentifier();
    }
    return g_BundleIdentifier;
}

std::string GetApplicationVersion()
{
    std::lock_guard<std::mutex> lock(g_InfoLock);
    ForgetEarlierHost();
    if (g_ApplicationVersion.empty())
    {
        if (const ios::Bundle* bundle = ios::Bundle::Main())
        {
            // The build number wins over the short version string.
            const ios::Value* version = bundle->ObjectForInfoDictionaryKey("CFBundleVersion");
            // A build number that is missing or not a string falls through to the short version;
            // if that fails too, the result stays empty.
            if (version == nullptr || !version->IsString())
                version = bundle->ObjectForInfoDictionaryKey("CFBundleShortVersionString");
            if (version != nullptr && version->IsString())
                g_ApplicationVersion = version->StringValue();
        }
    }
    return g_ApplicationVersion;
}

bool ParseProvisioningProfile(const std::string& bytes, ios::Value* profile)
{
    // The profile is a signed binary container with the property list inside
    // it as text. Bytes are taken as they are (each byte one character).
    size_t start = bytes.find("<plist");
    if (start == std::string::npos)
        return false;
    size_t end = bytes.find("</plist>", start);
    // Cuts before the closing tag, or at the end of the bytes if there is none, and the tag is
    // then added back. Either way the parser gets text that ends with it.
    std::string text = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    text += "</plist>";
    // Parsed into a local value so that the caller's profile is untouched on failure.
    ios::Value parsed;
    if (!ios::ReadPropertyList(text, &parsed, nullptr))
        return false;
    *profile = std::move(parsed);
    return true;
}

bool GetProvisioningProfile(ios::Value* profile)
{
    const ios::Bundle* bundle = ios::Bundle::Main();
    if (bundle == nullptr)
        return false;
    std::string path = bundle->PathForResource("embedded", "mobileprovision");
    if (path.empty())
        return false;
    std::string bytes;
    if (!ios::ReadFile(path, &bytes, nullptr))
        return false;
    return ParseProvisioningProfile(bytes, profile);
}

// The order decides: a profile for all devices is enterprise even if it also lists devices. With a
// non-empty device list, a true get-task-allow gives development, and a false or missing one gives
// ad hoc. Anything else is kInstallModeProfile.
int32_t InstallModeForProfile(const ios::Value* profile)
{
    if (profile == nullptr)
        return kInstallModeNoProfile;
    if (!profile->IsDictionary() || profile->Count() == 0)
        return kInstallModeProfile;
    const ios::Value* all = profile->Find("ProvisionsAllDevices");
    if (all != nullptr && all->IsNumber() && all->BoolValue())
        return kInstallModeEnterprise;
    const ios::Value* devices = profile->Find("ProvisionedDevices");
    if (devices != nullptr && devices->IsArray() && devices->Count() > 0)
    {
        const ios::Value* entitlements = profile->Find("Entitlements");
        const ios::Value* allow = entitlements && entitlements->IsDictionary() ? entitlements->Find("get-task-allow") : nullptr;
        return allow != nullptr && allow->IsNumber() && allow->BoolValue() ? kInstallModeDevelopment : kInstallModeAdHoc;
    }
    return kInstallModeProfile;
}

int32_t GetInstallMode()
{
    // Only computed while the host runs, so an early call does not fix 0.
    std::lock_guard<std::mutex> lock(g_InfoLock);
    const uint64_t host = ios::Host::CurrentSerial();
    // The profile is read once per host. Without a bundle or host the last mode is returned, 0 at
    // first, and the serial is not recorded, so a later call can still compute it.
    if (ios::Bundle::Main() == nullptr || host == 0 || host == g_InstallModeHost)
        return g_InstallMode;
    ios::Value profile;
    // A profile that is missing, unreadable or not parsable counts as no profile, and that answer
    // too is kept for this host.
    g_InstallMode = InstallModeForProfile(GetProvisioningProfile(&profile) ? &profile : nullptr);
    g_InstallModeHost = host;
    return g_InstallMode;
}

int32_t InternetReachabilityForFlags(bool flagsRead, uint32_t flags)
{
    if (!flagsRead || !(flags & ios::kReachabilityFlagReachable))
        return kNotReachable;
    // A required connection rules out only the local network: reachable plus connection required
    // gives not reachable, but with the WWAN flag added it gives the carrier network.
    if ((flags & ios::kReachabilityFlagConnectionRequired) && !(flags & ios::kReachabilityFlagIsWWAN))
        return kNotReachable;
    if (flags & ios::kReachabilityFlagIsWWAN)
        return kReachableViaCarrierDataNetwork;
    return kReachableViaLocalAreaNetwork;
}

int32_t GetInternetReachability()
{
    uint32_t flags = 0;
    bool read = ios::ReadReachabilityFlags(&flags);
    return InternetReachabilityForFlags(read, flags);
}

int32_t GetPhysicalMemoryMB()
{
    // 0 means not known, so a failed read is repeated next time. Relaxed order is enough because
    // no other data is published with this number; two threads may both compute it.
    int32_t cached = g_PhysicalMemoryMB.load(std::memory_order_relaxed);
    if (cached != 0)
        return cached;
    uint64_t bytes = 0;
    int32_t mb = 0;
    // Rounds down to whole units of 1048576 bytes: 3221225472 bytes give 3072.
    if (ios::ReadPhysicalMemorySize(&bytes))
        mb = int32_t(bytes / 1048576);
    else
    {
        ios::VMStatistics stats;
        // Fallback: the four page counts times the page size, so 131072 pages of 16384 bytes give
        // 2048. If this fails too, 0 is returned.
        if (ios::ReadVMStatistics(&stats))
            mb = int32_t(((stats.freeCount + stats.activeCount + stats.inactiveCount + stats.wireCount) * stats.pageSize) >> 20);
    }
    g_PhysicalMemoryMB.store(mb, std::memory_order_relaxed);
    return mb;
}

void OpenURL(const char* url)
{
    ios::Application* app = ios::Application::Shared();
    if (url == nullptr || app == nullptr)
        return;
    app->OpenURL(url);  // text that is not a URL opens nothing
}

bool GetIdleTimerEnabled()
{
    ios::Application* app = ios::Application::Shared();
    // The platform's flag says disabled, hence the inversion. Without an application the timer is
    // reported as enabled.
    return app == nullptr || !app->IsIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    // Without an application the request is dropped, not remembered for later.
    if (ios::Application* app = ios::Application::Shared())
        app->SetIdleTimerDisabled(!enabled);
}

int GetProcessorCount() { return ReadProcessorCount(); }
std::string GetDeviceModel() { return TextOrEmpty(ReadHardwareModel()); }
std::string GetDeviceUniqueIdentifier() { return TextOrEmpty(ComputeDeviceUniqueIdentifier()); }
std::string GetSystemName() { return TextOrEmpty(ReadSystemName()); }
std::string GetSystemVersion() { return TextOrEmpty(ReadSystemVersion()); }
std::string GetDocumentsPathString() { return TextOrEmpty(GetDocumentsPath()); }
std::string GetCachesPathString() { return TextOrEmpty(GetCachesPath()); }
unsigned int GetDeviceGeneration() { return LookupDeviceGeneration(); }
