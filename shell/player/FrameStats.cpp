#include "shell/player/FrameStats.h"
#include "core/memory/StripedAllocationCounters.h"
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

FrameStatsRecorder::FrameStatsRecorder(size_t frames) : m_MainTid(int(syscall(SYS_gettid)))
{
    // The first record is the start, before the first frame.
    m_Records.reserve(frames + 1);
    m_Threads.reserve(512);
    RecordFrame(0.0);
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

void FrameStatsRecorder::RecordFrame(double time)
{
    const uint64_t mainNs = ClockNs(CLOCK_THREAD_CPUTIME_ID);
    const uint64_t allocations = AllocationsMade::Total();
    const uint64_t jobBlocks = AllocationsMade::JobBlocks();
    SampleThreads();
    if (m_Records.size() < m_Records.capacity())
        m_Records.push_back(Record{time, mainNs - m_SamplingNs, m_WorkersNs, m_DriverNs, allocations, jobBlocks});
    // What the sampling itself cost the main thread is left out of its time.
    m_SamplingNs += ClockNs(CLOCK_THREAD_CPUTIME_ID) - mainNs;
}

bool FrameStatsRecorder::Write(const std::string& path, std::string* error) const
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(file, "# frame time main_ns workers_ns driver_ns allocations job_blocks\n");
    Record previous = m_Records.front();
    for (size_t i = 1; i < m_Records.size(); ++i)
    {
        const Record& r = m_Records[i];
        std::fprintf(file, "%zu %.6f %llu %llu %llu %llu %llu\n", i, r.time, (unsigned long long)(r.mainNs - previous.mainNs),
                     (unsigned long long)(r.workersNs - previous.workersNs),
                     (unsigned long long)(r.driverNs - previous.driverNs),
                     (unsigned long long)(r.allocations - previous.allocations),
                     (unsigned long long)(r.jobBlocks - previous.jobBlocks));
        previous = r;
    }
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    std::fclose(file);
    if (!written)
        *error = "cannot write " + path;
    return written;
}
