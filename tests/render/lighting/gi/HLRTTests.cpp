/*
 * Exercises the thread group that runs Enlighten's solver tasks and the manager that owns it,
 * through real threads and not mocks. Console lines go through a hook into one locked list, which
 * the thread group test later parses to count starts and workers. Live threads are counted by name
 * in /proc, so each start and stop can be checked from outside the group. The last test takes one
 * system through its life, and the order of its calls matters: commands take effect on the update
 * thread, so a flush comes before each look at their results.
 */
#include "core/log/LogOutput.h"
#include "render/lighting/gi/AtlasedSystem.h"
#include "render/lighting/gi/GICommands.h"
#include "render/lighting/gi/HLRTManager.h"
#include "render/lighting/gi/HLRTThreadGroup.h"
#include "platform/enlighten/EnlightenTesting.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

namespace
{
// Guards s_Console, because the hook may be called on a worker while the test thread takes the
// lines.
std::mutex s_ConsoleLock;
std::vector<std::string> s_Console;

int CaptureConsole(int, const char* format, va_list args)
{
    // Longer messages are cut to 255 characters and a terminator, which is ample for the two
    // formats parsed below.
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> guard(s_ConsoleLock);
    s_Console.push_back(text);
    return 0;
}

// Swapping empties the shared list under the lock, so a call returns just the lines captured since
// the previous one. Fixtures also call it for that effect alone, to drop old lines.
std::vector<std::string> TakeConsole()
{
    std::lock_guard<std::mutex> guard(s_ConsoleLock);
    std::vector<std::string> lines;
    lines.swap(s_Console);
    return lines;
}

// Threads of the process whose name begins with "Enlighten" (the kit's
// update thread and the workers); other threads (a sanitizer's) do not count.
int CountProcessThreads()
{
    // Stays 0 if /proc cannot be opened.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
        {
            // Skips "." and ".."; the other entries are thread ids.
            if (entry->d_name[0] == '.')
                continue;
            std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
            // A thread may exit between the directory read and this open. The open then fails and
            // the thread is not counted.
            if (FILE* file = fopen(path.c_str(), "r"))
            {
                char name[32] = {};
                // The comm file ends in a newline and holds at most 15 characters of the name.
                // Comparing the first 9 ignores both the newline and whatever follows "Enlighten".
                if (fgets(name, sizeof name, file) != nullptr && std::strncmp(name, "Enlighten", 9) == 0)
                    ++count;
                fclose(file);
            }
        }
        closedir(dir);
    }
    return count;
}

// A joined thread leaves /proc a moment after the join returns: waits (at
// most 5 seconds) for the count to reach the expected value.
int SettledThreadCount(int expected)
{
    // The last count is returned even if the wait runs out, so a failing expectation prints the
    // real number. The wait works in both directions, for threads that are starting as well as for
    // those that are leaving.
    int count = CountProcessThreads();
    for (int i = 0; i < 5000 && count != expected; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountProcessThreads();
    }
    return count;
}

// The count is the processors times the percentage with the fraction dropped: 3 at 66 percent is
// 1.98 and gives 1, 8 at 30 percent is 2.4 and gives 2. The result is never below 1 (8 at -10
// percent) nor above the processor count (4 at 250 percent).
TEST(EnlightenThreadCount, FromProcessorsAndUsage)
{
    struct Case
    {
        int processors;
        float usage;
        int threads;
    };
    const Case cases[] = {{2, 25, 1}, {4, 50, 2}, {6, 100, 6}, {4, 250, 4}, {8, -10, 1}, {1, 100, 1}, {3, 66, 1},
                          {8, 30, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeEnlightenThreadCount(c.processors, c.usage), c.threads) << c.processors << " " << c.usage;
    EXPECT_EQ(GetEnlightenRuntimeCPUUsage(), 25.0f) << "no lightmap settings";
}

// Tasks that record which thread ran them.
class CountingTasks : public Enlighten::ITaskWorker
{
public:
    explicit CountingTasks(int tasks) : m_Remaining(tasks) {}
    // Returns 1 after running a task and 0 when none is left, which tells the asking worker to
    // stop. m_Asks also counts the calls that found nothing, so it can exceed m_Ran.
    int32_t RunNextTask(int32_t threadIndex) override
    {
        ++m_Asks;
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        // Held to the end of the call, since the workers append to both vectors at once. The test
        // reads them without the lock, which relies on ProcessTasks returning only when the
        // workers are done.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Names.push_back(name);
        m_Indices.push_back(threadIndex);
        // fetch_sub yields the value before the subtraction. Starting from 50, the calls that see
        // 50 down to 1 run a task and the one that sees 0 does not; later calls push the counter
        // below zero, hence the <= test.
        if (m_Remaining.fetch_sub(1) <= 0)
            return 0;
        ++m_Ran;
        return 1;
    }
    std::atomic<int> m_Remaining;
    std::atomic<int> m_Asks{0};
    std::atomic<int> m_Ran{0};
    std::mutex m_Lock;
    std::vector<std::string> m_Names;
    std::vector<int> m_Indices;
};

class ThreadGroupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetConsoleOutputHook(&CaptureConsole);
        // Drops lines left by earlier tests, because the test counts exact numbers of messages.
        TakeConsole();
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }

    // Hands the same worker object to every thread, one item per thread with its own index. The
    // items live in a local vector, so ProcessTasks must have finished with them when it returns.
    static void Run(HLRTThreadGroup& group, Enlighten::ITaskWorker& worker)
    {
        std::vector<Enlighten::IThreadGroup::WorkItem> items;
        for (int i = 0; i < group.GetNumThreads(); ++i)
            items.push_back(Enlighten::IThreadGroup::WorkItem{&worker, nullptr, i});
        group.ProcessTasks(items.data(), L"Enlighten Solvers");
    }
};

TEST_F(ThreadGroupTest, WorkersAreNamedLowPriorityAndShareTheTasks)
{
    // Waits for threads of earlier tests to go. Whatever remains becomes the baseline for the
    // later counts.
    const int before = SettledThreadCount(0);
    HLRTThreadGroup* group = CreateHLRTThreadGroup(3);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetNumThreads(), 3);
    group->StopThreads(); // before any start: nothing
    // Creating the group starts no thread; only StartThreads does.
    EXPECT_EQ(SettledThreadCount(before), before);

    group->StartThreads(nullptr);
    CountingTasks empty(0);
    Run(*group, empty);
    EXPECT_EQ(empty.m_Asks.load(), 3) << "each worker asks once and finds nothing";

    CountingTasks tasks(50);
    Run(*group, tasks);
    EXPECT_EQ(tasks.m_Ran.load(), 50);
    for (const std::string& name : tasks.m_Names)
        EXPECT_EQ(name, "EnlightenWorker");
    for (int index : tasks.m_Indices)
        EXPECT_TRUE(index >= 0 && index < 3);

    // A second start tears the first set down.
    group->StartThreads(nullptr);
    // Threads are counted by name, so a worker that has not yet named itself would be missed.
    // Running an empty batch makes all three get that far before the count.
    CountingTasks settle(0);
    Run(*group, settle); // every worker has run (and named itself)
    EXPECT_EQ(SettledThreadCount(before + 3), before + 3);
    group->StopThreads();
    EXPECT_EQ(SettledThreadCount(before), before);
    // Started again so that Release has running threads to stop.
    group->StartThreads(nullptr);
    group->Release(); // stops its threads
    EXPECT_EQ(SettledThreadCount(before), before);
    // A null group has to be accepted.
    ReleaseHLRTThreadGroup(nullptr);

    std::vector<std::string> console = TakeConsole();
    int setups = 0, workers = 0;
    for (const std::string& line : console)
    {
        if (line == "Setting up 3 worker threads for Enlighten.\n")
            ++setups;
        unsigned long id = 0;
        int priority = -1;
        // Both fields must parse for a line to count as a worker line, so other console output is
        // ignored.
        if (sscanf(line.c_str(), "  Thread -> id: %lx -> priority: %d \n", &id, &priority) == 2)
        {
            ++workers;
            EXPECT_EQ(priority, 1);
            EXPECT_NE(id, 0u);
        }
    }
    // StartThreads was called three times on a group of 3, which gives 3 setup lines and 3 * 3 = 9
    // worker lines.
    EXPECT_EQ(setups, 3);
    EXPECT_EQ(workers, 9);
}

// Refuses each request but keeps its tag, so a test can tell which allocation was tried. Free has
// nothing to do because no memory was handed out.
class FailingAllocator : public Geo::MemoryAllocator
{
public:
    void* Allocate(size_t, size_t, const char* tag) override
    {
        m_Tags.push_back(tag);
        return nullptr;
    }
    void Free(void*) override {}
    std::vector<std::string> m_Tags;
};

TEST(HLRTManager, CreationFailsWithTheKitsAllocator)
{
    FailingAllocator failing;
    Geo::SetMemoryAllocator(&failing);
    EXPECT_EQ(CreateHLRTManagerWithThreads(2, nullptr), nullptr);
    // Exactly one request shows that creation gives up at the first failed allocation.
    ASSERT_EQ(failing.m_Tags.size(), 1u);
    EXPECT_EQ(failing.m_Tags[0], "HLRTManager (properties)");
    // Detaches the allocator before it goes out of scope. The creation that follows runs with no
    // allocator set and must return null as well.
    Geo::SetMemoryAllocator(nullptr);
    EXPECT_EQ(CreateHLRTManager(MakeHLRTManagerProperties(nullptr, nullptr)), nullptr);
}

TEST(HLRTManager, PropertiesRecord)
{
    // Only the address of this integer is used, as a recognisable pointer value; it is never used
    // as a thread group.
    int group = 0;
    Enlighten::UpdateManagerProperties p = MakeHLRTManagerProperties(nullptr, reinterpret_cast<Enlighten::IThreadGroup*>(&group));
    EXPECT_EQ(p.m_IrradianceOutputFormat, 6);
    EXPECT_EQ(p.m_CubemapOutputFormat, 6);
    EXPECT_EQ(p.m_OutputFormatByteOrder, 1);
    EXPECT_EQ(p.m_SolveType, 1);
    EXPECT_EQ(p.m_Reserved1, 4);
    EXPECT_EQ(p.m_ThreadGroup, reinterpret_cast<Enlighten::IThreadGroup*>(&group));
    EXPECT_EQ(p.m_WorkerThreadAffinity, ~0ull);
    EXPECT_FALSE(p.m_EntireProbeSetSolver);
    Enlighten::SystemAlbedoData data = MakeSystemAlbedoData(nullptr, nullptr);
    uint32_t bits;
    // Compares the bit pattern as well as the value. 0x42C20000 has exponent 133 - 127 = 6 and
    // fraction 0.515625, so it is 1.515625 * 64 = 97.
    std::memcpy(&bits, &data.m_EmissiveScale, 4);
    EXPECT_EQ(bits, 0x42C20000u);
    EXPECT_EQ(data.m_EmissiveScale, 97.0f);
}

// A system core of 2 x 2 texels facing up, in the kit's memory.
Enlighten::RadSystemCore* MakeCore(const Hash128& guid)
{
    // Comes from the kit's allocator, so one must be installed first. The caller owns the core and
    // frees it with FreeRadSystemCore.
    auto* core = static_cast<Enlighten::RadSystemCore*>(Geo::AllocAligned(sizeof(Enlighten::RadSystemCore), 16, "core"));
    // Leaves the blocks that are not filled below with null data and zero length.
    std::memset(core, 0, sizeof *core);
    // The guid takes header bytes 0 to 15 and the six integers follow in bytes 16 to 39. The
    // manager later finds the system by this guid.
    std::memcpy(core->m_Header, guid.hashData.bytes, 16);
    const int32_t fields[6] = {8, static_cast<int32_t>(Enlighten::kCoreSignature), 2, 2, 2, 2};
    std::memcpy(core->m_Header + 16, fields, sizeof fields);
    const float texel[6] = {0, 0, 0, 0, 1, 0};
    // Each texel is six floats, 24 bytes, so four of them make a block of 96 bytes.
    core->m_Blocks[0].m_Length = 4 * sizeof texel;
    core->m_Blocks[0].m_Data = Geo::AllocAligned(4 * sizeof texel, 16, "block");
    for (int i = 0; i < 4; ++i)
        std::memcpy(static_cast<uint8_t*>(core->m_Blocks[0].m_Data) + i * sizeof texel, texel, sizeof texel);
    return core;
}

class HLRTManagerCycle : public testing::Test
{
protected:
    void SetUp() override
    {
        SetConsoleOutputHook(&CaptureConsole);
        Geo::SetMemoryAllocator(&m_Allocator);
    }
    void TearDown() override
    {
        // Runs after the test body has released everything, so no kit memory is freed without its
        // allocator.
        Geo::SetMemoryAllocator(nullptr);
        SetConsoleOutputHook(nullptr);
        TakeConsole();
    }
    // A fixture member, so it outlives whatever the test body allocates from it.
    Geo::AnsiAllocator m_Allocator;
};

// Create, add, solve, deliver, remove, release: the engine's group runs the
// phases; the systems are AtlasedSystem objects, which get no output memory
// without a scene mapping.
TEST_F(HLRTManagerCycle, FullCycle)
{
    // The counts below are absolute, so no thread of an earlier test may remain.
    ASSERT_EQ(SettledThreadCount(0), 0);
    const int before = 0;
    HLRTManager* manager = CreateHLRTManagerWithThreads(2, nullptr);
    ASSERT_NE(manager, nullptr);
    const Hash128 guid(0x1234, 0x5678), environment(0, 8);
    Enlighten::RadSystemCore* core = MakeCore(guid);
    Enlighten::BaseSystem* system = manager->AllocateSystem(core, nullptr, nullptr, 1);
    ASSERT_NE(system, nullptr);
    AtlasedSystem* atlased = dynamic_cast<AtlasedSystem*>(system);
    ASSERT_NE(atlased, nullptr);
    EXPECT_EQ(atlased->GetOutputPointer(0), nullptr);
    EXPECT_EQ(atlased->GetAtlasRecord(), nullptr);
    ASSERT_TRUE(manager->EnqueueAddSystem(system));
    SendSystemEnvironment(manager, guid, environment); // thread stopped: at once
    Enlighten::CpuWorker& worker = *manager->GetWorker();
    ASSERT_EQ(Enlighten::Testing::GetSystems(worker).size(), 1u);
    EXPECT_EQ(Enlighten::Testing::GetSystems(worker)[0].m_Environment, ToGeoGuid(environment));

    // 6 * 8 * 8 * 4 = 1536 floats, where 8 is the size passed in the next call.
    std::vector<float> sky(6 * 8 * 8 * 4, 0.5f);
    manager->EnqueueUpdateEnvironment(ToGeoGuid(environment), 8, sky.data());
    manager->Update();
    ASSERT_TRUE(worker.IsUpdateThreadRunning());
    // Waits for the update thread to work through its queue, so that the workers exist when they
    // are counted: 1 + 2 = 3.
    manager->FlushCommands();
    EXPECT_EQ(SettledThreadCount(3), 3) << "the update thread and two workers";
    // The system keeps these pointers and not a copy, as the check on m_EmissiveData shows, so
    // both buffers must live as long as the system uses them.
    std::vector<uint8_t> albedo(16, 0), emissive(16, 0);
    SendSystemAlbedoData(manager, guid, MakeSystemAlbedoData(albedo.data(), emissive.data())); // queued
    SendSystemEnvironment(manager, Hash128(9, 9), environment);                              // unknown: nothing
    manager->FlushCommands();
    manager->Update();
    manager->FlushCommands();
    Enlighten::SystemAlbedoData data{};
    ASSERT_TRUE(Enlighten::Testing::GetSystemAlbedoData(worker, ToGeoGuid(guid), data));
    EXPECT_EQ(data.m_EmissiveData, emissive.data());
    EXPECT_EQ(data.m_EmissiveScale, 97.0f);
    EXPECT_GE(Enlighten::Testing::GetSolvedObjectCount(worker), 2u);
    // Read right after a flush, when the queued commands have been processed. The first
    // SetParameterCommand is the environment sent before the thread ran; the pair between the
    // first two flushes comes from the sends made there.
    const std::vector<std::string> log = Enlighten::Testing::GetCommandLog(worker);
    const std::vector<std::string> expected = {"SetParameterCommand", "UpdateEnvironmentCommand", "UpdateCommand",
                                               "FlushCommand", "SetParameterCommand", "SetParameterCommand", "FlushCommand",
                                               "UpdateCommand", "FlushCommand"};
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()), expected) << "after AddSystemCommand";

    manager->EnqueueRemoveSystem(Enlighten::RemoveInfo{ToGeoGuid(guid), 0});
    // Removal is queued too, so HasSystem is asked only after the flush.
    manager->FlushCommands();
    EXPECT_FALSE(manager->HasSystem(ToGeoGuid(guid)));
    manager->ReleaseHeldObjects();
    manager->Release();
    EXPECT_EQ(SettledThreadCount(before), before) << "update thread and workers are gone";
    // Freed last, once the manager and the system built on this core are gone, and while the
    // fixture's allocator is still installed.
    Enlighten::FreeRadSystemCore(core);
}
} // namespace
