// The frame stats of a player run (--frame-stats): one line per frame,
// written as the frames end into a new copy that replaces the file only when
// the run is over, however long the run.
#include "platform/ios/FileManager.h"
#include "shell/player/FrameStats.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool FailEveryCommit(const std::string&, std::string* error)
{
    *error = "injected fault";
    return true;
}
} // namespace

// A recorder takes no room for the frames to come (a run of a billion
// frames once reserved 48 GB up front and died of it): its lines go out as
// the frames end, the file appears whole at the end, numbered from 1, each
// frame's time as recorded.
TEST(FrameStats, EachFramesLineIsWrittenAsItEndsAndTheFileAppearsAtTheEnd)
{
    TempFolder folder;
    const std::string path = folder / "frames.txt";
    std::ofstream(path) << "an earlier run's stats\n";
    FrameStatsRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, &error)) << error;
    const size_t frames = 5000;  // a few buffers' worth of lines
    for (size_t i = 1; i <= frames; ++i)
        recorder.RecordFrame(double(i) / 60.0);
    EXPECT_EQ(recorder.Frames(), frames);
    // The copy is the one other entry beside the stats.
    std::string copy;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        if (entry.path().filename() != "frames.txt")
            copy = entry.path().string();
    long writer = 0;
    ASSERT_TRUE(ios::IsTemporaryFileName(fs::path(copy).filename().string(), &writer)) << copy;
    EXPECT_GT(fs::file_size(copy), 0u) << "lines are written before the end";
    EXPECT_EQ(Lines(path), std::vector<std::string>{"an earlier run's stats"});
    ASSERT_TRUE(recorder.Finish(&error)) << error;
    EXPECT_FALSE(fs::exists(copy));
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), frames + 1);
    EXPECT_EQ(lines[0], "# frame time main_ns workers_ns driver_ns allocations job_blocks");
    for (size_t i : {size_t(1), size_t(777), frames})
    {
        std::istringstream words(lines[i]);
        size_t index = 0;
        double time = 0.0;
        words >> index >> time;
        EXPECT_EQ(index, i) << lines[i];
        EXPECT_NEAR(time, double(i) / 60.0, 1e-6) << lines[i];
    }
}

// A write that fails at any point (a disk that fills up during the run) or a
// failed last step fails the stats with a reason that names the file; what
// was at the path stays as it was and no copy is left.
TEST(FrameStats, AFailedWriteKeepsTheEarlierFileAndLeavesNoCopy)
{
    for (const bool midRun : {true, false})
    {
        SCOPED_TRACE(midRun ? "a write during the run" : "the last step");
        TempFolder folder;
        const std::string path = folder / "frames.txt";
        std::ofstream(path) << "an earlier run's stats\n";
        FrameStatsRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Open(path, &error)) << error;
        {
            FileSizeLimit limit(midRun ? 100000 : RLIM_INFINITY);
            ASSERT_TRUE(limit.IsSet());
            for (int i = 1; i <= 5000; ++i)
                recorder.RecordFrame(double(i) / 60.0);
            if (!midRun)
                ios::SetAtomicWriteFaultForTests(&FailEveryCommit);
            EXPECT_FALSE(recorder.Finish(&error));
            ios::SetAtomicWriteFaultForTests(nullptr);
        }
        EXPECT_EQ(error.rfind("cannot write the frame stats " + path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(midRun ? "File too large" : "injected fault"), std::string::npos) << error;
        EXPECT_EQ(Lines(path), std::vector<std::string>{"an earlier run's stats"});
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"frames.txt"});
    }
}
