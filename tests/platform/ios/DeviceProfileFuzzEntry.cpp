/*
 * Puts one shape at a fixed path, loads a profile from there and aborts if the result doesn't fit
 * that shape. The folder is static and shared by later inputs, so each run clears the path before
 * it returns, and two runs must not overlap.
 */
#include "DeviceProfileFuzzEntry.h"
#include "platform/ios/DeviceProfile.h"
#include "tests/support/TempFolder.h"
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace deviceprofilefuzz
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The bytes at the end of a file of the given size (sparse before them).
bool WriteAt(const std::string& path, const std::string& bytes, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool written = ::ftruncate(fd, size) == 0;
    // The offset makes the payload end exactly at the file's end; a short write counts as a
    // failure.
    if (written && !bytes.empty())
        written = ::pwrite(fd, bytes.data(), bytes.size(), size - off_t(bytes.size())) == ssize_t(bytes.size());
    // close stands first so that the descriptor is released even after a failed write.
    return ::close(fd) == 0 && written;
}
} // namespace deviceprofilefuzz

int DeviceProfileFuzzOne(const uint8_t* data, size_t size)
{
    using namespace deviceprofilefuzz;
    if (size < 1)
        return 0;
    static TempFolder s_Folder;
    const std::string path = s_Folder / "device.profile";
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    bool regular = true;
    bool withinBound = true;
    // Selector 9 also lands in case 1, but fails its inner test and gets a plain file, as 0, 5, 6
    // and 7 do.
    switch (data[0] & 7)
    {
    case 1:
        // Rare (the selector byte must be 1 itself): past the bound by a
        // byte, or sparse 2 GB.
        if (data[0] == 1)
        {
            withinBound = false;
            // A 2-byte payload gives the bound plus 3 bytes, with the payload starting at bound +
            // 1.
            const off_t past = off_t(ios::DeviceProfile::kMaxProfileSize) + 1 + off_t(bytes.size());
            Require(WriteAt(path, bytes, bytes.size() % 2 == 0 ? past : off_t(2) << 30));
        }
        else
            Require(WriteAt(path, bytes, off_t(bytes.size())));
        break;
    case 2:
        regular = false;
        Require(::mkdir(path.c_str(), 0755) == 0);
        break;
    case 3:
        regular = false;
        Require(::mkfifo(path.c_str(), 0644) == 0);
        break;
    case 4:
        regular = false;
        break;
    default:
        Require(WriteAt(path, bytes, off_t(bytes.size())));
        break;
    }
    ios::DeviceProfile profile;
    std::string error;
    if (ios::DeviceProfile::Load(path, &profile, &error))
    {
        Require(regular && withinBound);
        Require(profile.CheckScreen(&error));
    }
    else
        Require(!error.empty());
    std::error_code ignored;
    // Anything left here would make a later mkdir or mkfifo fail and abort, and case 4 would find
    // something to load.
    std::filesystem::remove_all(path, ignored);
    return 0;
}
