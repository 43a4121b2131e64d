// Prints what the device host and the shell's device services answer: the
// application's folders, the device, the installed application.
#include "core/device/ApplicationQueries.h"
#include "core/device/DeviceIdentity.h"
#include "core/memory/MemoryLabels.h"
#include "platform/ios/Host.h"
#include "platform/ios/LaunchArguments.h"
#include "platform/ios/SystemInfo.h"
#include "playerservices/CrashReporting.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
void Usage(FILE* stream)
{
    std::fprintf(stream, "usage: quarn-hostinfo [--profile FILE] [--data-home DIR] [--bundle-root DIR]\n"
                         "Prints the application's folders, the device and the installed application as the\n"
                         "device host and the shell's device services answer them.\n"
                         "Exit status: 0 done; 1 the device host did not start; 2 the command line was refused.\n");
}

const char* Text(const char* s)
{
    return s ? s : "(none)";
}

const char* InstallModeName(int mode)
{
    switch (mode)
    {
        case kInstallModeNoProfile: return "no provisioning profile";
        case kInstallModeProfile: return "provisioning profile";
        case kInstallModeDevelopment: return "development";
        case kInstallModeAdHoc: return "ad hoc";
        case kInstallModeEnterprise: return "enterprise";
        default: return "unknown";
    }
}

const char* ReachabilityName(int reachability)
{
    switch (reachability)
    {
        case kNotReachable: return "not reachable";
        case kReachableViaCarrierDataNetwork: return "carrier data network";
        case kReachableViaLocalAreaNetwork: return "local area network";
        default: return "unknown";
    }
}
}

int main(int argc, char** argv)
{
    ios::HostOptions options;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        std::string problem;
        if (ios::IsHelpOption(arg))
        {
            Usage(stdout);
            return 0;
        }
        if (arg != "--profile" && arg != "--data-home" && arg != "--bundle-root")
            problem = arg.size() > 1 && arg[0] == '-' ? "unknown option " + arg : "unexpected argument \"" + arg + "\"";
        else if (i + 1 >= argc)
            problem = arg + " needs a value";
        else
        {
            const std::string value = argv[++i];
            struct stat status;
            if (value.empty())
                problem = arg + (arg == "--profile" ? " needs a file" : " needs a folder");
            else if (arg == "--bundle-root" && (stat(value.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)))
                problem = "--bundle-root " + value + ": no such folder";
            else if (arg == "--profile")
                options.profilePath = value;
            else if (arg == "--data-home")
                options.dataHome = value;
            else
                options.bundleRoot = value;
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "quarn-hostinfo: %s\n", problem.c_str());
            Usage(stderr);
            return 2;
        }
    }

    InitializeMemoryLabelIDs();
    std::string error;
    ios::Host* host = ios::Host::Start(options, &error);
    if (host == nullptr)
    {
        std::fprintf(stderr, "quarn-hostinfo: %s\n", error.c_str());
        return 1;
    }
    const ios::Screen& screen = host->MainScreen();
    uint32_t flags = 0;
    bool flagsRead = ios::ReadReachabilityFlags(&flags);

    std::printf("Paths\n");
    std::printf("  bundle:              %s\n", Text(GetAppBundlePath()));
    std::printf("  data home:           %s\n", host->DataHome().c_str());
    std::printf("  documents:           %s\n", Text(GetDocumentsPath()));
    std::printf("  library:             %s\n", Text(GetLibraryPath()));
    std::printf("  caches:              %s\n", Text(GetCachesPath()));
    std::printf("  crash reports:       %s\n", GetCrashReportsFolder().c_str());
    std::printf("  live crash report:   %s\n", GetLiveReportPath().c_str());
    std::printf("Device\n");
    std::printf("  system:              %s %s\n", Text(ReadSystemName()), Text(ReadSystemVersion()));
    std::printf("  model:               %s\n", GetDeviceModel().c_str());
    std::printf("  generation:          %u\n", GetDeviceGeneration());
    std::printf("  screen density:      %.0f dpi\n", double(LookupScreenDpi()));
    std::printf("  screen:              %.0f x %.0f points, scale %g\n", screen.Width(), screen.Height(), screen.Scale());
    std::printf("  processors:          %d\n", GetProcessorCount());
    std::printf("  physical memory:     %d MB\n", GetPhysicalMemoryMB());
    std::printf("  reachability:        %d (%s; flags %s0x%x)\n", GetInternetReachability(),
                ReachabilityName(GetInternetReachability()), flagsRead ? "" : "unreadable ", flags);
    std::printf("  vendor identifier:   %s\n", Text(ReadVendorIdentifier()));
    std::printf("  unique identifier:   %s\n", GetDeviceUniqueIdentifier().c_str());
    std::printf("Application\n");
    std::printf("  bundle identifier:   %s\n", GetBundleIdentifier().c_str());
    std::printf("  version:             %s\n", GetApplicationVersion().c_str());
    std::printf("  install mode:        %d (%s)\n", GetInstallMode(), InstallModeName(GetInstallMode()));

    ios::Host::Shutdown();
    return 0;
}
