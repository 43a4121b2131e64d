// The outputs a program writes as it runs (captures, recordings, logs of
// frames): each goes to a new copy beside its path that replaces what is
// there only once it is whole. A failure at any point leaves what was at the
// path as it was and no copy behind; a folder, a device or a FIFO at the path
// is never replaced nor removed.
#include "tests/platform/ios/FileTestHelpers.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/GLContext.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace outputfiletest
{
namespace fs = std::filesystem;

using filetest::Get;
using filetest::Names;

bool IsCharacterDevice(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

bool FailEveryCommit(const std::string&, std::string* error)
{
    *error = "injected fault";
    return true;
}

// A picture of a few pixels, big enough that its file outgrows a small limit
// when its pixels are noise.
std::vector<uint8_t> Noise(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4u);
    uint32_t state = 12345;
    for (uint8_t& byte : pixels)
    {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    return pixels;
}

// Writes an output at the path through each writer: the streaming writer,
// the PNG capture and the opaque one. True when written.
struct Writer
{
    const char* name;
    std::function<bool(const std::string& path, std::string* error)> write;
};
const std::vector<uint8_t> kPixels = Noise(64, 64);
const std::vector<Writer> kWriters = {
    {"the streaming writer",
     [](const std::string& path, std::string* error) {
         ios::AtomicFileWriter file;
         if (!file.Open(path, error))
             return false;
         const std::string block(4096, 'x');
         for (int i = 0; i < 16; ++i)
             file.Write(block.data(), block.size());
         return file.Commit(error);
     }},
    {"a PNG capture",
     [](const std::string& path, std::string* error) { return ios::WritePNGFile(path, kPixels.data(), 64, 64, error); }},
    {"an opaque PNG capture",
     [](const std::string& path, std::string* error) {
         return ios::WriteOpaquePNGFile(path, kPixels.data(), 64, 64, error);
     }},
};

// Success replaces the file in place; a failure of the writes (a file that
// outgrows what the system allows, as on a disk that fills up) or of the
// final step leaves the file that was there and nothing else.
TEST(OutputFile, ReplacesTheTargetWholeOrLeavesItAsItWas)
{
    for (const Writer& writer : kWriters)
    {
        SCOPED_TRACE(writer.name);
        TempFolder folder;
        const std::string path = folder / "out.bin";
        std::ofstream(path) << "the file that was there";
        std::string error;
        {
            FileSizeLimit limit(8192);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_FALSE(writer.write(path, &error));
        }
        EXPECT_NE(error.find("File too large"), std::string::npos) << error;
        EXPECT_EQ(Get(path), "the file that was there");
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.bin"});

        ios::SetAtomicWriteFaultForTests(&FailEveryCommit);
        error.clear();
        EXPECT_FALSE(writer.write(path, &error));
        ios::SetAtomicWriteFaultForTests(nullptr);
        EXPECT_EQ(error, "injected fault");
        EXPECT_EQ(Get(path), "the file that was there");
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.bin"});

        ASSERT_TRUE(writer.write(path, &error)) << error;
        EXPECT_NE(Get(path), "the file that was there");
        EXPECT_GT(Get(path).size(), 8192u);
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.bin"});
    }
}

// What is not a file at the path is refused before anything is written, and
// stays: a FIFO (never opened, so nothing waits), a folder, the device that
// is always full. A missing folder is refused too.
TEST(OutputFile, AFolderADeviceOrAFIFOAtThePathIsNeverReplaced)
{
    ASSERT_TRUE(IsCharacterDevice("/dev/full"));
    for (const Writer& writer : kWriters)
    {
        SCOPED_TRACE(writer.name);
        TempFolder folder;
        ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
        fs::create_directory(folder / "folder");
        struct Case
        {
            std::string path;
            std::string reason;
        };
        const std::vector<Case> cases = {
            {folder / "fifo", "it is a FIFO, not a file"},
            {folder / "folder", "it is a folder, not a file"},
            {"/dev/full", "it is a device, not a file"},
            {folder / "missing/out.png", "No such file or directory"},
            {"", "no file name was given"},
        };
        for (const Case& c : cases)
        {
            std::string error;
            EXPECT_FALSE(writer.write(c.path, &error)) << c.path;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
        }
        EXPECT_TRUE(IsCharacterDevice("/dev/full"));
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"fifo", "folder"}));
        EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
        EXPECT_TRUE(fs::is_empty(folder / "folder"));
    }
    // No copy of a write was left beside the device.
    std::error_code listing;
    for (const auto& entry : fs::directory_iterator("/dev", listing))
        EXPECT_NE(entry.path().filename().string().rfind("full.tmp", 0), 0u) << entry.path();
}

// The copy is always a new file of its own: each writer's copy has its own
// name beside the target, made exclusively; an abandoned writer removes its
// copy and nothing else (another writer's copy of the same file stays).
TEST(OutputFile, TheCopyIsANewFileThatOnlyItsWriterRemoves)
{
    TempFolder folder;
    const std::string path = folder / "frames.txt";
    ios::AtomicFileWriter file, other;
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
    ASSERT_TRUE(other.Open(path, &error)) << error;
    EXPECT_NE(file.TemporaryPath(), other.TemporaryPath());
    for (const std::string& copy : {file.TemporaryPath(), other.TemporaryPath()})
    {
        long writer = 0;
        EXPECT_EQ(fs::path(copy).parent_path(), fs::path(folder.Path()));
        EXPECT_TRUE(ios::IsTemporaryFileName(fs::path(copy).filename().string(), &writer)) << copy;
        EXPECT_EQ(writer, long(getpid()));
    }
    ASSERT_TRUE(file.Write("a line\n", 7));
    const std::string otherCopy = other.TemporaryPath();
    file.Abandon();
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{fs::path(otherCopy).filename().string()});
    other.Abandon();
    EXPECT_TRUE(Names(folder.Path()).empty());

    std::ofstream(path) << "before";
    {
        ios::AtomicFileWriter dropped;
        ASSERT_TRUE(dropped.Open(path, &error)) << error;
        dropped.Write("after", 5);
    }
    EXPECT_EQ(Get(path), "before");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"frames.txt"});

    // A copy another writer filled goes into place the same way.
    const std::string copy = folder / ios::TemporaryFileName("frames.txt");
    std::ofstream(copy) << "recorded";
    ASSERT_TRUE(ios::MoveTemporaryFileIntoPlace(copy, path, &error)) << error;
    EXPECT_EQ(Get(path), "recorded");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"frames.txt"});
}
} // namespace outputfiletest
