// The producer side: blocks filled on the file-system queue, closed by size,
// flags, timer, pause and stop, and their archive files.
#include "CloudTestSupport.h"
#include "core/utility/Hash128.h"
#include "net/cloud/CloudJobScheduler.h"
#include "net/cloud/SessionEventManager.h"
#include "tests/support/ScopedFileSystem.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{
namespace CWS = QuarnEngine::CloudWebService;
using cloudtest::Drain;
using cloudtest::ReadFile;
using cloudtest::WriteFile;

// What the producer told its listener, taken when it was told.
class RecordingListener : public CWS::IDataProducerListener
{
public:
    // Holds copies, because the manager can free the slot and fill it anew once the callback has
    // returned, and the block pointer would then show other events.
    struct Ready
    {
        std::string name;
        std::vector<std::string> texts;
        bool archived;
    };

    // The block must have its name by now, as this is the folder name a listener would go by.
    void OnDataBlockStarted(CWS::DataBlock* block) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Started.push_back(block->m_Name);
    }
    void OnDataBlockReady(CWS::DataBlock* block) override
    {
        Ready ready;
        ready.name = block->m_Name;
        for (CWS::CloudEvent* event : block->m_Events)
            ready.texts.push_back(event->GetText());
        // True only if the file is there and the block has no unsaved change, so it checks that
        // the save comes before the hand-over.
        ready.archived = std::filesystem::exists(block->FolderPath() + "/e") && !block->m_Dirty;
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Ready.push_back(ready);
    }

    // Guards the two vectors while callbacks fill them. The tests read them without it, but after
    // Settle, when the jobs that make the callbacks have run.
    std::mutex m_Lock;
    std::vector<std::string> m_Started;
    std::vector<Ready> m_Ready;
};

// A global, because the manager takes its clock as a plain function pointer, which cannot carry
// state. SetUp puts it back to 0 for each test.
double g_Now = 0;
double VirtualNow() { return g_Now; }

// Runs a manager on a real scheduler, but with a virtual clock and without a dispatcher. Time
// passes only in RunFramesUntil, and a test calls Settle before it looks at what the queue has
// done.
class SessionEventManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Now = 0;
        m_Archive = m_Folder / "ArchivedEvents";
        std::filesystem::create_directories(m_Archive);
        ASSERT_TRUE(m_Scheduler.Start());
        ASSERT_TRUE(m_Manager.Initialize(m_Archive, &m_Scheduler));
        m_Manager.SetListener(&m_Listener);
        m_Manager.SetClockFunction(&VirtualNow);
    }
    // The scheduler stops first, because the manager's jobs run on its queue and must not meet a
    // manager that is shut down.
    void TearDown() override
    {
        m_Scheduler.Stop();
        m_Manager.Shutdown();
    }

    // The event's first reference belongs to this function and is released on both outcomes.
    bool Queue(const std::string& text, uint32_t flags = 0)
    {
        CWS::CloudEvent* event = CWS::CloudEvent::Create(text, flags);
        const bool queued = m_Manager.QueueEvent(event);
        event->Release();
        return queued;
    }
    // Queue 0 runs the manager's jobs, so once this answers true the effects of the calls made
    // before it can be checked.
    bool Settle() { return Drain(m_Scheduler, 0); }

    // Frames of 1/10 s up to the time, each checking the timer.
    void RunFramesUntil(double until)
    {
        // The tolerance takes up the rounding of repeated additions: ten steps of 0.1 give
        // 0.9999999999999999, and without it an eleventh frame would run on the way to 1.
        while (g_Now < until - 1e-9)
        {
            g_Now += 0.1;
            m_Manager.CheckTimer();
        }
    }

    std::vector<std::string> ArchivedFolders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Archive))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The listener is declared after the manager that points to it and so is destroyed first;
    // TearDown has shut the manager down by then.
    ScopedFileSystem m_FileSystem;
    TempFolder m_Folder;
    std::string m_Archive;
    CWS::CloudJobScheduler m_Scheduler;
    CWS::SessionEventManager m_Manager;
    RecordingListener m_Listener;
};

// A manager that was not initialized refuses each call, and one that was refuses a second
// Initialize. A repeated Start answers true, while a repeated Pause answers false. Stop is
// accepted from the paused state, and after it events are refused.
TEST_F(SessionEventManagerTest, StatesAnswerFalseOutOfTurn)
{
    CWS::SessionEventManager fresh;
    EXPECT_FALSE(fresh.Start("{}", 3, 30));
    EXPECT_FALSE(fresh.Pause(false));
    EXPECT_FALSE(fresh.Stop());
    EXPECT_FALSE(m_Manager.Initialize(m_Archive, &m_Scheduler));
    EXPECT_FALSE(Queue("{}")) << "not started";
    EXPECT_FALSE(m_Manager.Pause(false));
    EXPECT_FALSE(m_Manager.Stop());
    ASSERT_TRUE(m_Manager.Start("{}", 3, 30));
    EXPECT_TRUE(m_Manager.Start("{}", 3, 30));
    EXPECT_FALSE(Queue("{\"a\":1}\n{\"b\":2}")) << "a line feed would split the event in the archive";
    EXPECT_TRUE(m_Manager.Pause(false));
    EXPECT_FALSE(m_Manager.Pause(false));
    EXPECT_TRUE(Queue("{}")) << "paused still takes events";
    EXPECT_TRUE(m_Manager.Stop());
    EXPECT_FALSE(Queue("{}"));
    ASSERT_TRUE(Settle());
}

// The block size is 3, so the first two events leave room and only the timer can close the block.
// Start and both events happen at time 0; the frames end just before 30 s and then just past it.
TEST_F(SessionEventManagerTest, TheCloseTimerClosesSavesAndHandsOverAPartlyFilledBlock)
{
    ASSERT_TRUE(m_Manager.Start("{\"s\":1}", 3, 30));
    ASSERT_TRUE(Queue("{\"n\":1}"));
    ASSERT_TRUE(Queue("{\"n\":2}"));
    ASSERT_TRUE(Settle());
    RunFramesUntil(29.9);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_Listener.m_Ready.empty()) << "not before 30 s";
    RunFramesUntil(30.2);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Listener.m_Ready.size(), 1u);
    EXPECT_EQ(m_Listener.m_Ready[0].texts, (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}"}));
    EXPECT_TRUE(m_Listener.m_Ready[0].archived);
    EXPECT_EQ(ArchivedFolders(), std::vector<std::string>{m_Listener.m_Ready[0].name});
    EXPECT_EQ(ReadFile(m_Archive + "/" + m_Listener.m_Ready[0].name + "/e"), "{\"n\":1}\n{\"n\":2}\n");
    EXPECT_EQ(ReadFile(m_Archive + "/" + m_Listener.m_Ready[0].name + "/s"), "{\"s\":1}");
    EXPECT_EQ(m_Manager.GetCurrentBlockIndex(), CWS::SessionEventManager::kNoBlock);
    // The listener did not mark the block as held, so the manager could release its slot after the
    // hand-over.
    EXPECT_EQ(m_Manager.GetBlock(0).m_InUse, 0) << "the slot is free again";
    // A full block closes at once.
    ASSERT_TRUE(Queue("{\"n\":3}"));
    ASSERT_TRUE(Queue("{\"n\":4}"));
    ASSERT_TRUE(Queue("{\"n\":5}"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Listener.m_Ready.size(), 2u);
    EXPECT_EQ(m_Listener.m_Ready[1].texts.size(), 3u);
}

// Uses a block size of 100, so neither the count nor the timer closes a block here; each close
// comes from a stop or a flag.
TEST_F(SessionEventManagerTest, FlagsCloseOrSaveTheBlockAtOnce)
{
    ASSERT_TRUE(m_Manager.Start("{}", 100, 30));
    // A stop closes the block into the archive without telling anyone.
    ASSERT_TRUE(Queue("{\"a\":0}", 0));
    ASSERT_TRUE(Settle());
    // An event without flags stays in memory, and nothing reaches the disk until the block is
    // saved or closed.
    EXPECT_TRUE(ArchivedFolders().empty());
    ASSERT_TRUE(m_Manager.Stop());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_Listener.m_Ready.empty()) << "a stopped manager does not tell";
    ASSERT_EQ(ArchivedFolders().size(), 1u) << "but the block stays in the archive";
    // Removed so that the folder checks below see only the block of the second run.
    std::filesystem::remove_all(m_Archive + "/" + ArchivedFolders()[0]);

    // Flag 2 as the first event: saved at once and named to the listener.
    ASSERT_TRUE(m_Manager.Start("{}", 100, 30));
    ASSERT_TRUE(Queue("{\"b\":1}", CWS::kCloudEventSaveNow));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Listener.m_Started.size(), 1u);
    EXPECT_EQ(ArchivedFolders(), std::vector<std::string>{m_Listener.m_Started[0]});
    EXPECT_TRUE(m_Listener.m_Ready.empty()) << "saved, not closed";
    ASSERT_TRUE(Queue("{\"b\":2}", CWS::kCloudEventSaveNow));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_Listener.m_Started.size(), 1u) << "only the first event names the block";
    // Flags other than 0 stand in front of the text as a decimal number in parentheses, and the
    // second save leaves both events in the file.
    EXPECT_EQ(ReadFile(m_Archive + "/" + m_Listener.m_Started[0] + "/e"), "(2){\"b\":1}\n(2){\"b\":2}\n");
    // Flag 1 closes it.
    ASSERT_TRUE(Queue("{\"b\":3}", CWS::kCloudEventFlush));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Listener.m_Ready.size(), 1u);
    EXPECT_EQ(m_Listener.m_Ready[0].name, m_Listener.m_Started[0]);
    EXPECT_EQ(m_Listener.m_Ready[0].texts.size(), 3u);
    // The flags are 1 | 8 = 9. The bit for the flush still closes the block, and the other bit is
    // kept, as the line "(9)" shows.
    ASSERT_TRUE(Queue("{\"c\":1}", CWS::kCloudEventFlush | 8));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Listener.m_Ready.size(), 2u);
    EXPECT_EQ(ReadFile(m_Archive + "/" + m_Listener.m_Ready[1].name + "/e"), "(9){\"c\":1}\n");
}

TEST_F(SessionEventManagerTest, EventLinesCarryTheirFlagsWhereNeeded)
{
    ASSERT_TRUE(m_Manager.Start("{}", 100, 30));
    ASSERT_TRUE(Queue("first", 0));
    ASSERT_TRUE(Queue("second", 2));
    ASSERT_TRUE(Queue("third", 0));
    // Texts that would read back otherwise get their (0).
    ASSERT_TRUE(Queue("(7)looks flagged", 0));
    // Without its "(0)" this event would be an empty line, which Load skips, and it would be lost.
    // In the same way "(7)looks flagged" would come back as flags 7 and the text "looks flagged".
    ASSERT_TRUE(Queue("", 0));
    // Pausing with true closes the block at once, so no timer or flag is needed here.
    ASSERT_TRUE(m_Manager.Pause(true));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Listener.m_Ready.size(), 1u) << "a paused manager still hands its blocks over";
    const std::vector<std::string> folders = ArchivedFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadFile(m_Archive + "/" + folders[0] + "/e"), "first\n(2)second\nthird\n(0)(7)looks flagged\n(0)\n");
    // And it reads back as it was.
    CWS::DataBlock block;
    block.m_ArchiveFolderPath = m_Archive;
    // Shorter than "first" with its line feed, so Load has to put lines together from several
    // reads.
    char buffer[5];
    ASSERT_TRUE(block.Load(folders[0], buffer, sizeof(buffer)));
    ASSERT_EQ(block.m_Events.size(), 5u);
    const std::pair<std::string, uint32_t> expected[] = {
        {"first", 0}, {"second", 2}, {"third", 0}, {"(7)looks flagged", 0}, {"", 0}};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(block.m_Events[i]->GetText(), expected[i].first);
        EXPECT_EQ(block.m_Events[i]->GetFlags(), expected[i].second);
    }
    EXPECT_EQ(block.m_SessionHeader, "{}");
    // A block just loaded equals its files, so it does not count as changed.
    EXPECT_EQ(block.m_Dirty, 0);
}

// A prefix counts as flags only if the parentheses hold nothing but decimal digits and the number
// fits 32 bits. 4294967295 is the largest that does; with 4294967296 the whole line stays text
// with flags 0, as it does with a sign, a space, no digits or no closing parenthesis. The first
// closing parenthesis ends the prefix, so "(3)x)y" gives flags 3 and the text "x)y".
TEST(DataBlock, LinesOfTheEventsFileLoadAsFlagsAndText)
{
    ScopedFileSystem fileSystem;
    TempFolder folder;
    std::filesystem::create_directories(folder / "b");
    struct Case
    {
        const char* file;
        std::vector<std::pair<std::string, uint32_t>> events;
    };
    const Case cases[] = {
        {"(5)\n", {{"", 5}}},
        {"(x)abc\n", {{"(x)abc", 0}}},
        {"(12)t\n()a\n(7\n(4294967295)m\n(4294967296)n\n(+1)p\n( 1)q\n", {{"t", 12}, {"()a", 0}, {"(7", 0},
          {"m", 4294967295u}, {"(4294967296)n", 0}, {"(+1)p", 0}, {"( 1)q", 0}}},
        // Empty lines add nothing; text after the last line feed is not an event.
        {"\n\na\n\nb\ntail", {{"a", 0}, {"b", 0}}},
        {"a)b\n(3)x)y\n", {{"a)b", 0}, {"x)y", 3}}},
    };
    for (const Case& c : cases)
    {
        WriteFile(folder / "b/e", c.file);
        WriteFile(folder / "b/s", "{}");
        // Read buffers smaller and larger than a line.
        for (size_t bufferSize : {size_t(1), size_t(2), size_t(7), size_t(2048)})
        {
            // A new block for each size, so events from the load before cannot hide a wrong
            // result.
            CWS::DataBlock block;
            block.m_ArchiveFolderPath = folder.Path();
            std::vector<char> buffer(bufferSize);
            ASSERT_TRUE(block.Load("b", buffer.data(), buffer.size())) << c.file;
            std::vector<std::pair<std::string, uint32_t>> events;
            for (CWS::CloudEvent* event : block.m_Events)
                events.emplace_back(event->GetText(), event->GetFlags());
            EXPECT_EQ(events, c.events) << c.file << " buffer " << bufferSize;
        }
    }
}

// An "e" without bytes is refused like a missing one. For "s" the two cases differ: a missing file
// is refused, an empty one gives an empty session header.
TEST(DataBlock, LoadRefusesWhatIsMissingAndTakesAnEmptySessionHeader)
{
    ScopedFileSystem fileSystem;
    TempFolder folder;
    char buffer[64];
    std::filesystem::create_directories(folder / "none");
    std::filesystem::create_directories(folder / "empty");
    WriteFile(folder / "empty/e", "");
    WriteFile(folder / "empty/s", "{}");
    std::filesystem::create_directories(folder / "nosession");
    WriteFile(folder / "nosession/e", "a\n");
    std::filesystem::create_directories(folder / "emptysession");
    WriteFile(folder / "emptysession/e", "a\n");
    WriteFile(folder / "emptysession/s", "");
    CWS::DataBlock block;
    block.m_ArchiveFolderPath = folder.Path();
    EXPECT_FALSE(block.Load("missing", buffer, sizeof(buffer)));
    EXPECT_FALSE(block.Load("none", buffer, sizeof(buffer)));
    EXPECT_FALSE(block.Load("empty", buffer, sizeof(buffer)));
    EXPECT_FALSE(block.Load("nosession", buffer, sizeof(buffer)));
    // The files are the same that load in the next step, so the null buffer alone is the reason
    // for the refusal.
    EXPECT_FALSE(block.Load("emptysession", nullptr, 0));
    ASSERT_TRUE(block.Load("emptysession", buffer, sizeof(buffer)));
    EXPECT_EQ(block.m_SessionHeader, "");
    // The same block went through the refused loads before, so a count of one also shows that
    // nothing they read was left in it.
    EXPECT_EQ(block.m_Events.size(), 1u);
}

// The folder name is the block's id, a dot and eight hex digits from the hash of the session
// header. The clock is fixed so that the id can be worked out here.
TEST(DataBlock, SaveNamesTheFolderByIdAndSessionHashAndChecksItsWrites)
{
    ScopedFileSystem fileSystem;
    TempFolder folder;
    CWS::DataBlock::SetClockFunction([]() -> uint32_t { return 1700000000u; });
    CWS::DataBlock block;
    block.m_ArchiveFolderPath = folder.Path();
    block.m_SessionHeader = "{\"sessionid\":42}";
    EXPECT_FALSE(block.Save()) << "a block without events is not archived";
    CWS::CloudEvent* event = CWS::CloudEvent::Create("{}", 0);
    block.AddEvent(event);
    event->Release();
    // The pointer is still usable after the release only because the block holds the one reference
    // left.
    EXPECT_EQ(event->GetRefCount(), 1) << "the block holds its own reference";
    EXPECT_EQ(block.m_CreationTime, 1700000000u);
    // The creation second is moved up five decimal places and the counter added: a counter of 3
    // would give 170000000000003.
    EXPECT_EQ(block.m_Id, 1700000000ull * 100000 + block.m_CounterValue);
    ASSERT_TRUE(block.Save());
    // The variables are the seeds on entry and the hash on return. These seeds are not the zeros
    // used for the data_block_id header, so the two hashes of one text differ.
    uint64_t hash1 = 0x12345678, hash2 = 0x12345678;
    SpookyHash128(block.m_SessionHeader.data(), block.m_SessionHeader.size(), &hash1, &hash2);
    char expected[64];
    // Only the low 32 bits of the first half of the hash go into the name, padded with zeros to
    // eight digits.
    std::snprintf(expected, sizeof(expected), "%llu.%08x", (unsigned long long)block.m_Id, unsigned(uint32_t(hash1)));
    EXPECT_EQ(block.m_Name, expected);
    EXPECT_EQ(block.m_Dirty, 0);
    EXPECT_EQ(ReadFile(folder / (block.m_Name + "/s")), "{\"sessionid\":42}");
    // An empty session header is archived as an empty "s".
    CWS::DataBlock second;
    second.m_ArchiveFolderPath = folder.Path();
    event = CWS::CloudEvent::Create("{}", 0);
    second.AddEvent(event);
    event->Release();
    ASSERT_TRUE(second.Save());
    EXPECT_TRUE(std::filesystem::exists(folder / (second.m_Name + "/s")));
    EXPECT_NE(second.m_Name, block.m_Name) << "the counter tells blocks of one second apart";
    // The archive folder is a file: the save fails and the block stays dirty.
    CWS::DataBlock third;
    // No folder can be made below a plain file, which gives a save that fails on every platform
    // without changing access rights.
    WriteFile(folder / "plain", "x");
    third.m_ArchiveFolderPath = folder / "plain";
    event = CWS::CloudEvent::Create("{}", 0);
    third.AddEvent(event);
    event->Release();
    EXPECT_FALSE(third.Save());
    EXPECT_EQ(third.m_Dirty, 1);
    // The clock function is shared by all blocks, so the fixed one must not stay in place for
    // later tests.
    CWS::DataBlock::SetClockFunction(nullptr);
}

TEST_F(SessionEventManagerTest, StopWithTwoEventsQueuedAddsBothAndTheLastClosesTheBlock)
{
    ASSERT_TRUE(m_Manager.Start("{}", 100, 30));
    {
        // Keeps queue 0 busy, so both events and the stop are on record before any event is added
        // to a block.
        cloudtest::QueueGate gate(m_Scheduler, 0);
        ASSERT_TRUE(Queue("one"));
        ASSERT_TRUE(Queue("two"));
        // There is no open block to close at this moment, as both events are still waiting. The
        // close is therefore left to the job of the last event, which finds the manager stopped
        // and nothing more pending.
        ASSERT_TRUE(m_Manager.Stop());
        EXPECT_EQ(m_Manager.GetPendingEvents(), 2);
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_Manager.GetPendingEvents(), 0);
    EXPECT_EQ(m_Manager.GetCurrentBlockIndex(), CWS::SessionEventManager::kNoBlock);
    // The manager was stopped when the block closed, so the block is only archived and not handed
    // over.
    EXPECT_TRUE(m_Listener.m_Ready.empty());
    const std::vector<std::string> folders = ArchivedFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadFile(m_Archive + "/" + folders[0] + "/e"), "one\ntwo\n");
    for (int i = 0; i < CWS::SessionEventManager::kBlockCount; ++i)
        EXPECT_EQ(m_Manager.GetBlock(i).m_InUse, 0);
}

// The time before the pause does not count. The block is open for 5 s of its 10 when the pause
// begins, and after the resume at 60 s it is still open at 69.8 and closed by 70.3; with the old 5
// s counted it would have closed at about 65.
TEST_F(SessionEventManagerTest, APauseWithoutFlushKeepsTheBlockAndItsTimerWaitsForTheNextStart)
{
    ASSERT_TRUE(m_Manager.Start("{}", 100, 10));
    ASSERT_TRUE(Queue("before"));
    ASSERT_TRUE(Settle());
    RunFramesUntil(5);
    ASSERT_TRUE(m_Manager.Pause(false));
    ASSERT_TRUE(Queue("paused"));
    ASSERT_TRUE(Settle());
    RunFramesUntil(60);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_Listener.m_Ready.empty());
    EXPECT_NE(m_Manager.GetCurrentBlockIndex(), CWS::SessionEventManager::kNoBlock);
    EXPECT_TRUE(ArchivedFolders().empty());
    // Resumed at 60 s: the timer counts again from there.
    ASSERT_TRUE(m_Manager.Start("{}", 100, 10));
    RunFramesUntil(69.8);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_Listener.m_Ready.empty());
    RunFramesUntil(70.3);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Listener.m_Ready.size(), 1u);
    // The event queued during the pause went into the same block, behind the one from before.
    EXPECT_EQ(m_Listener.m_Ready[0].texts, (std::vector<std::string>{"before", "paused"}));
}

// A block size of 1 makes each event close its own block. The mark set by the listener keeps the
// slot taken, so four events use up the slots.
TEST_F(SessionEventManagerTest, FourBlocksInUseDropTheEvent)
{
    ASSERT_TRUE(m_Manager.Start("{}", 1, 30));
    // The listener keeps every block it is handed, as a busy dispatcher would.
    struct Holder : CWS::IDataProducerListener
    {
        void OnDataBlockStarted(CWS::DataBlock*) override {}
        void OnDataBlockReady(CWS::DataBlock* block) override { block->m_HeldByDispatcher = 1; }
    } holder;
    // The holder lives on the test's stack, so Settle has to see all callbacks through before the
    // test returns.
    m_Manager.SetListener(&holder);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Queue("e" + std::to_string(i)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ArchivedFolders().size(), 4u) << "the fifth event found no free slot";
}
} // namespace
