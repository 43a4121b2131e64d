#include "tests/support/EndedProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "platform/ios/Application.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/DataHomeFiles.h"
#include "platform/ios/Device.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Fonts.h"
#include "platform/ios/Host.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/Injection.h"
#include "platform/ios/SystemInfo.h"
#include "platform/ios/SystemLog.h"
#include "platform/ios/UserDefaults.h"
#include "platform/ios/UnsavedCopies.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(StartHost(), nullptr) << m_Error; }
    void TearDown() override { ios::Host::Shutdown(); }

    ios::Host* StartHost(const std::string& profile = std::string())
    {
        ios::HostOptions options;
        options.dataHome = m_Home / "home";
        options.bundleRoot = m_Home.Path();
        options.virtualTime = true;
        if (!profile.empty())
        {
            options.profilePath = m_Home / "test.profile";
            std::ofstream(options.profilePath) << profile;
        }
        return ios::Host::Start(options, &m_Error);
    }
    ios::Host* Restart()
    {
        ios::Host::Shutdown();
        return StartHost();
    }

    TempFolder m_Home;
    std::string m_Error;
};

struct RecordingDelegate : ios::ApplicationDelegate
{
    std::string log;
    bool DidFinishLaunching(ios::Application&, const ios::LaunchOptions& o) override
    {
        log += "launch";
        if (o.remoteNotification)
            log += "+remote";
        log += ";";
        return true;
    }
    void DidBecomeActive(ios::Application&) override { log += "active;"; }
    void WillResignActive(ios::Application&) override { log += "resign;"; }
    void DidEnterBackground(ios::Application&) override { log += "background;"; }
    void WillEnterForeground(ios::Application&) override { log += "foreground;"; }
    void WillTerminate(ios::Application&) override { log += "terminate;"; }
    void DidReceiveRemoteNotification(ios::Application&, const ios::Value& p) override
    {
        log += "remote:" + p.Find("k")->StringValue() + ";";
    }
};
}

TEST_F(HostTest, OnlyOneHostRunsAndItMakesTheDataHome)
{
    std::string error;
    EXPECT_EQ(ios::Host::Start(ios::HostOptions(), &error), nullptr);
    EXPECT_EQ(error, "a host is already running");
    ios::Host* host = ios::Host::Current();
    EXPECT_EQ(host->DataHome(), m_Home / "home");
    for (const std::string& folder : {host->DocumentsFolder(), host->LibraryFolder(), host->CachesFolder()})
        EXPECT_TRUE(ios::IsDirectory(folder)) << folder;
    EXPECT_EQ(ios::SearchPathForDirectoriesInUserDomain(ios::SearchPathDirectory::Caches).front(), m_Home / "home/Library/Caches");
    EXPECT_EQ(host->MainBundle().BundlePath(), m_Home.Path());
}

// A data home and bundle root given relative to the working directory are
// kept as absolute folders, so that files written there are found again
// whatever the engine's own current directory is.
TEST_F(HostTest, RelativeFoldersAreTakenFromTheWorkingDirectory)
{
    ios::Host::Shutdown();
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(m_Home.Path().c_str()), 0);
    ios::HostOptions options;
    options.dataHome = "./relative/home/";
    options.bundleRoot = "bundle";
    options.virtualTime = true;
    ios::Host* host = ios::Host::Start(options, &m_Error);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_NE(host, nullptr) << m_Error;
    char real[4096];
    ASSERT_NE(realpath(m_Home.Path().c_str(), real), nullptr);
    EXPECT_EQ(host->DataHome(), std::string(real) + "/relative/home");
    EXPECT_TRUE(ios::IsDirectory(host->DocumentsFolder()));
    EXPECT_EQ(host->MainBundle().BundlePath(), std::string(real) + "/bundle");
}

// The game's paths reach it as UTF-16 text: a home or bundle whose path
// holds a byte that is not UTF-8 would reach it under another name (the saves
// in another folder than the home's lock and defaults), so it is refused.
TEST_F(HostTest, AHomeOrBundleWhosePathIsNoUtf8TextIsRefused)
{
    ios::Host::Shutdown();
    struct Case
    {
        const char* name;
        std::string home;
        std::string bundle;
        std::string error;
    };
    const std::string base = m_Home.Path();
    const std::vector<Case> cases = {
        {"a home with a byte 0xFF", base + "/H\xff", base,
         "the data home " + base + "/H\\xFF is no UTF-8 text: its name cannot be kept whole on its way to the game"},
        {"a home with an overlong NUL", base + "/H\xc0\x80", base,
         "the data home " + base +
             "/H\\xC0\\x80 is no UTF-8 text: its name cannot be kept whole on its way to the game"},
        {"a bundle with a cut sequence", base + "/other", base + "/B\xe2\x82",
         "the bundle folder " + base +
             "/B\\xE2\\x82 is no UTF-8 text: its name cannot be kept whole on its way to the game"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ios::HostOptions options;
        options.dataHome = c.home;
        options.bundleRoot = c.bundle;
        options.virtualTime = true;
        std::string error;
        EXPECT_EQ(ios::Host::Start(options, &error), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(std::filesystem::exists(c.home)) << "nothing is made for a refused home";
    }
    // UTF-8 names beyond ASCII are kept as they are.
    ios::HostOptions options;
    options.dataHome = base + "/H\xc3\xa9";
    options.bundleRoot = base;
    options.virtualTime = true;
    ASSERT_NE(ios::Host::Start(options, &m_Error), nullptr) << m_Error;
    EXPECT_EQ(ios::Host::Current()->DocumentsFolder(), base + "/H\xc3\xa9/Documents");
}

namespace
{
std::string g_UserHome;
std::string UserHome() { return g_UserHome; }
} // namespace

// Without HOME the data home is under the user's home of the password
// database, never a shared folder; without that either, there is none and
// the reason asks for one. XDG_DATA_HOME and HOME still come first.
TEST(DefaultDataHome, WithoutHomeItIsTheUsersOwnFolderOrNone)
{
    ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    struct Case
    {
        const char* what;
        const char* xdg;
        const char* home;
        const char* user;
        const char* expected;
    };
    const Case cases[] = {
        {"the password database's home", nullptr, nullptr, "/users/ada", "/users/ada/.local/share/quarn/com.x.y"},
        {"its trailing slash", nullptr, nullptr, "/users/ada/", "/users/ada/.local/share/quarn/com.x.y"},
        {"no entry", nullptr, nullptr, "", ""},
        {"a relative entry", nullptr, nullptr, "users/ada", ""},
        {"a relative HOME is no home", nullptr, "relative", "", ""},
        {"HOME first", nullptr, "/home/bo", "/users/ada", "/home/bo/.local/share/quarn/com.x.y"},
        {"XDG_DATA_HOME first", "/data", "/home/bo", "/users/ada", "/data/quarn/com.x.y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedEnvironment caseXdg("XDG_DATA_HOME", c.xdg);
        ScopedEnvironment caseHome("HOME", c.home);
        g_UserHome = c.user;
        std::string error;
        EXPECT_EQ(ios::DefaultDataHome("com.x.y", &error, &UserHome), c.expected);
        if (std::string(c.expected).empty())
        {
            EXPECT_NE(error.find("--data-home"), std::string::npos) << error;
        }
    }
    // The process's own entry, never /tmp.
    std::string error;
    const std::string own = ios::DefaultDataHome("com.x.y", &error);
    const std::string user = ios::PasswordDatabaseHome();
    if (!user.empty() && user[0] == '/')
    {
        EXPECT_EQ(own.rfind(user, 0), 0u) << own;
    }
    EXPECT_EQ(own.rfind("/tmp/", 0), std::string::npos) << own;
}

// What stands in place of a folder of the data home is named: a loop of
// links, a link to a device, a file. Nothing is made through them.
TEST(DataHome, WhatStandsInPlaceOfItsFoldersIsNamed)
{
    TempFolder root;
    struct Case
    {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a loop of links", [](const std::string& p) { (void)symlink(p.c_str(), p.c_str()); },
         "a loop of symbolic links"},
        {"a link to a device", [](const std::string& p) { (void)symlink("/dev/null", p.c_str()); },
         "a device, not a folder"},
        {"a file", [](const std::string& p) { std::ofstream(p) << "x"; }, "a file, not a folder"},
    };
    int n = 0;
    for (const Case& c : cases)
        for (const char* folder : {"Documents", "Library"})
        {
            SCOPED_TRACE(std::string(c.what) + " for " + folder);
            const std::string home = root / ("home" + std::to_string(n++));
            ASSERT_TRUE(ios::CreateDirectory(home, true, nullptr));
            c.make(home + "/" + folder);
            ios::HostOptions options;
            options.dataHome = home;
            options.bundleRoot = root.Path();
            options.virtualTime = true;
            std::string error;
            ASSERT_EQ(ios::Host::Start(options, &error), nullptr);
            EXPECT_EQ(error, "cannot make the data home: " + home + "/" + folder + ": " + c.reason);
            EXPECT_EQ(ios::NotAFolderReason(home + "/" + folder), c.reason);
        }
    EXPECT_EQ(ios::NotAFolderReason(root.Path()), "");
    EXPECT_EQ(ios::NotAFolderReason(root / "none"), "missing");
}

// In a shared folder (every user may write to it, as to /tmp), a link that
// another user made is not followed on the way to the data home: nothing is
// made where it points. A link of the user's own is followed.
TEST(DataHome, ALinkThatAnotherUserMadeInASharedFolderIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a link of another user takes root";
    TempFolder root;
    const std::string shared = root / "shared";
    const std::string target = root / "elsewhere";
    ASSERT_TRUE(ios::CreateDirectory(shared, true, nullptr));
    ASSERT_TRUE(ios::CreateDirectory(target, true, nullptr));
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(symlink(target.c_str(), (shared + "/quarn").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/quarn").c_str(), 65534, 65534), 0);
    ios::HostOptions options;
    options.dataHome = shared + "/quarn/com.x.y";
    options.bundleRoot = root.Path();
    options.virtualTime = true;
    std::string error;
    EXPECT_EQ(ios::Host::Start(options, &error), nullptr);
    EXPECT_EQ(error, "cannot make the data home: " + shared + "/quarn: a symbolic link in the shared folder " +
                         shared + " that another user made: it is not followed");
    EXPECT_FALSE(std::filesystem::exists(target + "/com.x.y")) << "nothing made where the link points";
    // The user's own link is followed.
    ASSERT_EQ(lchown((shared + "/quarn").c_str(), 0, 0), 0);
    ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
    ios::Host::Shutdown();
    EXPECT_TRUE(std::filesystem::is_directory(target + "/com.x.y/Documents"));
}

// A data home is held by one host at a time, in this process or another:
// the lock goes with the host and comes back when it stops.
TEST(DataHome, IsHeldByOneHostAtATime)
{
    TempFolder root;
    ios::HostOptions options;
    options.dataHome = root / "home";
    options.bundleRoot = root.Path();
    options.virtualTime = true;
    std::string error;
    ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
    const std::string lockFile = root / "home/Library/.data-home-lock";
    const int fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "held";
    ios::Host::Shutdown();
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "let go";
    // Held elsewhere (here through another open of the file): the host does
    // not start, and says why.
    EXPECT_EQ(ios::Host::Start(options, &error), nullptr);
    EXPECT_EQ(error, "the data home " + (root / "home") + " is in use by another process");
    close(fd);
    ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
    ios::Host::Shutdown();
}

TEST_F(HostTest, LifeCycleFollowsTheStateMachineAndPostsNotifications)
{
    RecordingDelegate delegate;
    ios::Host* host = ios::Host::Current();
    host->App().SetDelegate(&delegate);
    std::string posted;
    int observer = 0;
    host->DefaultCenter().AddObserver(&observer, "", &host->App(), [&](const ios::Notification& n) {
        posted += n.name.substr(13, 6) + ",";  // the word after "UIApplication"
    });

    ios::LaunchOptions options;
    options.remoteNotification = ios::Value::MakeDictionary();
    EXPECT_FALSE(ios::Inject::BecomeActive());   // not launched yet
    EXPECT_TRUE(ios::Inject::Launch(options));
    EXPECT_FALSE(ios::Inject::Launch());
    EXPECT_TRUE(ios::Inject::BecomeActive());
    EXPECT_FALSE(ios::Inject::EnterBackground()); // must resign first
    EXPECT_TRUE(ios::Inject::ResignActive());
    EXPECT_TRUE(ios::Inject::EnterBackground());
    EXPECT_EQ(host->App().State(), ios::ApplicationState::Background);
    EXPECT_TRUE(ios::Inject::EnterForeground());
    EXPECT_TRUE(ios::Inject::BecomeActive());
    ios::Value payload;
    payload.Set("k", ios::Value::String("v"));
    ios::Inject::RemoteNotificationReceived(payload);
    EXPECT_TRUE(ios::Inject::Terminate());
    EXPECT_EQ(delegate.log, "launch+remote;active;resign;background;foreground;active;remote:v;terminate;");
    EXPECT_EQ(posted, "DidFin,DidBec,WillRe,DidEnt,WillEn,DidBec,WillTe,");

    host->DefaultCenter().RemoveObserver(&observer);
    host->App().SetDelegate(nullptr);
}

TEST_F(HostTest, TouchesAndKeysReachTheirResponders)
{
    struct Responder : ios::TouchResponder, ios::KeyResponder
    {
        std::string log;
        void Note(const char* what, const ios::TouchEvent& e)
        {
            log += std::string(what) + std::to_string(e.changed.size()) + "/" + std::to_string(e.all.size()) + ";";
        }
        void TouchesBegan(const ios::TouchEvent& e) override { Note("began", e); }
        void TouchesMoved(const ios::TouchEvent& e) override
        {
            Note("moved", e);
            const ios::Touch& t = *e.changed[0];
            log += std::to_string(int(t.previousLocation.x)) + ">" + std::to_string(int(t.location.x)) + ";";
        }
        void TouchesEnded(const ios::TouchEvent& e) override { Note("ended", e); }
        void TouchesCancelled(const ios::TouchEvent& e) override { Note("cancelled", e); }
        void KeyChanged(const ios::KeyEvent& k) override { log += k.key + (k.pressed ? "+;" : "-;"); }
    } responder;
    ios::Host* host = ios::Host::Current();
    host->Input().SetTouchResponder(&responder);
    host->Input().SetKeyResponder(&responder);

    uint64_t a = ios::Inject::TouchBegan(10, 20);
    uint64_t b = ios::Inject::TouchBegan(100, 200);
    EXPECT_TRUE(ios::Inject::TouchMoved(a, 15, 25));
    EXPECT_TRUE(ios::Inject::TouchEnded(a));
    EXPECT_FALSE(ios::Inject::TouchMoved(a, 1, 1));  // gone
    EXPECT_TRUE(ios::Inject::TouchCancelled(b));
    ios::Inject::Key("space", true);
    ios::Inject::Key("space", false);
    EXPECT_EQ(responder.log, "began1/1;began1/2;moved1/2;10>15;ended1/2;cancelled1/1;space+;space-;");
    EXPECT_EQ(host->Input().LiveTouchCount(), 0u);
    host->Input().SetTouchResponder(nullptr);
    host->Input().SetKeyResponder(nullptr);
}

TEST_F(HostTest, OrientationChangesAreAnnouncedOnlyWhileGenerating)
{
    ios::Device& device = ios::Host::Current()->CurrentDevice();
    int count = 0;
    ios::Host::Current()->DefaultCenter().AddObserver(&count, ios::kDeviceOrientationDidChangeNotification, nullptr,
                                                      [&](const ios::Notification&) { ++count; });
    ios::Inject::SetDeviceOrientation(ios::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(count, 0);
    device.BeginGeneratingDeviceOrientationNotifications();
    ios::Inject::SetDeviceOrientation(ios::DeviceOrientation::LandscapeRight);
    ios::Inject::SetDeviceOrientation(ios::DeviceOrientation::LandscapeRight);  // no change
    EXPECT_EQ(count, 1);
    EXPECT_EQ(device.Orientation(), ios::DeviceOrientation::LandscapeRight);
    ios::Host::Current()->DefaultCenter().RemoveObserver(&count);
}

TEST_F(HostTest, TimeAdvancesOnlyWhenInjected)
{
    ios::Host* host = ios::Host::Current();
    bool fired = false;
    host->MainRunLoop().PerformAfterDelay(60.0, [&] { fired = true; });
    ios::Inject::AdvanceTime(59.0);
    EXPECT_FALSE(fired);
    ios::Inject::AdvanceTime(1.0);
    EXPECT_TRUE(fired);
    EXPECT_DOUBLE_EQ(host->GetClock().Now(), 60.0);
}

TEST_F(HostTest, UserDefaultsPersistAcrossARestart)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    defaults->SetInteger("count", 42);
    defaults->SetFloat("ratio", 0.25f);
    defaults->SetObject("name </key> & more", ios::Value::String("x"));
    defaults->SetObject("../../escape", ios::Value::String("stays a key"));
    ASSERT_TRUE(defaults->Synchronize());

    ASSERT_NE(Restart(), nullptr) << m_Error;
    defaults = ios::UserDefaults::Standard();
    EXPECT_EQ(defaults->ObjectForKey("count").IntValue(), 42);
    EXPECT_EQ(defaults->ObjectForKey("ratio").FloatValue(), 0.25f);
    EXPECT_EQ(defaults->ObjectForKey("name </key> & more").StringValue(), "x");
    EXPECT_EQ(defaults->ObjectForKey("../../escape").StringValue(), "stays a key");
    // One file per domain, nothing else written for keys.
    EXPECT_EQ(defaults->Path(), m_Home / "home/Library/Preferences/com.quarn.player.plist");
    EXPECT_FALSE(ios::FileExists(m_Home / "escape"));
}

namespace
{
// The writes of the defaults file that reached the step before the rename,
// and the reason to fail them with (empty: they succeed).
int g_DefaultsWrites = 0;
std::string g_DefaultsFault;
bool CountDefaultsWrites(const std::string& temporary, std::string* error)
{
    if (temporary.find("com.quarn.player.plist") == std::string::npos)
        return false;
    ++g_DefaultsWrites;
    if (g_DefaultsFault.empty())
        return false;
    *error = g_DefaultsFault;
    return true;
}

} // namespace

// Changed defaults are written when asked once a frame, not only at the
// exit a killed process never reaches; a value set to what it holds is no
// change. A write that fails is told once, is not retried every frame until
// something changes again (the exit's write tries again), and the file stays
// noted as unsaved until a write succeeds.
TEST_F(HostTest, ChangedDefaultsAreWrittenOnceAFrameAndAFailureIsToldOnce)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    const std::string path = defaults->Path();
    std::vector<std::string> lines;
    ios::SetSystemLogHook([&](const std::string& line) { lines.push_back(line); });
    ios::SetAtomicWriteFaultForTests(&CountDefaultsWrites);
    g_DefaultsWrites = 0;
    g_DefaultsFault.clear();
    struct Step
    {
        const char* what;
        std::function<void()> change;
        const char* fault;
        int frames;
        int writes;      // in all, after the step
        bool unsaved;
    };
    const std::vector<Step> steps = {
        {"a change", [&] { defaults->SetObject("name", ios::Value::String("Ada")); }, "", 3, 1, false},
        {"the same value again", [&] { defaults->SetObject("name", ios::Value::String("Ada")); }, "", 3, 1, false},
        {"removing a missing key", [&] { defaults->RemoveObject("missing"); }, "", 3, 1, false},
        {"a change on a full disk", [&] { defaults->SetInteger("hint", 2); }, "No space left on device", 4, 2, true},
        {"another change on it", [&] { defaults->SetInteger("hint", 1); }, "No space left on device", 4, 3, true},
        {"the disk has room again", [] {}, "", 2, 3, true},
        {"a change then", [&] { defaults->SetInteger("hint", 0); }, "", 2, 4, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        g_DefaultsFault = step.fault;
        step.change();
        for (int frame = 0; frame < step.frames; ++frame)
            defaults->SynchronizeChanges();
        EXPECT_EQ(g_DefaultsWrites, step.writes);
        const std::vector<ios::UnsavedCopy> unsaved = ios::GetUnsavedCopies();
        EXPECT_EQ(std::any_of(unsaved.begin(), unsaved.end(), [&](const ios::UnsavedCopy& c) { return c.path == path; }),
                  step.unsaved);
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Could not save user defaults: No space left on device"), 1);
    std::string text;
    ASSERT_TRUE(ios::ReadFile(path, &text, nullptr));
    EXPECT_NE(text.find("Ada"), std::string::npos) << text;

    // The exit's write tries again after a failure even without a change.
    g_DefaultsFault = "Read-only file system";
    defaults->SetInteger("hint", 5);
    EXPECT_FALSE(defaults->SynchronizeChanges());
    g_DefaultsFault.clear();
    EXPECT_FALSE(defaults->SynchronizeChanges()) << "no change since the failure";
    EXPECT_TRUE(defaults->Synchronize());
    EXPECT_EQ(g_DefaultsWrites, 6);
    ios::SetAtomicWriteFaultForTests(nullptr);
    ios::SetSystemLogHook(nullptr);
}

// A full disk fails the write of a change and then frees, and no other
// change comes: the change stays unwritten (and noted so) until the pause's
// or the exit's write puts it in the file, whichever comes first; with the
// disk still full at the exit, the file stays noted as unsaved.
TEST_F(HostTest, AChangeWhoseWriteFailedIsWrittenAtThePauseOrTheExitWithoutALaterChange)
{
    const struct
    {
        const char* what;
        bool pause;           // a pause comes before the exit
        bool fullAtTheExit;   // the disk is still full then
        bool kept;            // the change is in the file afterwards
    } cases[] = {
        {"written at the pause", true, false, true},
        {"written at the exit", false, false, true},
        {"the disk still full at the exit", false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Restart(), nullptr) << m_Error;
        ios::ResetUnsavedCopies();
        ios::UserDefaults* defaults = ios::UserDefaults::Standard();
        const std::string path = defaults->Path();
        const auto unsaved = [&] {
            const std::vector<ios::UnsavedCopy> copies = ios::GetUnsavedCopies();
            return std::any_of(copies.begin(), copies.end(), [&](const ios::UnsavedCopy& u) { return u.path == path; });
        };
        defaults->SetObject("last_player_name", ios::Value::String("Ada"));
        ASSERT_TRUE(defaults->SynchronizeChanges());
        ASSERT_TRUE(ios::SetFileFaultsForTests("1-1000000:ENOSPC"));
        defaults->SetObject("last_player_name", ios::Value::String(c.what));
        EXPECT_FALSE(defaults->SynchronizeChanges());
        EXPECT_TRUE(unsaved());
        // The disk frees; frames go by without a change.
        if (!c.fullAtTheExit)
        {
            ASSERT_TRUE(ios::SetFileFaultsForTests(std::string()));
        }
        for (int frame = 0; frame < 3; ++frame)
            defaults->SynchronizeChanges();
        if (c.pause)
        {
            EXPECT_TRUE(defaults->Synchronize());
            EXPECT_FALSE(unsaved());
        }
        ios::Host::Shutdown();
        ios::SetFileFaultsForTests(std::string());
        std::string text;
        ASSERT_TRUE(ios::ReadFile(path, &text, nullptr));
        EXPECT_EQ(text.find(c.what) != std::string::npos, c.kept) << text;
        EXPECT_EQ(unsaved(), !c.kept);
    }
    ios::ResetUnsavedCopies();
}

// The copy a write killed before its rename left beside the defaults file
// goes when the defaults are loaded next; a copy of a running writer stays.
TEST_F(HostTest, LoadingTheDefaultsRemovesTheCopiesOfKilledWrites)
{
    const std::string path = ios::UserDefaults::Standard()->Path();
    ios::Host::Shutdown();
    const std::string dead = path + ".tmp" + std::to_string(EndedProcessId()) + ".31";
    const std::string running = path + ".tmp" + std::to_string(long(getppid())) + ".4";
    for (const std::string& copy : {dead, running})
        std::ofstream(copy) << "<plist>";
    ASSERT_NE(StartHost(), nullptr) << m_Error;
    EXPECT_FALSE(ios::FileExists(dead));
    EXPECT_TRUE(ios::FileExists(running));
}

// A defaults write killed after its sync left the whole newer defaults
// under its copy's name: the next start takes them; the older file in place
// is replaced, and a torn copy beside it goes.
TEST_F(HostTest, LoadingTheDefaultsTakesTheWholeNewerCopyOfAKilledWrite)
{
    ios::UserDefaults::Standard()->SetObject("last_player_name", ios::Value::String("Old"));
    ASSERT_TRUE(ios::UserDefaults::Standard()->Synchronize());
    const std::string path = ios::UserDefaults::Standard()->Path();
    ios::Host::Shutdown();
    const std::string ended = std::to_string(EndedProcessId());
    const std::string whole = path + ".tmp" + ended + ".40";
    const std::string torn = path + ".tmp" + ended + ".41";
    std::string text;
    ASSERT_TRUE(ios::ReadFile(path, &text, nullptr));
    const size_t at = text.find("Old");
    ASSERT_NE(at, std::string::npos);
    std::ofstream(whole) << text.substr(0, at) + "New" + text.substr(at + 3);
    std::ofstream(torn) << text.substr(0, text.size() / 2);
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(path, now - std::chrono::seconds(30));
    fs::last_write_time(whole, now - std::chrono::seconds(20));
    fs::last_write_time(torn, now - std::chrono::seconds(10));
    ASSERT_NE(StartHost(), nullptr) << m_Error;
    EXPECT_EQ(ios::UserDefaults::Standard()->ObjectForKey("last_player_name").StringValue(), "New");
    EXPECT_FALSE(fs::exists(whole));
    EXPECT_FALSE(fs::exists(torn));
}

TEST_F(HostTest, UnreadableDefaultsFileIsKeptAside)
{
    std::string path = ios::UserDefaults::Standard()->Path();
    ios::Host::Shutdown();
    std::ofstream(path) << "not a property list";
    ASSERT_NE(StartHost(), nullptr);
    EXPECT_EQ(ios::UserDefaults::Standard()->DictionaryRepresentation().Count(), 0u);
    EXPECT_TRUE(ios::FileExists(path + ".unreadable"));
}

// The saves are named after the vendor identifier: a write of it that fails
// keeps it noted as not kept, and it is written at the exit once the disk
// has room, so the next launch has the same identifier; with the disk still
// full then, the file stays noted (the player ends with status 1).
TEST_F(HostTest, AVendorIdentifierWhoseWriteFailedIsWrittenAtTheExit)
{
    for (const bool fullAtTheExit : {false, true})
    {
        SCOPED_TRACE(fullAtTheExit ? "the disk still full at the exit" : "the disk has room at the exit");
        ios::Host::Shutdown();
        fs::remove_all(m_Home / "home");
        ASSERT_NE(StartHost(), nullptr) << m_Error;
        ios::ResetUnsavedCopies();
        const std::string path = m_Home / "home/Library/.vendor-identifier";
        ASSERT_TRUE(ios::SetFileFaultsForTests("1-1000000:ENOSPC"));
        const std::string made = ios::Device::Current()->IdentifierForVendor();
        ASSERT_EQ(ios::GetUnsavedCopies().size(), 1u);
        EXPECT_EQ(ios::GetUnsavedCopies()[0].path, path);
        if (!fullAtTheExit)
        {
            ASSERT_TRUE(ios::SetFileFaultsForTests(std::string()));
        }
        ios::Host::Shutdown();
        ios::SetFileFaultsForTests(std::string());
        EXPECT_EQ(ios::GetUnsavedCopies().empty(), !fullAtTheExit);
        ASSERT_NE(StartHost(), nullptr) << m_Error;
        EXPECT_EQ(ios::Device::Current()->IdentifierForVendor() == made, !fullAtTheExit);
    }
    ios::ResetUnsavedCopies();
}

TEST_F(HostTest, VendorIdentifierIsRandomAndKeptWithTheInstall)
{
    std::string first = ios::Device::Current()->IdentifierForVendor();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first, ios::Device::Current()->IdentifierForVendor());
    ASSERT_NE(Restart(), nullptr);
    EXPECT_EQ(ios::Device::Current()->IdentifierForVendor(), first);

    // Another install (data home) has another identifier.
    ios::Host::Shutdown();
    TempFolder other;
    ios::HostOptions options;
    options.dataHome = other.Path();
    ASSERT_NE(ios::Host::Start(options, &m_Error), nullptr);
    EXPECT_NE(ios::Device::Current()->IdentifierForVendor(), first);
}

// Text as two bytes a letter, low byte first, after its byte-order mark.
std::string Utf16WithByteOrderMark(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (const char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

// A vendor identifier file that this device could not have written is
// damaged: it is named once, with what it holds, and noted as a damaged file
// of the home. The one identifier it still holds (among other bytes or
// text) is read and written again; without one (or with two), a new
// identifier replaces it, which the next launch reads again without a word.
// A first launch (no file yet) and a file as this device writes it (or
// without its line end, or in lower case) are no damage.

TEST_F(HostTest, AVendorIdentifierFileThatHoldsNoIdentifierIsNamedOnceAndReplaced)
{
    const std::string path = m_Home / "home/Library/.vendor-identifier";
    const std::string kept = "A27EFA78-CB83-4212-BD95-C0B8C29661A5";
    struct Case
    {
        const char* name;
        bool present;
        std::string bytes;
        std::string damage;  // what the note says of the file (empty: none)
    };
    const std::vector<Case> cases = {
        {"a first launch", false, "", ""},
        {"as written", true, kept + "\n", ""},
        {"without its line end", true, kept, ""},
        {"in lower case", true, "a27efa78-cb83-4212-bd95-c0b8c29661a5\r\n", ""},
        {"empty", true, "", "is empty: a new identifier replaces it"},
        {"only a line end", true, "\n", "is empty: a new identifier replaces it"},
        {"one character changed", true, "A27EFA78-CB83-4212-BD95-C0B8C29661AX\n",
         "holds no vendor identifier (A27EFA78-CB83-4212-BD95-C0B8C29661AX): a new identifier replaces it"},
        {"cut short", true, kept.substr(0, 20),
         "holds no vendor identifier (" + kept.substr(0, 20) + "): a new identifier replaces it"},
        {"two identifiers", true, kept + "\n" + "B27EFA78-CB83-4212-BD95-C0B8C29661A5\n",
         "holds no vendor identifier (" + kept + "\\x0AB27EFA78-CB83-4212-BD95-C0B8C29661A5): a new identifier replaces it"},
        // Both cases at once: the device's identifier, its letters damaged.
        {"in both cases", true, "a27efa78-CB83-4212-BD95-C0B8C29661A5\n",
         "holds its identifier in both cases (a27efa78-CB83-4212-BD95-C0B8C29661A5): it is read as " + kept +
             " and written again"},
        // The identifier among bytes this device never writes is still the
        // one the saves are named after.
        {"among spaces and braces", true, " {" + kept + "} \n",
         "holds its identifier among other bytes ( {" + kept + "} \\x0A): it is read as " + kept + " and written again"},
        {"after a byte-order mark and before a second line end", true, "\xEF\xBB\xBF" + kept + "\n\n",
         "holds its identifier among other bytes (\\xEF\\xBB\\xBF" + kept + "\\x0A\\x0A): it is read as " + kept +
             " and written again"},
        // Among other text: the one identifier wherever it stands.
        {"after control bytes", true, std::string("\x01\x02", 2) + kept,
         "holds its identifier among other text (\\x01\\x02" + kept + "): it is read as " + kept + " and written again"},
        {"written twice", true, kept + "\n" + kept + "\n",
         "holds its identifier among other text (" + kept + "\\x0A" + kept + "\\x0A): it is read as " + kept +
             " and written again"},
        {"as text of two bytes a letter", true, Utf16WithByteOrderMark(kept),
         "holds its identifier among other text (" + ios::ShownText(Utf16WithByteOrderMark(kept)) + "): it is read as " +
             kept + " and written again"},
        {"written twice with nothing between", true, kept + kept,
         "holds its identifier among other text (" + kept + kept + "): it is read as " + kept + " and written again"},
        {"written twice, once in lower case", true, kept + "a27efa78-cb83-4212-bd95-c0b8c29661a5\n",
         "holds its identifier among other text (" + kept + "a27efa78-cb83-4212-bd95-c0b8c29661a5\\x0A): it is read as " +
             kept + " and written again"},
        {"split across lines in text of two bytes a letter", true,
         Utf16WithByteOrderMark(kept.substr(0, 18) + "\r\n" + kept.substr(18) + "\r\n"),
         "holds its identifier among other text (" +
             ios::ShownText(Utf16WithByteOrderMark(kept.substr(0, 18) + "\r\n" + kept.substr(18) + "\r\n")) +
             "): it is read as " + kept + " and written again"},
        {"on two lines, in lower case and as written", true, "a27efa78-cb83-4212-bd95-c0b8c29661a5\n" + kept + "\n",
         "holds its identifier among other text (a27efa78-cb83-4212-bd95-c0b8c29661a5\\x0A" + kept +
             "\\x0A): it is read as " + kept + " and written again"},
        {"before a line of other text", true, kept + "\nxyz\n",
         "holds its identifier among other text (" + kept + "\\x0Axyz\\x0A): it is read as " + kept + " and written again"},
        {"with a space inside and a NUL", true, kept.substr(0, 9) + " " + kept.substr(9) + std::string(1, '\0'),
         "holds its identifier among other bytes (" + kept.substr(0, 9) + " " + kept.substr(9) + "\\x00): it is read as " +
             kept + " and written again"},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ios::Host::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        std::filesystem::create_directories(m_Home / "home/Library");
        if (c.present)
            std::ofstream(path, std::ios::binary) << c.bytes;
        ios::ResetDamagedHomeFiles();
        lines.clear();
        ios::SetSystemLogHook([&](const std::string& line) { lines.push_back(line); });
        ASSERT_NE(StartHost(), nullptr) << m_Error;
        const std::string id = ios::Device::Current()->IdentifierForVendor();
        EXPECT_EQ(ios::Device::Current()->IdentifierForVendor(), id);
        ios::SetSystemLogHook(nullptr);
        EXPECT_EQ(id.size(), 36u);
        const std::vector<ios::DamagedHomeFile> damaged = ios::GetDamagedHomeFiles();
        std::vector<std::string> said;
        for (const std::string& line : lines)
            if (line.find(path) != std::string::npos)
                said.push_back(line);
        if (c.damage.empty())
        {
            EXPECT_TRUE(damaged.empty());
            EXPECT_EQ(said, std::vector<std::string>{});
            if (c.present)
            {
                EXPECT_EQ(id, c.bytes.substr(0, 36) == kept ? kept : "a27efa78-cb83-4212-bd95-c0b8c29661a5");
            }
        }
        else
        {
            ASSERT_EQ(damaged.size(), 1u);
            EXPECT_EQ(damaged[0].path, path);
            EXPECT_EQ(damaged[0].what, c.damage);
            const bool readsKept = c.damage.find(": it is read as ") != std::string::npos;
            const std::string found = c.damage.substr(0, c.damage.find(readsKept ? ": it is read as" : ": a new identifier"));
            EXPECT_EQ(said, std::vector<std::string>{"Vendor identifier file " + path + " " + found +
                                                     (readsKept ? "; reading it as " + kept : "; making a new identifier")});
            if (readsKept)
                EXPECT_EQ(id, kept);
            else
                EXPECT_NE(id, kept);
        }
        // The identifier is kept as this device writes it: the next launch
        // reads it back without a word.
        std::string stored;
        ASSERT_TRUE(ios::ReadFile(path, &stored, nullptr));
        EXPECT_EQ(stored, c.present && c.damage.empty() ? c.bytes : id + "\n");
        ios::ResetDamagedHomeFiles();
        ASSERT_NE(Restart(), nullptr) << m_Error;
        EXPECT_EQ(ios::Device::Current()->IdentifierForVendor(), id);
        EXPECT_TRUE(ios::GetDamagedHomeFiles().empty());
    }
}

// What stands in place of the user defaults file or the vendor identifier
// file and is not a regular file is named once and left as it is: the host
// starts without waiting on it, with empty defaults kept in memory and a new
// identifier for the run. A defaults file too large to be one is set aside.
TEST_F(HostTest, DefaultsAndIdentifierFilesThatAreNoFilesAreNamedAndLeftAlone)
{
    const std::string defaults = ios::UserDefaults::Standard()->Path();
    const std::string identifier = m_Home / "home/Library/.vendor-identifier";
    ios::Host::Shutdown();
    std::vector<std::string> lines;
    ios::SetSystemLogHook([&](const std::string& line) { lines.push_back(line); });
    const std::string outsideReason = "a link to a file outside " + (m_Home / "home");
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
        std::filesystem::file_type type;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "a FIFO, not a file",
         std::filesystem::file_type::fifo},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "a directory, not a file",
         std::filesystem::file_type::directory},
        // A link out of the home is not followed: the file it names is
        // neither read nor written.
        {"a link to a file outside the home",
         [&](const std::string& p) {
             const std::string outside = m_Home / ("outside-" + std::filesystem::path(p).filename().string());
             std::ofstream(outside) << "outside";
             std::filesystem::create_symlink(outside, p);
         },
         outsideReason.c_str(), std::filesystem::file_type::symlink},
        // Nothing is read through a link, also one that stays in the home.
        {"a link to a file beside it",
         [](const std::string& p) {
             const std::string target = p + ".target";
             std::ofstream(target) << "outside";
             std::filesystem::create_symlink(target, p);
         },
         "a symbolic link, not a file", std::filesystem::file_type::symlink},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(defaults, ignored);
        std::filesystem::remove_all(identifier, ignored);
        c.make(defaults);
        c.make(identifier);
        lines.clear();
        ios::ResetDamagedHomeFiles();
        ASSERT_NE(StartHost(), nullptr) << m_Error;
        ios::UserDefaults* standard = ios::UserDefaults::Standard();
        EXPECT_EQ(standard->DictionaryRepresentation().Count(), 0u);
        standard->SetInteger("count", 1);
        EXPECT_FALSE(standard->Synchronize());
        EXPECT_EQ(standard->ObjectForKey("count").IntValue(), 1) << "kept in memory";
        const std::string first = ios::Device::Current()->IdentifierForVendor();
        EXPECT_EQ(first.size(), 36u);
        EXPECT_EQ(ios::Device::Current()->IdentifierForVendor(), first);
        ios::Host::Shutdown();
        const std::vector<std::string> expected = {
            "User defaults file " + defaults + " cannot be read (" + c.reason +
                "); the defaults start empty and are not saved",
            "Vendor identifier file " + identifier + " cannot be read (" + c.reason +
                "); a new identifier is used for this run only"};
        std::vector<std::string> said;
        for (const std::string& line : lines)
            if (line.find(defaults) != std::string::npos || line.find(identifier) != std::string::npos)
                said.push_back(line);
        EXPECT_EQ(said, expected);
        // The identifier of this run is not where the next launch looks:
        // the file is damaged data, noted once.
        const std::vector<ios::DamagedHomeFile> damaged = ios::GetDamagedHomeFiles();
        ASSERT_EQ(damaged.size(), 1u);
        EXPECT_EQ(damaged[0].path, identifier);
        EXPECT_EQ(damaged[0].what,
                  std::string("cannot be read (") + c.reason + "): a new identifier is used for this run only");
        for (const std::string& path : {defaults, identifier})
            EXPECT_EQ(std::filesystem::symlink_status(path).type(), c.type) << path << " is left as it was";
        EXPECT_FALSE(std::filesystem::exists(defaults + ".unreadable"));
        for (const std::string& path : {defaults, identifier})
            if (c.type == std::filesystem::file_type::symlink)
            {
                std::ifstream in(std::filesystem::read_symlink(path));
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside") << path;
            }
    }

    // A sparse defaults file of 2 GB is not read: it is set aside as an
    // unreadable one, and the defaults are saved anew.
    std::error_code ignored;
    std::filesystem::remove_all(defaults, ignored);
    std::filesystem::remove_all(identifier, ignored);
    std::ofstream(defaults) << "x";
    std::filesystem::resize_file(defaults, uintmax_t(2) << 30);
    lines.clear();
    ASSERT_NE(StartHost(), nullptr) << m_Error;
    EXPECT_EQ(ios::UserDefaults::Standard()->DictionaryRepresentation().Count(), 0u);
    ios::UserDefaults::Standard()->SetInteger("count", 2);
    EXPECT_TRUE(ios::UserDefaults::Standard()->Synchronize());
    ios::SetSystemLogHook(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "User defaults file " + defaults +
                            " could not be read (too large: 2147483648 bytes, more than 16777216); moved to " + defaults +
                            ".unreadable");
    EXPECT_EQ(std::filesystem::file_size(defaults + ".unreadable"), uintmax_t(2) << 30);
}

TEST_F(HostTest, ScheduledLocalNotificationsAreRecordedAndCancelled)
{
    ios::Application& app = ios::Host::Current()->App();
    ios::LocalNotification n;
    n.fireDate = 500000000.0;
    n.alertBody = "Time to ski";
    app.ScheduleLocalNotification(n);
    ASSERT_EQ(app.ScheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(app.ScheduledLocalNotifications()[0], n);
    EXPECT_TRUE(app.RespondsToScheduledLocalNotifications());
    app.CancelAllLocalNotifications();
    EXPECT_TRUE(app.ScheduledLocalNotifications().empty());
}

TEST_F(HostTest, OpenURLRecordsValidURLsAndLaunchesNothing)
{
    ios::Application& app = ios::Host::Current()->App();
    std::string marker = m_Home / "launched";
    const std::string hostile = "http://example.com/;touch${IFS}" + marker + "|$(touch${IFS}" + marker + ")";
    EXPECT_TRUE(app.OpenURL(hostile));
    EXPECT_TRUE(app.OpenURL("mailto:someone@example.com"));
    const char* refused[] = {"", "no scheme", "://x", "1http://x", "http://a b", "http:", "http://x\n"};
    for (const char* url : refused)
        EXPECT_FALSE(app.OpenURL(url)) << url;
    ASSERT_EQ(app.OpenedURLs().size(), 2u);
    EXPECT_EQ(app.OpenedURLs()[0], hostile);
    EXPECT_FALSE(ios::FileExists(marker));
}

TEST_F(HostTest, OpenURLOpensOnlyPlainASCIILinksOfTheOpenableSchemes)
{
    ios::Application& app = ios::Host::Current()->App();
    EXPECT_EQ(app.OpenableSchemes(), (std::vector<std::string>{"http", "https", "mailto"}));
    const std::pair<const char*, bool> links[] = {{"https://example.com/a?b=%C3%A4", true},
                                                  {"HTTP://example.com/", true},
                                                  {"mailto:someone@example.com", true},
                                                  {"file:///etc/passwd", false},
                                                  {"javascript:alert(1)", false},
                                                  {"tel:123", false},
                                                  {"https://ex\xc3\xa4mple.com/", false}};
    for (const auto& link : links)
    {
        const size_t before = app.OpenedURLs().size();
        EXPECT_EQ(app.OpenURL(link.first), link.second) << link.first;
        EXPECT_EQ(app.OpenedURLs().size(), before + (link.second ? 1 : 0)) << link.first;
    }

    // The profile narrows the list; a scheme of bad form is an error.
    ios::Host::Shutdown();
    ASSERT_NE(StartHost("url.open_schemes = HTTPS\n"), nullptr) << m_Error;
    ios::Application& narrowed = ios::Host::Current()->App();
    EXPECT_TRUE(narrowed.OpenURL("https://example.com/"));
    EXPECT_FALSE(narrowed.OpenURL("http://example.com/"));
    EXPECT_FALSE(narrowed.OpenURL("mailto:someone@example.com"));
    ios::DeviceProfile profile;
    std::string error;
    EXPECT_FALSE(ios::DeviceProfile::Parse("url.open_schemes = http, 1x\n", "", &profile, &error));
    EXPECT_NE(error.find("url.open_schemes"), std::string::npos) << error;
}

TEST_F(HostTest, ReachabilityCanBeForced)
{
    uint32_t flags = 0;
    ASSERT_TRUE(ios::ReadReachabilityFlags(&flags));
    ios::Inject::SetReachabilityFlags(ios::kReachabilityFlagReachable | ios::kReachabilityFlagIsWWAN);
    ASSERT_TRUE(ios::ReadReachabilityFlags(&flags));
    EXPECT_EQ(flags, uint32_t(ios::kReachabilityFlagReachable | ios::kReachabilityFlagIsWWAN));
}

TEST_F(HostTest, ProfileFromAFile)
{
    ios::Host::Shutdown();
    ASSERT_NE(StartHost("system.version = 3.1.3\ndevice.machine = iPod4,1\ninfo.CFBundleIdentifier = a/b\n"), nullptr) << m_Error;
    ios::Host* host = ios::Host::Current();
    EXPECT_FALSE(host->CurrentDevice().SystemVersionAtLeast("4.0"));
    EXPECT_FALSE(host->App().RespondsToScheduledLocalNotifications());
    EXPECT_EQ(host->MainBundle().BundleIdentifier(), "a/b");
    EXPECT_EQ(ios::UserDefaults::Standard()->Path(), m_Home / "home/Library/Preferences/a_b.plist");
    std::string machine;
    ASSERT_TRUE(ios::ReadMachineIdentifier(&machine));
    EXPECT_EQ(machine, "iPod4,1");
}

TEST(Versions, CompareNumerically)
{
    EXPECT_EQ(ios::CompareVersions("8.1.3", "8.1"), 1);
    EXPECT_EQ(ios::CompareVersions("8.1", "8.2"), -1);
    EXPECT_EQ(ios::CompareVersions("10.0", "8.2"), 1);
    EXPECT_EQ(ios::CompareVersions("7.0", "7"), 0);
}

TEST(Fonts, FamilyResolvesToAFileAndMustMatch)
{
    // Where the font library may write its cache, for this test only: the
    // GL library of later tests writes its own cache there too.
    TempFolder cache;
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache.Path().c_str());
    std::string regular = ios::FindFontFile("DejaVu Sans", false, false);
    EXPECT_NE(regular.find("DejaVuSans.ttf"), std::string::npos) << regular;
    EXPECT_NE(ios::FindFontFile("dejavusans", true, false).find("DejaVuSans-Bold.ttf"), std::string::npos);
    EXPECT_EQ(ios::FindFontFile("No Such Family Anywhere", false, false), "");
    // Pattern syntax in the name is part of the name, not parsed.
    EXPECT_EQ(ios::FindFontFile("DejaVu Sans:weight=200", false, false), "");
    EXPECT_EQ(ios::FindFontFile("", false, false), "");
}

TEST(ExtendedAttributes, SetReadAndRemove)
{
    TempFolder folder;
    std::string file = folder / "f";
    std::ofstream(file) << "x";
    const char one = 1;
    ASSERT_TRUE(ios::SetExtendedAttribute(file, "com.apple.MobileBackup", &one, 1));
    std::string value;
    ASSERT_TRUE(ios::GetExtendedAttribute(file, "com.apple.MobileBackup", &value));
    EXPECT_EQ(value, std::string(1, '\1'));
    EXPECT_TRUE(ios::RemoveExtendedAttribute(file, "com.apple.MobileBackup"));
    EXPECT_FALSE(ios::RemoveExtendedAttribute(file, "com.apple.MobileBackup"));
}
