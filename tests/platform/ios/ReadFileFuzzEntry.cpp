/*
 * Builds what the input selects at one path, reads it with ios::ReadFile and aborts when the
 * answer does not fit. The switch notes what it made in fileSize, exists and notAFile, and bytes
 * keeps the expected tail, so one check serves all the shapes. The folder is shared between calls,
 * so the path must be cleared before the next one: mkdir and mkfifo fail on a name that exists.
 */
#include "ReadFileFuzzEntry.h"
#include "platform/ios/FileManager.h"
#include "tests/support/TempFolder.h"
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace readfilefuzz
{
// Unlike assert, this still checks in a build with NDEBUG.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr off_t kBound = off_t(16) << 20;

// Puts the bytes at the end of a file of the given size and leaves a hole before them that reads
// as zeros: 3 bytes in a size of 10 go to offset 7. The size must not be less than the number of
// bytes, or the offset is negative.
bool WriteAt(const std::string& path, const std::string& bytes, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool written = ::ftruncate(fd, size) == 0;
    const off_t at = size - off_t(bytes.size());
    if (written && !bytes.empty())
        written = ::pwrite(fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size());
    // Closing comes first in the condition so that the descriptor is released even when the write
    // failed.
    return ::close(fd) == 0 && written;
}
} // namespace readfilefuzz

int ReadFileFuzzOne(const uint8_t* data, size_t size)
{
    using namespace readfilefuzz;
    if (size < 1)
        return 0;
    static TempFolder s_Folder;
    const std::string path = s_Folder / "read";
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const int shape = data[0] & 7;
    off_t fileSize = off_t(bytes.size());
    bool exists = true;
    bool notAFile = false;
    switch (shape)
    {
    case 1:
        bytes.clear();
        fileSize = 0;
        Require(WriteAt(path, bytes, 0));
        break;
    case 2:
        notAFile = true;
        Require(::mkdir(path.c_str(), 0755) == 0 && WriteAt(path + "/inside", bytes, fileSize));
        break;
    case 3:
        exists = false;
        break;
    case 5:
        // A FIFO in the file's place: no writer ever comes, so a reader that
        // waits in its open never returns.
        notAFile = true;
        Require(::mkfifo(path.c_str(), 0644) == 0);
        break;
    case 4:
        // Rare (the selector byte must be 4 itself): a file this large takes
        // a reader without a bound a tenth of a second.
        if (data[0] != 4)
        {
            Require(WriteAt(path, bytes, fileSize));
            break;
        }
        // With a next byte of 3 the size is 16777216 + 1 + 1 = 16777218. That byte is then dropped
        // from the expected tail. A selector of 12 also has the low bits 4, but took the plain
        // branch above.
        fileSize = kBound + 1 + (bytes.empty() ? 0 : off_t(uint8_t(bytes[0]) % 2));
        if (!bytes.empty())
            bytes.erase(0, 1);
        Require(WriteAt(path, bytes, fileSize));
        break;
    default:
        Require(WriteAt(path, bytes, fileSize));
        break;
    }
    std::string contents;
    std::string error;
    if (ios::ReadFile(path, &contents, &error))
    {
        Require(exists && !notAFile && off_t(contents.size()) == fileSize);
        // The sizes were matched first, so the subtraction cannot wrap. Only the tail is compared,
        // not the hole before it.
        Require(contents.compare(contents.size() - bytes.size(), bytes.size(), bytes) == 0);
    }
    else
        Require(!error.empty() && error.find(path) != std::string::npos);
    std::error_code ignored;
    // Removes a file, a FIFO or a folder with its contents alike, and a missing path is no error.
    std::filesystem::remove_all(path, ignored);
    return 0;
}
