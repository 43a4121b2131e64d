#pragma once
#include "platform/ios/Host.h"
#include "tests/support/TempFolder.h"
#include <filesystem>
#include <fstream>
#include <string>

// Options of a device host on virtual time whose data home and bundle live in
// the given folder (the bundle folder is created).
inline ios::HostOptions VirtualTimeHostOptions(const TempFolder& folder)
{
    ios::HostOptions options;
    options.dataHome = folder / "home";
    options.bundleRoot = folder / "bundle";
    options.virtualTime = true;
    std::filesystem::create_directories(options.bundleRoot);
    return options;
}

// The same with profile lines after the default profile's, written into the
// folder as the host's profile.
inline ios::HostOptions VirtualTimeHostOptions(const TempFolder& folder, const std::string& profile)
{
    ios::HostOptions options = VirtualTimeHostOptions(folder);
    if (!profile.empty())
    {
        options.profilePath = folder / "test.profile";
        std::ofstream(options.profilePath) << ios::DeviceProfile::DefaultText() << "\n" << profile;
    }
    return options;
}
