#include "tests/support/ShellHost.h"
#include "core/device/DeviceIdentity.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Injection.h"
#include <cstring>
#include <thread>
#include <vector>

TEST(DeviceIdentity, GenerationAndDensityTables)
{
    struct Case { const char* model; unsigned generation; float dpi; };
    const Case cases[] = {
        {"iPhone2,1", 3, 163}, {"iPhone3,1", 8, 326}, {"iPhone4,1", 11, 326}, {"iPhone5,2", 13, 326},
        {"iPhone5,3", 17, 326}, {"iPhone6,1", 18, 326}, {"iPhone7,2", 21, 326}, {"iPhone7,1", 22, 401},
        {"iPod4,1", 9, 326}, {"iPod5,1", 14, 326}, {"iPad2,4", 10, 132}, {"iPad2,5", 15, 163},
        {"iPad3,3", 12, 264}, {"iPad3,4", 16, 264}, {"iPad4,1", 19, 264}, {"iPad4,4", 20, 326},
        {"iPad4,7", 23, 326}, {"iPad5,3", 24, 264}, {"iPad5,1", 10002, 264}, {"iPhone9,9", 10001, 326},
        {"iPod7,1", 10003, 326}, {"AppleTV3,1", 0, -1}, {"iPhone2,10", 10001, 326},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationForModel(c.model), c.generation) << c.model;
        EXPECT_EQ(ScreenDpiForGeneration(c.generation), c.dpi) << c.model;
    }
}

TEST(DeviceIdentity, TargetResolution)
{
    struct Case { int setting; unsigned generation; double w, h; int outW, outH; };
    const Case cases[] = {
        {3, 8, 640, 960, 384, 576}, {3, 21, 640, 960, 480, 720}, {4, 8, 640, 960, 512, 768},
        {4, 21, 750, 1334, 750, 1334}, {5, 8, 2048, 1536, 320, 480}, {6, 0, 1, 1, 640, 960},
        {7, 0, 1, 1, 768, 1024}, {0, 8, 750, 1334, 750, 1334}, {99, 8, 750.9, 1334.9, 750, 1334},
    };
    for (const Case& c : cases)
    {
        int w = -1, h = -1;
        ComputeTargetResolution(c.setting, c.generation, c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.outW) << c.setting << "/" << c.generation;
        EXPECT_EQ(h, c.outH) << c.setting << "/" << c.generation;
    }
}

TEST(DeviceIdentity, NothingIsKeptBeforeTheHostRuns)
{
    // Without a running host nothing is answered (before the first host and
    // after one stopped: its folders may be gone); each host answers its own.
    EXPECT_EQ(GetDocumentsPath(), nullptr);
    EXPECT_EQ(ReadHardwareModel(), nullptr);
    for (int run = 0; run < 2; ++run)
    {
        TempFolder folder;
        ios::HostOptions options;
        options.dataHome = folder.Path();
        ASSERT_NE(ios::Host::Start(options, nullptr), nullptr);
        EXPECT_STREQ(GetDocumentsPath(), (folder.Path() + "/Documents").c_str());
        EXPECT_EQ(LookupDeviceGeneration(), 21u);
        ios::Host::Shutdown();
        EXPECT_EQ(GetDocumentsPath(), nullptr) << "not kept after the host";
    }
}

using DeviceIdentityTest = ShellHostTest;

TEST_F(DeviceIdentityTest, PathsAndIdentityComeFromTheHostAndAreKept)
{
    const char* documents = GetDocumentsPath();
    EXPECT_STREQ(GetAppBundlePath(), BundleRoot().c_str());
    EXPECT_STREQ(documents, (DataHome() + "/Documents").c_str());
    EXPECT_STREQ(GetLibraryPath(), (DataHome() + "/Library").c_str());
    EXPECT_STREQ(GetCachesPath(), (DataHome() + "/Library/Caches").c_str());
    EXPECT_EQ(GetDocumentsPath(), documents);  // the same kept text
    EXPECT_STREQ(ReadSystemName(), "iPhone OS");
    EXPECT_STREQ(ReadSystemVersion(), "9.0");
    EXPECT_STREQ(ReadHardwareModel(), "iPhone7,2");
    EXPECT_EQ(LookupDeviceGeneration(), 21u);
    EXPECT_EQ(LookupScreenDpi(), 326.0f);
    EXPECT_GT(ReadProcessorCount(), 0);
    ASSERT_NE(ReadVendorIdentifier(), nullptr);
    EXPECT_EQ(std::strlen(ReadVendorIdentifier()), 36u);
    EXPECT_STREQ(ComputeDeviceUniqueIdentifier(), ReadVendorIdentifier());
}

TEST_F(DeviceIdentityTest, CachesFillOnceUnderConcurrentFirstCalls)
{
    std::vector<const char*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            seen[i] = ReadVendorIdentifier();
            ReadHardwareModel();
            LookupDeviceGeneration();
        });
    for (auto& t : threads)
        t.join();
    for (const char* s : seen)
        EXPECT_EQ(s, seen[0]);
}

TEST_F(DeviceIdentityTest, NoBackupFlag)
{
    std::string file = m_Folder / "save.dat";
    std::ofstream(file) << "x";
    EXPECT_FALSE(SetNoBackupFlag(file.c_str(), false));  // no attribute to remove
    EXPECT_TRUE(SetNoBackupFlag(file.c_str(), true));
    std::string value;
    ASSERT_TRUE(ios::GetExtendedAttribute(file, "com.apple.MobileBackup", &value));
    EXPECT_EQ(value, std::string(1, '\1'));
    EXPECT_TRUE(SetNoBackupFlag(file.c_str(), false));
    EXPECT_FALSE(SetNoBackupFlag((m_Folder / "missing").c_str(), true));
}

TEST_F(DeviceIdentityTest, FallbackFonts)
{
    const char* const* names = GetFallbackFontNames();
    std::vector<std::string> list;
    for (; *names; ++names)
        list.push_back(*names);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.front(), "Hiragino Kaku Gothic ProN");
    EXPECT_EQ(list.back(), ".LastResort");
}

namespace
{
struct Listener : ApplicationEventListener
{
    std::string log;
    bool RespondsToEvent(Event e) const override { return e == kDidBecomeActive || e == kWillTerminate; }
    void DidBecomeActive(const ios::Notification&) override { log += "active;"; }
    void WillResignActive(const ios::Notification&) override { log += "resign;"; }
    void WillTerminate(const ios::Notification&) override { log += "terminate;"; }
};
}

TEST_F(DeviceIdentityTest, ListenersGetOnlyTheEventsTheyHandle)
{
    {
        Listener listener;
        AddApplicationEventObserver(&listener);
        ios::Inject::Launch();
        ios::Inject::BecomeActive();
        ios::Inject::ResignActive();
        ios::Inject::Terminate();
        EXPECT_EQ(listener.log, "active;terminate;");
    }
    // A destroyed listener is no longer called.
    EXPECT_TRUE(ios::Inject::Launch());
    EXPECT_TRUE(ios::Inject::BecomeActive());
}
