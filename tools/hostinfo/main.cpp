// Prints what the device host and the shell's device services answer: the
// application's folders, the device, the installed application.
#include "core/device/ApplicationQueries.h"
#include "core/device/DeviceIdentity.h"
#include "core/memory/MemoryLabels.h"
#include "platform/ios/Host.h"
#include "platform/ios/SystemInfo.h"
#include "platform/ios/ToolArguments.h"
#include "playerservices/CrashReporting.h"
#include <cstdio>
#include <string>

namespace
{
// Passing null to printf's %s is undefined, so queries that return a plain pointer go through
// here. The result is borrowed, not a copy.
const char* Text(const char* s)
{
    return s ? s : "(none)";
}

// Values without a case fall to "unknown"; main prints the number beside the name, so they can
// still be told apart.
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
    ios::HostInfoArguments arguments;
    // A status of 0 or more ends the program with that exit code, before a host exists; a negative
    // one means carry on.
    if (const int status = ios::ParseHostInfoArguments(argc, argv, &arguments); status >= 0)
        return status;
    ios::HostOptions options;
    options.profilePath = arguments.profilePath;
    options.dataHome = arguments.dataHome;
    options.bundleRoot = arguments.bundleRoot;

    InitializeMemoryLabelIDs();
    std::string error;
    ios::Host* host = ios::Host::Start(options, &error);
    // A failed start leaves no host to shut down, so this path returns directly. The reason goes
    // to stderr, which keeps it out of the report on stdout.
    if (host == nullptr)
    {
        std::fprintf(stderr, "quarn-hostinfo: %s\n", error.c_str());
        return 1;
    }
    // A reference obtained from the host, so it must not be used after Host::Shutdown.
    const ios::Screen& screen = host->MainScreen();
    // Starts at 0 so that there is a defined value to print even when the read fails; flagsRead
    // then marks it in the output.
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
    // %.0f prints the size as whole points, while %g keeps a fractional scale and drops trailing
    // zeros: 3 prints as "3" and 2.5 as "2.5".
    std::printf("  screen:              %.0f x %.0f points, scale %g\n", screen.Width(), screen.Height(), screen.Scale());
    std::printf("  processors:          %d\n", GetProcessorCount());
    std::printf("  physical memory:     %d MB\n", GetPhysicalMemoryMB());
    // Shows the state as number and name, then the raw flags in hexadecimal: flags of 2 appear as
    // "flags 0x2", with "unreadable " before the value if the read failed.
    std::printf("  reachability:        %d (%s; flags %s0x%x)\n", GetInternetReachability(),
                ReachabilityName(GetInternetReachability()), flagsRead ? "" : "unreadable ", flags);
    std::printf("  vendor identifier:   %s\n", Text(ReadVendorIdentifier()));
    std::printf("  unique identifier:   %s\n", GetDeviceUniqueIdentifier().c_str());
    std::printf("Application\n");
    std::printf("  bundle identifier:   %s\n", GetBundleIdentifier().c_str());
    std::printf("  version:             %s\n", GetApplicationVersion().c_str());
    std::printf("  install mode:        %d (%s)\n", GetInstallMode(), InstallModeName(GetInstallMode()));

    // Comes after the last query, since the lines above still use the host and its screen.
    ios::Host::Shutdown();
    return 0;
}
