/*
 * Feeds one fuzz input to one reader of device or build files and aborts the process when the
 * reader's answer breaks a rule. DeviceFilesFuzzOne takes the first byte as the selector and hands
 * the rest to a helper for that reader. Malformed input is an ordinary case: a helper checks what
 * the reader answers to it, not that it is accepted. The two Data folder checks share one folder
 * that lasts for the process, while the crash report case starts and stops a device host on each
 * call.
 */
#include "DeviceFilesFuzzEntry.h"
#include "core/device/ApplicationQueries.h"
#include "platform/ios/PropertyList.h"
#include "platform/ios/Value.h"
#include "platform/ios/Host.h"
#include "playerservices/CrashReporting.h"
#include "playerservices/NotificationServices.h"
#include "shell/player/DataFolderCheck.h"
#include "tests/support/FuzzProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Unlike assert, this stays in force when NDEBUG is defined, and an abort is something a fuzzer
// records as a crash.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

const std::string& DataFolder()
{
    // The home is declared before the folder, whose initializer uses it. Managed is created up
    // front because opening an output file does not create its parent directories.
    static TempFolder s_Home;
    static const std::string s_Folder = [] {
        std::string folder = s_Home / "Data";
        std::filesystem::create_directories(folder + "/Managed");
        return folder;
    }();
    return s_Folder;
}

void ReadProfile(const std::string& bytes)
{
    ios::Value profile;
    // A profile that does not parse is passed on as null, and the mode must be in range for that
    // too.
    const int32_t mode = InstallModeForProfile(ParseProvisioningProfile(bytes, &profile) ? &profile : nullptr);
    Require(mode >= kInstallModeNoProfile && mode <= kInstallModeEnterprise);
}

void ReadNotification(const std::string& text)
{
    ios::Value payload;
    if (!ios::ReadPropertyList(text, &payload, nullptr))
        return;
    RemoteNotificationData data;
    // The "aps" entry must not turn up among the user's own data.
    if (ParseRemoteNotification(payload, &data))
        Require(!data.userInfo.Find("aps"));
}

// A check answers nothing or one line that names the folder and the file.
void CheckFile(const std::string& file, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the check opens it.
    std::ofstream(DataFolder() + "/" + file, std::ios::binary | std::ios::trunc) << bytes;
    const std::string failure =
        file == "mainData" ? CheckDataFolderSerializedFile(DataFolder(), file) : CheckDataFolderMetadata(DataFolder());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    Require(failure.empty() || (failure.rfind("The Data folder " + DataFolder() + " is damaged: " + file + ": ", 0) == 0 &&
                                failure.find('\n') == std::string::npos));
}
std::vector<std::string> ReportsIn(const std::string& folder)
{
    std::vector<std::string> reports;
    std::error_code ignored;
    // A folder that cannot be opened is listed as empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        reports.push_back(entry.path());
    return reports;
}

// The report is saved whole when it is within the bound, else refused; either
// way no pending report is left for the next start.
void SaveCrashReport(const std::string& bytes)
{
    // A host of the call's own, stopped again after it: a test program runs
    // other tests (with hosts of their own) in the same process.
    static TempFolder s_Home;
    // A host left running by an earlier call or another test would stop the process here.
    Require(ios::Host::Current() == nullptr);
    Require(ios::Host::Start(VirtualTimeHostOptions(s_Home), nullptr) != nullptr);
    struct HostStop
    {
        ~HostStop() { ios::Host::Shutdown(); }
    } stop;
    ios::CrashReporter& reporter = ios::CrashReporter::Shared();
    const std::string live = reporter.LiveReportPath();
    std::filesystem::create_directories(std::filesystem::path(live).parent_path());
    std::ofstream(live, std::ios::binary | std::ios::trunc) << bytes;
    const std::string folder = GetCrashReportsFolder();
    // Reports saved for earlier inputs are removed, so the count below concerns this input alone.
    for (const std::string& old : ReportsIn(folder))
        std::filesystem::remove(old);
    SavePendingCrashReport();
    Require(!reporter.HasPendingCrashReport());
    const std::vector<std::string> saved = ReportsIn(folder);
    // The bound is inclusive: a report of exactly kMaxReportBytes must be saved, one byte more
    // must not, and an empty one counts as no report.
    if (bytes.empty() || bytes.size() > ios::CrashReporter::kMaxReportBytes)
        Require(saved.empty());
    else
    {
        Require(saved.size() == 1);
        std::ifstream in(saved[0], std::ios::binary);
        Require(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == bytes);
    }
}
} // namespace

int DeviceFilesFuzzOne(const uint8_t* data, size_t size)
{
    InitializeFuzzProcess();
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // This bit wins over the two below it: 4 to 7 all mean the crash report, while 11 has it clear
    // and selects 3, the metadata.
    if ((data[0] & 4) != 0)
    {
        SaveCrashReport(bytes);
        return 0;
    }
    switch (data[0] & 3)
    {
    case 0: ReadProfile(bytes); break;
    case 1: ReadNotification(bytes); break;
    case 2: CheckFile("mainData", bytes); break;
    default: CheckFile("Managed/global-metadata.dat", bytes); break;
    }
    return 0;
}
