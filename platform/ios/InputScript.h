#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ios
{
// A scripted input session: timed touches at screen points (origin top left),
// read from a text file of one entry per line:
//
//   # a comment; blank lines are skipped
//   <seconds> begin <finger> <x> <y>   a finger touches the screen
//   <seconds> move <finger> <x> <y>    a finger that is down moves
//   <seconds> end <finger>             a finger that is down lifts
//   <seconds> key <name> down|up       a hardware key, by its key name
//                                      ("p", "space", "escape", ...)
//   <seconds> wait                     nothing happens (a script's last entry
//                                      may be one, to end the session later)
//
// Seconds count from the host's start and never go back; fingers are 0 to 9.
struct InputScriptEntry
{
    enum Action : uint8_t
    {
        kBegin,
        kMove,
        kEnd,
        kWait,
        kKey,
    };
    double time = 0.0;
    double x = 0.0;
    double y = 0.0;
    int line = 0;
    uint32_t key = 0;  // kKey: the index of the key's name in the script's key names
    Action action = kWait;
    uint8_t finger = 0;
    bool pressed = false;  // kKey: pressed or released
};

// A parsed script. An entry is small (a script may hold a million); the
// names of the keys are kept apart, each once.
struct InputScript
{
    std::vector<InputScriptEntry> entries;
    std::vector<std::string> keyNames;
    const std::string& KeyName(const InputScriptEntry& entry) const { return keyNames[entry.key]; }
};

inline constexpr int kInputScriptFingers = 10;

// False with "line N: reason" for a line that is not an entry, a time that
// goes back or is not a number of 0 or more, a finger out of range, a finger
// that begins while down or moves or ends while up; the output is then left
// as it was. The script may end with fingers down; they stay down.
bool ParseInputScript(const std::string& text, InputScript* out, std::string* error);
// The largest input script read: a million entries of a long line each,
// far beyond any session's; a larger file is refused with its size.
inline constexpr uint64_t kMaxInputScriptSize = uint64_t(64) << 20;
// Reads and parses the file; an unreadable file (missing, not a regular
// file, larger than kMaxInputScriptSize) fails with the reason.
bool ReadInputScript(const std::string& path, InputScript* out, std::string* error);

// A list of frame times for a virtual-time run: seconds, separated by blanks
// or line ends; '#' starts a comment to the end of its line. Every time is
// more than 0 and at most kLongestFrameTime.
inline constexpr double kLongestFrameTime = 10.0;
// False with "line N: reason" for a word that is not such a time, or when
// the text holds no time at all.
bool ParseFrameTimes(const std::string& text, std::vector<double>* out, std::string* error);
// The largest frame-times file read (about two million times).
inline constexpr uint64_t kMaxFrameTimesSize = uint64_t(16) << 20;
// Reads and parses the file; an unreadable file (missing, not a regular
// file, larger than kMaxFrameTimesSize) fails with the reason.
bool ReadFrameTimes(const std::string& path, std::vector<double>* out, std::string* error);
}
