/*
 * Exercises the asynchronous file reader: command statuses, delivered bytes, the cache of open
 * files and shutdown. The fixture keeps a global manager alive for the length of a test, and
 * several tests read through its blocking helper. The shutdown tests build a manager of their own,
 * so they can stop it at a chosen moment. One of them also mounts a gated memory file system,
 * which holds the reader inside a read and so fixes the order of events. The closing test needs no
 * manager and checks only how two sizes become a status.
 */
#include "FileSystemFixture.h"
#include "core/log/LogOutput.h"
#include "files/AsyncReadManager.h"
#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
// Guards g_Logged, since the callback can run on a thread other than the test's.
std::mutex g_LogLock;
std::vector<std::string> g_Logged;
void RecordLog(const char* message, const char*, LogType)
{
    // The text is copied into a std::string under the lock, so nothing here depends on the message
    // buffer after the call.
    std::lock_guard<std::mutex> lock(g_LogLock);
    g_Logged.push_back(message);
}
}

class AsyncReadManagerTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the manager lives wholly inside
        // its lifetime.
        FileSystemTest::SetUp();
        CreateAsyncReadManager();
        ASSERT_NE(GetAsyncReadManager(), nullptr);
    }
    void TearDown() override
    {
        // One test has already destroyed the manager when this runs, so the call has to accept a
        // second time.
        DestroyAsyncReadManager();
        FileSystemTest::TearDown();
    }

    // Reads size bytes at offset and answers the final status.
    int32_t ReadNow(const std::string& path, uint64_t offset, uint64_t size, char* buffer)
    {
        // The command lives in this stack frame while the manager holds a pointer to it, so the
        // wait below must finish before returning.
        AsyncReadCommand command;
        command.path = path;
        command.buffer = buffer;
        command.offset = offset;
        command.size = size;
        AsyncReadRequest(&command);
        AsyncReadWaitDone(&command);
        return command.status.load();
    }
};

TEST_F(AsyncReadManagerTest, CommandsAreServedInOrderWithTheirStatuses)
{
    WriteText(Path("f"), "0123456789");
    AsyncReadCommand first, second, idle;
    EXPECT_EQ(first.status.load(), AsyncReadCommand::kStatusIdle);
    AsyncReadWaitDone(&idle);
    EXPECT_EQ(idle.status.load(), AsyncReadCommand::kStatusIdle) << "never queued: returns at once";

    char a[4] = {}, b[4] = {};
    // Two ranges of one file: offset 2 gives "2345" and offset 6 gives "6789", which ends exactly
    // at the end of the file.
    first.path = second.path = Path("f");
    first.buffer = a;
    first.offset = 2;
    first.size = 4;
    second.buffer = b;
    second.offset = 6;
    second.size = 4;
    AsyncReadRequest(&first);
    AsyncReadRequest(&second);
    // Only the second command is waited for, so finding the first one done is evidence of queue
    // order.
    AsyncReadWaitDone(&second);
    EXPECT_EQ(second.status.load(), AsyncReadCommand::kStatusDone);
    EXPECT_EQ(first.status.load(), AsyncReadCommand::kStatusDone) << "served before the one queued after it";
    EXPECT_EQ(std::string(a, 4), "2345");
    EXPECT_EQ(std::string(b, 4), "6789");

    // Done commands may be queued again; a short read fails.
    first.offset = 8;
    // The size is still 4, but from offset 8 the ten-byte file has only two bytes left.
    AsyncReadRequest(&first);
    AsyncReadWaitDone(&first);
    EXPECT_EQ(first.status.load(), AsyncReadCommand::kStatusFailed);
}

TEST_F(AsyncReadManagerTest, AMissingFileFailsAndIsReportedOncePerRequest)
{
    // The list is global and would otherwise carry over messages from an earlier run of the test.
    g_Logged.clear();
    SetLogMessageCallback(&RecordLog, true);
    char buffer[4];
    EXPECT_EQ(ReadNow(Path("missing"), 0, 4, buffer), AsyncReadCommand::kStatusFailed);
    EXPECT_EQ(ReadNow(Path("missing"), 0, 4, buffer), AsyncReadCommand::kStatusFailed);
    SetLogMessageCallback(nullptr, false);
    std::lock_guard<std::mutex> lock(g_LogLock);
    // Two identical messages are expected: a failed open is neither remembered silently nor logged
    // twice.
    EXPECT_EQ(g_Logged, std::vector<std::string>(2, "Could not open file " + Path("missing") + " for read"));
}

TEST_F(AsyncReadManagerTest, FiveFilesStayOpenAndTheLeastRecentlyUsedIsClosed)
{
    char buffer[1];
    // Reading f6 needs a sixth place, which costs f1 its handle because f1 was used longest ago.
    for (int i = 1; i <= 6; ++i)
    {
        WriteText(Path("f" + std::to_string(i)), std::to_string(i));
        ASSERT_EQ(ReadNow(Path("f" + std::to_string(i)), 0, 1, buffer), AsyncReadCommand::kStatusDone);
    }
    // Removed names stay readable only through a handle the cache holds open.
    for (int i = 1; i <= 6; ++i)
        std::remove(Path("f" + std::to_string(i)).c_str());
    // The five cached files are read before f1, so the failing open of f1 cannot affect these
    // hits.
    for (int i = 6; i >= 2; --i)
    {
        EXPECT_EQ(ReadNow(Path("f" + std::to_string(i)), 0, 1, buffer), AsyncReadCommand::kStatusDone) << i;
        EXPECT_EQ(buffer[0], char('0' + i));
    }
    EXPECT_EQ(ReadNow(Path("f1"), 0, 1, buffer), AsyncReadCommand::kStatusFailed) << "the first file was closed";

    // Closing a cached file releases it; closing one that is not cached changes nothing.
    AsyncReadCloseCachedFile(Path("f3"));
    AsyncReadCloseCachedFile(Path("never-read"));
    // With its handle released and its name removed, f3 cannot be opened again, while f4 still has
    // its handle.
    EXPECT_EQ(ReadNow(Path("f3"), 0, 1, buffer), AsyncReadCommand::kStatusFailed);
    EXPECT_EQ(ReadNow(Path("f4"), 0, 1, buffer), AsyncReadCommand::kStatusDone);
}

TEST_F(AsyncReadManagerTest, ReadsFromTheMemoryFileSystemToo)
{
    Files().MountMemoryFileSystem();
    ASSERT_TRUE(Put("mem:/block", "memory block"));
    char buffer[5];
    // Offset 7 skips "memory " and leaves exactly the five bytes of "block".
    EXPECT_EQ(ReadNow("mem:/block", 7, 5, buffer), AsyncReadCommand::kStatusDone);
    EXPECT_EQ(std::string(buffer, 5), "block");
    AsyncReadCloseCachedFile("mem:/block");
}

TEST_F(AsyncReadManagerTest, RequestsAfterShutdownFailAtOnce)
{
    WriteText(Path("f"), "x");
    AsyncReadManager manager;
    manager.Shutdown();
    AsyncReadCommand command;
    char buffer[1];
    command.path = Path("f");
    command.buffer = buffer;
    command.size = 1;
    manager.Request(&command);
    EXPECT_EQ(command.status.load(), AsyncReadCommand::kStatusFailed);
    // Returns because the command already has a final status; no thread is left to wake a waiter.
    manager.WaitDone(&command);
    manager.CloseCachedFile(Path("f")); // returns: nothing serves it

    DestroyAsyncReadManager();
    // Reset to idle so that the failure checked next must come from the free function, not from
    // the earlier request.
    command.status = AsyncReadCommand::kStatusIdle;
    AsyncReadRequest(&command);
    EXPECT_EQ(command.status.load(), AsyncReadCommand::kStatusFailed);
}

namespace
{
// Memory files under "gate:/" whose reads wait until the test opens the gate:
// it holds the read thread inside a read for as long as a test needs.
class GatedMemoryFileSystem : public MemoryFileSystem
{
public:
    GatedMemoryFileSystem() : MemoryFileSystem("gate:/") {}
    // Announces that a read has arrived, then sleeps until the gate opens. The lock is dropped
    // before the real read. After 30 seconds the read goes ahead anyway, so a failing test does
    // not hang.
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Inside = true;
            // One condition variable serves both flags, so all waiters are woken and each rechecks
            // its own predicate.
            m_Changed.notify_all();
            m_Changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_Open; });
        }
        return MemoryFileSystem::ReadAt(entry, position, size, buffer, bytesRead);
    }
    // m_Inside is never reset, so this tells only that a first read has arrived. A timeout returns
    // without reporting it.
    void WaitUntilAReadIsInside()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_Inside; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Inside = false;
    bool m_Open = false;
};
} // namespace

TEST_F(AsyncReadManagerTest, AWaiterForACommandLeftQueuedAtShutdownWakesWithAFailure)
{
    // The read thread waits inside a read of a gated file until the test
    // opens the gate.
    GatedMemoryFileSystem gated;
    Files().Mount(&gated);
    // Declared after gated, so it runs before gated is destroyed, even when an ASSERT returns
    // early. The gate opens first so that no read stays blocked during unmounting.
    struct Unmount
    {
        FileSystem& files;
        GatedMemoryFileSystem& gated;
        ~Unmount()
        {
            gated.Open();
            files.Unmount(&gated);
        }
    } unmount{Files(), gated};
    char text[] = "pipe";
    ASSERT_TRUE(gated.CreateFileFromBuffer("gate:/held", text, 4, false));
    WriteText(Path("f"), "data");
    AsyncReadManager manager;
    char first[4], second[4];
    AsyncReadCommand blocking, queued;
    blocking.path = "gate:/held";
    blocking.buffer = first;
    blocking.size = 4;
    manager.Request(&blocking);
    // Without this wait the reader could take both commands in one batch and serve the one meant
    // to stay queued.
    gated.WaitUntilAReadIsInside();
    queued.path = Path("f");
    queued.buffer = second;
    queued.size = 4;
    manager.Request(&queued);

    // Runs on its own thread because this one must still open the gate that the blocked read is
    // waiting for.
    std::thread stopper([&] { manager.Shutdown(); });
    // Shut-down has begun once a new request is refused at once. Probes
    // queued before that stay behind the blocked read.
    std::deque<AsyncReadCommand> probes;
    bool refused = false;
    for (int i = 0; i < 100000 && !refused; ++i)
    {
        // A deque keeps its elements in place as it grows, so the pointers to earlier probes held
        // by the manager stay valid.
        probes.emplace_back();
        manager.Request(&probes.back());
        refused = probes.back().status.load() == AsyncReadCommand::kStatusFailed;
        std::this_thread::yield();
    }
    // Opened before the check and whatever its outcome, so the reader can finish and the stopper
    // can be joined.
    gated.Open();
    EXPECT_TRUE(refused);

    manager.WaitDone(&queued);
    stopper.join();
    EXPECT_EQ(blocking.status.load(), AsyncReadCommand::kStatusDone) << "the batch in hand is finished";
    EXPECT_EQ(std::string(first, 4), "pipe");
    EXPECT_EQ(queued.status.load(), AsyncReadCommand::kStatusFailed);
    for (const AsyncReadCommand& probe : probes)
        EXPECT_EQ(probe.status.load(), AsyncReadCommand::kStatusFailed);
}

TEST_F(AsyncReadManagerTest, ManyRequestersAreAllServed)
{
    WriteText(Path("f"), std::string(4096, 'q'));
    std::vector<std::thread> requesters;
    std::atomic<int> done{0};
    for (int t = 0; t < 4; ++t)
        requesters.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
            {
                char buffer[16];
                // The last offset is 49 * 16 = 784, well inside the 4096 bytes. Checking the last
                // byte shows that the buffer was filled to its end.
                if (ReadNow(Path("f"), uint64_t(i) * 16, 16, buffer) == AsyncReadCommand::kStatusDone && buffer[15] == 'q')
                    done.fetch_add(1);
            }
        });
    for (std::thread& t : requesters)
        t.join();
    // Four threads with 50 reads each.
    EXPECT_EQ(done.load(), 200);
}

TEST(AsyncReadStatus, SizesAreComparedInSixtyFourBits)
{
    // One more than the largest signed 32-bit value, so a signed 32-bit size would turn negative.
    const uint64_t twoGiB = uint64_t(1) << 31;
    EXPECT_EQ(AsyncReadManager::ReadResultStatus(twoGiB, twoGiB), AsyncReadCommand::kStatusDone);
    EXPECT_EQ(AsyncReadManager::ReadResultStatus(uint64_t(5) << 32, uint64_t(5) << 32), AsyncReadCommand::kStatusDone);
    // Cut to 32 bits, 2^32 + 4 becomes 4 and would wrongly equal the other size.
    EXPECT_EQ(AsyncReadManager::ReadResultStatus((uint64_t(1) << 32) + 4, 4), AsyncReadCommand::kStatusFailed)
        << "a count that only matches in its low 32 bits";
    EXPECT_EQ(AsyncReadManager::ReadResultStatus(10, 9), AsyncReadCommand::kStatusFailed);
}
