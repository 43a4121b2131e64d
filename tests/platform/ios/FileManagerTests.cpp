// The device layer's file helpers that every store uses: the one rule for a
// plain file name and the one atomic write (whole copy, previous version,
// failures that leave the target untouched and no copy behind).
#include "tests/platform/ios/FileTestHelpers.h"
#include "platform/ios/FileManager.h"
#include "tests/support/EndedProcess.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

using filetest::Get;
using filetest::Names;

TEST(PlainFileName, OneRuleForEveryStore)
{
    // Names the stores keep: saves, hidden copies, service files, non-ASCII.
    for (const std::string name : {"a.sav", ".a.sav.part12", "values", "sessioninfo", "\xc3\xa9t\xc3\xa9.sav", "a b"})
        EXPECT_TRUE(ios::IsPlainFileName(name)) << name;
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a..b"), std::string("..a"),
                                   std::string("../x"), std::string("a/b"), std::string("/a"), std::string("a\\b"),
                                   std::string("a\nb"), std::string("a\0b", 3), std::string("a\x7f")})
        EXPECT_FALSE(ios::IsPlainFileName(name)) << name;
}

std::string g_FaultSaw;
bool InjectFault(const std::string& temporary, std::string* error)
{
    g_FaultSaw = Get(temporary);
    *error = "injected fault";
    return true;
}

TEST(AtomicWrite, ReplacesWholeKeepsThePreviousAndFailsWithoutATrace)
{
    TempFolder folder;
    const std::string path = folder / "store.json";
    std::string error;
    ASSERT_TRUE(ios::WriteFileAtomically(path, "first", &error)) << error;
    ios::AtomicWriteOptions keep;
    keep.previousPath = folder / "store.json.previous";
    std::string seen;
    keep.beforeRename = [&](const std::string& temporary, std::string*)
    {
        seen = fs::path(temporary).filename().string();
        return true;
    };
    ASSERT_TRUE(ios::WriteFileAtomically(path, "second", 6, keep, &error)) << error;
    EXPECT_EQ(Get(path), "second");
    EXPECT_EQ(Get(keep.previousPath), "first");
    EXPECT_EQ(seen.rfind("store.json.tmp", 0), 0u) << seen;
    long writer = 0;
    ASSERT_TRUE(ios::IsTemporaryFileName(seen, &writer));
    EXPECT_EQ(writer, long(getpid()));

    struct Failure
    {
        const char* name;
        std::function<void(ios::AtomicWriteOptions&, ios::FileContentsWriter&)> arrange;
    };
    const std::vector<Failure> failures = {
        {"the writer fails", [](ios::AtomicWriteOptions&, ios::FileContentsWriter& writer)
         { writer = [](int, const std::string&, std::string* e) { *e = "no bytes"; return false; }; }},
        {"the step before the rename fails", [](ios::AtomicWriteOptions& o, ios::FileContentsWriter&)
         { o.beforeRename = [](const std::string&, std::string* e) { *e = "no time"; return false; }; }},
        {"the test fault", [](ios::AtomicWriteOptions&, ios::FileContentsWriter&)
         { ios::SetAtomicWriteFaultForTests(&InjectFault); }},
    };
    for (const Failure& f : failures)
    {
        ios::AtomicWriteOptions options;
        options.previousPath = keep.previousPath;
        ios::FileContentsWriter writer = [](int fd, const std::string&, std::string*)
        { return ::write(fd, "third", 5) == 5; };
        f.arrange(options, writer);
        error.clear();
        EXPECT_FALSE(ios::WriteFileAtomically(path, writer, options, &error)) << f.name;
        ios::SetAtomicWriteFaultForTests(nullptr);
        EXPECT_FALSE(error.empty()) << f.name;
        EXPECT_EQ(Get(path), "second") << f.name;
        EXPECT_EQ(Get(keep.previousPath), "first") << f.name;
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"store.json", "store.json.previous"})) << f.name;
    }
    EXPECT_EQ(g_FaultSaw, "third") << "the fault sees the whole synced copy";

    // A folder that does not exist: a clear error, nothing made.
    EXPECT_FALSE(ios::WriteFileAtomically(folder / "missing/store.json", "x", &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// Two threads that replace one file at the same moment: the fault seam
// holds each synced copy until the other thread's copy is synced too, so
// both copies exist at once every round. Each call has a copy of its own:
// both writes succeed, each copy holds its own writer's bytes up to the
// rename, the file ends whole with one of the two, and no copy is left.
struct MeetingPoint
{
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    int round = 0;
};
MeetingPoint g_Meeting;
thread_local std::string t_Written;
std::string g_CopyFault;

bool MeetTheOtherWriter(const std::string& temporary, std::string*)
{
    const std::string held = Get(temporary);
    std::unique_lock<std::mutex> lock(g_Meeting.lock);
    if (held != t_Written && g_CopyFault.empty())
        g_CopyFault = "a copy held \"" + held + "\" instead of \"" + t_Written + "\"";
    const int round = g_Meeting.round;
    if (++g_Meeting.arrived == 2)
    {
        g_Meeting.arrived = 0;
        ++g_Meeting.round;
        g_Meeting.changed.notify_all();
    }
    else
        g_Meeting.changed.wait_for(lock, std::chrono::seconds(5), [&] { return g_Meeting.round != round; });
    return false;
}

TEST(AtomicWrite, TwoThreadsReplacingOneFileEachWriteTheirOwnCopy)
{
    TempFolder folder;
    const std::string path = folder / "store.json";
    ios::SetAtomicWriteFaultForTests(&MeetTheOtherWriter);
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round)
    {
        bool written[2] = {false, false};
        std::string errors[2];
        auto write = [&](int writer)
        {
            t_Written = "writer " + std::to_string(writer) + " round " + std::to_string(round);
            written[writer] = ios::WriteFileAtomically(path, t_Written, &errors[writer]);
        };
        std::thread first(write, 0), second(write, 1);
        first.join();
        second.join();
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(written[0]) << errors[0];
        EXPECT_TRUE(written[1]) << errors[1];
        const std::string whole = Get(path);
        EXPECT_TRUE(whole == "writer 0 round " + std::to_string(round) || whole == "writer 1 round " + std::to_string(round))
            << whole;
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"store.json"});
        if (HasFailure())
            break;
    }
    ios::SetAtomicWriteFaultForTests(nullptr);
    EXPECT_EQ(g_CopyFault, "");
}

// Which copies are stale: only those whose writer is gone for certain.
TEST(AtomicWrite, OnlyTheCopiesOfAWriterThatIsGoneAreStale)
{
    const std::string ended = std::to_string(EndedProcessId());
    const std::string own = std::to_string(long(getpid()));
    const std::string running = std::to_string(long(getppid()));
    struct Case
    {
        std::string name;
        bool copy;
        bool stale;
    };
    const std::vector<Case> cases = {
        {"a.sav.tmp" + ended, true, true},             // an ended process, older form
        {"a.sav.tmp" + ended + ".12", true, true},     // an ended process
        {"a.sav.tmp" + own, true, true},               // this id without a number: an earlier process's
        {ios::TemporaryFileName("a.sav"), true, false}, // this process's own: maybe being written
        {"a.sav.tmp" + running + ".3", true, false},   // a running process
        {"a.sav.tmp" + running, true, false},
        {"notes.tmp", false, false},
        {"a.sav.tmpx1", false, false},
        {"a.sav.tmp12.", false, false},
        {"a.sav.tmp12.x", false, false},
        {".tmp12", false, false},
    };
    for (const Case& c : cases)
    {
        long writer = 0;
        EXPECT_EQ(ios::IsTemporaryFileName(c.name, &writer), c.copy) << c.name;
        EXPECT_EQ(ios::IsStaleTemporaryFileName(c.name), c.stale) << c.name;
    }
    EXPECT_NE(ios::TemporaryFileName("a"), ios::TemporaryFileName("a")) << "each call has a name of its own";
}

// Every writer's folder is swept of the copies its killed writes left: the
// first atomic write of a path (or the first output file opened at it) in a
// process removes that path's copies whose writer is gone, and only those;
// a folder of the program's own files is swept of every such copy.
TEST(AtomicWrite, TheFirstWriteOfAPathRemovesTheCopiesOfItsKilledWrites)
{
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(long(getppid()));
    TempFolder folder;
    struct Case
    {
        const char* what;
        std::string target;
        std::function<bool(const std::string& path)> write;
    };
    const std::vector<Case> cases = {
        {"an atomic write (the user defaults)", folder / "com.quarn.player.plist",
         [](const std::string& path) { return ios::WriteFileAtomically(path, "<plist/>", nullptr); }},
        {"an output file (the WAV)", folder / "out.wav",
         [](const std::string& path) {
             ios::AtomicFileWriter writer;
             std::string error;
             return writer.Open(path, &error) && writer.Write("RIFF", 4) && writer.Commit(&error);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string dead = c.target + ".tmp" + ended + ".31";
        const std::string deadFolder = c.target + ".tmp" + ended + ".32";
        const std::string live = c.target + ".tmp" + running + ".1";
        const std::string other = folder / ("other.txt.tmp" + ended + ".2");
        for (const std::string& copy : {dead, live, other})
            std::ofstream(copy) << "copy";
        fs::create_directories(deadFolder);
        ASSERT_TRUE(c.write(c.target));
        EXPECT_FALSE(fs::exists(dead)) << "a killed write's copy goes";
        for (const std::string& kept : {live, other, deadFolder})
            EXPECT_TRUE(fs::exists(kept)) << kept << ": a running writer's, another file's, or no file";
        std::ofstream(dead) << "copy";
        ASSERT_TRUE(c.write(c.target));
        EXPECT_TRUE(fs::exists(dead)) << "swept once a process";
    }
    // A folder of the program's own files (the shader cache): every stale
    // copy goes, whichever file it was of.
    TempFolder cache;
    const std::string dead = cache / ("p1234.tmp" + ended + ".5");
    const std::string live = cache / ("p5678.tmp" + running + ".6");
    for (const std::string& copy : {dead, live})
        std::ofstream(copy) << "copy";
    std::vector<std::string> removed;
    EXPECT_EQ(ios::RemoveStaleTemporaryCopies(cache.Path(), std::string(), &removed), 1);
    EXPECT_EQ(removed, std::vector<std::string>{dead});
    EXPECT_TRUE(fs::exists(live));
}

// The reader of the device's small files: a regular file is read whole;
// anything else is refused for what it is, without waiting on it (a FIFO
// with no writer would hold a blocking open for ever), and a file above the
// bound is refused without being read into memory.
TEST(RegularFileRead, RefusesWhatIsNoFileOrTooLargeWithoutWaiting)
{
    TempFolder folder;
    const std::string file = folder / "file";
    std::ofstream(file) << "values";
    std::string contents, reason;
    uint64_t size = 0;
    EXPECT_EQ(ios::ReadRegularFile(file, 16, &contents, &reason, &size), ios::FileReadOutcome::Read);
    EXPECT_EQ(contents, "values");
    EXPECT_EQ(size, 6u);

    struct Case
    {
        const char* name;
        std::function<std::string()> make;  // the path
        ios::FileReadOutcome outcome;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"missing", [&] { return folder / "none"; }, ios::FileReadOutcome::Missing, "missing"},
        {"a FIFO",
         [&] {
             EXPECT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
             return folder / "fifo";
         },
         ios::FileReadOutcome::NotARegularFile, "a FIFO, not a file"},
        {"a directory",
         [&] {
             fs::create_directory(folder / "dir");
             return folder / "dir";
         },
         ios::FileReadOutcome::NotARegularFile, "a directory, not a file"},
        {"a device", [] { return std::string("/dev/zero"); }, ios::FileReadOutcome::NotARegularFile,
         "a device, not a file"},
        {"a socket",
         [&] {
             const std::string path = folder / "socket";
             sockaddr_un address = {};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
             close(fd);
             return path;
         },
         ios::FileReadOutcome::NotARegularFile, "a socket, not a file"},
        {"a link to nothing",
         [&] {
             fs::create_symlink("nowhere", folder / "dangling");
             return folder / "dangling";
         },
         ios::FileReadOutcome::NotARegularFile, "a symbolic link to a file that does not exist"},
        {"a loop of links",
         [&] {
             fs::create_symlink("loop-b", folder / "loop-a");
             fs::create_symlink("loop-a", folder / "loop-b");
             return folder / "loop-a";
         },
         ios::FileReadOutcome::NotARegularFile, "a loop of symbolic links"},
        {"a sparse 2 GB file",
         [&] {
             std::ofstream(folder / "large") << "x";
             fs::resize_file(folder / "large", uintmax_t(2) << 30);
             return folder / "large";
         },
         ios::FileReadOutcome::TooLarge, "too large: 2147483648 bytes, more than 16777216"},
        {"a file one byte above the bound",
         [&] {
             std::ofstream(folder / "above") << std::string(17, 'x');
             return folder / "above";
         },
         ios::FileReadOutcome::TooLarge, "too large: 17 bytes, more than 16"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        const uint64_t bound = c.outcome == ios::FileReadOutcome::TooLarge && c.reason.find(" 16777216") == std::string::npos
                                   ? 16
                                   : ios::kMaxReadFileSize;
        contents = "untouched";
        reason.clear();
        EXPECT_EQ(ios::ReadRegularFile(path, bound, &contents, &reason), c.outcome);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(contents, "untouched");
        if (c.outcome != ios::FileReadOutcome::TooLarge)
        {
            EXPECT_EQ(ios::NotARegularFileReason(path), c.reason) << "the look at the path alone says the same";
        }
        if (bound == ios::kMaxReadFileSize)
        {
            std::string error;
            EXPECT_FALSE(ios::ReadFile(path, &contents, &error));
            EXPECT_EQ(error, path + ": " + c.reason);
        }
    }
}

// The atomic write replaces a regular file or makes a new one; it never
// removes what else stands at the path.
TEST(AtomicWrite, NeverReplacesWhatIsNoRegularFile)
{
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_directory(folder / "dir");
    fs::create_symlink("nowhere", folder / "dangling");
    for (const std::string name : {"fifo", "dir", "dangling"})
    {
        SCOPED_TRACE(name);
        const fs::file_status before = fs::symlink_status(folder / name);
        std::string error;
        EXPECT_FALSE(ios::WriteFileAtomically(folder / name, "x", &error));
        EXPECT_EQ(error.rfind("Could not replace the file " + (folder / name) + ": ", 0), 0u) << error;
        EXPECT_EQ(fs::symlink_status(folder / name).type(), before.type());
    }
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"dangling", "dir", "fifo"})) << "no copy left behind";
}
} // namespace
