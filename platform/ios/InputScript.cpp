/*
 * Turns two text formats, timed input entries and lists of frame times, into vectors. Both parsers
 * hand the text to ForEachLineOfWords, which cuts it into lines of words and gives each line to a
 * lambda that checks and stores it; ReadAndParse puts the file read in front and the file's name
 * into the error. Results are built in locals and moved to the output after the last line has
 * passed, so a refused text leaves the caller's object untouched.
 */
#include "platform/ios/InputScript.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/ShownText.h"
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace ios
{
namespace
{
// The blank-separated words of text[begin, end), appended to words.
void AppendWords(const std::string& text, size_t begin, size_t end, std::vector<std::string>* words)
{
    // A '\n' is not in the set because the caller has already cut the lines; '\r' is, so a file
    // with CRLF line ends gives the same words as one with plain ones.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    size_t at = begin;
    while (at < end)
    {
        while (at < end && blank(text[at]))
            ++at;
        const size_t start = at;
        while (at < end && !blank(text[at]))
            ++at;
        // Trailing blanks bring the loop here with start at the end; without this test they would
        // add an empty word.
        if (at > start)
            words->emplace_back(text, start, at - start);
    }
}

// A finite decimal number and nothing else (no blanks, no hexadecimal, no
// infinities).
bool ParseNumber(const std::string& text, double* out)
{
    // strtod converts nothing from an empty text, yet its end pointer would already stand on the
    // closing zero, so "" would pass as 0.
    if (text.empty() || text.size() > 64)
        return false;
    // strtod alone would also take leading blanks, "0x10", "inf" and "nan". This looks at
    // characters, not at their order: "1e" or "--1" gets through and is refused below, where
    // strtod stops before the end of the text.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    // strtod sets errno for a value out of range ("1e999") but does not clear it, so a leftover
    // error would refuse a good number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// Calls each with the words of each line that has any, and the line's
// number (from 1), one line at a time; a '#' starts a comment to the end of
// its line. Stops at the first false answer, and answers it.
template<class Each>
bool ForEachLineOfWords(const std::string& text, Each each)
{
    int lineNumber = 0;
    size_t begin = 0;
    std::vector<std::string> words;
    while (begin < text.size())
    {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        // The comment is looked for inside the line only: a search to the
        // text's end from every line would make a long file quadratic.
        const void* hash = std::memchr(text.data() + begin, '#', end - begin);
        // The words end at the '#' when the line has one, while end still marks the line break
        // from which the next line is found.
        const size_t stop = hash != nullptr ? size_t(static_cast<const char*>(hash) - text.data()) : end;
        words.clear();
        AppendWords(text, begin, stop, &words);
        // For a last line without a line break this becomes size + 1, which ends the loop as well.
        begin = end + 1;
        // Blank and comment lines are counted too, so the numbers in errors match those an editor
        // shows.
        ++lineNumber;
        if (!words.empty() && !each(lineNumber, words))
            return false;
    }
    return true;
}

// Reads the file (a regular file of at most maxSize bytes, through the
// device layer's bounded read) and parses it; the errors name the file (what
// names its role).
template<class Out>
bool ReadAndParse(const std::string& path, const char* what, uint64_t maxSize,
                  bool (*parse)(const std::string&, Out*, std::string*), Out* out, std::string* error)
{
    std::string text;
    std::string reason;
    if (ReadRegularFile(path, maxSize, &text, &reason) != FileReadOutcome::Read)
    {
        if (error != nullptr)
            *error = std::string("cannot read the ") + what + " " + ShownPath(path) + ": " + reason;
        return false;
    }
    // The parser gets the local reason and not the caller's error, which may be null, so that its
    // "line N" text can be put behind the file's name.
    if (!parse(text, out, &reason))
    {
        if (error != nullptr)
            *error = std::string("the ") + what + " " + ShownPath(path) + ": " + reason;
        return false;
    }
    return true;
}
} // namespace

// Three doubles take 24 bytes, the two 32-bit numbers 8, and the three one-byte fields are padded
// to 8: 40 in all. A new field fits as long as it stays within those five spare bytes.
static_assert(sizeof(InputScriptEntry) <= 40, "an entry stays small: a script may hold a million");

bool ParseInputScript(const std::string& text, InputScript* out, std::string* error)
{
    InputScript script;
    std::vector<InputScriptEntry>& entries = script.entries;
    std::unordered_map<std::string, uint32_t> keyIndex;
    // Which fingers are down after the entries read so far; begin, move and end are checked
    // against it.
    bool down[kInputScriptFingers] = {};
    double last = 0.0;
    int lineNumber = 0;
    // Answers false so that "return fail(...)" both reports and stops the walk over the lines. It
    // sees lineNumber by reference, which the lambda below therefore sets before its first check.
    auto fail = [&](const std::string& reason) {
        if (error != nullptr)
            *error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };
    const bool parsed = ForEachLineOfWords(text, [&](int number, const std::vector<std::string>& words) {
        lineNumber = number;
        InputScriptEntry entry;
        entry.line = lineNumber;
        if (!ParseNumber(words[0], &entry.time) || entry.time < 0.0)
            return fail("the time must be a number of seconds of 0 or more: " + ShownText(words[0]));
        // Equal times are accepted, and such entries keep the order of the text.
        if (entry.time < last)
            return fail("the time goes back: " + ShownText(words[0]));
        if (words.size() < 2)
            return fail("an action (begin, move, end, wait or key) must follow the time");
        const std::string& action = words[1];
        // Counts all the words of the line, with the time and the action: "0.5 begin 0 10 20" has
        // 5.
        size_t expected = 0;
        if (action == "begin")
            entry.action = InputScriptEntry::kBegin, expected = 5;
        else if (action == "move")
            entry.action = InputScriptEntry::kMove, expected = 5;
        else if (action == "end")
            entry.action = InputScriptEntry::kEnd, expected = 3;
        else if (action == "wait")
            entry.action = InputScriptEntry::kWait, expected = 2;
        else if (action == "key")
            entry.action = InputScriptEntry::kKey, expected = 4;
        else
            return fail("unknown action " + ShownText(action));
        // A key entry is finished inside this block, since its third word is a name and not a
        // finger. Presses and releases are not matched against each other as begin and end are.
        if (entry.action == InputScriptEntry::kKey)
        {
            if (words.size() != 4 || (words[3] != "down" && words[3] != "up"))
                return fail("key wants a key name and down or up: <name> down|up");
            // A new name is given the next free index; a known one keeps its own, which is below
            // the size. Equality with the size therefore marks a new name: "p", "space", "p" get
            // 0, 1 and 0, and keyNames holds two.
            auto name = keyIndex.try_emplace(words[2], uint32_t(script.keyNames.size())).first;
            if (name->second == script.keyNames.size())
                script.keyNames.push_back(words[2]);
            entry.key = name->second;
            entry.pressed = words[3] == "down";
            last = entry.time;
            entries.push_back(entry);
            return true;
        }
        if (words.size() != expected)
            return fail(action + (expected == 5 ? " wants a finger and a point: <finger> <x> <y>"
                                  : expected == 3 ? " wants a finger"
                                                  : " takes nothing more"));
        // A wait has 2 words and no finger, so it skips this block.
        if (expected >= 3)
        {
            double finger = 0.0;
            // The value is compared with its floor, so "1.5" is refused while "1.0" passes as
            // finger 1. The range test must come before the cast and before the index into down.
            if (!ParseNumber(words[2], &finger) || finger != std::floor(finger) || finger < 0.0 ||
                finger >= kInputScriptFingers)
                return fail("a finger is a whole number from 0 to 9: " + ShownText(words[2]));
            entry.finger = uint8_t(finger);
            if (entry.action == InputScriptEntry::kBegin && down[entry.finger])
                return fail("finger " + words[2] + " is already down");
            if (entry.action != InputScriptEntry::kBegin && !down[entry.finger])
                return fail("finger " + words[2] + " is not down");
            down[entry.finger] = entry.action != InputScriptEntry::kEnd;
        }
        if (expected == 5 && (!ParseNumber(words[3], &entry.x) || !ParseNumber(words[4], &entry.y)))
            return fail("a point is two numbers of screen points: " + ShownText(words[3]) + " " + ShownText(words[4]));
        last = entry.time;
        entries.push_back(entry);
        return true;
    });
    // A text without entries also succeeds and gives an empty script; ParseFrameTimes, by
    // contrast, refuses an empty list.
    if (!parsed)
        return false;
    // The entries stay for the whole run: no room is kept beyond them.
    entries.shrink_to_fit();
    *out = std::move(script);
    return true;
}

bool ReadInputScript(const std::string& path, InputScript* out, std::string* error)
{
    return ReadAndParse(path, "input script", kMaxInputScriptSize, &ParseInputScript, out, error);
}

bool ParseFrameTimes(const std::string& text, std::vector<double>* out, std::string* error)
{
    std::vector<double> times;
    // A line may hold several times; they are appended in reading order.
    const bool parsed = ForEachLineOfWords(text, [&](int number, const std::vector<std::string>& words) {
        for (const std::string& word : words)
        {
            double seconds = 0.0;
            if (!ParseNumber(word, &seconds) || !(seconds > 0.0) || seconds > kLongestFrameTime)
            {
                if (error != nullptr)
                    *error = "line " + std::to_string(number) +
                             ": a frame time is a number of seconds above 0 and at most 10: " + ShownText(word);
                return false;
            }
            times.push_back(seconds);
        }
        return true;
    });
    if (!parsed)
        return false;
    // Reached when the text is empty or holds nothing but blanks and comments, so there is no line
    // number to name.
    if (times.empty())
    {
        if (error != nullptr)
            *error = "no frame time in it";
        return false;
    }
    *out = std::move(times);
    return true;
}

bool ReadFrameTimes(const std::string& path, std::vector<double>* out, std::string* error)
{
    return ReadAndParse(path, "frame times", kMaxFrameTimesSize, &ParseFrameTimes, out, error);
}
}
