// The data home's file rules, which every writer and remover of the device
// layer goes through: nothing written or removed through a link out of the
// home, no home made again once it is gone, the whole copy a killed write
// left taken, and the test switch that fails the k-th file operation.
#include "tests/platform/ios/FileTestHelpers.h"
#include "platform/ios/DataHomeFiles.h"
#include "platform/ios/FileManager.h"
#include "tests/support/EndedProcess.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using filetest::Get;
using filetest::Names;

// A data home with the host's folders, registered for the rules while the
// fixture lives, and a folder outside it.
class DataHomeFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences"})
            fs::create_directories(m_Home / folder);
        ios::SetDataHomeOfFiles(m_Home.Path());
    }
    void TearDown() override
    {
        ios::SetFileFaultsForTests(std::string());
        ios::SetDataHomeOfFiles(std::string());
    }

    TempFolder m_Home;
    TempFolder m_Outside;
};

// Every writer and remover refuses a step that a link on its way leads out
// of the home, and leaves the outside as it was; a link that stays in the
// home, and a link at a file's own name (which a replacing write replaces,
// not follows), cost nothing outside.
TEST_F(DataHomeFilesTest, NothingIsWrittenOrRemovedThroughALinkOutOfTheHome)
{
    const std::string ended = std::to_string(EndedProcessId());
    fs::create_directory_symlink(m_Outside.Path(), m_Home / "Library/Caches/QuarnShaderCache");
    fs::remove_all(m_Home / "Documents");
    fs::create_directory_symlink(m_Outside.Path(), m_Home / "Documents");
    std::ofstream(m_Outside / ("p1.tmp" + ended + ".4")) << "a killed write's copy";
    std::ofstream(m_Outside / "a.sav") << "outside";
    const std::vector<std::string> before = Names(m_Outside.Path());

    struct Step
    {
        const char* what;
        std::function<bool(std::string* error)> run;
    };
    const std::vector<Step> steps = {
        {"the shader cache's folder made",
         [&](std::string* error) { return ios::CreateDirectory(m_Home / "Library/Caches/QuarnShaderCache", true, error); }},
        {"a program written into it",
         [&](std::string* error) { return ios::WriteFileAtomically(m_Home / "Library/Caches/QuarnShaderCache/p2", "program", error); }},
        {"its dead copies swept",
         [&](std::string* error) {
             *error = "removed";
             return ios::RemoveStaleTemporaryCopies(m_Home / "Library/Caches/QuarnShaderCache", std::string()) > 0;
         }},
        {"a save written through Documents",
         [&](std::string* error) { return ios::WriteFileAtomically(m_Home / "Documents/a.sav", "inside", error); }},
        {"a save removed through it",
         [&](std::string* error) { return ios::RemoveFile(m_Home / "Documents/a.sav", error); }},
        {"a save renamed through it",
         [&](std::string* error) { return ios::RenameFile(m_Home / "Documents/a.sav", m_Home / "Documents/b.sav", error); }},
        {"an output file opened through it",
         [&](std::string* error) {
             ios::AtomicFileWriter writer;
             return writer.Open(m_Home / "Documents/out.wav", error);
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        std::string error;
        EXPECT_FALSE(step.run(&error));
        EXPECT_FALSE(error.empty());
        if (error != "removed")
        {
            EXPECT_NE(error.find("a link to a folder outside"), std::string::npos) << error;
        }
    }
    EXPECT_EQ(Names(m_Outside.Path()), before);
    EXPECT_EQ(Get(m_Outside / "a.sav"), "outside");

    // Links that stay in the home are followed as before.
    fs::create_directories(m_Home / "Library/Real");
    fs::create_directory_symlink(m_Home / "Library/Real", m_Home / "Library/Inside");
    std::string error;
    EXPECT_TRUE(ios::WriteFileAtomically(m_Home / "Library/Inside/f", "kept", &error)) << error;
    EXPECT_EQ(Get(m_Home / "Library/Real/f"), "kept");
    // A link at a file's name is replaced by the new copy, never followed.
    fs::create_symlink(m_Outside / "a.sav", m_Home / "Library/linked");
    EXPECT_TRUE(ios::WriteFileAtomically(m_Home / "Library/linked", "new", &error)) << error;
    EXPECT_EQ(Get(m_Outside / "a.sav"), "outside");
    // Outside any data home the rules do not apply.
    ios::SetDataHomeOfFiles(std::string());
    EXPECT_TRUE(ios::WriteFileAtomically(m_Home / "Documents/a.sav", "no home", &error)) << error;
    EXPECT_EQ(Get(m_Outside / "a.sav"), "no home");
}

// A home deleted mid-run is not made again by any writer: the defaults'
// folder no more than the saves'. While the home stands, a missing folder
// of it is made.
TEST_F(DataHomeFilesTest, AHomeThatIsGoneIsNotMadeAgain)
{
    std::string error;
    fs::remove_all(m_Home / "Library/Preferences");
    EXPECT_TRUE(ios::CreateDirectory(m_Home / "Library/Preferences", true, &error)) << error;
    fs::remove_all(m_Home.Path());
    for (const char* folder : {"Library/Preferences", "Documents"})
    {
        EXPECT_FALSE(ios::CreateDirectory(m_Home / folder, true, &error)) << folder;
        EXPECT_NE(error.find("is gone"), std::string::npos) << error;
        EXPECT_FALSE(ios::WriteFileAtomically(m_Home / (std::string(folder) + "/f"), "x", &error));
    }
    EXPECT_FALSE(fs::exists(m_Home.Path()));
    fs::create_directories(m_Home.Path()); // for the folder's own clean-up
}

// The switch counts each open, write, sync, rename and removal in the home
// (nothing outside it) and fails the chosen ones with the chosen error; a
// failed write leaves the file as it was and no copy behind.
TEST_F(DataHomeFilesTest, TheFaultSwitchFailsTheKthOperationOfTheHome)
{
    const std::string path = m_Home / "Library/Preferences/d.plist";
    std::string error;
    ASSERT_TRUE(ios::SetFileFaultsForTests("count"));
    ASSERT_TRUE(ios::WriteFileAtomically(path, "first", &error)) << error;
    // open, write, sync, rename, the folder's sync
    EXPECT_EQ(ios::CountedFileOperations(), 5);
    ASSERT_TRUE(ios::WriteFileAtomically(m_Outside / "f", "outside", &error));
    EXPECT_EQ(ios::CountedFileOperations(), 5) << "the outside is not counted";

    const struct
    {
        const char* setting;
        const char* reason;
    } faults[] = {
        {"1:ENOSPC", "Could not create the new copy of"},
        {"2:EIO", "Could not write the new copy of"},
        {"3:EROFS", "Could not sync the new copy of"},
        {"4:ENOSPC", "Could not replace the file"},
        {"1-9:EROFS", "Could not create the new copy of"},
    };
    for (const auto& fault : faults)
    {
        SCOPED_TRACE(fault.setting);
        ASSERT_TRUE(ios::SetFileFaultsForTests(fault.setting));
        EXPECT_FALSE(ios::WriteFileAtomically(path, "second", &error));
        EXPECT_NE(error.find(fault.reason), std::string::npos) << error;
        EXPECT_EQ(Get(path), "first");
        EXPECT_EQ(Names(m_Home / "Library/Preferences"), std::vector<std::string>{"d.plist"});
    }
    // A failed sync of the folder after the rename: the new copy stands in
    // place, whole, but the write fails, naming the folder, as the rename
    // may not last a power loss.
    ASSERT_TRUE(ios::SetFileFaultsForTests("5:EIO"));
    EXPECT_FALSE(ios::WriteFileAtomically(path, "second", &error));
    EXPECT_NE(error.find("The new copy of " + path + " went into place but may not last a power loss: "
                         "Could not sync the folder " + (m_Home / "Library/Preferences") + ": "),
              std::string::npos)
        << error;
    EXPECT_EQ(Get(path), "second");
    EXPECT_EQ(Names(m_Home / "Library/Preferences"), std::vector<std::string>{"d.plist"});
    // After the window the disk has recovered.
    ASSERT_TRUE(ios::SetFileFaultsForTests("2-3:ENOSPC"));
    EXPECT_FALSE(ios::WriteFileAtomically(path, "third", &error));
    EXPECT_TRUE(ios::WriteFileAtomically(path, "third", &error)) << error;
    EXPECT_EQ(Get(path), "third");
    for (const char* refused : {"x", "0:EIO", "3-2:EIO", "2:EPERM", "2", ":EIO"})
        EXPECT_FALSE(ios::SetFileFaultsForTests(refused)) << refused;
}

// Plays the steps in a child process with the power lost at the given
// operation of the home; answers whether the child ended at the loss.
bool LostAt(long operation, const std::function<void()>& steps)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        if (!ios::SetFileFaultsForTests(std::to_string(operation) + ":POWERLOSS"))
            _exit(2);
        steps();
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The power lost at each operation of two replacing writes (open, write,
// sync, the older copy's rename, the rename, the folder's sync): the home
// holds the last version whose folder's sync completed, whole, beside its
// older copy, and no copy of a write that did not; a folder made lasts with
// what was synced in it. Each write's data is synced before its rename,
// every rename before the write ends: the order the loss checks.
TEST_F(DataHomeFilesTest, APowerLossLeavesWhatTheDiskSynced)
{
    const std::string path = m_Home / "Documents/a.sav";
    std::string error;
    ASSERT_TRUE(ios::WriteFileAtomically(path, "first", &error)) << error;
    ios::AtomicWriteOptions rotating;
    rotating.previousPath = path + ".previous";
    const auto writes = [&] {
        std::string ignored;
        ios::WriteFileAtomically(path, "second", 6, rotating, &ignored);
        ios::WriteFileAtomically(path, "third", 5, rotating, &ignored);
        ios::RemoveFile(path + ".none", &ignored); // one more operation
    };
    struct Case
    {
        long at;
        std::vector<std::string> names;
        const char* now;
        const char* previous;
    };
    const std::vector<Case> cases = {
        {1, {"a.sav"}, "first", ""},
        {3, {"a.sav"}, "first", ""},
        {4, {"a.sav"}, "first", ""},
        {5, {"a.sav"}, "first", ""},
        {6, {"a.sav"}, "first", ""},
        {7, {"a.sav", "a.sav.previous"}, "second", "first"},
        {12, {"a.sav", "a.sav.previous"}, "second", "first"},
        {13, {"a.sav", "a.sav.previous"}, "third", "second"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at);
        ios::SetFileFaultsForTests(std::string());
        for (const std::string& name : Names(m_Home / "Documents"))
            fs::remove(m_Home / ("Documents/" + name));
        ASSERT_TRUE(ios::WriteFileAtomically(path, "first", &error)) << error;
        ASSERT_TRUE(LostAt(c.at, writes));
        EXPECT_EQ(Names(m_Home / "Documents"), c.names);
        EXPECT_EQ(Get(path), c.now);
        EXPECT_EQ(Get(path + ".previous"), c.previous);
    }

    // A folder made and a file written in it: the folder lasts once made.
    const std::string made = m_Home / "Library/Made/In";
    const auto inMade = [&] {
        std::string ignored;
        ios::CreateDirectory(made, true, &ignored);
        ios::WriteFileAtomically(made + "/f", "kept", &ignored);
        ios::WriteFileAtomically(made + "/g", "lost", &ignored);
    };
    // Two folders made, each with its parent's sync; f written whole; the
    // power goes as g is synced.
    ASSERT_TRUE(LostAt(12, inMade));
    ASSERT_TRUE(fs::is_directory(made));
    EXPECT_EQ(Names(made), std::vector<std::string>{"f"});
    EXPECT_EQ(Get(made + "/f"), "kept");
    for (const char* refused : {"2-3:POWERLOSS", "0:POWERLOSS"})
        EXPECT_FALSE(ios::SetFileFaultsForTests(refused)) << refused;
}

// Sets the file's modification time to the given second.
void Touch(const std::string& path, long second)
{
    struct utimbuf times = {second, second};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// A write killed after its sync left the whole new version under a
// temporary name: it is taken when it is whole and was written after the
// file there (the older file kept as the previous copy); a torn copy, an
// older one and a running writer's are not.
TEST_F(DataHomeFilesTest, TheWholeNewerCopyOfAKilledWriteIsTaken)
{
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(long(getppid()));
    const auto isWhole = [](const std::string& bytes) { return bytes.rfind("whole", 0) == 0; };
    struct Copy
    {
        std::string writer;
        const char* bytes;
        long time;
    };
    struct Case
    {
        const char* what;
        const char* inPlace;  // null: nothing there
        std::vector<Copy> copies;
        const char* after;    // the file's bytes afterwards
        const char* previous; // the previous copy's, or null for none
    };
    const std::vector<Case> cases = {
        {"a newer whole copy", "whole old", {{ended, "whole new", 200}}, "whole new", "whole old"},
        {"killed between its two renames", nullptr, {{ended, "whole new", 200}}, "whole new", nullptr},
        {"a torn copy", "whole old", {{ended, "torn", 200}}, "whole old", nullptr},
        {"an older copy", "whole old", {{ended, "whole older", 50}}, "whole old", nullptr},
        {"a running writer's copy", "whole old", {{running, "whole new", 200}}, "whole old", nullptr},
        {"the newest whole of several", "whole old",
         {{ended, "whole new", 200}, {ended, "whole newest", 300}, {ended, "torn", 400}}, "whole newest", "whole old"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string folder = m_Home / "Documents";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string path = folder + "/a.sav";
        if (c.inPlace != nullptr)
        {
            std::ofstream(path) << c.inPlace;
            Touch(path, 100);
        }
        int number = 1;
        for (const Copy& copy : c.copies)
        {
            const std::string name = path + ".tmp" + copy.writer + "." + std::to_string(number++);
            std::ofstream(name) << copy.bytes;
            Touch(name, copy.time);
        }
        std::string error;
        const std::string taken = ios::TakeWholeCopyOfKilledWrite(path, isWhole, path + ".previous", &error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(Get(path), c.after);
        EXPECT_EQ(taken.empty(), std::string(c.after) == (c.inPlace != nullptr ? c.inPlace : ""));
        if (c.previous != nullptr)
        {
            EXPECT_EQ(Get(path + ".previous"), c.previous);
        }
        else
        {
            EXPECT_FALSE(fs::exists(path + ".previous"));
        }
    }
}
} // namespace
