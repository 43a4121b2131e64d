#include "core/device/DeviceIdentity.h"
#include "core/memory/MemoryManager.h"
#include "platform/ios/Application.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/Device.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include "platform/ios/SystemInfo.h"
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
// A text answer computed once for each device host (a process has one; a
// test program starts one for each test). The platform is only asked while
// a host runs, and without one there is no answer: a stopped host's folders
// may be gone, and nothing is to be made or written there. An answer once
// kept is never freed: callers may hold it. Each answer's block also holds
// the answer it replaced, so every answer stays reachable from the cache.
struct CachedText
{
    std::mutex lock;
    std::atomic<uint64_t> host{0}; // the serial of the host that answered
    std::atomic<const char*> text{nullptr}; // its answer (null: none)
    const char* newest = nullptr; // the newest answer kept (with the lock)
};

// A kept answer's block: the answer kept before it (null for none), then the
// text.
struct KeptText
{
    const char* earlier;
    char text[1];
};

const char* CopyText(const std::string& s, const char* earlier)
{
    void* block = QUARN_MALLOC(kMemString, offsetof(KeptText, text) + s.size() + 1);
    if (block == nullptr)
        return nullptr;
    KeptText* kept = static_cast<KeptText*>(block);
    kept->earlier = earlier;
    std::memcpy(kept->text, s.c_str(), s.size() + 1);
    return kept->text;
}

template<class Ask>
const char* Cached(CachedText& cache, Ask ask)
{
    const uint64_t host = ios::Host::CurrentSerial();
    if (host == 0)
        return nullptr;
    if (cache.host.load(std::memory_order_acquire) == host)
        return cache.text.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(cache.lock);
    if (cache.host.load(std::memory_order_relaxed) != host)
    {
        std::string answer;
        const char* text = nullptr;
        if (ask(&answer))
        {
            // The same answer as the newest kept one keeps its text.
            if (cache.newest == nullptr || answer != cache.newest)
            {
                if (const char* copy = CopyText(answer, cache.newest))
                    cache.newest = copy;
            }
            // (Without memory for the copy: no answer.)
            text = cache.newest != nullptr && answer == cache.newest ? cache.newest : nullptr;
        }
        cache.text.store(text, std::memory_order_release);
        cache.host.store(host, std::memory_order_release);
    }
    return cache.text.load(std::memory_order_acquire);
}

bool FirstSearchPath(ios::SearchPathDirectory directory, std::string* out)
{
    std::vector<std::string> paths = ios::SearchPathForDirectoriesInUserDomain(directory);
    if (paths.empty())
        return false;
    *out = paths.front();
    return true;
}

CachedText g_BundlePath, g_DocumentsPath, g_LibraryPath, g_CachesPath;
CachedText g_VendorIdentifier, g_SystemName, g_SystemVersion, g_HardwareModel;
std::atomic<int> g_ProcessorCount{0};
// The generation, kept for the host whose model it was derived from.
std::mutex g_GenerationLock;
std::atomic<unsigned int> g_Generation{0};
std::atomic<uint64_t> g_GenerationHost{0};

const char* const kFallbackFontNames[] = {
    "Hiragino Kaku Gothic ProN", ".Hiragino Kaku Gothic Interface", "Heiti TC", ".Sukhumvit Set UI",
    "AppleGothic", ".LastResort", nullptr,
};

bool BeginsWith(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// The decimal number after the comma of a model identifier (atoi semantics).
int NumberAfterComma(const char* model)
{
    const char* comma = std::strchr(model, ',');
    return comma ? std::atoi(comma + 1) : 0;
}
}

const char* GetAppBundlePath()
{
    return Cached(g_BundlePath, [](std::string* out) {
        const ios::Bundle* bundle = ios::Bundle::Main();
        if (bundle == nullptr)
            return false;
        *out = bundle->BundlePath();
        return true;
    });
}

const char* GetDocumentsPath()
{
    return Cached(g_DocumentsPath, [](std::string* out) { return FirstSearchPath(ios::SearchPathDirectory::Documents, out); });
}

const char* GetLibraryPath()
{
    return Cached(g_LibraryPath, [](std::string* out) { return FirstSearchPath(ios::SearchPathDirectory::Library, out); });
}

const char* GetCachesPath()
{
    return Cached(g_CachesPath, [](std::string* out) { return FirstSearchPath(ios::SearchPathDirectory::Caches, out); });
}

bool SetNoBackupFlag(const char* path, bool flag)
{
    if (path == nullptr)
        return false;
    static const char kAttribute[] = "com.apple.MobileBackup";
    if (flag)
    {
        const unsigned char value = 1;
        return ios::SetExtendedAttribute(path, kAttribute, &value, 1);
    }
    return ios::RemoveExtendedAttribute(path, kAttribute);
}

const char* const* GetFallbackFontNames()
{
    return kFallbackFontNames;
}

const char* ReadVendorIdentifier()
{
    return Cached(g_VendorIdentifier, [](std::string* out) {
        ios::Device* device = ios::Device::Current();
        if (device == nullptr)
            return false;
        *out = device->IdentifierForVendor();
        return !out->empty();
    });
}

const char* ReadSystemName()
{
    return Cached(g_SystemName, [](std::string* out) {
        ios::Device* device = ios::Device::Current();
        if (device == nullptr)
            return false;
        *out = device->SystemName();
        return true;
    });
}

const char* ReadSystemVersion()
{
    return Cached(g_SystemVersion, [](std::string* out) {
        ios::Device* device = ios::Device::Current();
        if (device == nullptr)
            return false;
        *out = device->SystemVersion();
        return true;
    });
}

const char* ReadHardwareModel()
{
    return Cached(g_HardwareModel, [](std::string* out) { return ios::ReadMachineIdentifier(out); });
}

int ReadProcessorCount()
{
    int count = g_ProcessorCount.load(std::memory_order_relaxed);
    if (count > 0)
        return count;
    count = ios::ReadProcessorCount();
    if (count > 0)
        g_ProcessorCount.store(count, std::memory_order_relaxed);
    return count;
}

unsigned int DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    if (std::strcmp(model, "iPhone2,1") == 0) return 3;
    if (BeginsWith(model, "iPhone3,")) return 8;
    if (BeginsWith(model, "iPhone4,")) return 11;
    if (BeginsWith(model, "iPhone5,")) return NumberAfterComma(model) < 3 ? 13 : 17;
    if (BeginsWith(model, "iPhone6,")) return 18;
    if (BeginsWith(model, "iPhone7,2")) return 21;
    if (BeginsWith(model, "iPhone7,1")) return 22;
    if (std::strcmp(model, "iPod4,1") == 0) return 9;
    if (BeginsWith(model, "iPod5,")) return 14;
    if (BeginsWith(model, "iPad2,")) return NumberAfterComma(model) < 5 ? 10 : 15;
    if (BeginsWith(model, "iPad3,")) return NumberAfterComma(model) < 4 ? 12 : 16;
    if (BeginsWith(model, "iPad4,"))
    {
        int n = NumberAfterComma(model);
        return n < 4 ? 19 : n <= 6 ? 20 : 23;
    }
    if (BeginsWith(model, "iPad5,") && NumberAfterComma(model) >= 3) return 24;
    if (BeginsWith(model, "iPhone")) return 10001;
    if (BeginsWith(model, "iPad")) return 10002;
    if (BeginsWith(model, "iPod")) return 10003;
    return 0;
}

float ScreenDpiForGeneration(unsigned int generation)
{
    switch (generation)
    {
        case 3: case 15: return 163.0f;
        case 10: return 132.0f;
        case 12: case 16: case 19: case 24: case 10002: return 264.0f;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 10001: case 10003:
            return 326.0f;
        case 22: return 401.0f;
        default: return -1.0f;
    }
}

unsigned int LookupDeviceGeneration()
{
    const uint64_t host = ios::Host::CurrentSerial();
    const uint64_t known = g_GenerationHost.load(std::memory_order_acquire);
    if (known != 0 && (host == 0 || known == host))
        return g_Generation.load(std::memory_order_relaxed);
    const char* model = ReadHardwareModel();
    if (model == nullptr)
        return 0;  // asked again once the model can be read
    std::lock_guard<std::mutex> lock(g_GenerationLock);
    if (g_GenerationHost.load(std::memory_order_relaxed) != host)
    {
        g_Generation.store(DeviceGenerationForModel(model), std::memory_order_relaxed);
        g_GenerationHost.store(host, std::memory_order_release);
    }
    return g_Generation.load(std::memory_order_relaxed);
}

float LookupScreenDpi()
{
    // Derived from the kept generation; a generation without a density
    // answers -1 and is looked up again (with the same result) next time.
    return ScreenDpiForGeneration(LookupDeviceGeneration());
}

const char* ComputeDeviceUniqueIdentifier()
{
    // Never derived from a network interface's hardware address: the
    // identifier is the random one kept with the install.
    return ReadVendorIdentifier();
}

void ComputeTargetResolution(int targetResolution, unsigned int generation, double screenWidth, double screenHeight,
                             int* width, int* height)
{
    double scale = 1.0;
    switch (targetResolution)
    {
        case 3: scale = generation == 8 ? 0.6 : 0.75; break;
        case 4: scale = generation == 8 ? 0.8 : 1.0; break;
        case 5: *width = 320; *height = 480; return;
        case 6: *width = 640; *height = 960; return;
        case 7: *width = 768; *height = 1024; return;
        default: scale = 1.0; break;
    }
    *width = static_cast<int>(scale * screenWidth);
    *height = static_cast<int>(scale * screenHeight);
}

ApplicationEventListener::~ApplicationEventListener()
{
    if (ios::Host* host = ios::Host::Current())
        host->DefaultCenter().RemoveObserver(this);
}

bool ApplicationEventListener::RespondsToEvent(Event) const
{
    return false;
}

void AddApplicationEventObserver(ApplicationEventListener* listener)
{
    ios::Host* host = ios::Host::Current();
    if (listener == nullptr || host == nullptr)
        return;
    using Listener = ApplicationEventListener;
    struct Pair
    {
        Listener::Event event;
        const char* name;
        void (Listener::*handler)(const ios::Notification&);
    };
    const Pair pairs[] = {
        {Listener::kDidFinishLaunching, ios::kApplicationDidFinishLaunchingNotification, &Listener::DidFinishLaunching},
        {Listener::kDidBecomeActive, ios::kApplicationDidBecomeActiveNotification, &Listener::DidBecomeActive},
        {Listener::kWillResignActive, ios::kApplicationWillResignActiveNotification, &Listener::WillResignActive},
        {Listener::kDidEnterBackground, ios::kApplicationDidEnterBackgroundNotification, &Listener::DidEnterBackground},
        {Listener::kWillEnterForeground, ios::kApplicationWillEnterForegroundNotification, &Listener::WillEnterForeground},
        {Listener::kWillTerminate, ios::kApplicationWillTerminateNotification, &Listener::WillTerminate},
    };
    for (const Pair& p : pairs)
    {
        if (!listener->RespondsToEvent(p.event))
            continue;
        auto handler = p.handler;
        host->DefaultCenter().AddObserver(listener, p.name, nullptr,
                                          [listener, handler](const ios::Notification& n) { (listener->*handler)(n); });
    }
}
