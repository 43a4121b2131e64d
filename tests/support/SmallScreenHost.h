#pragma once
#include "platform/ios/Host.h"
#include "tests/support/TempFolder.h"
#include <fstream>
#include <string>

// Starts the device host with virtual time on a small screen ("width x
// height", scale 1), its data home and profile inside the folder.
inline ios::Host* StartSmallScreenHost(const TempFolder& folder, const char* screenSize, std::string* error)
{
    ios::HostOptions options;
    options.dataHome = folder / "home";
    options.bundleRoot = folder.Path();
    options.virtualTime = true;
    options.profilePath = folder / "test.profile";
    std::ofstream(options.profilePath) << ios::DeviceProfile::DefaultText() << "\nscreen.size = " << screenSize
                                       << "\nscreen.scale = 1\nscreen.native_scale = 1\n";
    return ios::Host::Start(options, error);
}
