#pragma once
#include "platform/ios/Host.h"
#include "tests/support/TempFolder.h"
#include <filesystem>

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
