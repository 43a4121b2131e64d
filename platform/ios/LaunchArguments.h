#pragma once
#include <string>
#include <vector>

namespace ios
{
// What the player program is launched with on this host:
//   --data <folder>      the application's "Data" folder (the bundle is its parent)
//   --data-home <folder> where Documents, Library and tmp live
//   --window | --headless
//   --screen <W>x<H>     main screen size in points (portrait)
//   --frames <N>         after N frames the user closes the application
//   --capture <file.png> the last presented frame is written there
// Every other argument is passed on to the engine as a launch argument.
struct PlayerLaunchArguments
{
    std::string bundleFolder;
    std::string dataHome;
    bool window = false;
    double screenWidth = 0.0;
    double screenHeight = 0.0;
    long frameCount = -1;  // -1: run until terminated
    std::string capturePath;
    std::vector<std::string> engineArguments;  // the program name first
};

// False with a reason for an unknown option form, a missing value, a data
// folder that is not named "Data", a bad size or frame count.
bool ParsePlayerLaunchArguments(int argc, const char* const* argv, PlayerLaunchArguments* out, std::string* error);
// One line per option, for the program's usage text.
const char* PlayerLaunchArgumentsUsage();
}
