// The Data folder checks' reasons for a folder that cannot be listed or is
// empty, and for what stands in a file's place.
#include "shell/player/DataFolderCheck.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The line for each outcome of listing the folder, the error injected: a
// folder that cannot be read is never called empty.
TEST(DataFolderCheck, AFolderThatCannotBeListedIsSaidForWhatItIs)
{
    EXPECT_EQ(DataFolderListingLine("/d/Data", EACCES, false),
              "The Data folder /d/Data cannot be read (Permission denied), quitting player!");
    EXPECT_EQ(DataFolderListingLine("/d/Data", EIO, false), "The Data folder /d/Data cannot be read (Input/output error), quitting player!");
    EXPECT_EQ(DataFolderListingLine("/d/Data", 0, false), "The Data folder /d/Data is empty, quitting player!");
    EXPECT_EQ(DataFolderListingLine("/d/Data", 0, true), "");

    TempFolder folder;
    const std::string data = folder / "Data";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    EXPECT_EQ(CheckDataFolderListing(data), "The Data folder " + data + " is empty, quitting player!");
    std::ofstream(data + "/mainData") << "x";
    EXPECT_EQ(CheckDataFolderListing(data), "");
    EXPECT_EQ(CheckDataFolderListing(folder / "none"),
              "The Data folder " + (folder / "none") + " cannot be read (No such file or directory), quitting player!");
}

namespace
{
// Run as root (which reads whatever the permission bits say), runs the named
// test of this program again as the user nobody through setpriv (the caller
// skips when there is none) and answers true with its outcome checked, also
// when the user nobody cannot run it; answers false when the test is to run
// here.
bool RanAsNobody(const std::string& testName)
{
    if (geteuid() != 0)
        return false;
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
    {
        ADD_FAILURE() << "this test program cannot find its own path";
        return true;
    }
    // The user nobody makes its folders in one of its own, which this run
    // removes.
    TempFolder home;
    EXPECT_EQ(chown(home.Path().c_str(), 65534, 65534), 0);
    const ProgramRun run = RunProgram("TMPDIR=" + ShellQuote(home.Path()) +
                                      " setpriv --reuid=65534 --regid=65534 --clear-groups " + ShellQuote(self) +
                                      " --gtest_filter=DataFolderCheck." + testName);
    if (run.output.find("[  SKIPPED ]") != std::string::npos || run.status == 126 || run.status == 127)
        return true;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
    return true;
}
} // namespace

// A folder without read permission, as a user the permission binds. Root
// reads a folder whatever its bits say: run as root, the test runs itself
// again as the user nobody (through setpriv), and is skipped, saying so, only
// when that cannot be done.
TEST(DataFolderCheck, AFolderWithoutReadPermissionCannotBeRead)
{
    if (geteuid() == 0 && RunProgram("command -v setpriv").status != 0)
        GTEST_SKIP() << "run as root without setpriv: root reads a folder whatever its permission bits say";
    if (RanAsNobody("AFolderWithoutReadPermissionCannotBeRead"))
        return;
    TempFolder folder;
    const std::string data = folder / "Data";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    std::ofstream(data + "/mainData") << "x";
    ASSERT_EQ(chmod(data.c_str(), 0311), 0);
    EXPECT_EQ(CheckDataFolderListing(data), "The Data folder " + data + " cannot be read (Permission denied), quitting player!");
    chmod(data.c_str(), 0755);
}

// A serialized file the user may not read is named with the system's reason.
TEST(DataFolderCheck, AFileWithoutReadPermissionSaysWhy)
{
    if (geteuid() == 0 && RunProgram("command -v setpriv").status != 0)
        GTEST_SKIP() << "run as root without setpriv: root reads a file whatever its permission bits say";
    if (RanAsNobody("AFileWithoutReadPermissionSaysWhy"))
        return;
    TempFolder folder;
    std::ofstream(folder / "level0") << std::string(64, 'x');
    ASSERT_EQ(chmod((folder / "level0").c_str(), 0), 0);
    EXPECT_EQ(CheckDataFolderSerializedFile(folder.Path(), "level0"),
              "The Data folder " + folder.Path() + " is damaged: level0: cannot be read (Permission denied)");
    chmod((folder / "level0").c_str(), 0644);
}

TEST(DataFolderCheck, WhatStandsInAFilesPlaceIsNamed)
{
    TempFolder folder;
    ASSERT_EQ(mkdir((folder / "mainData").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((folder / "level0").c_str(), 0644), 0);
    std::ofstream(folder / "level1") << "x";
    EXPECT_EQ(CheckDataFolderFile(folder.Path(), "mainData"), "a directory, not a file");
    EXPECT_EQ(CheckDataFolderFile(folder.Path(), "level0"), "a FIFO, not a file");
    EXPECT_EQ(CheckDataFolderFile(folder.Path(), "level1"), "");
    EXPECT_EQ(CheckDataFolderFile(folder.Path(), "level2"), "missing");
}
