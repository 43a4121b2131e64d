#include "net/HardwareStatistics.h"
#include "core/device/ApplicationQueries.h"
#include "core/utility/CommandLine.h"
#include "core/utility/MD5Digest.h"
#include "core/utility/PlayerPrefs.h"
#include "core/utility/StringUtility.h"
#include "files/BuildSettings.h"
#include "files/PlayerSettings.h"
#include "gfx/device/GraphicsCaps.h"
#include "net/ServiceSettings.h"
#include "net/WWW.h"
#include "input/ScreenManager.h"
#include "playerservices/EngineServices.h"
#include <cstdio>
#include <cstring>

namespace
{
// Bits 30 and 31, 11 and 6 are always set.
const uint32_t kAlwaysSetFlags = 0xC0000000u | 0x800u | 0x40u;
const uint32_t kNativeDepthTextureFlag = 0x01000000u;
const uint32_t kNativeShadowMapFlag = 0x02000000u;
// The run-time platform value of this build.
const int kRuntimePlatform = 8;

bool IsEscapedInForms(unsigned char byte)
{
    return byte < 0x20 || byte > 0x7E || std::strchr("@&;:<>=?\"'/\\!#%+", byte) != nullptr;
}
} // namespace

HardwareStatisticsHolder& GetHardwareStatisticsHolder()
{
    static HardwareStatisticsHolder holder;
    return holder;
}

std::string FormUrlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char byte : text)
    {
        if (byte == ' ')
            out += '+';
        else if (IsEscapedInForms(byte))
        {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        else
            out += char(byte);
    }
    return out;
}

std::string ShortenGraphicsVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    if (at == std::string::npos || at < 2)
        return version;
    return version.substr(0, at - 1) + version.substr(at + driver.size());
}

std::string ComputeHardwareStatisticsHash(const std::string& digestText, const std::string& uuid,
                                          const std::string& os, const std::string& cpu, const std::string& renderer,
                                          const std::string& vendor, const std::string& version)
{
    const std::string input = digestText + uuid + os + cpu + renderer + vendor + version;
    uint8_t digest[16];
    ComputeMD5(input.data(), input.size(), digest);
    return BytesToHexString(digest, sizeof(digest));
}

std::string BuildHardwareStatisticsBody()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string os = GetOperatingSystemText();
    const std::string cpu = GetProcessorTypeText();
    const std::string version = ShortenGraphicsVersion(caps.versionString, caps.driverVersionString);
    const std::string uuid = GetDeviceUniqueIdentifier();

    unsigned width = 0, height = 0;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = unsigned(screen->GetWidth());
        height = unsigned(screen->GetHeight());
    }
    char screenText[64];
    std::snprintf(screenText, sizeof(screenText), "%u x %u", width, height);

    uint32_t flags = kAlwaysSetFlags;
    if (caps.hasDepthTextures)
        flags |= kNativeDepthTextureFlag;
    if (caps.hasNativeShadowMaps)
        flags |= kNativeShadowMapFlag;

    const PlayerSettings* player = GetPlayerSettingsPtr();
    const BuildSettings* build = GetBuildSettingsPtr();

    std::string body;
    body += "os=" + FormUrlEncode(os);
    body += "&cpu=" + FormUrlEncode(cpu);
    body += "&gfxname=" + FormUrlEncode(caps.rendererString);
    body += "&gfxvendor=" + FormUrlEncode(caps.vendorString);
    body += "&gfxversion=" + FormUrlEncode(version);
    body += "&gfxdriver=" + FormUrlEncode(caps.driverVersionString);
    body += "&cpucount=" + std::to_string(GetProcessorCount());
    body += "&ram=" + std::to_string(GetPhysicalMemoryMB());
    body += "&vram=" + std::to_string(int(caps.videoMemoryMB));
    body += "&screen=" + FormUrlEncode(screenText);
    body += "&platform=" + std::to_string(kRuntimePlatform);
    body += "&flags=" + std::to_string(int32_t(flags));
    body += "&hash=" + ComputeHardwareStatisticsHash(GetServiceSettings().statisticsDigestText, uuid, os, cpu,
                                                     caps.rendererString, caps.vendorString, version);
    body += "&appId=" + FormUrlEncode(player != nullptr ? player->bundleIdentifier : std::string());
    body += "&uuid=" + uuid;
    body += "&model=" + GetDeviceModel();
    body += "&quarn=5.1.3p2";
    body += "&build=" + (build != nullptr ? build->m_Version : std::string("0.0.0"));
    if (player != nullptr && !player->cloudProjectId.empty())
        body += "&projectId=" + player->cloudProjectId;
    return body;
}

void SendHardwareStatistics(HardwareStatisticsHolder& holder)
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    if (!IsInteractiveSession() || player == nullptr || !player->GetSubmitAnalytics() ||
        PlayerPrefs::GetInt("StatsDone", 0) != 0)
        return;
    // Only to a configured endpoint; none is built in.
    const std::string& endpoint = GetServiceSettings().statisticsEndpoint;
    if (endpoint.empty())
        return;
    // Set before anything is sent: a failed send is not tried again.
    PlayerPrefs::SetInt("StatsDone", 1);
    const std::string body = BuildHardwareStatisticsBody();
    WWWHeaders headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    ReleaseHardwareStatisticsRequest(holder);
    holder.request = WWW::Create(endpoint.c_str(), body.data(), int64_t(body.size()), headers, false, 0, 0, 0);
}

void ReleaseHardwareStatisticsRequest(HardwareStatisticsHolder& holder)
{
    if (holder.request == nullptr)
        return;
    holder.request->Release();
    holder.request = nullptr;
}
