#pragma once
#include <string>

namespace ios
{
// The command lines of the small programs beside the player. Each reader
// answers -1 with the options taken when the program should go on;
// otherwise the status to exit with once it printed: 0 after --help or -h
// (the usage, on standard output), 2 for a command line it refuses (the
// program's name, the reason and the usage, on standard error). An option
// that takes a value may be given once; echoed words show as ShownText
// does.

// quarn-hostinfo [--profile FILE] [--data-home DIR] [--bundle-root DIR]
struct HostInfoArguments
{
    std::string profilePath;
    std::string dataHome;
    std::string bundleRoot;  // a folder that exists
};
int ParseHostInfoArguments(int argc, const char* const* argv, HostInfoArguments* out);

// quarn-window [--frames N] [--screenshot FILE.png] [--profile FILE] [--data-home DIR]
struct WindowArguments
{
    int frames = 120;  // 0 to kMaximumFrameCount
    std::string screenshot;  // empty: none (then at least one frame)
    std::string profilePath;
    std::string dataHome;
};
int ParseWindowArguments(int argc, const char* const* argv, WindowArguments* out);

// make-data [--empty-scene | --render-check | --input-check] <Data folder>
struct MakeDataArguments
{
    std::string scenes;  // the scene option given ("--empty-scene", ...), empty: the game's
    std::string folder;
};
int ParseMakeDataArguments(int argc, const char* const* argv, MakeDataArguments* out);
}
