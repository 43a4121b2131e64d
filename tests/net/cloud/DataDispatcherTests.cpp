// The consumer side against the loopback server: batches of a block in
// order, the request's headers and body, the archive scan, and what a stop or
// a failed batch leaves in the archive for the next start.
#include "CloudTestSupport.h"
#include "core/utility/Hash128.h"
#include "net/cloud/CloudJobScheduler.h"
#include "net/cloud/DataDispatcher.h"
#include "net/cloud/RestService.h"
#include "net/cloud/SessionEventManager.h"
#include "net/cloud/WebRequestJob.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MainQueue.h"
#include "tests/support/ScopedFileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace CWS = QuarnEngine::CloudWebService;
using cloudtest::ReadFile;
using cloudtest::WriteFile;

// The executor polls its request every millisecond of real time here.
void ShortSleep(double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
// A fixed answer, so the executor's reachability check does not depend on the network of the
// machine that runs the tests.
int32_t Reachable() { return 2; }

// One process's worth of the pipeline over one archive folder.
struct Pipeline
{
    // Wired from the bottom up, as each object is given pointers to those set up before it. The
    // dispatcher and the manager are only initialized here; a test starts them itself, which lets
    // it run one without the other.
    explicit Pipeline(const std::string& archive)
    {
        EXPECT_TRUE(scheduler.Start());
        executor.SetSleepFunction(&ShortSleep);
        executor.SetReachabilityFunction(&Reachable);
        EXPECT_TRUE(executor.Initialize(&rest, &scheduler));
        EXPECT_TRUE(dispatcher.Initialize(archive, &executor, buffer, sizeof(buffer), &scheduler));
        EXPECT_TRUE(manager.Initialize(archive, &scheduler));
        manager.SetListener(&dispatcher);
    }
    // The producer stops first, so that it hands over no more blocks, then the dispatcher and the
    // executor it sends through. The scheduler is stopped before the manager and the dispatcher
    // shut down, because their jobs run on its queues.
    ~Pipeline()
    {
        manager.Stop();
        dispatcher.Stop();
        executor.Shutdown();
        scheduler.Stop();
        manager.Shutdown();
        dispatcher.Shutdown();
    }

    // Gives up its own reference whether or not the event was taken; a queued event lives on
    // through the references the manager and its block hold. The answer tells only that the event
    // was accepted, not that it is in a block yet.
    bool Queue(const std::string& text, uint32_t flags = 0)
    {
        CWS::CloudEvent* event = CWS::CloudEvent::Create(text, flags);
        const bool queued = manager.QueueEvent(event);
        event->Release();
        return queued;
    }

    // Members are destroyed in reverse order, so the manager, the dispatcher and the executor go
    // before the scheduler and the service they were given pointers to.
    CWS::CloudJobScheduler scheduler;
    CWS::RestService rest;
    CWS::WebRequestJobExecutor executor;
    CWS::DataDispatcher dispatcher;
    CWS::SessionEventManager manager;
    char buffer[2048];
};

// Computes the id expected in the data_block_id header from the body alone. SpookyHash128 takes
// its seeds from the two hash variables and writes the result over them, so they must be set
// beforehand; here both seeds are 0.
std::string BlockId(const std::string& body)
{
    uint64_t hash1 = 0, hash2 = 0;
    SpookyHash128(body.data(), body.size(), &hash1, &hash2);
    return Hash128ToString(Hash128(hash1, hash2));
}

// Runs a pipeline inside a started host over an archive folder in a temp folder. The pipeline is
// held by pointer, so a test can end one and start another over the same archive, as a restart of
// the process would.
class DataDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder), &error), nullptr) << error;
        m_Archive = m_Folder / "ArchivedEvents";
        std::filesystem::create_directories(m_Archive);
    }
    // The pipeline goes while the host is still up, because its stop and shutdown calls may still
    // need what the host provides.
    void TearDown() override
    {
        m_Pipeline.reset();
        ios::Host::Shutdown();
    }

    void NewPipeline()
    {
        // The old pipeline must be gone before the new one is built. The assignment below would
        // construct the new one first, and for a moment two pipelines would work on one archive.
        m_Pipeline.reset();
        m_Pipeline = std::make_unique<Pipeline>(m_Archive);
    }

    CWS::DispatcherConfig Config(const LoopbackHttpServer& server, uint32_t perRequest) const
    {
        CWS::DispatcherConfig config;
        config.m_EventsPerRequest = perRequest;
        config.m_URL = server.URL("/events");
        return config;
    }

    // Sorted, since a directory iterator gives its entries in no fixed order. Plain files are
    // listed as well as folders, which is how a stray file shows up in the results.
    std::vector<std::string> ArchivedFolders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Archive))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Pumps the main queue (where the transfers report) until the condition
    // holds and the dispatcher is idle.
    template<class Condition>
    bool PumpUntilIdleAnd(Condition condition)
    {
        // The condition is asked again and again, so it must bear repeated calls. Idleness is
        // asked only once the condition holds, and both must be true in the same pass.
        return PumpMainQueueUntil([&] { return condition() && m_Pipeline->dispatcher.IsIdle(); }, 60);
    }

    static std::vector<std::string> Bodies(const LoopbackHttpServer& server)
    {
        std::vector<std::string> bodies;
        for (const LoopbackHttpServer::Request& request : server.Requests())
            bodies.push_back(request.body);
        return bodies;
    }

    ScopedFileSystem m_FileSystem;
    TempFolder m_Folder;
    std::string m_Archive;
    std::unique_ptr<Pipeline> m_Pipeline;
};

// The block size is 5, so the fifth event closes the block without a flush. At two events a
// request it goes out as 2 + 2 + 1, which makes three requests.
TEST_F(DataDispatcherTest, ABlockGoesOutInBatchesInOrderWithItsHeadersThenItsFolderIsDeleted)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); }, 16, 60);
    NewPipeline();
    // The dispatcher sets Accept and Content-Type itself, so these two client values must not
    // reach the server, while X-Extra passes through unchanged.
    const CWS::HeaderMap clientHeaders = {{"Accept", "text/html"}, {"Content-Type", "text/plain"}, {"X-Extra", "1"}};
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 2), clientHeaders));
    // Starting a running dispatcher answers true again, and the count of three requests below
    // shows that it sends nothing twice.
    EXPECT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 2), clientHeaders));
    ASSERT_TRUE(m_Pipeline->manager.Start("{\"sid\":1}", 5, 30));
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(m_Pipeline->Queue("{\"n\":" + std::to_string(i) + "}"));
    // Waits for the folder to go as well as for the requests, as the server counts the last
    // request before its answer can lead to the deletion.
    ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 3 && ArchivedFolders().empty(); }));
    const std::vector<std::string> expected = {
        "{\"header\":{\"sid\":1},\"events\":[{\"n\":1},{\"n\":2}]}",
        "{\"header\":{\"sid\":1},\"events\":[{\"n\":3},{\"n\":4}]}",
        "{\"header\":{\"sid\":1},\"events\":[{\"n\":5}]}",
    };
    EXPECT_EQ(Bodies(server), expected);
    for (const LoopbackHttpServer::Request& request : server.Requests())
    {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/events");
        EXPECT_EQ(request.Header("Accept"), "*/*");
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_EQ(request.Header("X-Extra"), "1");
        // The id is computed anew from the body the server received, so this also checks that the
        // hash was taken over exactly the bytes sent.
        EXPECT_EQ(request.Header("data_block_id"), BlockId(request.body));
    }
    // The producer's slot is free again.
    for (int i = 0; i < CWS::SessionEventManager::kBlockCount; ++i)
        EXPECT_EQ(m_Pipeline->manager.GetBlock(i).m_InUse, 0);
}

// Folder 1 has no "e" and is deleted without a request. Folder 2 has two events with flags 2 and
// empty texts, and an empty "s"; it is still sent. Folder 3 is an ordinary block. The plain file
// is neither sent nor deleted.
TEST_F(DataDispatcherTest, TheArchiveScanDeletesUnreadableFoldersAndSendsTheRest)
{
    std::filesystem::create_directories(m_Archive + "/1.00000000");
    WriteFile(m_Archive + "/1.00000000/s", "{}");
    std::filesystem::create_directories(m_Archive + "/2.00000000");
    WriteFile(m_Archive + "/2.00000000/e", "(2)\n(2)\n");
    WriteFile(m_Archive + "/2.00000000/s", "");
    std::filesystem::create_directories(m_Archive + "/3.00000000");
    WriteFile(m_Archive + "/3.00000000/e", "{\"k\":1}\n");
    WriteFile(m_Archive + "/3.00000000/s", "{\"h\":2}");
    WriteFile(m_Archive + "/stray-file", "not a block");
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); }, 16, 60);
    NewPipeline();
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 10), CWS::HeaderMap()));
    ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 2 && ArchivedFolders().size() == 1; }));
    // No session header: no header key and no comma; empty texts: [].
    const std::vector<std::string> expected = {"{\"events\":[]}", "{\"header\":{\"h\":2},\"events\":[{\"k\":1}]}"};
    EXPECT_EQ(Bodies(server), expected);
    EXPECT_EQ(ArchivedFolders(), std::vector<std::string>{"stray-file"});
}

// Two archived events and two requests show that a count of one is in effect after the 0 was
// refused.
TEST_F(DataDispatcherTest, AConfigurationOfNoEventsPerRequestKeepsThePreviousCountAndLosesNoEvent)
{
    std::filesystem::create_directories(m_Archive + "/1.00000000");
    WriteFile(m_Archive + "/1.00000000/e", "{\"k\":1}\n{\"k\":2}\n");
    WriteFile(m_Archive + "/1.00000000/s", "{}");
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); }, 16, 60);
    NewPipeline();
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 0), CWS::HeaderMap()));
    ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 2 && ArchivedFolders().empty(); }));
    const std::vector<std::string> expected = {"{\"header\":{},\"events\":[{\"k\":1}]}",
                                               "{\"header\":{},\"events\":[{\"k\":2}]}"};
    EXPECT_EQ(Bodies(server), expected) << "one event a request, the count before the refused one";
}

TEST_F(DataDispatcherTest, ALaterRunSendsWhatAnEarlierOneLeftAndTheSameBatchKeepsItsId)
{
    // First run: the dispatcher never starts, so the block stays archived.
    NewPipeline();
    ASSERT_TRUE(m_Pipeline->manager.Start("{\"sid\":7}", 100, 30));
    ASSERT_TRUE(m_Pipeline->Queue("{\"a\":1}"));
    ASSERT_TRUE(m_Pipeline->Queue("{\"a\":2}", CWS::kCloudEventFlush));
    // The flush flag closes the block on queue 0; the drain makes sure that this has happened
    // before the pipeline is torn down.
    ASSERT_TRUE(cloudtest::Drain(m_Pipeline->scheduler, 0));
    m_Pipeline.reset();
    ASSERT_EQ(ArchivedFolders().size(), 1u);
    // A run deletes the block it has sent, so a copy is kept to give the second run the same
    // archive.
    const std::string kept = m_Folder / "kept";
    std::filesystem::copy(m_Archive, kept, std::filesystem::copy_options::recursive);

    std::vector<std::string> ids;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        if (run == 1)
        {
            // Run 0 emptied the archive; the copy brings back the block under its old folder name.
            std::filesystem::remove_all(m_Archive);
            std::filesystem::copy(kept, m_Archive, std::filesystem::copy_options::recursive);
        }
        LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); }, 16,
                                  60);
        NewPipeline();
        ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 10), CWS::HeaderMap()));
        ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 1 && ArchivedFolders().empty(); }));
        const LoopbackHttpServer::Request request = server.Requests()[0];
        EXPECT_EQ(request.body, "{\"header\":{\"sid\":7},\"events\":[{\"a\":1},{\"a\":2}]}");
        ids.push_back(request.Header("data_block_id"));
        m_Pipeline.reset();
    }
    // Each run has its own server and pipeline, so equal ids show that the id depends on the batch
    // and not on the run. This lets a receiver recognise a batch that is sent twice.
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(ids[0].size(), 32u);
}

// Four events at two a request make two batches. The server holds its answer to the first, so the
// stop falls between them.
TEST_F(DataDispatcherTest, AStopWhileABatchIsInFlightSavesTheRestOfTheBlockBack)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    LoopbackHttpServer server(
        [&](const LoopbackHttpServer::Request&) {
            entered = true;
            // The wait is bounded at 20000 sleeps of 1 ms, so a test that fails before it sets
            // release does not hang the server.
            for (int i = 0; i < 20000 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return LoopbackHttpServer::Response();
        },
        16, 60);
    NewPipeline();
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 2), CWS::HeaderMap()));
    ASSERT_TRUE(m_Pipeline->manager.Start("{}", 4, 30));
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(m_Pipeline->Queue("{\"n\":" + std::to_string(i) + "}"));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return entered.load(); }, 60));
    // The stop is accepted while batch {1, 2} is still out; a second stop is refused.
    ASSERT_TRUE(m_Pipeline->dispatcher.Stop());
    EXPECT_FALSE(m_Pipeline->dispatcher.Stop());
    release = true;
    std::vector<std::string> folders;
    // Waits for the content of "e" and not only for a folder, because the block was archived with
    // all four events before. The rewritten file holds 3 and 4 only: the batch answered after the
    // stop counts as sent and must not go out again.
    ASSERT_TRUE(PumpUntilIdleAnd([&] {
        folders = ArchivedFolders();
        return folders.size() == 1 && ReadFile(m_Archive + "/" + folders[0] + "/e") == "{\"n\":3}\n{\"n\":4}\n";
    }));
    EXPECT_EQ(server.RequestCount(), 1u);
    // Started again, it sends the rest from the archive.
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 2), CWS::HeaderMap()));
    ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 2 && ArchivedFolders().empty(); }));
    EXPECT_EQ(server.Requests()[1].body, "{\"header\":{},\"events\":[{\"n\":3},{\"n\":4}]}");
}

// The dispatcher has heard of the block as one being written, but a stopped manager does not
// report it as ready. The later start must therefore find it in the archive although it knew the
// name before.
TEST_F(DataDispatcherTest, ABlockClosedAfterTheProducerStoppedIsSentByALaterStart)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); }, 16, 60);
    NewPipeline();
    ASSERT_TRUE(m_Pipeline->manager.Start("{}", 100, 30));
    // Archived at once while open: the dispatcher knows it as being written.
    ASSERT_TRUE(m_Pipeline->Queue("{\"d\":1}", CWS::kCloudEventSaveNow));
    ASSERT_TRUE(cloudtest::Drain(m_Pipeline->scheduler, 0));
    {
        // The pause's close runs only after the stop.
        cloudtest::QueueGate gate(m_Pipeline->scheduler, 0);
        // The close is scheduled behind the gate on queue 0, so when it runs the manager is
        // already stopped. The gate opens at the end of this scope, and the drain below waits for
        // the close.
        ASSERT_TRUE(m_Pipeline->manager.Pause(true));
        ASSERT_TRUE(m_Pipeline->manager.Stop());
    }
    ASSERT_TRUE(cloudtest::Drain(m_Pipeline->scheduler, 0));
    ASSERT_EQ(ArchivedFolders().size(), 1u);
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 10), CWS::HeaderMap()));
    ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 1 && ArchivedFolders().empty(); }));
    EXPECT_EQ(server.Requests()[0].body, "{\"header\":{},\"events\":[{\"d\":1}]}");
}

TEST_F(DataDispatcherTest, AFailedBatchPutsItsBlockBackAndTheNextStartSendsIt)
{
    // Atomic, because the test changes it while the server's handler may read it on another
    // thread.
    std::atomic<int> status{500};
    LoopbackHttpServer server(
        [&](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            response.status = status.load();
            response.reason = status.load() == 200 ? "OK" : "Internal Server Error";
            return response;
        },
        16, 60);
    NewPipeline();
    // No retry delays: the server error ends the job as failed.
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 10), CWS::HeaderMap()));
    ASSERT_TRUE(m_Pipeline->manager.Start("{}", 2, 30));
    ASSERT_TRUE(m_Pipeline->Queue("{\"x\":1}"));
    ASSERT_TRUE(m_Pipeline->Queue("{\"x\":2}"));
    ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 1; }));
    // Queue 1 is drained before queue 0, so that work a job of queue 1 passes on to queue 0 has
    // run as well when the files are checked.
    ASSERT_TRUE(cloudtest::Drain(m_Pipeline->scheduler, 1));
    ASSERT_TRUE(cloudtest::Drain(m_Pipeline->scheduler, 0));
    EXPECT_TRUE(m_Pipeline->dispatcher.IsIdle());
    std::vector<std::string> folders = ArchivedFolders();
    ASSERT_EQ(folders.size(), 1u);
    // The failed batch took no events out of the block, so both are still in the file.
    EXPECT_EQ(ReadFile(m_Archive + "/" + folders[0] + "/e"), "{\"x\":1}\n{\"x\":2}\n");
    for (int i = 0; i < CWS::SessionEventManager::kBlockCount; ++i)
        EXPECT_EQ(m_Pipeline->manager.GetBlock(i).m_InUse, 0) << "the producer's slot is free again";
    status = 200;
    // The failure left the dispatcher started, so this stop still answers true. The new start then
    // reads the block from the archive and sends it under the same block folder.
    ASSERT_TRUE(m_Pipeline->dispatcher.Stop());
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 10), CWS::HeaderMap()));
    ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 2 && ArchivedFolders().empty(); }));
    EXPECT_EQ(server.Requests()[1].body, "{\"header\":{},\"events\":[{\"x\":1},{\"x\":2}]}");
}
} // namespace

namespace
{
// The batch in flight keeps the URL, headers and count it was built with. Of four events the first
// two go out together under the first configuration, the other two singly under the second, which
// makes 2 + 1 + 1 and three requests.
TEST_F(DataDispatcherTest, AStartDuringTheLastBatchOfAStopTakesItsConfigurationFromTheNextBatchOn)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    LoopbackHttpServer server(
        [&](const LoopbackHttpServer::Request&) {
            entered = true;
            for (int i = 0; i < 20000 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return LoopbackHttpServer::Response();
        },
        16, 60);
    NewPipeline();
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(Config(server, 2), {{"X-Run", "first"}}));
    ASSERT_TRUE(m_Pipeline->manager.Start("{}", 4, 30));
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(m_Pipeline->Queue("{\"n\":" + std::to_string(i) + "}"));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return entered.load(); }, 60));
    ASSERT_TRUE(m_Pipeline->dispatcher.Stop());
    CWS::DispatcherConfig second = Config(server, 1);
    second.m_URL = server.URL("/v2");
    // Comes before the held answer is released, so the dispatcher is started again while its stop
    // is not yet complete.
    ASSERT_TRUE(m_Pipeline->dispatcher.Start(second, {{"X-Run", "second"}}));
    release = true;
    ASSERT_TRUE(PumpUntilIdleAnd([&] { return server.RequestCount() == 3 && ArchivedFolders().empty(); }));
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    const std::pair<const char*, const char*> expected[] = {
        {"/events", "{\"header\":{},\"events\":[{\"n\":1},{\"n\":2}]}"},
        {"/v2", "{\"header\":{},\"events\":[{\"n\":3}]}"},
        {"/v2", "{\"header\":{},\"events\":[{\"n\":4}]}"},
    };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(requests[i].target, expected[i].first);
        EXPECT_EQ(requests[i].body, expected[i].second);
        EXPECT_EQ(requests[i].Header("X-Run"), i == 0 ? "first" : "second");
    }
}

TEST_F(DataDispatcherTest, TheRestServiceMakesAGetWithoutBodyAndReadsTheEnginesHeaderText)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            response.status = 404;
            response.reason = "Not Found";
            response.headers = {{"content-type", "text/plain"}};
            response.body = "missing";
            return response;
        },
        4, 60);
    CWS::RestService rest;
    EXPECT_FALSE(rest.IsDone()) << "no request";
    // Starts at 7 so that the check for 0 shows that the call writes the length even when there is
    // no response.
    uint64_t length = 7;
    EXPECT_EQ(rest.GetResponse(&length), nullptr);
    EXPECT_EQ(length, 0u);
    CWS::HeaderMap headers;
    int status = 0;
    EXPECT_FALSE(rest.ParseResponse(&headers, &status));
    EXPECT_TRUE(rest.IsTransferFinished()) << "no request: nothing arrives";
    // A null body of length 0 is what makes the request a GET.
    ASSERT_TRUE(rest.Start(server.URL("/file"), {{"If-None-Match", "\"t\""}}, nullptr, 0));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return rest.IsDone(); }, 60));
    // The error status made it done; the body is read once it is all in.
    ASSERT_TRUE(PumpMainQueueUntil([&] { return rest.IsTransferFinished(); }, 60));
    EXPECT_TRUE(rest.ParseResponse(&headers, &status));
    EXPECT_EQ(status, 404);
    std::string value;
    // The server sent "content-type", so the lookup must not depend on the case of the name.
    EXPECT_TRUE(CWS::FindHeader(headers, "Content-Type", &value));
    EXPECT_EQ(value, "text/plain");
    const uint8_t* bytes = rest.GetResponse(&length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size_t(length)), "missing");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].Header("If-None-Match"), "\"t\"");
    rest.Close();
    // Close brings the service back to the state it had before its first request.
    EXPECT_FALSE(rest.IsDone());
}
} // namespace
