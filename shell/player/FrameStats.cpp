#include "shell/player/FrameStats.h"
#include "core/memory/StripedAllocationCounters.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#include <sys/syscall.h>

namespace
{
uint64_t ClockNs(clockid_t clock, bool* ok = nullptr)
{
    timespec now{};
    const bool read = clock_gettime(clock, &now) == 0;
    if (ok != nullptr)
        *ok = read;
    return read ? uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec) : 0;
}

// The CPU-time clock of any thread of this process, by its kernel ID (the
// kernel's encoding of a per-thread scheduler clock).
clockid_t ThreadCPUClock(int tid)
{
    return clockid_t((~unsigned(tid) << 3) | 6u);
}

// The GL driver's own threads: the software rasteriser's and its shader
// cache's, by the names the driver gives them.
bool IsDriverThread(int tid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%d/comm", tid);
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char name[32] = {};
    const ssize_t length = read(file, name, sizeof(name) - 1);
    close(file);
    if (length <= 0)
        return false;
    return std::strncmp(name, "llvmpipe", 8) == 0 || std::strstr(name, ":disk$") != nullptr;
}
} // namespace

namespace
{
// The room for lines waiting to be written: a line takes under 200 bytes.
const size_t kBufferBytes = 64 * 1024;
const size_t kLongestLine = 256;
} // namespace

FrameStatsRecorder::FrameStatsRecorder() : m_MainTid(int(syscall(SYS_gettid)))
{
    m_Threads.reserve(512);
    // The first record is the start, before the first frame; it has no line.
    const uint64_t mainNs = ClockNs(CLOCK_THREAD_CPUTIME_ID);
    m_Previous = TakeRecord(0.0, mainNs);
    m_SamplingNs += ClockNs(CLOCK_THREAD_CPUTIME_ID) - mainNs;
}

bool FrameStatsRecorder::Open(const std::string& path, std::string* error)
{
    if (!m_File.Open(path, error))
        return false;
    m_Buffer.assign(kBufferBytes, '\0');
    const char header[] = "# frame time main_ns workers_ns driver_ns allocations job_blocks\n";
    std::memcpy(m_Buffer.data(), header, sizeof(header) - 1);
    m_Buffered = sizeof(header) - 1;
    return true;
}

void FrameStatsRecorder::Flush()
{
    if (m_Buffered > 0)
        m_File.Write(m_Buffer.data(), m_Buffered);
    m_Buffered = 0;
}

void FrameStatsRecorder::SampleThreads()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return;
    for (ThreadClock& thread : m_Threads)
        thread.seen = false;
    while (dirent* entry = readdir(tasks))
    {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0 || tid == m_MainTid)
            continue;
        ThreadClock* known = nullptr;
        for (ThreadClock& thread : m_Threads)
            if (thread.tid == tid)
                known = &thread;
        if (known == nullptr)
        {
            if (m_Threads.size() == m_Threads.capacity())
                continue;
            m_Threads.push_back(ThreadClock{tid, IsDriverThread(tid), false, 0});
            known = &m_Threads.back();
        }
        bool ok = false;
        const uint64_t now = ClockNs(ThreadCPUClock(tid), &ok);
        if (!ok)
            continue;
        known->seen = true;
        const uint64_t ran = now > known->lastNs ? now - known->lastNs : 0;
        known->lastNs = now;
        (known->driver ? m_DriverNs : m_WorkersNs) += ran;
    }
    closedir(tasks);
    // A thread that ended is forgotten, so that a new thread given its ID
    // starts from nothing.
    size_t kept = 0;
    for (const ThreadClock& thread : m_Threads)
        if (thread.seen)
            m_Threads[kept++] = thread;
    m_Threads.resize(kept);
}

FrameStatsRecorder::Record FrameStatsRecorder::TakeRecord(double time, uint64_t mainNs)
{
    const uint64_t allocations = AllocationsMade::Total();
    const uint64_t jobBlocks = AllocationsMade::JobBlocks();
    SampleThreads();
    return Record{time, mainNs - m_SamplingNs, m_WorkersNs, m_DriverNs, allocations, jobBlocks};
}

void FrameStatsRecorder::RecordFrame(double time)
{
    const uint64_t mainNs = ClockNs(CLOCK_THREAD_CPUTIME_ID);
    const Record r = TakeRecord(time, mainNs);
    ++m_Frames;
    if (m_File.IsOpen() && !m_File.Failed())
    {
        if (m_Buffer.size() - m_Buffered < kLongestLine)
            Flush();
        const Record& p = m_Previous;
        const int length = std::snprintf(
            m_Buffer.data() + m_Buffered, m_Buffer.size() - m_Buffered, "%zu %.6f %llu %llu %llu %llu %llu\n", m_Frames,
            r.time, (unsigned long long)(r.mainNs - p.mainNs), (unsigned long long)(r.workersNs - p.workersNs),
            (unsigned long long)(r.driverNs - p.driverNs), (unsigned long long)(r.allocations - p.allocations),
            (unsigned long long)(r.jobBlocks - p.jobBlocks));
        if (length > 0)
            m_Buffered += std::min(size_t(length), m_Buffer.size() - m_Buffered - 1);
    }
    m_Previous = r;
    // What the sampling and the line cost the main thread is left out of its time.
    m_SamplingNs += ClockNs(CLOCK_THREAD_CPUTIME_ID) - mainNs;
}

bool FrameStatsRecorder::Finish(std::string* error)
{
    Flush();
    std::string reason;
    if (m_File.Commit(&reason))
        return true;
    if (error != nullptr)
        *error = "cannot write the frame stats " + m_File.Path() + ": " + reason;
    return false;
}
