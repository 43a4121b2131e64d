#pragma once
#include "platform/ios/FileManager.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Per-frame costs of a player run, for benchmarks (--frame-stats): at the end
// of each frame's body the main thread records the frame's time, its own CPU
// time, the CPU time of every other thread (split into the GL driver's
// rasteriser threads and the rest, the engine's workers) and the memory
// manager's counts of heap allocations and of the job allocator's blocks.
// Each frame's line is written as the frame ends, through a buffer taken
// before the first frame (so that recording allocates nothing while frames
// run, and a run of any length takes the same memory), into a new copy beside
// the file that replaces it once the run is over (Finish). Main thread only.
class FrameStatsRecorder
{
public:
    struct Record
    {
        double time;           // the engine's time since start-up at the end of the frame, seconds
        uint64_t mainNs;       // the main thread's CPU time so far
        uint64_t workersNs;    // other threads' CPU time so far, GL driver aside
        uint64_t driverNs;     // the GL driver's threads' CPU time so far
        uint64_t allocations;  // heap allocations made so far
        uint64_t jobBlocks;    // blocks of the temporary job allocator taken so far
    };

    // Records the start, before the first frame.
    FrameStatsRecorder();
    // The file the lines go to: false with the reason when it cannot be
    // written (see ios::AtomicFileWriter). Before the first frame.
    bool Open(const std::string& path, std::string* error);
    // Records the frame that just ended and writes its line: index, time and
    // what the frame cost (the difference to the previous record).
    void RecordFrame(double time);
    // The frames recorded so far.
    size_t Frames() const { return m_Frames; }
    const Record& Last() const { return m_Previous; }
    // Writes what is left and puts the file in place; false with a reason
    // that names the file when any of its writes failed (then whatever was
    // at the path is as it was).
    bool Finish(std::string* error);

private:
    struct ThreadClock
    {
        int tid;
        bool driver;
        bool seen;
        uint64_t lastNs;   // its CPU time when last read
    };
    // Adds what each thread other than the calling one ran since the last
    // call; threads that ended keep what was read of them before.
    void SampleThreads();
    // The counts now; mainNs is the main thread's clock as read.
    Record TakeRecord(double time, uint64_t mainNs);
    void Flush();

    ios::AtomicFileWriter m_File;
    std::vector<char> m_Buffer;  // lines not yet written
    size_t m_Buffered = 0;
    Record m_Previous{};
    size_t m_Frames = 0;
    std::vector<ThreadClock> m_Threads;
    int m_MainTid;
    uint64_t m_WorkersNs = 0;
    uint64_t m_DriverNs = 0;
    uint64_t m_SamplingNs = 0;
};
