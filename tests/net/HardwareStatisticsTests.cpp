// The hardware statistics report: when it is sent, what its form body holds,
// and the form encoding it uses.
#include "tests/net/WebTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "core/device/ApplicationQueries.h"
#include "core/utility/CommandLine.h"
#include "core/utility/MD5Digest.h"
#include "core/utility/PlayerPrefs.h"
#include "core/utility/StringUtility.h"
#include "files/PlayerSettings.h"
#include "gfx/device/GraphicsCaps.h"
#include "net/HardwareStatistics.h"
#include "net/ServiceSettings.h"
#include "playerservices/EngineServices.h"
#include <map>

namespace
{
using Server = LoopbackHttpServer;

// Sends the hardware statistics report to a loopback server and checks the form that arrives. The
// fixture restarts the device host with the server's address in its profile, loads the service
// settings and sets fixed graphics strings, so that expected values can be written down. A test
// changes settings or switches first, calls SendAndWait, then looks at the recorded requests,
// m_Holder and the StatsDone preference. The two tests at the end call the form encoder and the
// version shortener directly and need no server.
const char kDigestText[] = "0123456789abcdefghijklmnopqr";
// 28 characters and the closing zero. The expected hash is built through std::string, which leaves
// the zero out.
static_assert(sizeof(kDigestText) == 29);

// Keys in body order, and the values as sent.
std::vector<std::pair<std::string, std::string>> SplitForm(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t at = 0;
    // The <= takes in the empty piece after a last '&': "a=1&" gives {"a", "1"} and {"", ""}, and
    // an empty body gives one empty pair. The loop ends once at is size + 1.
    while (at <= body.size())
    {
        size_t end = body.find('&', at);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(at, end - at);
        const size_t equals = pair.find('=');
        // Only the first '=' splits, so "a=b=c" gives "a" and "b=c". Without one, equals is npos
        // and the whole piece becomes the key.
        pairs.emplace_back(pair.substr(0, equals), equals == std::string::npos ? "" : pair.substr(equals + 1));
        at = end + 1;
    }
    return pairs;
}

class HardwareStatisticsTest : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        m_Server = std::make_unique<Server>([](const Server::Request&) {
            Server::Response response;
            response.body = "thanks";
            return response;
        });
        // The server has to run first, since its URL goes into the profile.
        RestartWithEndpoint(m_Server->URL("/HWStats.cgi"));
        m_Settings = Produce<PlayerSettings>();
        SetManagerInTable(kPlayerSettingsSlot, m_Settings);
        m_Settings->bundleIdentifier = "com.test.app&co";
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.rendererString = "Test Renderer";
        caps.vendorString = "Vendor/Inc";
        caps.versionString = "OpenGL ES 3.0 Mesa 22.3";
        caps.driverVersionString = "Mesa 22.3";
        // Sent as 511: the fraction is cut off, not rounded.
        caps.videoMemoryMB = 511.9f;
        caps.hasDepthTextures = true;
        caps.hasNativeShadowMaps = false;
        SetSwitches(nullptr);
    }

    void TearDown() override
    {
        // Must come before WebTest::TearDown, which expects that no request is alive.
        ReleaseHardwareStatisticsRequest(m_Holder);
        SetSwitches(nullptr);
        WebTest::TearDown();
    }

    void RestartWithEndpoint(const std::string& endpoint)
    {
        ios::Host::Shutdown();
        // A failed assertion returns from this helper only; the settings are then not loaded, but
        // the calling test goes on.
        ASSERT_NE(StartHost("services.statistics.endpoint = " + endpoint +
                            "\nservices.statistics.digest_text = " + kDigestText + "\n"),
                  nullptr)
            << m_Error;
        LoadServiceSettings();
    }

    static void SetSwitches(const char* mode)
    {
        // Static, so the array outlives the call. With a null mode the count is 1, which leaves
        // the second entry out.
        static const char* arguments[2];
        arguments[0] = "quarn-player";
        arguments[1] = mode;
        ParseCommandLineSwitches(mode != nullptr ? 2 : 1, arguments);
    }

    // Sends and waits for the request to end.
    void SendAndWait()
    {
        SendHardwareStatistics(m_Holder);
        if (m_Holder.request != nullptr)
        {
            ASSERT_TRUE(Pump([&] { return m_Holder.request->IsDone(); }));
        }
    }

    std::unique_ptr<Server> m_Server;
    PlayerSettings* m_Settings = nullptr;
    HardwareStatisticsHolder m_Holder;
};

TEST_F(HardwareStatisticsTest, AFirstInteractiveStartPostsTheFormOnce)
{
    SendAndWait();
    ASSERT_EQ(m_Server->RequestCount(), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt("StatsDone", 0), 1);
    const Server::Request request = m_Server->Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/HWStats.cgi");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.Header("X-Quarn-Version"), "5.1.3p2");
    EXPECT_EQ(request.body.compare(0, 3, "os="), 0);

    const auto pairs = SplitForm(request.body);
    std::vector<std::string> keys;
    std::map<std::string, std::string> values;
    for (const auto& pair : pairs)
    {
        keys.push_back(pair.first);
        values[pair.first] = pair.second;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"os", "cpu", "gfxname", "gfxvendor", "gfxversion", "gfxdriver",
                                              "cpucount", "ram", "vram", "screen", "platform", "flags", "hash",
                                              "appId", "uuid", "model", "quarn", "build"}))
        << "no projectId while it is empty";
    EXPECT_EQ(values["gfxname"], "Test+Renderer");
    EXPECT_EQ(values["gfxvendor"], "Vendor%2fInc");
    EXPECT_EQ(values["gfxversion"], "OpenGL+ES+3.0");
    EXPECT_EQ(values["vram"], "511");
    EXPECT_EQ(values["platform"], "8");
    // The bits add up to 0xC1000840. The top bit is set, so the signed decimal text is negative:
    // -1056962496.
    EXPECT_EQ(values["flags"], std::to_string(int32_t(0xC0000000u | 0x800u | 0x40u | 0x01000000u)));
    EXPECT_EQ(values["appId"], "com.test.app%26co");
    EXPECT_EQ(values["quarn"], "5.1.3p2");
    EXPECT_EQ(values["build"], "0.0.0") << "no build settings";

    // The hash covers the raw values joined without separators: "Test Renderer" and not the
    // encoded "Test+Renderer", but the version already without its driver text.
    const std::string input = std::string(kDigestText) + GetDeviceUniqueIdentifier() + GetOperatingSystemText() +
                              GetProcessorTypeText() + "Test Renderer" + "Vendor/Inc" + "OpenGL ES 3.0";
    uint8_t digest[16];
    ComputeMD5(input.data(), input.size(), digest);
    EXPECT_EQ(values["hash"], BytesToHexString(digest, 16));

    // Emptied first, so that a request found in the holder later could only come from the second
    // send.
    ReleaseHardwareStatisticsRequest(m_Holder);
    EXPECT_EQ(m_Holder.request, nullptr);
    SendAndWait();
    EXPECT_EQ(m_Server->RequestCount(), 1u) << "the next start sends nothing";
}

TEST_F(HardwareStatisticsTest, TheProjectIdAndTheShadowMapBitFollowTheSettingsAndTheDevice)
{
    m_Settings->cloudProjectId = "proj-1";
    GetGraphicsCaps().hasDepthTextures = false;
    GetGraphicsCaps().hasNativeShadowMaps = true;
    SendAndWait();
    ASSERT_EQ(m_Server->RequestCount(), 1u);
    const auto pairs = SplitForm(m_Server->Requests()[0].body);
    EXPECT_EQ(pairs.back(), (std::pair<std::string, std::string>{"projectId", "proj-1"}));
    for (const auto& pair : pairs)
        if (pair.first == "flags")
        {
            // 0x02000000 takes the place of the depth texture bit 0x01000000, which gives
            // 0xC2000840 or -1040185280.
            EXPECT_EQ(pair.second, std::to_string(int32_t(0xC0000000u | 0x800u | 0x40u | 0x02000000u)));
        }
}

TEST_F(HardwareStatisticsTest, AFailedFirstSendIsNotTriedAgain)
{
    // A port nobody listens on: the server's own is closed after this.
    const std::string endpoint = m_Server->URL("/HWStats.cgi");
    m_Server.reset();
    RestartWithEndpoint(endpoint);
    SendAndWait();
    ASSERT_NE(m_Holder.request, nullptr);
    EXPECT_FALSE(m_Holder.request->GetError().empty());
    // The mark is set although the request failed, so it records the attempt and not its success.
    EXPECT_EQ(PlayerPrefs::GetInt("StatsDone", 0), 1);
    ReleaseHardwareStatisticsRequest(m_Holder);
    SendAndWait();
    EXPECT_EQ(m_Holder.request, nullptr);
}

TEST_F(HardwareStatisticsTest, NothingIsSentOrMarkedWhenTheRunMayNotReport)
{
    const struct
    {
        const char* name;
        const char* mode;
        bool submit;
        std::string endpoint;
    } cases[] = {{"analytics off", nullptr, false, m_Server->URL("/HWStats.cgi")},
                 {"batch mode", "-batchmode", true, m_Server->URL("/HWStats.cgi")},
                 {"automated", "-automated", true, m_Server->URL("/HWStats.cgi")},
                 {"no endpoint", nullptr, true, ""}};
    // Each case has one reason not to report and leaves the other conditions open, so that reason
    // alone must stop the send.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RestartWithEndpoint(c.endpoint);
        SetSwitches(c.mode);
        m_Settings->submitAnalytics = c.submit;
        SendAndWait();
        EXPECT_EQ(m_Holder.request, nullptr);
        EXPECT_FALSE(PlayerPrefs::HasKey("StatsDone"));
    }
    EXPECT_EQ(m_Server->RequestCount(), 0u);
}

// Escapes are lower case and work byte by byte, so the two UTF-8 bytes of an accented e become
// %c3%a9. A space turns into '+', which is why a real '+' has to go out as %2b.
TEST(HardwareStatisticsForm, FormUrlEncodeEscapesReservedAndNonPrintableBytes)
{
    const struct
    {
        std::string in;
        const char* out;
    } cases[] = {{"A b&c", "A+b%26c"},  {"x/y", "x%2fy"}, {"\t", "%09"}, {"\xc3\xa9", "%c3%a9"},
                 {"@;:<>=?\"'\\!#%+", "%40%3b%3a%3c%3e%3d%3f%22%27%5c%21%23%25%2b"},
                 {"az-_.~()*,$", "az-_.~()*,$"}, {"\x7f", "%7f"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(FormUrlEncode(c.in), c.out) << c.in;
}

// In "abMesa" the driver text starts at 2, and cutting from 1 leaves "a". When it starts at 0 or
// 1, as in "xMesa", the version stays whole, so the result is not emptied; an empty driver text
// changes nothing either.
TEST(HardwareStatisticsForm, TheVersionLosesTheDriverTextWithTheCharacterBeforeIt)
{
    const struct
    {
        const char* version;
        const char* driver;
        const char* shortened;
    } cases[] = {{"OpenGL ES 3.0 Mesa 22.3", "Mesa 22.3", "OpenGL ES 3.0"},
                 {"3.0 build 7 tail", "build 7", "3.0 tail"},
                 {"Mesa 1", "Mesa 1", "Mesa 1"},
                 {"xMesa", "Mesa", "xMesa"},
                 {"abMesa", "Mesa", "a"},
                 {"OpenGL ES 3.0", "", "OpenGL ES 3.0"},
                 {"OpenGL ES 3.0", "Other", "OpenGL ES 3.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortenGraphicsVersion(c.version, c.driver), c.shortened) << c.version << " / " << c.driver;
}
} // namespace
