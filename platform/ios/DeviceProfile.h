#pragma once
#include "platform/ios/Value.h"
#include <cstdint>
#include <string>
#include <vector>

namespace ios
{
// Endpoints and fixed texts of the engine maker's web services, from the
// profile's "services." keys. All are empty unless a profile sets them; an
// empty endpoint means that nothing is sent there.
struct ServiceSettings
{
    std::string statisticsEndpoint;         // services.statistics.endpoint
    std::string statisticsDigestText;       // services.statistics.digest_text (28 characters)
    std::string analyticsEventsEndpoint;    // services.analytics.events_endpoint
    std::string analyticsConfigEndpoint;    // services.analytics.config_endpoint
    std::string analyticsDevelopmentHeader; // services.analytics.development_header
    std::string matchMakingBaseAddress;     // services.matchmaking.base_address
    std::string matchMakingHeader;          // services.matchmaking.header
    std::string masterServerHost;           // services.network.master_server
    std::string proxyHost;                  // services.network.proxy
    std::string connectionTesterHost;       // services.network.connection_tester
};

// What the host emulates: the device, its operating system and the installed
// application. Read from a profile file of "key = value" lines (see
// profiles/default.profile, which is also compiled in as the default).
struct DeviceProfile
{
    std::string systemName = "iPhone OS";
    std::string systemVersion = "9.0";
    std::string machine = "iPhone7,2";    // the hardware's machine identifier
    std::string model = "iPhone";         // the device's model name
    std::string name = "Quarn Phone";
    std::string idiom = "phone";          // "phone" or "pad"
    double screenWidth = 375.0;           // points, portrait
    double screenHeight = 667.0;
    double screenScale = 2.0;
    double screenNativeScale = 2.0;
    std::string bundleRoot;               // resolved to an absolute folder or empty
    std::string dataHome;                 // resolved to an absolute folder or empty
    // The folder that stands for the cloud document service, shared by the
    // devices that sync through it ("cloud.documents_root"; resolved like
    // the data home). Empty: the cloud document store is unavailable.
    std::string cloudDocumentsRoot;
    Value info = Value::MakeDictionary(); // the Info dictionary
    ServiceSettings services;
    // Whether the Metal framework loads ("metal.framework") and whether it
    // has a default device ("metal.device"): "true" or "false", both off by
    // default, so that a rendering-API choice falls back to OpenGL ES.
    bool metalFramework = false;
    bool metalDevice = false;
    // Whether the game-service framework loads ("gamekit.framework": "true"
    // or "false", off by default); off leaves the game service unavailable.
    bool gamekitFramework = false;
    // The URL schemes the system opens links of ("url.open_schemes", a
    // comma-separated list, lower case); links of any other scheme are
    // refused.
    std::vector<std::string> urlOpenSchemes = {"http", "https", "mailto"};

    // Parses profile text. Relative paths are taken from baseFolder (empty:
    // the working folder). Unknown keys and malformed values are errors.
    static bool Parse(const std::string& text, const std::string& baseFolder, DeviceProfile* out, std::string* error);
    // The largest profile file read: a profile is a few dozen lines.
    static constexpr uint64_t kMaxProfileSize = uint64_t(1) << 20;
    // Reads the profile file (a regular file of at most kMaxProfileSize
    // bytes; a folder, a FIFO or a larger file is refused with the reason).
    static bool Load(const std::string& path, DeviceProfile* out, std::string* error);
    // The profile shipped with the host (profiles/default.profile).
    static const char* DefaultText();
    // Whether the main screen can be drawn: a finite size above 0 whose
    // pixels (points times the larger of the two scales) are at least 1 and
    // at most kMaximumScreenPixels a side, the largest drawable the host
    // makes. False with the reason.
    bool CheckScreen(std::string* error) const;
};

// The largest side of the main screen's drawable, in pixels.
constexpr double kMaximumScreenPixels = 16384.0;
}
