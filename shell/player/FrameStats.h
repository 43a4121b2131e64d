#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Per-frame costs of a player run, for benchmarks (--frame-stats): at the end
// of each frame's body the main thread records the frame's time, its own CPU
// time, the CPU time of every other thread (split into the GL driver's
// rasteriser threads and the rest, the engine's workers) and the memory
// manager's counts of heap allocations and of the job allocator's blocks. Records go into room taken before the
// first frame, so that recording allocates nothing while frames run; the
// file is written once, at the end. Main thread only.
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

    // Room for this many frames; frames past it are not recorded.
    explicit FrameStatsRecorder(size_t frames);
    // Records the frame that just ended (the constructor records the start).
    void RecordFrame(double time);
    // One line per frame: index, time and what the frame cost (the
    // difference to the previous record); false with a reason when the file
    // cannot be written.
    bool Write(const std::string& path, std::string* error) const;
    const std::vector<Record>& Records() const { return m_Records; }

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

    std::vector<Record> m_Records;
    std::vector<ThreadClock> m_Threads;
    int m_MainTid;
    uint64_t m_WorkersNs = 0;
    uint64_t m_DriverNs = 0;
    uint64_t m_SamplingNs = 0;
};
