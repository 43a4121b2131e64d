/*
 * Feeds one input to the frame-times parser, directly or through a file, and holds both routes to
 * the same promises about the list or the error.
 */
#include "FrameTimesFuzzEntry.h"
#include "platform/ios/InputScript.h"
#include "tests/support/TempFolder.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace frametimesfuzz
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace frametimesfuzz

int FrameTimesFuzzOne(const uint8_t* data, size_t size)
{
    using namespace frametimesfuzz;
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<double> times;
    std::string error;
    bool accepted = false;
    if ((data[0] & 1) != 0)
    {
        static TempFolder s_Folder;
        const std::string path = s_Folder / "frames.txt";
        // The unnamed stream is closed, and so flushed, at the end of this statement; the read
        // below depends on that.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        accepted = ios::ReadFrameTimes(path, &times, &error);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    else
        accepted = ios::ParseFrameTimes(text, &times, &error);
    if (accepted)
    {
        Require(!times.empty());
        // A NaN fails both comparisons, so it aborts here as well.
        for (double time : times)
            Require(time > 0.0 && time <= ios::kLongestFrameTime);
    }
    else
        Require(!error.empty());
    return 0;
}
