/*
 * Checks how text scripts of touches, keys and waits, and lists of frame times, are parsed from a
 * string or read from a file. The parse tests feed literal text and compare the resulting entries
 * or the exact error message, so a change of wording in the parser breaks them. The read tests
 * write files into a temporary folder and expect the path to be put in front of the parser's own
 * message. Both parsers return false with an error on bad input and leave the caller's output as
 * it was, which the tests check by filling that output first. The last tests cover size limits,
 * the echo of unprintable or very long words, and inputs of millions of lines.
 */
#include "platform/ios/InputScript.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <fstream>
#include <unistd.h>

namespace
{
using Entry = ios::InputScriptEntry;
}

TEST(InputScript, EntriesAreReadInOrderWithCommentsAndBlankLinesSkipped)
{
    // The text mixes the forms the parser must accept: a comment after an entry, two entries at
    // the same time (1.6), a negative coordinate, a CRLF line end, a leading tab, an exponent (3e1
    // is 30) and a last line without a newline. Eleven lines minus the comment and the blank line
    // give nine entries.
    const std::string text = "# wait for the title\n"
                             "\n"
                             "1.5 begin 0 160 240   # the play button\n"
                             "1.6 move 0 161.5 -2\n"
                             "1.6 begin 1 10 20\n"
                             "1.7 end 0\r\n"
                             "2 end 1\n"
                             "2.5 key escape down\n"
                             "2.6 key p down\n"
                             "2.7 key escape up\n"
                             "\t3e1 wait";
    ios::InputScript script;
    // A reference to the member, not a copy, so it shows what each later parse puts into the
    // script.
    const std::vector<Entry>& entries = script.entries;
    std::string error;
    ASSERT_TRUE(ios::ParseInputScript(text, &script, &error)) << error;
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0].action, Entry::kBegin);
    EXPECT_DOUBLE_EQ(entries[0].time, 1.5);
    EXPECT_EQ(entries[0].finger, 0);
    EXPECT_DOUBLE_EQ(entries[0].x, 160.0);
    EXPECT_DOUBLE_EQ(entries[0].y, 240.0);
    EXPECT_EQ(entries[0].line, 3);
    EXPECT_EQ(entries[1].action, Entry::kMove);
    EXPECT_DOUBLE_EQ(entries[1].x, 161.5);
    EXPECT_DOUBLE_EQ(entries[1].y, -2.0);
    EXPECT_EQ(entries[2].finger, 1);
    EXPECT_EQ(entries[3].action, Entry::kEnd);
    EXPECT_EQ(entries[4].action, Entry::kEnd);
    EXPECT_EQ(entries[5].action, Entry::kKey);
    EXPECT_EQ(script.KeyName(entries[5]), "escape");
    EXPECT_TRUE(entries[5].pressed);
    EXPECT_EQ(script.KeyName(entries[6]), "p");
    EXPECT_EQ(script.KeyName(entries[7]), "escape");
    EXPECT_FALSE(entries[7].pressed);
    EXPECT_EQ(script.keyNames, (std::vector<std::string>{"escape", "p"})) << "each name is kept once";
    EXPECT_EQ(entries[8].action, Entry::kWait);
    EXPECT_DOUBLE_EQ(entries[8].time, 30.0);

    // Empty text is a valid script, and a successful parse replaces the old contents: the nine
    // entries and two key names from above must be gone.
    ASSERT_TRUE(ios::ParseInputScript("", &script, &error));
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(script.keyNames.empty());
}

TEST(InputScript, BadLinesAreRefusedWithTheirLineNumber)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"1 tap 0 1 1", "line 1: unknown action tap"},
        {"# x\nsoon begin 0 1 1", "line 2: the time must be a number of seconds of 0 or more: soon"},
        {"-1 wait", "line 1: the time must be a number of seconds of 0 or more: -1"},
        {"inf wait", "line 1: the time must be a number of seconds of 0 or more: inf"},
        {"0x10 wait", "line 1: the time must be a number of seconds of 0 or more: 0x10"},
        {"2 wait\n1 wait", "line 2: the time goes back: 1"},
        {"1", "line 1: an action (begin, move, end, wait or key) must follow the time"},
        {"1 key p", "line 1: key wants a key name and down or up: <name> down|up"},
        {"1 key p pressed", "line 1: key wants a key name and down or up: <name> down|up"},
        {"1 begin 0 1", "line 1: begin wants a finger and a point: <finger> <x> <y>"},
        {"1 end", "line 1: end wants a finger"},
        {"1 wait now", "line 1: wait takes nothing more"},
        {"1 begin 10 1 1", "line 1: a finger is a whole number from 0 to 9: 10"},
        {"1 begin 1.5 1 1", "line 1: a finger is a whole number from 0 to 9: 1.5"},
        {"1 begin 0 1 1\n2 begin 0 1 1", "line 2: finger 0 is already down"},
        {"1 move 3 1 1", "line 1: finger 3 is not down"},
        {"1 begin 0 1 1\n2 end 0\n3 end 0", "line 3: finger 0 is not down"},
        {"1 begin 0 left 1", "line 1: a point is two numbers of screen points: left 1"},
    };
    for (const Case& c : cases)
    {
        ios::InputScript script;
        // One entry is put in beforehand so that a change to the output shows in the size. In the
        // case with three lines, two good lines come before the bad one, and neither may reach the
        // caller's list.
        script.entries = {Entry()};
        std::string error;
        EXPECT_FALSE(ios::ParseInputScript(c.text, &script, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(script.entries.size(), 1u) << "a refused script leaves the output alone";
    }
}

TEST(InputScript, ReadingAFileNamesTheFileInItsErrors)
{
    TempFolder folder;
    ios::InputScript script;
    const std::vector<Entry>& entries = script.entries;
    std::string error;
    EXPECT_FALSE(ios::ReadInputScript(folder / "missing.txt", &script, &error));
    EXPECT_EQ(error, "cannot read the input script " + (folder / "missing.txt") + ": missing");

    const std::string path = folder / "taps.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << "0.5 begin 2 3 4\n0.75 end 2\nthen\n";
    EXPECT_FALSE(ios::ReadInputScript(path, &script, &error));
    EXPECT_EQ(error, "the input script " + path + ": line 3: the time must be a number of seconds of 0 or more: then");

    // Opening the same path again truncates it, so the bad third line is gone and the read
    // succeeds.
    std::ofstream(path) << "0.5 begin 2 3 4\n0.75 end 2\n";
    ASSERT_TRUE(ios::ReadInputScript(path, &script, &error)) << error;
    EXPECT_EQ(entries.size(), 2u);
}

TEST(FrameTimes, TimesAreReadAcrossLinesWithCommentsSkipped)
{
    std::vector<double> times;
    std::string error;
    // Times are separated by spaces or line ends alike, and 10 is itself accepted as the upper
    // limit.
    ASSERT_TRUE(ios::ParseFrameTimes("# frame times\n0.016 0.033\n\n0.3  # a hitch\n1e-3\n10", &times, &error)) << error;
    // The vectors are compared exactly, without a tolerance, so each number must parse to the same
    // double as its literal, 1e-3 as 0.001.
    EXPECT_EQ(times, (std::vector<double>{0.016, 0.033, 0.3, 0.001, 10.0}));
}

TEST(FrameTimes, BadTimesAndEmptyListsAreRefused)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Zero is out of range here, though a script entry may be at time 0. A list with no times is
    // an error too, unlike an empty script, and its message has no line number because no single
    // line is at fault.
    const Case cases[] = {
        {"0.016\n0\n", "line 2: a frame time is a number of seconds above 0 and at most 10: 0"},
        {"-0.016", "line 1: a frame time is a number of seconds above 0 and at most 10: -0.016"},
        {"0.016 10.5", "line 1: a frame time is a number of seconds above 0 and at most 10: 10.5"},
        {"0.016 fast", "line 1: a frame time is a number of seconds above 0 and at most 10: fast"},
        {"0x10", "line 1: a frame time is a number of seconds above 0 and at most 10: 0x10"},
        {"# only a comment\n\n", "no frame time in it"},
    };
    for (const Case& c : cases)
    {
        // The old value must survive even when a good time comes first, as in "0.016 10.5".
        std::vector<double> times = {1.0};
        std::string error;
        EXPECT_FALSE(ios::ParseFrameTimes(c.text, &times, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(times.size(), 1u) << "a refused list leaves the output alone";
    }

    TempFolder folder;
    std::string error;
    std::vector<double> times;
    EXPECT_FALSE(ios::ReadFrameTimes(folder / "missing.txt", &times, &error));
    EXPECT_EQ(error, "cannot read the frame times " + (folder / "missing.txt") + ": missing");
    const std::string path = folder / "times.txt";
    std::ofstream(path) << "0.02\nnone\n";
    EXPECT_FALSE(ios::ReadFrameTimes(path, &times, &error));
    EXPECT_EQ(error, "the frame times " + path + ": line 2: a frame time is a number of seconds above 0 and at most 10: none");
}

// The command line's files are read through the device layer's bounded read:
// a file past its bound (a sparse one here, which takes no room) is refused
// with its size and the bound before anything is held, and what is in the
// way of a file is named.
TEST(InputScript, FilesPastTheirBoundOrNotFilesAreRefusedWithTheReason)
{
    TempFolder folder;
    const std::string huge = folder / "huge.txt";
    std::ofstream(huge) << "0.5 wait\n";
    // Truncate extends the short file to 2 * 2^30 = 2147483648 bytes, above both limits, so one
    // file serves both readers. The cast to off_t comes before the shift because the result does
    // not fit a 32-bit int.
    ASSERT_EQ(::truncate(huge.c_str(), off_t(2) << 30), 0);
    ios::InputScript script;
    std::vector<double> times;
    std::string error;
    EXPECT_FALSE(ios::ReadInputScript(huge, &script, &error));
    EXPECT_EQ(error, "cannot read the input script " + huge + ": too large: 2147483648 bytes, more than 67108864");
    EXPECT_FALSE(ios::ReadFrameTimes(huge, &times, &error));
    EXPECT_EQ(error, "cannot read the frame times " + huge + ": too large: 2147483648 bytes, more than 16777216");
    EXPECT_FALSE(ios::ReadInputScript(folder.Path(), &script, &error));
    EXPECT_EQ(error, "cannot read the input script " + folder.Path() + ": a directory, not a file");
    // Both outputs started empty and must still be so after the failed reads.
    EXPECT_TRUE(script.entries.empty());
    EXPECT_TRUE(times.empty());
}

// A refused line echoes its words as a log line may show them: raw bytes as
// \xNN, and a word of a megabyte cut after 80 bytes with its length.
TEST(InputScript, RefusedWordsAreEchoedWithRawBytesShownAndCut)
{
    ios::InputScript script;
    std::string error;
    // The hex escape \x1b ends at the bracket, which is no hex digit, so the word is the bytes FF
    // and 1B followed by the printable "[2J", which is echoed unchanged.
    EXPECT_FALSE(ios::ParseInputScript("0.5 \xff\x1b[2J\n", &script, &error));
    EXPECT_EQ(error, "line 1: unknown action \\xFF\\x1B[2J");
    EXPECT_FALSE(ios::ParseInputScript("0.5 wait\n0.6 " + std::string(1 << 20, 'k') + "\n", &script, &error));
    EXPECT_EQ(error, "line 2: unknown action " + std::string(80, 'k') + "... (1048576 bytes)");
    std::vector<double> times;
    EXPECT_FALSE(ios::ParseFrameTimes("0.1 \x80\x80", &times, &error));
    EXPECT_EQ(error, "line 1: a frame time is a number of seconds above 0 and at most 10: \\x80\\x80");
}

// Files near their size bound are read whole: a script of a million lines
// and a frame-times list of two million, each ending with one comment (a
// search for the comment from every line to the text's end once made such
// files take minutes).
TEST(InputScript, FilesOfMillionsOfLinesAreReadWhole)
{
    std::string script;
    // Repeating 0.5 is allowed, since a time may equal the one before it and only may not be
    // smaller.
    for (int i = 0; i < 1000000; ++i)
        script += "0.5 wait\n";
    script += "1 wait # the last\n";
    ios::InputScript parsed;
    std::string error;
    ASSERT_TRUE(ios::ParseInputScript(script, &parsed, &error)) << error;
    ASSERT_EQ(parsed.entries.size(), 1000001u);
    // With no blank or comment-only lines, the last entry's line number equals the number of
    // entries.
    EXPECT_EQ(parsed.entries.back().line, 1000001);
    EXPECT_DOUBLE_EQ(parsed.entries.back().time, 1.0);

    std::string frames;
    for (int i = 0; i < 2000000; ++i)
        frames += "0.016\n";
    // The comment runs to the end of the text with no newline after it, and the 0.5 in front of it
    // must still be read as the last time.
    frames += "0.5 # a hitch";
    std::vector<double> times;
    ASSERT_TRUE(ios::ParseFrameTimes(frames, &times, &error)) << error;
    ASSERT_EQ(times.size(), 2000001u);
    EXPECT_DOUBLE_EQ(times.back(), 0.5);
}
