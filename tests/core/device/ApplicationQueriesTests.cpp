#include "tests/support/ShellHost.h"
#include "core/device/ApplicationQueries.h"
#include "platform/ios/Injection.h"
#include "platform/ios/PropertyList.h"
#include "platform/ios/SystemInfo.h"

namespace
{
// A provisioning profile as the signing tools leave it: binary bytes around
// the property-list text.
std::string ProfileBytes(const std::string& dictBody)
{
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictBody + "</dict></plist>";
    return std::string("\x30\x82\x1f\x00\x06\x09\xff\xfe binary", 16) + plist + std::string("\xa0\x82\x00\x01\xff", 5);
}
}

TEST(ApplicationQueries, InstallModeRules)
{
    struct Case { const char* what; std::string dict; int mode; };
    const Case cases[] = {
        {"empty profile", "", kInstallModeProfile},
        {"all devices wins over a device list",
         "<key>ProvisionsAllDevices</key><true/><key>ProvisionedDevices</key><array><string>a</string></array>", kInstallModeEnterprise},
        {"devices and get-task-allow",
         "<key>ProvisionedDevices</key><array><string>a</string></array><key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>",
         kInstallModeDevelopment},
        {"devices, get-task-allow false",
         "<key>ProvisionedDevices</key><array><string>a</string></array><key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>",
         kInstallModeAdHoc},
        {"devices, no entitlements", "<key>ProvisionedDevices</key><array><string>a</string></array>", kInstallModeAdHoc},
        {"no devices, not all devices", "<key>Name</key><string>x</string>", kInstallModeProfile},
        {"empty device list", "<key>ProvisionedDevices</key><array/>", kInstallModeProfile},
        {"wrong kinds are not taken",
         "<key>ProvisionsAllDevices</key><string>YES</string><key>ProvisionedDevices</key><string>a</string>", kInstallModeProfile},
    };
    for (const Case& c : cases)
    {
        ios::Value profile;
        ASSERT_TRUE(ParseProvisioningProfile(ProfileBytes(c.dict), &profile)) << c.what;
        EXPECT_EQ(InstallModeForProfile(&profile), c.mode) << c.what;
    }
    EXPECT_EQ(InstallModeForProfile(nullptr), kInstallModeNoProfile);
    ios::Value unused;
    EXPECT_FALSE(ParseProvisioningProfile("no property list here", &unused));
    EXPECT_FALSE(ParseProvisioningProfile("junk<plist><dict><key>a</key></plist>", &unused));
    // Text that starts right at the property list (no signature around it).
    ASSERT_TRUE(ParseProvisioningProfile("<plist><dict><key>ProvisionsAllDevices</key><true/></dict></plist>", &unused));
    EXPECT_EQ(InstallModeForProfile(&unused), kInstallModeEnterprise);
}

TEST(ApplicationQueries, ReachabilityFromFlags)
{
    const uint32_t R = ios::kReachabilityFlagReachable, C = ios::kReachabilityFlagConnectionRequired,
                   W = ios::kReachabilityFlagIsWWAN;
    EXPECT_EQ(InternetReachabilityForFlags(true, R | C | W), kReachableViaCarrierDataNetwork);
    EXPECT_EQ(InternetReachabilityForFlags(true, R | C), kNotReachable);
    EXPECT_EQ(InternetReachabilityForFlags(true, R), kReachableViaLocalAreaNetwork);
    EXPECT_EQ(InternetReachabilityForFlags(true, W), kNotReachable);
    EXPECT_EQ(InternetReachabilityForFlags(false, R), kNotReachable);
}

using ApplicationQueriesTest = ShellHostTest;

TEST_F(ApplicationQueriesTest, InstallModeFromTheEmbeddedProfile)
{
    std::ofstream(BundleRoot() + "/embedded.mobileprovision", std::ios::binary)
        << ProfileBytes("<key>ProvisionedDevices</key><array><string>a</string></array>");
    EXPECT_EQ(GetInstallMode(), kInstallModeAdHoc);
    // Computed once per process.
    std::ofstream(BundleRoot() + "/embedded.mobileprovision", std::ios::binary) << ProfileBytes("");
    EXPECT_EQ(GetInstallMode(), kInstallModeAdHoc);
}

TEST_F(ApplicationQueriesTest, NoEmbeddedProfileMeansInstallModeZero)
{
    EXPECT_EQ(GetInstallMode(), kInstallModeNoProfile);
}

TEST_F(ApplicationQueriesTest, BundleIdentifierAndVersionWithTheBuildNumberFirst)
{
    ASSERT_NE(Restart("info.CFBundleShortVersionString = 1.2\ninfo.CFBundleVersion = 45\n"), nullptr) << m_Error;
    EXPECT_EQ(GetBundleIdentifier(), "com.quarn.player");
    EXPECT_EQ(GetApplicationVersion(), "45");
}

TEST_F(ApplicationQueriesTest, ShortVersionWhenThereIsNoBuildNumber)
{
    ASSERT_NE(Restart("info.CFBundleVersion = integer 5\ninfo.CFBundleShortVersionString = 1.2\n"), nullptr) << m_Error;
    EXPECT_EQ(GetApplicationVersion(), "1.2");
}

TEST_F(ApplicationQueriesTest, DeviceFactsAndReachability)
{
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    EXPECT_GT(GetProcessorCount(), 0);
    EXPECT_EQ(GetDeviceModel(), "iPhone7,2");
    EXPECT_EQ(GetDeviceGeneration(), 21u);
    EXPECT_EQ(GetSystemName(), "iPhone OS");
    EXPECT_EQ(GetSystemVersion(), "9.0");
    EXPECT_EQ(GetDocumentsPathString(), DataHome() + "/Documents");
    EXPECT_EQ(GetCachesPathString(), DataHome() + "/Library/Caches");
    EXPECT_EQ(GetDeviceUniqueIdentifier().size(), 36u);

    ios::Inject::SetReachabilityFlags(ios::kReachabilityFlagReachable | ios::kReachabilityFlagIsWWAN);
    EXPECT_EQ(GetInternetReachability(), kReachableViaCarrierDataNetwork);
    ios::Inject::SetReachabilityFlags(0u);
    EXPECT_EQ(GetInternetReachability(), kNotReachable);
}

TEST_F(ApplicationQueriesTest, IdleTimerAndOpenURL)
{
    EXPECT_TRUE(GetIdleTimerEnabled());
    SetIdleTimerEnabled(false);
    EXPECT_TRUE(ios::Application::Shared()->IsIdleTimerDisabled());
    EXPECT_FALSE(GetIdleTimerEnabled());

    std::string marker = m_Folder / "opened";
    OpenURL(("https://example.com/a?b=`touch " + marker + "`").c_str());  // not a URL (space): nothing
    OpenURL(("https://example.com/$(touch${IFS}" + marker + ")").c_str());
    OpenURL(nullptr);
    ASSERT_EQ(ios::Application::Shared()->OpenedURLs().size(), 1u);
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs()[0], "https://example.com/$(touch${IFS}" + marker + ")");
    EXPECT_FALSE(std::filesystem::exists(marker));
}
