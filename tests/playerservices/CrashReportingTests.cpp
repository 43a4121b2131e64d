#include "tests/support/ShellHost.h"
#include "platform/ios/CrashReport.pb-c.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/SystemLog.h"
#include "playerservices/CrashReporting.h"
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ctime>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Runs body in a child process and answers its wait status.
template<class Body>
int RunChild(Body body)
{
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
    {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

struct Report
{
    explicit Report(const std::string& bytes)
        : message(quarn__crash__crash_report__unpack(nullptr, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()))) {}
    ~Report() { if (message) quarn__crash__crash_report__free_unpacked(message, nullptr); }
    Quarn__Crash__CrashReport* message;
};

// A write to a page that may not be written: a real memory fault, through a
// valid pointer (so no sanitizer stops it first).
void WriteToReadOnlyPage()
{
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        _exit(3);
    *static_cast<volatile int*>(page) = 1;
}

void Throw()
{
    throw std::runtime_error("boom");
}

// Nothing above this frame catches: the exception ends in terminate, as an
// exception reaching the top of the main thread would.
void ThrowPastEveryHandler() noexcept
{
    Throw();
}

std::string g_MarkerPath;
void PreviousHandler(const ios::Exception& e)
{
    std::ofstream(g_MarkerPath) << e.name << ": " << e.reason;
}
}

using CrashReportingTest = ShellHostTest;

TEST_F(CrashReportingTest, ACrashedRunLeavesAReportThatTheNextStartMovesToCrashReports)
{
    struct Case { const char* what; void (*crash)(); int signal; };
    const Case cases[] = {
        {"CrashNow", [] { CrashNow(); }, SIGABRT},
        {"segmentation fault", WriteToReadOnlyPage, SIGSEGV},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string live = GetLiveReportPath();
        const std::string folder = GetCrashReportsFolder();
        pid_t crashedPid = 0;
        int status = RunChild([&] {
            SetupCrashReporting();
            c.crash();
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);
        ASSERT_TRUE(ios::FileExists(live));

        // The next start finds the pending report and moves it.
        time_t before = time(nullptr);
        status = RunChild([] { SetupCrashReporting(); });
        time_t after = time(nullptr);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_FALSE(ios::FileExists(live));
        std::vector<std::string> saved = FilesIn(folder);
        ASSERT_EQ(saved.size(), 1u);
        unsigned long long seconds = 0;
        ASSERT_EQ(sscanf(saved[0].c_str(), "crash-%llu.plcrash", &seconds), 1) << saved[0];
        EXPECT_EQ(saved[0], "crash-" + std::to_string(seconds) + ".plcrash");
        EXPECT_GE(seconds, (unsigned long long)before);
        EXPECT_LE(seconds, (unsigned long long)after);

        std::string bytes;
        ASSERT_TRUE(ios::ReadFile(folder + "/" + saved[0], &bytes, nullptr));
        Report report(bytes);
        ASSERT_NE(report.message, nullptr);
        Quarn__Crash__CrashReport* r = report.message;
        ASSERT_NE(r->report, nullptr);
        EXPECT_EQ(r->report->format_version, ios::CrashReporter::kReportFormatVersion);
        ASSERT_NE(r->signal, nullptr);
        EXPECT_EQ(r->signal->number, c.signal);
        ASSERT_NE(r->system, nullptr);
        EXPECT_STREQ(r->system->os_version, "9.0");
        EXPECT_STREQ(r->system->machine, "iPhone7,2");
        ASSERT_NE(r->process, nullptr);
        EXPECT_GT(r->process->pid, 0u);
        EXPECT_GE(r->crash_time, r->process->start_time);
        EXPECT_GT(r->n_backtrace, 0u);
        ASSERT_NE(r->identity, nullptr);
        ASSERT_NE(r->identity->application, nullptr);
        EXPECT_STREQ(r->identity->application->bundle_identifier, "com.quarn.player");
        EXPECT_STREQ(r->identity->application->display_name, "Quarn");
        EXPECT_STREQ(r->identity->application->bundle_version, "1");
        ASSERT_NE(r->identity->engine, nullptr);
        EXPECT_STREQ(r->identity->engine->version, "5.1.3p2");
        (void)crashedPid;

        std::filesystem::remove_all(folder);
    }
}

TEST_F(CrashReportingTest, UncaughtExceptionIsLoggedAndHandedToThePreviousHandler)
{
    g_MarkerPath = m_Folder / "previous-handler";
    int status = RunChild([] {
        ios::SetUncaughtExceptionHandler(PreviousHandler);
        SetupCrashReporting();
        ThrowPastEveryHandler();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    std::string marker;
    ASSERT_TRUE(ios::ReadFile(g_MarkerPath, &marker, nullptr));
    EXPECT_EQ(marker, "std::runtime_error: boom");
    EXPECT_TRUE(ios::FileExists(GetLiveReportPath()));
}

TEST_F(CrashReportingTest, IdentityRecordUsesTwoByteLengthsForLongTextsAndInstallsOnce)
{
    const std::string longName(200, 'n');
    ASSERT_NE(Restart("info.CFBundleIdentifier = com.example/sub\ninfo.CFBundleDisplayName = " + longName + "\n"), nullptr) << m_Error;
    const std::string live = GetLiveReportPath();
    EXPECT_EQ(live, DataHome() + "/Library/Caches/com.quarn.crashreporter.data/com.example_sub/live_report.plcrash");
    EXPECT_EQ(live, ios::CrashReporter::Shared().LiveReportPath());
    EXPECT_EQ(GetCrashReportsFolder(), DataHome() + "/Library/Caches/CrashReports");

    // The callback is installed once per process: the installing and the
    // crash callback run in a child of their own, so that no earlier test (or
    // repeat) of this process has installed it already, and no later one
    // meets this test's identity.
    const std::string loggedPath = m_Folder / "logged";
    int status = RunChild([&] {
        std::string logged;
        ios::SetSystemLogHook([&](const std::string& line) { logged += line + "\n"; });
        InstallCrashCallback();
        InstallCrashCallback();
        ios::SetSystemLogHook(nullptr);
        std::ofstream(loggedPath) << logged;
        if (!ios::CreateDirectory(live.substr(0, live.rfind('/')), true, nullptr))
            _exit(2);
        std::ofstream(live).close();
        OnCrashCallback(nullptr, nullptr);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string logged;
    ASSERT_TRUE(ios::ReadFile(loggedPath, &logged, nullptr));
    EXPECT_EQ(logged, "Crash callback already added!\n");

    std::string bytes;
    ASSERT_TRUE(ios::ReadFile(live, &bytes, nullptr));
    // Outer tag 1000/2 as the varint 8002 = 0xC2 0x3E.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(uint8_t(bytes[0]), 0xC2);
    EXPECT_EQ(uint8_t(bytes[1]), 0x3E);
    // The display name's length 200 is the two bytes 0xC8 0x01 after its tag.
    EXPECT_NE(bytes.find(std::string("\x12\xC8\x01", 3) + longName), std::string::npos);
    Report report(bytes);
    ASSERT_NE(report.message, nullptr);
    ASSERT_NE(report.message->identity, nullptr);
    EXPECT_STREQ(report.message->identity->application->bundle_identifier, "com.example/sub");
    EXPECT_EQ(report.message->identity->application->display_name, longName);
    EXPECT_STREQ(report.message->identity->engine->version, "5.1.3p2");
}

// A pending report is read, copied and removed only where the home holds
// it: a link in its place to a file outside the home goes (the file it
// names stays as it was and is not copied), and through a folder linked out
// of the home nothing is read or removed.
TEST_F(CrashReportingTest, APendingReportLinkedOutOfTheHomeIsNeitherCopiedNorRemoved)
{
    namespace fs = std::filesystem;
    const std::string live = GetLiveReportPath();
    const std::string folder = GetCrashReportsFolder();
    const std::string outside = m_Folder / "outside";
    fs::create_directories(outside);
    const std::string secret = outside + "/" + fs::path(live).filename().string();
    std::ofstream(secret) << "not a report of this home";
    struct Case
    {
        const char* what;
        std::function<void()> make;
        bool linkLeft;
    };
    const std::string liveFolder = fs::path(live).parent_path().string();
    const std::vector<Case> cases = {
        {"the report a link", [&] { fs::create_directories(liveFolder); fs::create_symlink(secret, live); }, false},
        {"its folder a link",
         [&] {
             fs::remove_all(liveFolder);
             fs::create_symlink(outside, liveFolder);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.make();
        ios::CrashReporter& reporter = ios::CrashReporter::Shared();
        ASSERT_TRUE(reporter.HasPendingCrashReport());
        std::string data, error;
        EXPECT_FALSE(reporter.LoadPendingCrashReport(&data, &error));
        EXPECT_EQ(error.rfind("the pending crash report is a link to a file outside " + DataHome(), 0), 0u) << error;
        SavePendingCrashReport();
        EXPECT_TRUE(FilesIn(folder).empty()) << "nothing is copied into the crash reports";
        std::ifstream in(secret);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a report of this home");
        EXPECT_EQ(fs::is_symlink(live), false) << "a link in the report's place goes";
        EXPECT_EQ(fs::is_symlink(liveFolder), c.linkLeft);
        fs::remove(liveFolder);
    }
}
