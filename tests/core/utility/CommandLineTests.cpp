/*
 * Feeds argument lists to the switch parser and checks the global state that the query functions
 * then read. A guard object parses a list on construction and an empty one on destruction, so each
 * case starts without switches from the one before.
 */
#include "core/utility/CommandLine.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Switches
{
    std::vector<const char*> argv;
    // The member is filled before the body runs, so the parser gets an array that lives as long as
    // this object.
    explicit Switches(std::vector<const char*> args) : argv(std::move(args)) { ParseCommandLineSwitches((int)argv.size(), argv.data()); }
    // Parsing zero arguments drops the kept ones, so nothing still refers to the array when it is
    // destroyed.
    ~Switches() { ParseCommandLineSwitches(0, nullptr); }
};
}

TEST(CommandLine, InteractiveAndSwitchFlags)
{
    struct Case
    {
        std::vector<const char*> argv;
        bool batchMode, automated, interactive;
    } cases[] = {
        {{"app"}, false, false, true},
        {{"app", "-automated"}, false, true, false},
        {{"app", "-BATCHMODE"}, true, false, false},
        {{"app", "-BatchMode", "-automated"}, true, true, false},
        {{"app", "batchmode"}, false, false, true}, // no minus sign
        {{"app", "--batchmode"}, false, false, true},
        {{"app", "-batchmodes"}, false, false, true},
    };
    for (const Case& c : cases)
    {
        // Lives for one iteration, so the checks must stay inside this scope; after it the parser
        // state is empty again.
        Switches s(c.argv);
        EXPECT_EQ(IsBatchMode(), c.batchMode) << c.argv.back();
        EXPECT_EQ(IsAutomated(), c.automated) << c.argv.back();
        EXPECT_EQ(IsInteractiveSession(), c.interactive) << c.argv.back();
    }
    // Before any arguments are kept the run counts as interactive.
    EXPECT_TRUE(IsInteractiveSession());
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
}

TEST(CommandLine, NamedSwitchesAndValues)
{
    Switches s({"app", "-level", "3", "x", "-other", "-no-extensions", "-fmodprofiler", "-runUnitTests",
                "-empty", "", "y", "-level", "9"});
    // Names are given without the minus sign and compared without regard to case: both
    // rununittests and RUNUNITTESTS find -runUnitTests. The inner hyphen of no-extensions is part
    // of the name.
    for (const char* name : {"level", "other", "no-extensions", "fmodprofiler", "rununittests", "RUNUNITTESTS"})
        EXPECT_TRUE(HasCommandLineArgument(name)) << name;
    EXPECT_FALSE(HasCommandLineArgument("missing"));
    // The 3 is a value of -level, and values are not found as switches.
    EXPECT_FALSE(HasCommandLineArgument("3"));
    EXPECT_TRUE(IsInteractiveSession());

    // Values after the first occurrence only, up to the next switch.
    EXPECT_EQ(GetCommandLineArgumentValues("level"), (std::vector<std::string>{"3", "x"}));
    EXPECT_EQ(GetFirstCommandLineArgumentValue("level"), "3");
    EXPECT_TRUE(GetCommandLineArgumentValues("other").empty());
    EXPECT_EQ(GetFirstCommandLineArgumentValue("other"), "");
    EXPECT_EQ(GetCommandLineArgumentValues("empty"), (std::vector<std::string>{"", "y"}));
    EXPECT_TRUE(GetCommandLineArgumentValues("missing").empty());
}
