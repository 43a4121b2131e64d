/*
 * Runs tables of command lines through the three parsers and compares the status of each: -1 for a
 * line taken, 0 for help, 2 for a refusal. Argv puts a row's words into the form the parsers read,
 * and each row gets a fresh arguments struct, so no row sees values from the one before. Selected
 * fields are checked on lines that were taken.
 */
#include "platform/ios/ToolArguments.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The result borrows its pointers from program and words, so both must outlive it; a temporary
// vector of words would leave them dangling. The words {"-h"} give three entries with the closing
// null, which is why callers pass the size less one as argc.
std::vector<const char*> Argv(const char* program, const std::vector<std::string>& words)
{
    std::vector<const char*> argv = {program};
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    return argv;
}
} // namespace

// The tools' command lines: what each takes, and its refusals with status 2
// (an option that takes a value given twice among them; make-data's scene
// options choose once: the same one twice is the same choice).
TEST(ToolArguments, EachToolTakesItsOptionsOnceAndRefusesTheRest)
{
    TempFolder folder;
    struct Case
    {
        std::vector<std::string> words;
        int status;
    };
    // The temporary folder gives --bundle-root a path that exists, and "none" inside it one that
    // does not, which must be refused.
    const std::vector<Case> hostinfo = {
        {{"--profile", "p", "--data-home", "h", "--bundle-root", folder.Path()}, -1},
        {{"--help"}, 0},
        {{"--profile", "a", "--profile", "b"}, 2},
        {{"--data-home", "a", "--data-home", "a"}, 2},
        {{"--bundle-root", folder.Path(), "--bundle-root", folder.Path()}, 2},
        {{"--profile"}, 2},
        {{"--bundle-root", folder / "none"}, 2},
        {{"word"}, 2},
    };
    for (const Case& c : hostinfo)
    {
        ios::HostInfoArguments arguments;
        std::vector<const char*> argv = Argv("quarn-hostinfo", c.words);
        EXPECT_EQ(ios::ParseHostInfoArguments(int(argv.size()) - 1, argv.data(), &arguments), c.status) << c.words[0];
        if (c.status == -1)
        {
            // This holds for every taken row, so a new one with status -1 must also give
            // --bundle-root this folder.
            EXPECT_EQ(arguments.bundleRoot, folder.Path());
        }
    }
    // The two large counts stand on either side of the limit: 1000000000 is taken and one more is
    // refused. A screenshot with 0 frames is refused too.
    const std::vector<Case> window = {
        {{"--frames", "3", "--screenshot", "s.png"}, -1},
        {{"--frames", "1000000000"}, -1},
        {{"--frames", "1000000001"}, 2},
        {{"--frames", "3", "--frames", "5"}, 2},
        {{"--screenshot", "a.png", "--screenshot", "b.png"}, 2},
        {{"--frames", "0", "--screenshot", "s.png"}, 2},
        {{"-h"}, 0},
    };
    for (const Case& c : window)
    {
        ios::WindowArguments arguments;
        std::vector<const char*> argv = Argv("quarn-window", c.words);
        EXPECT_EQ(ios::ParseWindowArguments(int(argv.size()) - 1, argv.data(), &arguments), c.status) << c.words[0];
        // Four words single out the first row; the other taken row has only two and carries
        // different values.
        if (c.status == -1 && c.words.size() == 4)
        {
            EXPECT_EQ(arguments.frames, 3);
            EXPECT_EQ(arguments.screenshot, "s.png");
        }
    }
    // After "--" a word is no longer read as an option, so "--empty-scene" there is the folder's
    // name.
    const std::vector<Case> makeData = {
        {{"--render-check", "Data"}, -1},
        {{"Data"}, -1},
        {{"--", "--empty-scene"}, -1},
        {{"--empty-scene", "--empty-scene", "Data"}, -1},
        {{"--empty-scene", "--input-check", "Data"}, 2},
        {{"Data", "more"}, 2},
        {{"--output", "Data"}, 2},
    };
    for (const Case& c : makeData)
    {
        ios::MakeDataArguments arguments;
        std::vector<const char*> argv = Argv("make-data", c.words);
        EXPECT_EQ(ios::ParseMakeDataArguments(int(argv.size()) - 1, argv.data(), &arguments), c.status) << c.words[0];
        // Picks the row that gives both a scene option and a folder, to show that each lands in
        // its own field.
        if (c.status == -1 && c.words[0] == "--render-check")
        {
            EXPECT_EQ(arguments.scenes, "--render-check");
            EXPECT_EQ(arguments.folder, "Data");
        }
    }
}
