#pragma once
// The seeded run against the frame rate (see RealTimeTests.cpp): checked by
// the scripted-run test, which plays the seeded run at 60 frames a second
// and, beside it, at frame times that vary as a real device's do.
#include <filesystem>
#include <string>

namespace playertest
{
// The options of the run at varying frame times: the frame times are
// written into the folder.
std::string VaryingFrameTimesOption(const std::filesystem::path& folder);
// The option that reports the peak resident memory every 1,000 frames.
std::string MemoryReportOption();
// Both runs reach the script's end on the same course, and the memory of
// each stays flat.
void CheckTheSameCourseAtAnyFrameRate(const std::string& fixedOutput, const std::string& varyingOutput);
} // namespace playertest
