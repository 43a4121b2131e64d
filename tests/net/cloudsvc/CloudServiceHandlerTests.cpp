// The cloud web services manager and the analytics service handler: the
// handler map and update list, the service folders, the service files, the
// header pairs and the service-file downloads against the loopback server.
#include "core/utility/PlayerLoopCallbacks.h"
#include "files/ApplicationFolders.h"
#include "net/CloudServiceHandlerBehaviour.h"
#include "net/CloudWebServicesManager.h"
#include "files/PlayerSettings.h"
#include "game/services/AnalyticsLogger.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/analytics/CloudService.h"
#include "scriptapi/analytics/AnalyticsSession.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "net/ServiceSettings.h"
#include "platform/ios/FileManager.h"
#include "platform/plugins/cloudservice/AnalyticsServiceStandIn.h"
#include "tests/scripting/behaviour/BehaviourTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MainQueue.h"
#include "tests/support/ScopedFileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>
#include <atomic>
#include <iterator>
#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cloudsvctest
{
namespace CWS = QuarnEngine::CloudWebService;

// What the download callbacks received, in order.
struct Delivery
{
    std::string fileName;
    std::string entityTag;
    // True only when the body replaced the service file. A matching entity tag or a 404 delivers
    // false and leaves the file as it was.
    bool saved;
    // The server's HTTP status, handed on even when nothing was saved: a matching tag still
    // arrives as 200 with saved false.
    int32_t status;
};
struct Deliveries
{
    // Static because the runtime creates the receiver and the tests keep only an opaque pointer to
    // it. The fixture clears the list in SetUp and TearDown, so a test can index its deliveries
    // from 0.
    static inline std::vector<Delivery> received;
};

struct DownloadReceiver : mrt::Object
{
    void OnDownloaded(mrt::String* fileName, mrt::String* entityTag, bool saved, int32_t status)
    {
        // Both managed strings are copied into C++ strings during the call, so the record does not
        // depend on them surviving a later collection.
        Deliveries::received.push_back({ScriptingStringToCpp(fileName), ScriptingStringToCpp(entityTag), saved, status});
    }
};
MRT_CLASS(DownloadReceiver, mrt::Object, "CloudTests.dll", "CloudTests", "DownloadReceiver")
{
    // The text here is the name the tests hand to SaveFileFromServer as the callback, so the two
    // have to stay equal.
    c.Method<&DownloadReceiver::OnDownloaded>("OnDownloaded");
}

namespace
{
// Ignores the interval asked for and sleeps one real millisecond, so the executor's polling does
// not hold the tests up.
void ShortSleep(double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
// A constant answer, so that the outcome of a test does not depend on the network state of the
// machine it runs on.
int32_t Reachable() { return 2; }

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the bytes comparable one for one. A file that cannot be opened gives an
    // empty string, which lets a waiting condition poll a file before it has been written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Has to equal the name the session gives its tracker object: TearDown finds leftovers by it, and
// the unsupported-platform test proves absence by it.
const char* const kTrackerName = "QuarnAnalyticsTracker";

class CloudServiceHandlerTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // Taken before the manager is produced, so that TearDown can put back whatever callback
        // the slot held; the table is shared by the whole process.
        m_PreviousSlot = GetPlayerLoopCallbacks().slots[CloudWebServicesManager::kPlayerLoopSlot];
        std::string error;
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder), &error), nullptr) << error;
        RegisterAllInternalCalls();
        m_Manager = Produce<CloudWebServicesManager>();
        // Code such as CloudService::GetAnalyticsCloudService takes no manager argument. With this
        // entry set, the handler it creates turns up in m_Manager, where the tests look for it.
        SetManagerInTable(kCloudWebServicesManagerSlot, m_Manager);
        Deliveries::received.clear();
    }
    void TearDown() override
    {
        // The session goes first, while the handler and the manager it works through still exist.
        // Destroying it also takes its handler off the application's log callback.
        QuarnEngine::Analytics::AnalyticsSession::DestroyInstance();
        QuarnEngine::Analytics::SetAnalyticsClock(nullptr);
        // Each pass destroys the object it found, so the next search finds another or none. The
        // loop therefore copes with no tracker as well as with several.
        while (Object* tracker = scenetest::FindNamedObject(ClassID::GameObject, kTrackerName))
            DestroyNow(*static_cast<Quarn::GameObject*>(tracker));
        // FindServiceHandler only looks up, where GetServiceHandler would create a handler just to
        // have it destroyed. Destroying the game object shuts the handler down and takes it out of
        // the manager's map and update list, so it has to happen before the manager leaves the
        // table.
        if (CloudServiceHandlerBehaviour* handler = m_Manager->FindServiceHandler(1))
            DestroyNow(*handler->GetGameObjectPtr());
        SetManagerInTable(kCloudWebServicesManagerSlot, nullptr);
        GetPlayerLoopCallbacks().slots[CloudWebServicesManager::kPlayerLoopSlot] = m_PreviousSlot;
        // The documents folder is found once per process: what a test made
        // there goes with it.
        const std::string documents = GetPersistentDataPath();
        // With an empty path the next line would name "/Quarn" at the root of the file system.
        if (!documents.empty())
            std::filesystem::remove_all(documents + "/Quarn");
        ios::Host::Shutdown();
        // Read again once the host is down, so that the endpoints a test loaded through its own
        // host profile do not carry over into the next test, which may count on having none.
        LoadServiceSettings();
        Deliveries::received.clear();
        BehaviourTest::TearDown();
    }

    // The analytics handler, initialised with the project id, its executor
    // polling every millisecond of real time.
    CloudServiceHandlerBehaviour* Initialised(const std::string& projectId = "p1")
    {
        // The first call creates the handler and later ones return the same object, so a test may
        // already have asked for it before coming here.
        CloudServiceHandlerBehaviour* handler = m_Manager->GetServiceHandler(1);
        // Both functions are set before Initialize, so the executor has them by the time the
        // handler starts to work.
        handler->GetExecutor().SetSleepFunction(&ShortSleep);
        handler->GetExecutor().SetReachabilityFunction(&Reachable);
        // ASSERT_TRUE cannot be used in a function that returns a value. A refusal is recorded and
        // the test goes on with a handler that is not initialised.
        EXPECT_TRUE(handler->Initialize(projectId));
        return handler;
    }

    // Runs the cloud services slot as the player loop does, and the host's
    // queue where the transfers report, until the condition holds.
    template<class Condition>
    bool UpdateUntil(Condition condition)
    {
        // The slot runs inside the condition, so each pass of the pump makes one cloud services
        // update and then looks at the result. A bare PumpMainQueueUntil lets transfers progress
        // but leaves their callbacks undelivered; several tests use that difference to catch a
        // download between its request and its delivery.
        return PumpMainQueueUntil(
            [&] {
                GetPlayerLoopCallbacks().slots[CloudWebServicesManager::kPlayerLoopSlot]();
                return condition();
            },
            60);
    }

    static ScriptingObjectPtr NewReceiver()
    {
        // The result can be passed straight on without being kept: what the receiver gets is read
        // from Deliveries, not from the object.
        return reinterpret_cast<ScriptingObjectPtr>(mrt::ObjectNew(mrt::GetClass<DownloadReceiver>()));
    }

    // Declared before m_Folder and so destroyed after it, because members are destroyed in reverse
    // order.
    ScopedFileSystem m_FileSystem;
    TempFolder m_Folder;
    CloudWebServicesManager* m_Manager = nullptr;
    PlayerLoopCallback m_PreviousSlot = nullptr;
};

TEST_F(CloudServiceHandlerTest, OnlyTheAnalyticsTypeIsCreatedAndOnlyOnceOnAHiddenGameObject)
{
    EXPECT_EQ(GetPlayerLoopCallbacks().slots[CloudWebServicesManager::kPlayerLoopSlot] != nullptr, true);
    // A type that is not supported gives null and leaves no entry in the map, which the count of 0
    // below confirms.
    EXPECT_EQ(m_Manager->GetServiceHandler(2), nullptr);
    EXPECT_EQ(m_Manager->GetHandlerCount(), 0u);

    CloudServiceHandlerBehaviour* first = m_Manager->GetServiceHandler(1);
    ASSERT_NE(first, nullptr);
    // The second request must return the first handler, and the count stays at 1; a second handler
    // would share the same service folder.
    EXPECT_EQ(m_Manager->GetServiceHandler(1), first);
    EXPECT_EQ(m_Manager->GetHandlerCount(), 1u);
    Quarn::GameObject* gameObject = first->GetGameObjectPtr();
    ASSERT_NE(gameObject, nullptr);
    // The session's tracker object is expected to carry the same flags.
    EXPECT_EQ(gameObject->GetHideFlags(), 61);
    EXPECT_EQ(first->GetServiceType(), 1);
    EXPECT_EQ(first->GetRootFolderName(), "Cloud");
    EXPECT_FALSE(first->IsInitialized());
    // Not initialised: not in the update list, and operations refuse.
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 0u);
    EXPECT_FALSE(first->SaveFile("f", "x"));
    // The address is only a well-formed text: the refusal comes from the missing initialisation,
    // before a transfer could matter.
    EXPECT_FALSE(first->SaveFileFromServer("f", "http://127.0.0.1:1/", {}, nullptr, ""));
}

TEST_F(CloudServiceHandlerTest, InitialisingBuildsEveryMissingFolderLevelOnceAndRefusesFolderNamesThatLeave)
{
    const std::string documents = GetPersistentDataPath();
    ASSERT_FALSE(documents.empty());
    // Without this precondition the directory check further down could pass on folders left by
    // another test, which is why TearDown removes the tree.
    ASSERT_FALSE(std::filesystem::exists(documents + "/Quarn"));

    CloudServiceHandlerBehaviour* handler = m_Manager->GetServiceHandler(1);
    // The project id becomes exactly one folder level. An empty id or "." would drop that level,
    // ".." would climb out of the Quarn folder, and a separator would add levels. The backslash is
    // refused too, although it is an ordinary file name character on this platform.
    for (const char* bad : {"", "..", ".", "a/b", "a\\b", "../p1"})
        EXPECT_FALSE(handler->Initialize(bad)) << bad;
    // The explicit length of 3 keeps the null byte in the string; built from the literal alone it
    // would be plain "p" and pass. A C path function would stop at the null, so the checked name
    // and the folder made would differ.
    EXPECT_FALSE(handler->Initialize(std::string("p\0x", 3)));
    // Every refusal above came before any folder was created, including the common parent.
    EXPECT_FALSE(std::filesystem::exists(documents + "/Quarn"));

    handler = Initialised("p1");
    // Below the documents folder this path needs Quarn, p1 and Analytics, and the archive folder
    // needs one more. None of the four existed, so a single Initialize had to make each level in
    // turn.
    EXPECT_EQ(handler->GetServiceFolderPath(), documents + "/Quarn/p1/Analytics");
    EXPECT_EQ(handler->GetArchiveFolderPath(), documents + "/Quarn/p1/Analytics/ArchivedEvents");
    EXPECT_TRUE(std::filesystem::is_directory(documents + "/Quarn/p1/Analytics/ArchivedEvents"));
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 1u);
    // Initialising prepares the event manager but does not run it: events are taken only after a
    // separate start.
    EXPECT_EQ(handler->GetEventManager().GetState(), CWS::SessionEventManager::kStopped);

    // A second Initialize is refused and leaves the first project in place, with no duplicate in
    // the update list. Changing the project needs a Shutdown first.
    EXPECT_FALSE(handler->Initialize("p2"));
    EXPECT_EQ(handler->GetProjectId(), "p1");
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 1u);
}

TEST_F(CloudServiceHandlerTest, HeaderPairsDropAnOddLastElementAndALaterNameWins)
{
    struct Case
    {
        // A flat list: name, value, name, value. The managed side passes headers in this form as
        // well.
        std::vector<std::string> pairs;
        CloudServiceHandlerBehaviour::HeaderMap expected;
    };
    // {"A","1","B"} leaves B without a value, so B is dropped. {"A","1","A","2"} ends as one
    // entry, because the second value overwrites the first. An empty value is still a value:
    // {"A",""} stays in the map, and only a missing one is dropped.
    const Case cases[] = {
        {{}, {}},
        {{"A", "1", "B"}, {{"A", "1"}}},
        {{"A", "1", "A", "2"}, {{"A", "2"}}},
        {{"A", "", "B", "2"}, {{"A", ""}, {"B", "2"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudServiceHandlerBehaviour::HeadersFromPairs(c.pairs), c.expected) << c.pairs.size();

    CloudServiceHandlerBehaviour* handler = Initialised();
    CWS::DispatcherConfig config;
    config.m_EventsPerRequest = 7;
    config.m_URL = "http://127.0.0.1:1/events";
    config.m_RetryDelays = {1, 2};
    // Three elements make one pair and one leftover, so the same rule as in the table above has to
    // hold on the way to the dispatcher.
    EXPECT_TRUE(handler->StartEventDispatcher(config, {"X-Dev", "yes", "dangling"}));
    EXPECT_EQ(handler->GetDispatcherHeaders(), (CloudServiceHandlerBehaviour::HeaderMap{{"X-Dev", "yes"}}));
    EXPECT_EQ(handler->GetDispatcherConfig().m_EventsPerRequest, 7u);
    EXPECT_EQ(handler->GetDispatcherConfig().m_RetryDelays, (std::vector<uint32_t>{1, 2}));
    config.m_RetryDelays.clear();
    // Stopped and started again with no delays and no headers: the second start has to replace
    // what the first one set. Merging would leave {1, 2} and X-Dev behind.
    handler->GetDispatcher().Stop();
    EXPECT_TRUE(handler->StartEventDispatcher(config, {}));
    EXPECT_TRUE(handler->GetDispatcherConfig().m_RetryDelays.empty());
    EXPECT_TRUE(handler->GetDispatcherHeaders().empty());
}

TEST_F(CloudServiceHandlerTest, ServiceFilesRoundTripAndOnlyPlainNamesReachTheServiceFolder)
{
    CloudServiceHandlerBehaviour* handler = Initialised();
    std::string text;
    EXPECT_FALSE(handler->RestoreFile("never", &text));
    // The last two bytes are one character in UTF-8. They have to come back unchanged, so the text
    // may not pass through a narrower encoding on its way to the file or back.
    EXPECT_TRUE(handler->SaveFile("values", "{\"a\":1}\xc3\xa9"));
    ASSERT_TRUE(handler->RestoreFile("values", &text));
    EXPECT_EQ(text, "{\"a\":1}\xc3\xa9");
    // One byte goes over a file of nine. A write that did not replace the whole content would
    // leave the tail of the old text after the "b".
    EXPECT_TRUE(handler->SaveFile("values", "b"));
    ASSERT_TRUE(handler->RestoreFile("values", &text));
    EXPECT_EQ(text, "b");
    // An empty file restores as nothing.
    EXPECT_TRUE(handler->SaveFile("empty", ""));
    // A caller therefore cannot tell an empty file from a missing one by the result alone.
    EXPECT_FALSE(handler->RestoreFile("empty", &text));
    // A directory in the way is not a service file.
    EXPECT_FALSE(handler->SaveFile("ArchivedEvents", "x"));

    // The names follow the rule for project ids, and all three operations that take a name have to
    // apply it. For the download this means refusing before a request is made.
    for (const char* bad : {"", "..", "../outside", "a/b", "a\\b"})
    {
        EXPECT_FALSE(handler->SaveFile(bad, "x")) << bad;
        EXPECT_FALSE(handler->RestoreFile(bad, &text)) << bad;
        EXPECT_FALSE(handler->SaveFileFromServer(bad, "http://127.0.0.1:1/", {}, nullptr, "")) << bad;
    }
    // From the service folder, "../outside" would land one level up, in the project's folder, so
    // that is where the test looks for a stray file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(handler->GetServiceFolderPath()).parent_path() / "outside"));
}

// The fault hook is a plain function pointer and cannot capture anything, so the path goes in and
// the observed content comes out through these globals. The path has to be set before the hook is
// installed.
std::string g_ServiceFile;
std::string g_ServiceFileDuringWrite;
// Stands for a kill after the new copy is written and before it is in place.
bool KilledBeforeTheRename(const std::string&, std::string* error)
{
    // Reads the real target, not the new copy, at the moment the new copy is complete. Finding the
    // old text here proves that the write does not touch the target in place.
    std::ifstream in(g_ServiceFile, std::ios::binary);
    g_ServiceFileDuringWrite.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *error = "killed";
    // True makes the write fail with the error text, so SaveFile reports false and the rename does
    // not happen.
    return true;
}

TEST_F(CloudServiceHandlerTest, AServiceFileIsReplacedWholeAndAnInterruptedWriteKeepsThePreviousCopy)
{
    CloudServiceHandlerBehaviour* handler = Initialised();
    ASSERT_TRUE(handler->SaveFile("values", "{\"userid\":\"first\"}"));
    g_ServiceFile = handler->GetServiceFolderPath() + "/values";
    // The hook applies to the whole process, so it is installed for one call and removed before
    // anything is checked; the result waits in a local until then. Left in place, it would make
    // the later SaveFile fail as well.
    ios::SetAtomicWriteFaultForTests(&KilledBeforeTheRename);
    const bool saved = handler->SaveFile("values", "{\"userid\":\"second\"}");
    ios::SetAtomicWriteFaultForTests(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(g_ServiceFileDuringWrite, "{\"userid\":\"first\"}") << "the previous copy stays readable while writing";
    std::string text;
    ASSERT_TRUE(handler->RestoreFile("values", &text));
    EXPECT_EQ(text, "{\"userid\":\"first\"}");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(handler->GetServiceFolderPath()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before being
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ArchivedEvents", "values"})) << "no partial copy stays";
    // The failed attempt leaves nothing that blocks the next one: the same save now goes through.
    EXPECT_TRUE(handler->SaveFile("values", "{\"userid\":\"second\"}"));
    ASSERT_TRUE(handler->RestoreFile("values", &text));
    EXPECT_EQ(text, "{\"userid\":\"second\"}");
}

TEST_F(CloudServiceHandlerTest, ADownloadIsSavedUnlessItsEntityTagMatchesOrItsStatusIsNotASuccess)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Response response;
            if (request.target == "/missing")
            {
                response.status = 404;
                response.reason = "Not Found";
                response.body = "error page";
                return response;
            }
            // The server does not look at the request's tag: it answers 200 with the full body and
            // the tag "x" each time. Whether the body is saved is therefore decided by the
            // handler, which compares the two tags itself.
            response.headers.push_back({"ETag", "x"});
            response.body = "{\"config\":1}";
            return response;
        },
        16, 60);
    CloudServiceHandlerBehaviour* handler = Initialised();
    const std::string path = handler->GetServiceFolderPath() + "/config";
    // Known content, so that a skipped save can be told from a save: the file keeps "old" in one
    // case and holds the JSON in the other.
    ASSERT_TRUE(handler->SaveFile("config", "old"));

    ScriptingObjectPtr receiver = NewReceiver();
    // The request names the header in upper case with the same tag.
    ASSERT_TRUE(handler->SaveFileFromServer("config", server.URL("/config"), {"IF-NONE-MATCH", "x"}, receiver,
                                            "OnDownloaded"));
    // Counted from the moment the request is accepted, as nothing has been pumped yet. The count
    // falls back to 0 only when an update has dealt with the answer.
    EXPECT_EQ(handler->GetPendingDownloadCount(), 1u);
    ASSERT_TRUE(UpdateUntil([] { return Deliveries::received.size() == 1; }));
    EXPECT_EQ(handler->GetPendingDownloadCount(), 0u);
    EXPECT_EQ(Deliveries::received[0].fileName, "config");
    EXPECT_EQ(Deliveries::received[0].entityTag, "x");
    // The tags "x" and "x" match, so the body is dropped although the status is 200, and the
    // header's different case did not prevent the match.
    EXPECT_FALSE(Deliveries::received[0].saved);
    EXPECT_EQ(Deliveries::received[0].status, 200);
    EXPECT_EQ(ReadText(path), "old");

    // The request's "y" differs from the answer's "x", so this time the body replaces the file.
    // The callback is given the server's tag, not the one that was sent.
    ASSERT_TRUE(handler->SaveFileFromServer("config", server.URL("/config"), {"If-None-Match", "y"}, receiver,
                                            "OnDownloaded"));
    ASSERT_TRUE(UpdateUntil([] { return Deliveries::received.size() == 2; }));
    EXPECT_TRUE(Deliveries::received[1].saved);
    EXPECT_EQ(Deliveries::received[1].entityTag, "x");
    EXPECT_EQ(ReadText(path), "{\"config\":1}");

    // An error page never replaces the stored file.
    ASSERT_TRUE(handler->SaveFileFromServer("config", server.URL("/missing"), {}, receiver, "OnDownloaded"));
    ASSERT_TRUE(UpdateUntil([] { return Deliveries::received.size() == 3; }));
    EXPECT_FALSE(Deliveries::received[2].saved);
    // The body "error page" was received in full; the status alone keeps it out of the file.
    EXPECT_EQ(Deliveries::received[2].status, 404);
    EXPECT_EQ(ReadText(path), "{\"config\":1}");

    // Without a method name the download is delivered to nobody and freed.
    ASSERT_TRUE(handler->SaveFileFromServer("other", server.URL("/config"), {}, receiver, ""));
    // No delivery will come, so the wait is on the pending count. Once that is 0 the download is
    // finished, and the unchanged number of deliveries means something.
    ASSERT_TRUE(UpdateUntil([&] { return handler->GetPendingDownloadCount() == 0; }));
    EXPECT_EQ(Deliveries::received.size(), 3u);
}

TEST_F(CloudServiceHandlerTest, AfterShutdownNoCallbackRunsAndTheNextUpdateDropsTheHandler)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); }, 16, 60);
    CloudServiceHandlerBehaviour* handler = Initialised();
    ASSERT_TRUE(handler->SaveFileFromServer("f", server.URL("/f"), {}, NewReceiver(), "OnDownloaded"));
    // Pumped without the cloud services slot: the request has reached the server, but no callback
    // can have run. Shutdown below therefore meets a download that is still pending.
    ASSERT_TRUE(PumpMainQueueUntil([&] { return server.RequestCount() == 1; }, 60));

    // The result tells whether the call changed anything, so the second call answers false.
    EXPECT_TRUE(handler->Shutdown());
    EXPECT_FALSE(handler->Shutdown());
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_EQ(handler->GetPendingDownloadCount(), 0u);
    // Shutdown takes the handler off the list itself. To reach the check in Update, the test has
    // to put the handler back by hand below.
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 0u);
    EXPECT_EQ(handler->GetEventManager().GetState(), CWS::SessionEventManager::kUninitialized);
    EXPECT_EQ(handler->GetDispatcher().GetState(), CWS::DataDispatcher::kUninitialized);
    std::string text;
    EXPECT_FALSE(handler->RestoreFile("f", &text));

    // A handler still listed but shut down leaves the list at the next update.
    m_Manager->AddHandler(handler);
    // Update drops a listed handler that is not initialised. It also must not hand the abandoned
    // download to the receiver, which the empty list of deliveries confirms.
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 0u);
    EXPECT_TRUE(Deliveries::received.empty());

    // Initialising again starts over; destroying the game object shuts it
    // down and empties the map.
    EXPECT_TRUE(handler->Initialize("p1"));
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 1u);
    // The handler dies with its game object, so from here on only the manager may be asked; the
    // local pointer is no longer valid.
    DestroyNow(*handler->GetGameObjectPtr());
    EXPECT_EQ(m_Manager->GetHandlerCount(), 0u);
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 0u);
}

namespace QCS = QuarnEngine::Cloud::Service;

// Passes the length explicitly, so the managed string takes in the whole text even if it contains
// a null byte.
mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

// The message of the managed exception f raises, or "" when it raises none.
template<class F>
std::string RaisedMessage(F f)
{
    // An empty result could also stand for an exception with an empty message. The cases below
    // each expect a text, so the two cannot be confused. Other exception types pass through and
    // fail the test.
    try
    {
        f();
    }
    catch (const mrt::ManagedException& e)
    {
        return ScriptingStringToCpp(mrt::ExceptionGetMessage(e.Get()));
    }
    return "";
}

TEST_F(CloudServiceHandlerTest, TheManagedServiceRaisesForEachNullTextBeforeAnyStateChanges)
{
    QCS::CloudService* service = QCS::CloudService::GetAnalyticsCloudService();
    ASSERT_NE(service, nullptr);
    // One service object per process state: asking twice gives the same one. The request also
    // created the handler, which is why a plain lookup finds it next.
    EXPECT_EQ(QCS::CloudService::GetAnalyticsCloudService(), service);
    CloudServiceHandlerBehaviour* handler = m_Manager->FindServiceHandler(1);
    ASSERT_NE(handler, nullptr);

    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    // Each call leaves out the text its message names. The lambdas run only when called, so the
    // same table serves twice, before and after Initialize. In the first round it shows that the
    // null checks come before the check for initialisation, which would merely have answered
    // false.
    const Case cases[] = {
        {"ProjectId is null", [&] { service->Initialize(nullptr); }},
        {"sessionInfo is null", [&] { service->StartEventHandler(nullptr, 10, 10); }},
        {"serviceConfig is null", [&] { service->InternalStartEventDispatcher(nullptr, nullptr); }},
        {"eventData is null", [&] { service->QueueEvent(nullptr, QCS::CloudEventFlags::None); }},
        {"fileName is null", [&] { service->InternalSaveFileFromServer(nullptr, S("u"), nullptr, nullptr, S("m")); }},
        {"url is null", [&] { service->InternalSaveFileFromServer(S("f"), nullptr, nullptr, nullptr, S("m")); }},
        {"fileName is null", [&] { service->SaveFile(nullptr, S("d")); }},
        {"data is null", [&] { service->SaveFile(S("f"), nullptr); }},
        {"fileName is null", [&] { service->RestoreFile(nullptr); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedMessage(c.call), c.message);
    // The null project id raised before reaching the handler, so a correct Initialize still
    // succeeds afterwards.
    EXPECT_FALSE(handler->IsInitialized());

    ASSERT_TRUE(service->Initialize(S("p1")));
    for (const Case& c : cases)
        EXPECT_EQ(RaisedMessage(c.call), c.message);
    // In the second round the operations could have acted. Both parts are still stopped and no
    // download is pending, so each exception left before anything was started.
    EXPECT_EQ(handler->GetEventManager().GetState(), CWS::SessionEventManager::kStopped);
    EXPECT_EQ(handler->GetDispatcher().GetState(), CWS::DataDispatcher::kStopped);
    EXPECT_EQ(handler->GetPendingDownloadCount(), 0u);
    // The save with null data made no file. A missing file comes back as null, not as an empty
    // string.
    EXPECT_EQ(service->RestoreFile(S("f")), nullptr);
}

TEST_F(CloudServiceHandlerTest, TheManagedServiceQueuesOnlyWhileTheHandlerRunsAndKeepsTheFirstSession)
{
    QCS::CloudService* service = QCS::CloudService::GetAnalyticsCloudService();
    ASSERT_NE(service, nullptr);
    // With proper arguments the missing initialisation is an ordinary false, not an exception.
    EXPECT_FALSE(service->StartEventHandler(S("{}"), 10, 10));
    EXPECT_FALSE(service->SaveFile(S("f"), S("x")));
    ASSERT_TRUE(service->Initialize(S("p1")));
    // Refused even for the same project id, so the result does not mean that the project is ready;
    // it means that this call made it so.
    EXPECT_FALSE(service->Initialize(S("p1")));
    CloudServiceHandlerBehaviour* handler = m_Manager->FindServiceHandler(1);

    // Initialised but not started: the event is refused outright, not kept for later, and no block
    // is opened for it.
    EXPECT_FALSE(service->QueueEvent(S("{\"a\":1}"), QCS::CloudEventFlags::None));
    EXPECT_EQ(handler->GetEventManager().GetPendingEvents(), 0);
    EXPECT_EQ(handler->GetEventManager().GetCurrentBlockIndex(), CWS::SessionEventManager::kNoBlock);

    EXPECT_TRUE(service->StartEventHandler(S("{\"s\":1}"), 10, 300));
    // A second start also answers true but changes nothing. The header {"s":1} checked below is
    // the one from the first call.
    EXPECT_TRUE(service->StartEventHandler(S("{\"s\":2}"), 10, 300));
    EXPECT_TRUE(service->QueueEvent(S("{\"a\":1}"), QCS::CloudEventFlags::None));
    // The event first waits in a queue and is moved into a block by the handler's own work, so the
    // block may be read only once nothing is pending.
    ASSERT_TRUE(PumpMainQueueUntil([&] { return handler->GetEventManager().GetPendingEvents() == 0; }, 60));
    const int current = handler->GetEventManager().GetCurrentBlockIndex();
    ASSERT_NE(current, CWS::SessionEventManager::kNoBlock);
    EXPECT_EQ(handler->GetEventManager().GetBlock(current).m_SessionHeader, "{\"s\":1}");

    // The configuration and the flattened headers reach the dispatcher.
    QCS::CloudServiceConfig* config =
        static_cast<QCS::CloudServiceConfig*>(mrt::ObjectNew(mrt::GetClass<QCS::CloudServiceConfig>()));
    // The setter names do not tell what they configure. The checks below do: the integer is the
    // number of events per request, the first text is the key for the session header and the
    // second is the key for the events.
    config->set_intSetting(5);
    config->set_firstTextSetting(S("h"));
    config->set_secondTextSetting(S("e"));
    config->set_eventsEndPoint(S("http://127.0.0.1:1/events"));
    auto* retries = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 2);
    // The managed array holds signed numbers and the dispatcher keeps unsigned ones; 3 and 9
    // arrive in the same order.
    retries->Items()[0] = 3;
    retries->Items()[1] = 9;
    config->set_retryIntervals(retries);
    auto* headers = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 3);
    headers->Items()[0] = S("X-A");
    headers->Items()[1] = S("1");
    headers->Items()[2] = S("odd");
    EXPECT_TRUE(service->InternalStartEventDispatcher(config, headers));
    EXPECT_EQ(handler->GetDispatcherConfig().m_EventsPerRequest, 5u);
    EXPECT_EQ(handler->GetDispatcherConfig().m_SessionHeaderKey, "h");
    EXPECT_EQ(handler->GetDispatcherConfig().m_EventsKey, "e");
    EXPECT_EQ(handler->GetDispatcherConfig().m_RetryDelays, (std::vector<uint32_t>{3, 9}));
    EXPECT_EQ(handler->GetDispatcherHeaders(), (CloudServiceHandlerBehaviour::HeaderMap{{"X-A", "1"}}));
    EXPECT_TRUE(service->StopEventDispatcher());
    // As with Shutdown, stopping what is already stopped answers false. The event handler follows
    // the same rule below.
    EXPECT_FALSE(service->StopEventDispatcher());
    EXPECT_TRUE(service->PauseEventHandler(false));
    EXPECT_TRUE(service->StopEventHandler());
    EXPECT_FALSE(service->StopEventHandler());
}

// --- the analytics client ---

namespace QA = QuarnEngine::Analytics;

// Milliseconds. Only the tests move it, so timeouts and hourly limits can pass without waiting,
// and a text containing the time can be predicted exactly.
int64_t g_Now = 0;
int64_t VirtualNow() { return g_Now; }
const int64_t kMinute = 60000;

// No TearDown of its own is needed: the base fixture already destroys the session, resets the
// clock and loads the settings again.
class AnalyticsClientTest : public CloudServiceHandlerTest
{
protected:
    void SetUp() override
    {
        CloudServiceHandlerTest::SetUp();
        // Set anew for each test, since tests advance this global and would otherwise pass their
        // time on to the next.
        g_Now = 1800000000000;
        QA::SetAnalyticsClock(&VirtualNow);
    }
    // The host again, its service settings naming the server's endpoints.
    void UseEndpoints(const LoopbackHttpServer& server)
    {
        // The profile is read when the host starts, so new endpoints need a new host, followed by
        // LoadServiceSettings to take them over. Call this before Started, because a session
        // started earlier would not have them.
        ios::Host::Shutdown();
        std::string error;
        // The configuration endpoint ends in a slash because the project id and the file name are
        // appended to it: "/config/" becomes "/config/p1/config.json".
        const std::string profile = "services.analytics.events_endpoint = " + server.URL("/events") +
                                    "\nservices.analytics.config_endpoint = " + server.URL("/config/") + "\n";
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder, profile), &error), nullptr) << error;
        LoadServiceSettings();
    }
    void UseStandIn(const plugins::AnalyticsServiceStandIn& service)
    {
        ios::Host::Shutdown();
        std::string error;
        const std::string profile = "services.analytics.events_endpoint = " + service.EventsEndpoint() +
                                    "\nservices.analytics.config_endpoint = " + service.FilesEndpoint() + "\n";
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder, profile), &error), nullptr) << error;
        LoadServiceSettings();
    }
    // A session started over the analytics cloud service, its handler's
    // executor polling every millisecond.
    QA::AnalyticsSession& Started(QA::AnalyticsResult expected = QA::AnalyticsResult::Ok)
    {
        // Only the executor is prepared here. Unlike Initialised, this leaves Initialize to
        // StartSession, which has to do it through the binding.
        CloudServiceHandlerBehaviour* handler = m_Manager->GetServiceHandler(1);
        handler->GetExecutor().SetSleepFunction(&ShortSleep);
        handler->GetExecutor().SetReachabilityFunction(&Reachable);
        QA::AnalyticsSession& session = QA::AnalyticsSession::GetOrCreate();
        // The binding wraps the managed service, which leads to the same handler of type 1 as
        // above, so the session works with the quick executor. EXPECT is used because this
        // function returns a value.
        EXPECT_EQ(session.StartSession("p1", QA::CloudServiceBinding::New(QCS::CloudService::GetAnalyticsCloudService())),
                  expected);
        return session;
    }
    static QA::EventData* Parameters(int count, const std::string& value = "v")
    {
        auto* data = static_cast<QA::EventData*>(mrt::ObjectNew(mrt::GetClass<QA::EventData>()));
        // ObjectNew only allocates the object, so its constructor has to be called by hand before
        // items are set.
        data->Constructor();
        for (int i = 0; i < count; ++i)
            data->set_Item(S("k" + std::to_string(i)), S(value));
        return data;
    }
    // Gathers the bodies sent to exactly this path, so configuration requests are left out. The
    // line break keeps a searched text from matching across two bodies.
    static std::string AllBodies(const LoopbackHttpServer& server, const char* path)
    {
        std::string all;
        for (const LoopbackHttpServer::Request& request : server.Requests())
            if (request.target == path)
                all += request.body + "\n";
        return all;
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        // Moves on by one character after a match, so overlapping matches count too: "aa" is found
        // twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

// Nothing is set on the answer. Tests that use it for the configuration request as well keep the
// built-in limits, for example 10 parameters per event.
LoopbackHttpServer::Response Ok() { return LoopbackHttpServer::Response(); }

TEST_F(AnalyticsClientTest, AStartedSessionArchivesItsFirstEventsAndSendsThemOnceTheConfigurationHasAnswered)
{
    LoopbackHttpServer server(
        [&](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Response response;
            // rfind with position 0 can match only at the very start, so this is a prefix test.
            if (request.target.rfind("/config/", 0) == 0)
            {
                response.status = 404;
                response.reason = "Not Found";
            }
            return response;
        },
        16, 60);
    UseEndpoints(server);
    QA::AnalyticsSession& session = Started();
    EXPECT_EQ(session.GetState(), QA::AnalyticsSession::kStarted);
    CloudServiceHandlerBehaviour* handler = m_Manager->FindServiceHandler(1);
    ASSERT_NE(handler, nullptr);
    EXPECT_NE(session.GetSessionHeader().find("\"appid\":\"p1\""), std::string::npos);

    // The fetch's answer reaches the session only from the player loop's
    // cloud services step: until then the events are archived and nothing
    // goes to the events endpoint.
    ASSERT_TRUE(PumpMainQueueUntil(
        [&] {
            // The single request is the configuration fetch. A new iterator is made on each pass,
            // so the distance counts the entries in the archive folder at that moment.
            return server.RequestCount() == 1 && handler->GetEventManager().GetPendingEvents() == 0 &&
                   std::distance(std::filesystem::directory_iterator(handler->GetArchiveFolderPath()),
                                 std::filesystem::directory_iterator()) == 2;
        },
        60));
    // The dispatcher is not started until the fetch has been answered, whatever the answer is; a
    // 404 is enough, as the next wait shows.
    EXPECT_EQ(handler->GetDispatcher().GetState(), CWS::DataDispatcher::kStopped);
    EXPECT_EQ(AllBodies(server, "/events"), "");
    // The session-start event closes its block, which goes out first.
    ASSERT_TRUE(UpdateUntil([&] { return Count(AllBodies(server, "/events"), "\"type\":\"appStart\"") == 1; }));
    // The first request is certain to be the fetch, because the events endpoint had received
    // nothing before the updates began.
    const LoopbackHttpServer::Request fetch = server.Requests()[0];
    EXPECT_EQ(fetch.target, "/config/p1/config.json");
    // A first run has no stored entity tag, and then the header is left out, not sent empty.
    EXPECT_FALSE(fetch.HasHeader("If-None-Match"));
    EXPECT_EQ(fetch.Header("X-User-Id"), session.GetUserId());

    // The device information shares the open block with the game's custom
    // events; the pause closes it.
    EXPECT_EQ(QA::AnalyticsClient::CustomEvent(S("run_started"), Parameters(1)), QA::AnalyticsResult::Ok);
    session.Pause();
    ASSERT_TRUE(UpdateUntil([&] {
        const std::string bodies = AllBodies(server, "/events");
        return Count(bodies, "\"type\":\"deviceInfo\"") == 1 && Count(bodies, "\"name\":\"run_started\"") == 1;
    }));
    // Still one: the block sent earlier does not go out a second time with the later one.
    EXPECT_EQ(Count(AllBodies(server, "/events"), "\"type\":\"appStart\""), 1u);
}

TEST_F(AnalyticsClientTest, CustomEventsAreCheckedInOrderAgainstTheLimits)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Ok(); }, 16, 60);
    // No session exists yet, so the answer comes before the name or the parameters are looked at.
    EXPECT_EQ(QA::AnalyticsClient::CustomEvent(S("e"), nullptr), QA::AnalyticsResult::NotInitialized);
    UseEndpoints(server);
    QA::AnalyticsSession& session = Started();

    auto* objectValue = Parameters(1);
    // An object that is neither text nor a number cannot be written as a parameter and makes the
    // whole event invalid, although k0 beside it is fine.
    objectValue->set_Item(S("o"), mrt::ObjectNew(mrt::GetClass<DownloadReceiver>()));
    auto* nullValue = Parameters(0);
    // A null value adds nothing to the total, so a key of 500 characters just fits the limit of
    // 500 on its own.
    nullValue->set_Item(S(std::string(500, 'k')), nullptr);
    auto* tooLong = Parameters(0);
    // 250 characters of key and 251 of value make 501, one over the limit. Keys and values count
    // together.
    tooLong->set_Item(S(std::string(250, 'k')), S(std::string(251, 'v')));
    int32_t number = 123456;
    auto* numbers = Parameters(0);
    // The boxed number counts by its digits: 494 for the key and 6 for 123456 make exactly 500,
    // which is still accepted.
    numbers->set_Item(S(std::string(494, 'k')), mrt::Box(mrt::GetClass<int32_t>(), &number));
    struct Case
    {
        std::string name;
        QA::EventData* parameters;
        QA::AnalyticsResult expected;
    };
    // The sizes sit on both sides of each limit: a name of 100 passes and 101 does not, 10
    // parameters pass and 11 do not. Null parameters are allowed, but an empty name is not.
    const Case cases[] = {
        {"", nullptr, QA::AnalyticsResult::InvalidData},
        {std::string(101, 'n'), nullptr, QA::AnalyticsResult::SizeLimitReached},
        {std::string(100, 'n'), Parameters(10), QA::AnalyticsResult::Ok},
        {"e", Parameters(11), QA::AnalyticsResult::TooManyItems},
        {"e", tooLong, QA::AnalyticsResult::SizeLimitReached},
        {"e", objectValue, QA::AnalyticsResult::InvalidData},
        {"e", nullValue, QA::AnalyticsResult::Ok},
        {"e", numbers, QA::AnalyticsResult::Ok},
        {"e", nullptr, QA::AnalyticsResult::Ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session.CustomEvent(c.name, c.parameters), c.expected) << c.name.size();

    // Starting again changes nothing.
    const int64_t id = session.GetSessionId();
    // The null binding would make a real start fail. Since the session is already running, the
    // binding is not used and the answer is still Ok.
    EXPECT_EQ(session.StartSession("p1", QA::CloudServiceBinding::New(nullptr)), QA::AnalyticsResult::Ok);
    EXPECT_EQ(session.GetSessionId(), id);
}

TEST_F(AnalyticsClientTest, TheHourlyLimitRefusesThe101stEventAndStartsAgainAfterTheHour)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Ok(); }, 16, 60);
    UseEndpoints(server);
    QA::AnalyticsSession& session = Started();
    // The events the session queued for itself at its start do not count, or fewer than 100 custom
    // events would pass here.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::Ok) << i;
    EXPECT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::TooManyRequests);
    g_Now += 59 * kMinute;
    EXPECT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::TooManyRequests);
    // 59 minutes and 1 more make the full hour, and at exactly that point the next event is
    // accepted.
    g_Now += kMinute;
    EXPECT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::Ok);
    // Begins at 1 because the event just accepted is the first of the new hour: 1 and 99 make 100,
    // and the next one is refused again. The whole allowance returns at once.
    for (int i = 1; i < 100; ++i)
        ASSERT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::Ok) << i;
    EXPECT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::TooManyRequests);
}

TEST_F(AnalyticsClientTest, AResumeWithinTheSessionTimeoutKeepsTheSessionAndALaterOneDrawsANewOne)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Ok(); }, 16, 60);
    UseEndpoints(server);
    QA::AnalyticsSession& session = Started();
    const int64_t first = session.GetSessionId();
    EXPECT_GT(first, 0);

    session.Pause();
    EXPECT_EQ(session.GetState(), QA::AnalyticsSession::kPaused);
    // The default timeout is 1800000 ms, which is 30 minutes, so 29 minutes stay within it and 31
    // below do not. The clock moves only while the session is paused, which is why the play time
    // is still 0 at the end.
    g_Now += 29 * kMinute;
    session.Resume();
    EXPECT_EQ(session.GetState(), QA::AnalyticsSession::kStarted);
    EXPECT_EQ(session.GetSessionId(), first);

    session.Pause();
    g_Now += 31 * kMinute;
    session.Resume();
    const int64_t second = session.GetSessionId();
    EXPECT_NE(second, first);
    // The new session's header names it, and the header text is its JSON.
    mrt::GCCollect();
    // Read after a collection: the session has to keep the information object of the new session
    // alive, not just its text.
    ASSERT_NE(session.GetSessionInfo(), nullptr);
    EXPECT_EQ(session.GetSessionInfo()->m_SessionId, second);
    EXPECT_EQ(ScriptingStringToCpp(session.GetSessionInfo()->m_AppId), "p1");
    EXPECT_EQ(session.GetSessionHeader(), session.GetSessionInfo()->ToJson());
    EXPECT_NE(session.GetSessionHeader().find("\"sessionid\":" + std::to_string(second)), std::string::npos);
    // The new id is also stored, not only held in memory.
    EXPECT_EQ(session.GetStore().GetInteger("sessionid", 0), second);
    // The pauses counted the play time up to each pause.
    EXPECT_EQ(session.GetPlayTime(), 0);
    session.Stop();
    EXPECT_EQ(session.GetState(), QA::AnalyticsSession::kStopped);
    // One start event for each session id drawn: the resume after 29 minutes adds none, the one
    // after 31 minutes adds the second.
    ASSERT_TRUE(UpdateUntil([&] { return Count(AllBodies(server, "/events"), "\"type\":\"appStart\"") == 2; }))
        << AllBodies(server, "/events") << " requests " << server.RequestCount();
}

TEST_F(AnalyticsClientTest, TheRemoteConfigurationAppliesItsLimitsAndItsEntityTagIsSentBack)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Response response;
            if (request.target.rfind("/config/", 0) == 0)
            {
                // The quotes belong to the tag. It is stored and sent back with them, as the later
                // checks expect.
                response.headers.push_back({"ETag", "\"e1\""});
                response.body = "{\"config\":{\"limits\":{\"event_name_length\":5},"
                                "\"events\":{\"custom\":{\"max_parameters\":1,\"per_hour\":2}}}}";
            }
            return response;
        },
        16, 60);
    UseEndpoints(server);
    QA::AnalyticsSession& session = Started();
    ASSERT_TRUE(UpdateUntil([&] { return session.GetConfig().maxEventNameLength == 5; }));
    EXPECT_EQ(session.GetConfig().maxParameters, 1);
    EXPECT_EQ(session.GetConfig().customEventsPerHour, 2);
    // The document does not mention this limit, so the default of 500 stays beside the new values.
    EXPECT_EQ(session.GetConfig().maxParameterText, 500);
    EXPECT_EQ(session.CustomEvent("sixsix", nullptr), QA::AnalyticsResult::SizeLimitReached);
    // Refused events do not use up the hourly allowance: after these two refusals the limit of 2
    // still lets two events through, and only the third is turned away.
    EXPECT_EQ(session.CustomEvent("e", Parameters(2)), QA::AnalyticsResult::TooManyItems);
    EXPECT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::Ok);
    EXPECT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::Ok);
    EXPECT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::TooManyRequests);
    EXPECT_EQ(session.GetStore().GetText("config_etag"), "\"e1\"");

    // The next run sends the tag back and starts from the stored file.
    QA::AnalyticsSession::DestroyInstance();
    QA::AnalyticsSession& next = Started();
    // Checked before any update has run, so the 5 can only come from the file stored by the
    // previous run, not from the new download.
    EXPECT_EQ(next.GetConfig().maxEventNameLength, 5);
    ASSERT_TRUE(UpdateUntil([&] {
        size_t fetches = 0;
        // Adds 1 for each request whose path begins with the prefix, as the comparison gives 0 or
        // 1.
        for (const LoopbackHttpServer::Request& request : server.Requests())
            fetches += request.target.rfind("/config/", 0) == 0;
        return fetches == 2;
    }));
    // Each match overwrites the one before, so what remains is the header of the latest fetch, the
    // one from the second run.
    std::string tag;
    for (const LoopbackHttpServer::Request& request : server.Requests())
        if (request.target.rfind("/config/", 0) == 0)
            tag = request.Header("If-None-Match");
    EXPECT_EQ(tag, "\"e1\"");
}

TEST_F(AnalyticsClientTest, OnTheStandInTheConfigurationIsNotFetchedAgainWhileUnchangedAndTheBatchesAreKept)
{
    const std::string files = m_Folder / "service";
    std::filesystem::create_directories(files + "/p1");
    const std::string configuration = "{\"config\":{\"events\":{\"custom\":{\"max_parameters\":2}}}}";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the service can read it.
    std::ofstream(files + "/p1/config.json") << configuration;
    plugins::AnalyticsServiceStandIn service(m_Folder / "batches.txt", files);
    UseStandIn(service);

    QA::AnalyticsSession& session = Started();
    ASSERT_TRUE(UpdateUntil([&] { return session.GetConfig().maxParameters == 2; }));
    // Computed from the content by the service's own function, so the test does not depend on how
    // a tag is formed.
    const std::string tag = plugins::AnalyticsServiceStandIn::EntityTag(configuration);
    EXPECT_EQ(session.GetStore().GetText("config_etag"), tag);
    EXPECT_EQ(session.CustomEvent("e", Parameters(3)), QA::AnalyticsResult::TooManyItems);
    // Closes the open block; without it the device information would wait there and the condition
    // below would not be met.
    session.Pause();
    ASSERT_TRUE(UpdateUntil([&] {
        const std::string batches = ReadText(m_Folder / "batches.txt");
        return Count(batches, "\"type\":\"appStart\"") == 1 && Count(batches, "\"type\":\"deviceInfo\"") == 1;
    }));

    // The next run: 304 for the same tag, and the stored configuration holds.
    QA::AnalyticsSession::DestroyInstance();
    QA::AnalyticsSession& next = Started();
    ASSERT_TRUE(UpdateUntil([&] {
        size_t answered = 0;
        for (const LoopbackHttpServer::Request& request : service.Requests())
            answered += request.target == "/files/p1/config.json";
        // The second request being recorded does not mean that its answer has been handled.
        // Waiting for the pending count as well makes the checks below look at the finished state.
        return answered == 2 && m_Manager->FindServiceHandler(1)->GetPendingDownloadCount() == 0;
    }));
    std::string sentTag;
    for (const LoopbackHttpServer::Request& request : service.Requests())
        if (request.target == "/files/p1/config.json")
            sentTag = request.Header("If-None-Match");
    EXPECT_EQ(sentTag, tag);
    EXPECT_EQ(next.GetConfig().maxParameters, 2);
    // An answer of 304 brings no content, so the stored file has to be left alone and not replaced
    // by an empty body.
    EXPECT_EQ(ReadText(m_Manager->FindServiceHandler(1)->GetServiceFolderPath() + "/config"), configuration);
}

TEST_F(AnalyticsClientTest, TheHiddenTrackerPassesPausesAndTheQuitToTheSession)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Ok(); }, 16, 60);
    UseEndpoints(server);
    QA::AnalyticsSession& session = Started();
    auto* trackerObject = static_cast<Quarn::GameObject*>(scenetest::FindNamedObject(ClassID::GameObject, kTrackerName));
    ASSERT_NE(trackerObject, nullptr);
    EXPECT_EQ(trackerObject->GetHideFlags(), 61);
    auto* behaviour = static_cast<MonoBehaviour*>(trackerObject->QueryComponentByClass(ClassID::MonoBehaviour));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetHideFlags(), 3);
    auto* tracker = reinterpret_cast<QA::AnalyticsInputTracker*>(behaviour->GetInstance());
    ASSERT_NE(tracker, nullptr);
    EXPECT_FALSE(tracker->m_MouseMode);

    // Called directly on the tracker, so the test covers the step from the tracker to the session.
    // The clock does not move, so the resume is well within the timeout.
    tracker->OnApplicationPause(true);
    EXPECT_EQ(session.GetState(), QA::AnalyticsSession::kPaused);
    tracker->OnApplicationPause(false);
    EXPECT_EQ(session.GetState(), QA::AnalyticsSession::kStarted);
    RunFrame();
    tracker->OnApplicationQuit();
    EXPECT_EQ(session.GetState(), QA::AnalyticsSession::kStopped);
}

TEST_F(AnalyticsClientTest, ADisabledConfigurationRefusesCustomEvents)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Response response;
            // Other requests get an untouched answer, so the disabling text reaches the session
            // only through the configuration fetch.
            if (request.target.rfind("/config/", 0) == 0)
                response.body = "{\"config\":{\"enabled\":false}}";
            return response;
        },
        16, 60);
    UseEndpoints(server);
    QA::AnalyticsSession& session = Started();
    ASSERT_TRUE(UpdateUntil([&] { return !session.GetConfig().enabled; }));
    // The name and the rate are within the limits, so the refusal can only come from the flag.
    // Until the configuration has arrived the session counts as enabled, hence the wait above.
    EXPECT_EQ(session.CustomEvent("e", nullptr), QA::AnalyticsResult::AnalyticsDisabled);
    EXPECT_EQ(session.SetUserIdentity("me", true), QA::AnalyticsResult::AnalyticsDisabled);
}

TEST_F(AnalyticsClientTest, TheEntryStartsNothingWithoutSubmissionOrWithoutAnEventsEndpoint)
{
    // Default settings: no events endpoint, and no player settings.
    EXPECT_NE(QA::AnalyticsEntry(), QA::AnalyticsResult::Ok);
    EXPECT_EQ(QA::AnalyticsSession::Instance(), nullptr);
    // The entry gave up before it asked for the cloud service, so not even a handler was created.
    EXPECT_EQ(m_Manager->GetHandlerCount(), 0u);
    EXPECT_EQ(QA::AnalyticsClient::CustomEvent(S("e"), Parameters(1)), QA::AnalyticsResult::NotInitialized);
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Ok(); }, 16, 60);
    UseEndpoints(server);
    // The endpoint is now there but the player settings are still missing from the manager table,
    // and that alone is enough to refuse the start.
    EXPECT_EQ(QA::AnalyticsEntry(), QA::AnalyticsResult::AnalyticsDisabled);
    EXPECT_EQ(QA::AnalyticsSession::Instance(), nullptr);
}

TEST_F(AnalyticsClientTest, TheEntryStartsASessionOnTheStandInAndTheGamesLoggedEventsReachIt)
{
    const std::string files = m_Folder / "service";
    // The folder stays empty, so there is no configuration to find and the session runs with its
    // default limits.
    std::filesystem::create_directories(files);
    plugins::AnalyticsServiceStandIn service(m_Folder / "batches.txt", files);
    UseStandIn(service);
    PlayerSettings* settings = Produce<PlayerSettings>();
    settings->cloudProjectId = "p1";
    // The entry takes no arguments: it has to find the project id through this slot.
    SetManagerInTable(kPlayerSettingsSlot, settings);
    CloudServiceHandlerBehaviour* handler = m_Manager->GetServiceHandler(1);
    // Set before the entry runs, because it starts the session itself and Started is not used
    // here.
    handler->GetExecutor().SetSleepFunction(&ShortSleep);
    handler->GetExecutor().SetReachabilityFunction(&Reachable);

    ASSERT_EQ(QA::AnalyticsEntry(), QA::AnalyticsResult::Ok);
    // The session's binding keeps the service object through a collection.
    mrt::GCCollect();
    QA::AnalyticsSession* session = QA::AnalyticsSession::Instance();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetState(), QA::AnalyticsSession::kStarted);
    EXPECT_EQ(m_Manager->FindServiceHandler(1), handler);

    // The game's logger sends through the client; the pause closes the
    // block, which the dispatcher posts to the stand-in.
    Quarn::GameObject& object = NewGameObject("Engine");
    MonoBehaviour* behaviour = AddScript(object, mrt::GetClass<Game::EngineAnalyticsLogger>());
    ASSERT_NE(behaviour, nullptr);
    auto* logger = static_cast<Game::AnalyticsLogger*>(behaviour->GetInstance());
    // After the event name the arguments alternate between key and value, so these become the
    // parameters mode = race and slope = north. The next call gives a name alone.
    Game::AnalyticsLogger::CallLogEvent(logger, S("run_started"), S("mode"), S("race"), S("slope"), S("north"));
    Game::AnalyticsLogger::CallLogEvent(logger, S("menu_opened"));
    session->Pause();
    ASSERT_TRUE(UpdateUntil([&] {
        const std::string batches = ReadText(m_Folder / "batches.txt");
        return Count(batches, "\"type\":\"appStart\"") == 1 && Count(batches, "\"type\":\"deviceInfo\"") == 1 &&
               Count(batches, "\"name\":\"run_started\"") == 1 && Count(batches, "\"name\":\"menu_opened\"") == 1;
    }));
    const std::string batches = ReadText(m_Folder / "batches.txt");
    EXPECT_NE(batches.find("\"params\":{\"mode\":\"race\",\"slope\":\"north\"}"), std::string::npos) << batches;
    EXPECT_NE(batches.find("\"appid\":\"p1\""), std::string::npos) << "the session header goes with each batch";
    DestroyNow(object);
    // The table entry is cleared first, so that it does not point to a destroyed object.
    SetManagerInTable(kPlayerSettingsSlot, nullptr);
    Destroy(settings);
}

TEST_F(AnalyticsClientTest, ABindingWithoutAServiceAnswersTheDefaultToEveryOperation)
{
    QA::CloudServiceBinding* binding = QA::CloudServiceBinding::New(nullptr);
    // Marks the output text, so that the check at the end can tell a failed restore that leaves it
    // alone from one that empties it.
    std::string text = "kept";
    EXPECT_FALSE(binding->Initialize("p1"));
    EXPECT_FALSE(binding->StartEventHandler("{}", 1, 1));
    EXPECT_FALSE(binding->PauseEventHandler(true));
    EXPECT_FALSE(binding->StopEventHandler());
    EXPECT_FALSE(binding->StartEventDispatcher(*QA::AnalyticsConfig::New(), {}));
    EXPECT_FALSE(binding->StopEventDispatcher());
    EXPECT_FALSE(binding->QueueEvent("{}", 0));
    EXPECT_FALSE(binding->SaveFileFromServer("f", "http://127.0.0.1:1/", {}, nullptr));
    EXPECT_FALSE(binding->SaveFile("f", "x"));
    EXPECT_FALSE(binding->RestoreFile("f", &text));
    EXPECT_EQ(text, "kept");
    // The binding answered by itself: had it asked for the service, a handler would have been
    // created.
    EXPECT_EQ(m_Manager->GetHandlerCount(), 0u) << "nothing reached a service";
}

TEST_F(AnalyticsClientTest, AnEventLeadsWithItsTypeAndTimeThenTheMembersInTheirOrder)
{
    // The 2 is the event's flags. They are kept on the object, as the last check shows, and do not
    // appear in the JSON.
    QA::AnalyticsEvent* event = QA::AnalyticsEvent::New("custom", 2);
    event->Add(Parameters(2));
    // Adding null is allowed and leaves the event as it is.
    event->Add(nullptr);
    mrt::GCCollect();
    std::string text;
    ASSERT_TRUE(event->ToJson(&text));
    // The time is the virtual clock's value in milliseconds, written as a number. The parameters
    // follow as members of the event itself, not inside an object of their own.
    EXPECT_EQ(text, "{\"type\":\"custom\",\"t\":" + std::to_string(g_Now) + ",\"k0\":\"v\",\"k1\":\"v\"}");
    EXPECT_EQ(event->m_Flags, 2);
}

TEST_F(AnalyticsClientTest, OnAnUnsupportedPlatformTheSessionIsAStubThatAnswersUnsupported)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Ok(); }, 16, 60);
    UseEndpoints(server);
    for (int32_t code : {3, 5, 9, 10, 17, 24, 25, 26, 27})
    {
        SCOPED_TRACE(code);
        // Set before the session is made, and the session is destroyed at the end of each pass, so
        // each code is tested on a stub of its own and not on the one left from the code before.
        QA::AnalyticsPlatform::SetPlatformCodeOverride(code);
        QA::AnalyticsSession& stub = QA::AnalyticsSession::GetOrCreate();
        EXPECT_FALSE(stub.IsSupported());
        EXPECT_EQ(stub.StartSession("p1", QA::CloudServiceBinding::New(QCS::CloudService::GetAnalyticsCloudService())),
                  QA::AnalyticsResult::UnsupportedPlatform);
        EXPECT_EQ(QA::AnalyticsClient::CustomEvent(S("e"), Parameters(1)), QA::AnalyticsResult::UnsupportedPlatform);
        EXPECT_EQ(QA::AnalyticsClient::SetUserIdentity(S("me"), true), QA::AnalyticsResult::UnsupportedPlatform);
        // These have no result to check; the point is that a stub takes them and still reports
        // stopped.
        stub.Pause();
        stub.Resume();
        stub.Stop();
        EXPECT_EQ(stub.GetState(), QA::AnalyticsSession::kStopped);
        // Neither a tracker nor the service folders are made.
        EXPECT_EQ(scenetest::FindNamedObject(ClassID::GameObject, kTrackerName), nullptr);
        // The handler exists, because asking for the cloud service created it, but the stub did
        // not initialise it, and so no folders were made.
        EXPECT_FALSE(m_Manager->FindServiceHandler(1)->IsInitialized());
        QA::AnalyticsSession::DestroyInstance();
    }
    // The phone platform and the others are supported.
    for (int32_t code : {8, 11, 28})
        EXPECT_TRUE(QA::AnalyticsPlatform::IsSupportedPlatform(code)) << code;
    // Takes the override away. It is static, so it would otherwise reach the following tests as
    // well.
    QA::AnalyticsPlatform::SetPlatformCodeOverride(-1);
    EXPECT_TRUE(QA::AnalyticsSession::GetOrCreate().IsSupported());
    // The new session is supported but has not been started, so the answer differs from the
    // stub's.
    EXPECT_EQ(QA::AnalyticsClient::SetUserIdentity(S("me"), true), QA::AnalyticsResult::NotInitialized);
}

TEST_F(AnalyticsClientTest, TheSessionHandlesTheApplicationsLogMessagesWhileItExists)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Ok(); }, 16, 60);
    UseEndpoints(server);
    using QuarnEngine::Application;
    using QuarnEngine::LogType;
    auto* statics = mrt::StaticFields<QuarnEngine::ApplicationStatics>(mrt::GetClass<Application>());
    EXPECT_EQ(statics->s_LogCallbackHandler, nullptr);
    QA::AnalyticsSession& session = Started();
    ASSERT_NE(statics->s_LogCallbackHandler, nullptr) << "the session subscribed at its making";
    // The session's store and handler survive a collection.
    mrt::GCCollect();
    EXPECT_EQ(session.GetPlayTime(), 0);

    // Ordinary entries change nothing; an exception brings the play time up
    // to date and saves it.
    g_Now += 5 * kMinute;
    // Five minutes have already passed on the clock, so an update at either of these messages
    // would show up as a play time other than 0.
    Application::CallLogCallback(S("note"), S(""), LogType::Log, true);
    Application::CallLogCallback(S("bad"), S(""), LogType::Error, true);
    EXPECT_EQ(session.GetPlayTime(), 0);
    Application::CallLogCallback(S("thrown"), S("at"), LogType::Exception, true);
    // The clock counts milliseconds and the play time seconds: 5 minutes are 300000 ms, hence 300.
    // The activity time below stays in milliseconds.
    EXPECT_EQ(session.GetPlayTime(), 300);
    const std::string stored = ReadText(m_Manager->FindServiceHandler(1)->GetServiceFolderPath() + "/" +
                                        QA::AnalyticsStore::kFileName);
    EXPECT_NE(stored.find("\"playtime\":300"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"last_activity\":" + std::to_string(g_Now)), std::string::npos) << stored;

    // A paused session keeps its counters; the handler leaves with the session.
    session.Pause();
    // These minutes pass while the session is paused, so the exception must not add them: the play
    // time stays at 300 instead of 600.
    g_Now += 5 * kMinute;
    Application::CallLogCallback(S("thrown"), S("at"), LogType::Exception, true);
    EXPECT_EQ(session.GetPlayTime(), 300);
    QA::AnalyticsSession::DestroyInstance();
    EXPECT_EQ(statics->s_LogCallbackHandler, nullptr);
}

TEST_F(AnalyticsClientTest, TheSessionIsARuntimeObjectThatTakesItsOwnLogMessagesAndConfigurationDownload)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Ok(); }, 16, 60);
    UseEndpoints(server);
    auto* statics = mrt::StaticFields<QuarnEngine::ApplicationStatics>(mrt::GetClass<QuarnEngine::Application>());
    QA::AnalyticsSession& session = Started();
    EXPECT_EQ(session.klass, mrt::GetClass<QA::AnalyticsSession>());
    ASSERT_NE(statics->s_LogCallbackHandler, nullptr);
    // The target being this very object is also what ties the subscription to one session: it is
    // gone once that session has been destroyed.
    EXPECT_EQ(statics->s_LogCallbackHandler->target, &session) << "the handler is the session's own method";
    // Copies taken before the collections, to compare with what the session still answers
    // afterwards.
    const std::string header = session.GetSessionHeader();
    const std::string userId = session.GetUserId();
    ASSERT_FALSE(userId.empty());

    // What the session holds lives through collections.
    mrt::GCCollect();
    mrt::GCCollect();
    EXPECT_EQ(QA::AnalyticsSession::Instance(), &session);
    EXPECT_EQ(session.GetSessionHeader(), header);
    ASSERT_NE(session.GetSessionInfo(), nullptr);
    EXPECT_EQ(session.GetSessionInfo()->ToJson(), header);
    EXPECT_EQ(session.GetStore().GetText("userid"), userId);
    EXPECT_EQ(session.GetConfig().maxParameters, 10);
    EXPECT_EQ(session.CustomEvent("e", Parameters(2)), QA::AnalyticsResult::Ok);

    // The download answers the session that asked: once it is delivered the
    // dispatcher runs.
    CloudServiceHandlerBehaviour* handler = m_Manager->FindServiceHandler(1);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(UpdateUntil([&] { return handler->GetPendingDownloadCount() == 0; }));
    // The wait ended inside an update, after the delivery had been made, so the session's callback
    // has already started the dispatcher.
    EXPECT_NE(handler->GetDispatcher().GetState(), CWS::DataDispatcher::kStopped);
    session.Stop();
    EXPECT_EQ(handler->GetDispatcher().GetState(), CWS::DataDispatcher::kStopped);

    // A session forgotten before its download arrives starts nothing when
    // it does.
    QA::AnalyticsSession::DestroyInstance();
    QA::AnalyticsSession& next = Started();
    // Destroyed before any update could deliver the download. The reference is used after this
    // only for its address.
    QA::AnalyticsSession::DestroyInstance();
    EXPECT_NE(&next, &session);
    // The download belongs to the handler, not to the session, and so it is still pending after
    // the session is gone.
    ASSERT_EQ(handler->GetPendingDownloadCount(), 1u);
    ASSERT_TRUE(UpdateUntil([&] { return handler->GetPendingDownloadCount() == 0; }));
    // The download was delivered in the meantime, yet the dispatcher is still stopped: a session
    // that has been let go must not react to its late answer.
    EXPECT_EQ(handler->GetDispatcher().GetState(), CWS::DataDispatcher::kStopped);
    EXPECT_EQ(statics->s_LogCallbackHandler, nullptr);
}

TEST_F(CloudServiceHandlerTest, TheRemoteConfigurationTextReplacesOnlyTheValuesItGives)
{
    struct Case
    {
        const char* text;
        bool applied;
        bool enabled;
        int32_t timeout;
        int32_t perBlock;
    };
    // A text that is empty, broken or not an object is refused; "{}" is applied and changes
    // nothing. Seconds become milliseconds, 60 to 60000, and 7.9 events are cut to 7. A timeout of
    // 0 is ignored, and 1e300 stops at INT32_MAX instead of overflowing. A platform list decides
    // over the enabled flag: without this platform it disables, and with it the configuration
    // stays enabled even beside "enabled":false.
    const Case cases[] = {
        {"", false, true, 1800000, 300},
        {"[1]", false, true, 1800000, 300},
        {"{", false, true, 1800000, 300},
        {"{}", true, true, 1800000, 300},
        {"{\"config\":{\"enabled\":false}}", true, false, 1800000, 300},
        {"{\"config\":{\"session\":{\"timeout_seconds\":60,\"dispatch\":{\"events_per_block\":7.9}}}}", true, true,
         60000, 7},
        {"{\"config\":{\"session\":{\"timeout_seconds\":0}}}", true, true, 1800000, 300},
        {"{\"config\":{\"platforms\":[\"Other\"]}}", true, false, 1800000, 300},
        {"{\"config\":{\"platforms\":[\"IPhonePlayer\"],\"enabled\":false}}", true, true, 1800000, 300},
        {"{\"config\":{\"session\":{\"timeout_seconds\":1e300}}}", true, true, INT32_MAX, 300},
    };
    for (const Case& c : cases)
    {
        // A new object for each case, so that values from an earlier text cannot pass for
        // defaults.
        QA::AnalyticsConfig* config = QA::AnalyticsConfig::New();
        EXPECT_EQ(config->ApplyJson(c.text, "IPhonePlayer"), c.applied) << c.text;
        EXPECT_EQ(config->enabled, c.enabled) << c.text;
        EXPECT_EQ(config->sessionTimeoutMilliseconds, c.timeout) << c.text;
        EXPECT_EQ(config->eventsPerBlock, c.perBlock) << c.text;
    }
}
TEST_F(CloudServiceHandlerTest, ARemoteEventsPerRequestBelowOneIsRefusedAndLogged)
{
    struct Case
    {
        const char* value;
        int32_t kept;
        bool logged;
    };
    // The value is cut to a whole number before it is checked, so 0.5 becomes 0 and is refused
    // like 0 and -5, keeping the default of 30. The lowest accepted value is 1, and accepted
    // values leave no log entry.
    const Case cases[] = {{"0", 30, true}, {"-5", 30, true}, {"0.5", 30, true}, {"1", 1, false}, {"12", 12, false}};
    for (const Case& c : cases)
    {
        QA::AnalyticsConfig* config = QA::AnalyticsConfig::New();
        // Made inside the loop, so that the reports of one case are not counted for the next.
        LogCapture log;
        const std::string text =
            std::string("{\"config\":{\"session\":{\"dispatch\":{\"events_per_request\":") + c.value + "}}}}";
        // One refused value does not fail the whole document: the text still counts as applied.
        EXPECT_TRUE(config->ApplyJson(text, "IPhonePlayer")) << c.value;
        EXPECT_EQ(config->eventsPerRequest, c.kept) << c.value;
        bool logged = false;
        // Only reports that name the setting count, so an unrelated message cannot satisfy the
        // check.
        for (const LogCapture::Report& report : log.reports)
            logged = logged || report.message.find("events_per_request") != std::string::npos;
        EXPECT_EQ(logged, c.logged) << c.value;
    }
}
} // namespace
} // namespace cloudsvctest
