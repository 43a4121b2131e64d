// The match-making client against the service stand-in: the forms each
// operation posts, the responses read from the service's replies (and from
// replies the test scripts), the identifiers, and the records' text forms.
#include "net/ServiceSettings.h"
#include "net/matchmaking/MatchMaker.h"
#include "platform/ios/FileManager.h"
#include "platform/plugins/matchmaking/MatchService.h"
#include "platform/runtime/MrtFinalizers.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/device/SystemInfo.h"
#include "tests/scripting/behaviour/BehaviourTestSupport.h"
#include "tests/support/MainQueue.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace matchtest
{
namespace QE = QuarnEngine;
using QE::MatchResponseCallback;

// What the callbacks received, in order.
struct Received
{
    // Static because the callbacks are static methods with no object to store into. The responses
    // are of different types, so a reader has to know which operation was answered at which index.
    static inline std::vector<mrt::Object*> responses;
};

// A delegate needs a method of a registered class, so the callbacks live in a managed class of
// their own.
struct MatchReceiver : mrt::Object
{
    static void OnCreate(QE::MatchCreateResponse* r) { Received::responses.push_back(r); }
    static void OnJoin(QE::MatchJoinResponse* r) { Received::responses.push_back(r); }
    static void OnBasic(QE::MatchBasicResponse* r) { Received::responses.push_back(r); }
    static void OnList(QE::MatchListResponse* r) { Received::responses.push_back(r); }
};
MRT_CLASS(MatchReceiver, mrt::Object, "MatchTests.dll", "MatchTests", "MatchReceiver")
{
    // Callback looks the methods up by these names; they must match the strings passed to it.
    c.Method<&MatchReceiver::OnCreate>("OnCreate");
    c.Method<&MatchReceiver::OnJoin>("OnJoin");
    c.Method<&MatchReceiver::OnBasic>("OnBasic");
    c.Method<&MatchReceiver::OnList>("OnList");
}

namespace
{
std::string U(mrt::String* text) { return ScriptingStringToCpp(text); }
mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

template<class T>
MatchResponseCallback<T>* Callback(const char* method)
{
    // The delegate has no target because the method is static. The cast is unchecked, so T must be
    // the parameter type of the named method; the four helpers below keep the pairs together.
    return static_cast<MatchResponseCallback<T>*>(mrt::DelegateNew(
        mrt::GetClass<MatchResponseCallback<T>>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<MatchReceiver>(), method, 1, 2)));
}
MatchResponseCallback<QE::MatchCreateResponse>* OnCreate() { return Callback<QE::MatchCreateResponse>("OnCreate"); }
MatchResponseCallback<QE::MatchJoinResponse>* OnJoin() { return Callback<QE::MatchJoinResponse>("OnJoin"); }
MatchResponseCallback<QE::MatchBasicResponse>* OnBasic() { return Callback<QE::MatchBasicResponse>("OnBasic"); }
MatchResponseCallback<QE::MatchListResponse>* OnList() { return Callback<QE::MatchListResponse>("OnList"); }

class MatchMakerTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        // The service is made before the host because the host's profile holds the service's
        // address.
        BehaviourTest::SetUp();
        m_Service = std::make_unique<plugins::MatchService>(m_Folder / "matches.txt");
        StartHost(m_Service->BaseAddress());
        Received::responses.clear();
    }
    void TearDown() override
    {
        // The objects go first, while the host and the service they may be using are still there.
        for (Quarn::GameObject* object : m_Objects)
            DestroyNow(*object);
        Received::responses.clear();
        ios::Host::Shutdown();
        // With the host gone, the settings and the static match-making state are set up again, so
        // that this test's address is not carried into the next test.
        LoadServiceSettings();
        QE::MatchUtility::StaticConstructor();
        m_Service.reset();
        // Finished coroutines free their engine side when their managed
        // records are finalized: nothing is left for the next test.
        mrt::RunAllFinalizers();
        BehaviourTest::TearDown();
    }
    void StartHost(const std::string& base, const std::string& extra = "")
    {
        // Tests also call this in the middle of a run to move to another service or to none, so a
        // running host is stopped first.
        if (ios::Host::Current() != nullptr)
            ios::Host::Shutdown();
        std::string error;
        // An empty base leaves the address line out altogether instead of writing an empty value.
        // Lines passed in extra follow the header line and must bring their own line breaks.
        const std::string profile = (base.empty() ? "" : "services.matchmaking.base_address = " + base + "\n") +
                                    "services.matchmaking.header = X-Match-Key: test key\n" + extra;
        // A failed assertion here returns from this helper, not from the test that called it.
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder, profile), &error), nullptr) << error;
        LoadServiceSettings();
        QE::MatchUtility::StaticConstructor();
        // Messages from the start are dropped so that tests count just their own.
        scenetest::ClearLog();
    }
    QE::MatchMaker* NewMaker()
    {
        Quarn::GameObject& object = NewGameObject("Match Maker");
        // Remembered for TearDown, which destroys the objects.
        m_Objects.push_back(&object);
        MonoBehaviour* behaviour = AddScript(object, mrt::GetClass<QE::MatchMaker>());
        // Null when the script could not be added; most tests use the result without checking it.
        return behaviour != nullptr ? static_cast<QE::MatchMaker*>(behaviour->GetInstance()) : nullptr;
    }
    // Runs frames (and the host's queue, where the transfers report) until
    // the callbacks have received that many responses.
    bool AwaitResponses(size_t count)
    {
        // The count is the total since the list was last cleared, not the number of new responses,
        // so a test's second wait passes 2. Both parts are needed: the queue delivers the
        // transfers and the frames let the waiting coroutines go on. False means that the
        // responses did not come.
        return PumpMainQueueUntil([&] {
            RunFrame();
            return Received::responses.size() >= count;
        });
    }
    template<class T>
    T* Last()
    {
        // The cast is unchecked: the caller names the type that belongs to the last operation
        // answered.
        return Received::responses.empty() ? nullptr : static_cast<T*>(Received::responses.back());
    }
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        // Taking the log also empties it, so some tests call this just to drop earlier messages
        // before the next step.
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }
    static size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& start)
    {
        size_t n = 0;
        // Searching backwards from position 0 can match only at the start of the line; the
        // comparison adds 1 or 0.
        for (const std::string& line : lines)
            n += line.rfind(start, 0) == 0;
        return n;
    }

    // Declared before the service, so the folder is destroyed after the service that keeps its
    // table in it.
    TempFolder m_Folder;
    std::unique_ptr<plugins::MatchService> m_Service;
    std::vector<Quarn::GameObject*> m_Objects;
};

// Keeps the names in posting order, so one comparison checks for missing, additional and misplaced
// fields.
std::vector<std::string> Keys(const plugins::MatchService::Post& post)
{
    std::vector<std::string> keys;
    for (const auto& field : post.fields)
        keys.push_back(field.first);
    return keys;
}

// Each operation posts its form to its own path, fields in order, with the
// extra header; a match made through the service is listed, joined and
// destroyed.
TEST_F(MatchMakerTest, EveryOperationPostsItsFormAndAMatchGoesThroughItsLife)
{
    QE::MatchMaker* maker = NewMaker();
    ASSERT_NE(maker, nullptr);
    maker->CreateMatch(S("Slope race"), 4, true, S("secret"), OnCreate());
    ASSERT_TRUE(AwaitResponses(1));
    QE::MatchCreateResponse* created = Last<QE::MatchCreateResponse>();
    ASSERT_TRUE(created->success);
    EXPECT_EQ(U(created->address), "127.0.0.1");
    EXPECT_EQ(created->port, 7777);
    EXPECT_EQ(uint16_t(created->nodeId), 1);
    // Copied out because the join, drop and destroy calls below all name the match by this ID.
    const QE::NetworkID network = created->networkId;

    maker->ListMatches(0, 10, S("Slope"), OnList());
    ASSERT_TRUE(AwaitResponses(2));
    QE::MatchListResponse* listed = Last<QE::MatchListResponse>();
    ASSERT_TRUE(listed->success);
    ASSERT_NE(listed->matches, nullptr);
    ASSERT_EQ(listed->matches->size, 1);
    // The backing array can be longer than the list, so size is checked before an item is read.
    QE::MatchDescription* description = listed->matches->items->Items()[0];
    EXPECT_EQ(description->networkId, network);
    EXPECT_EQ(U(description->name), "Slope race");
    // The size of 4 passed to CreateMatch comes back in this field.
    EXPECT_EQ(description->number3, 4);
    EXPECT_TRUE(description->flag) << "a password is set";
    ASSERT_EQ(description->directConnections->size, 1);

    maker->JoinMatch(network, S("secret"), OnJoin());
    ASSERT_TRUE(AwaitResponses(3));
    EXPECT_TRUE(Last<QE::MatchJoinResponse>()->success);
    // The creator holds node 1, so the first to join gets node 2, the node dropped next.
    EXPECT_EQ(uint16_t(Last<QE::MatchJoinResponse>()->nodeId), 2);
    maker->DropConnection(network, QE::NodeID(2), OnBasic());
    ASSERT_TRUE(AwaitResponses(4));
    EXPECT_TRUE(Last<QE::MatchBasicResponse>()->success);
    maker->DestroyMatch(network, OnBasic());
    ASSERT_TRUE(AwaitResponses(5));
    EXPECT_TRUE(Last<QE::MatchBasicResponse>()->success);
    // A refusal by the service arrives as an ordinary response with success false and the
    // service's reason in detail.
    maker->JoinMatch(network, S("secret"), OnJoin());
    ASSERT_TRUE(AwaitResponses(6));
    EXPECT_FALSE(Last<QE::MatchJoinResponse>()->success) << "destroyed";
    EXPECT_EQ(U(Last<QE::MatchJoinResponse>()->detail), "no such match");

    const std::vector<plugins::MatchService::Post> posts = m_Service->Posts();
    // Five operations and the repeated join; the table below covers the first five.
    ASSERT_EQ(posts.size(), 6u);
    using Names = std::vector<std::string>;
    // Listed in the order of the calls above, since the loop uses one index for both the posts and
    // this table.
    const struct
    {
        const char* path;
        Names keys;
    } expected[] = {
        {"/match/create", {"project", "source", "app", "token", "domain", "name", "size", "advertise", "password"}},
        {"/match/list", {"project", "source", "app", "list_flag", "token", "domain", "list_first", "list_second", "filter"}},
        {"/match/join", {"project", "source", "app", "token", "domain", "network", "password"}},
        {"/match/drop", {"project", "source", "app", "token", "domain", "network", "node"}},
        {"/match/destroy", {"project", "source", "app", "token", "domain", "network"}},
    };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(posts[i].path, expected[i].path);
        EXPECT_EQ(Keys(posts[i]), expected[i].keys) << expected[i].path;
        EXPECT_EQ(posts[i].request.Header("X-Match-Key"), "test key") << expected[i].path;
        EXPECT_EQ(posts[i].Field("source"), posts[0].Field("source")) << "one source ID per device";
        EXPECT_EQ(posts[i].Field("app"), "Invalid") << "no program app ID stored";
        EXPECT_EQ(posts[i].Field("domain"), "0");
    }
    EXPECT_EQ(posts[0].Field("size"), "4");
    // Booleans are posted with a capital letter, so a comparison with "true" would fail.
    EXPECT_EQ(posts[0].Field("advertise"), "True");
    EXPECT_EQ(posts[1].Field("list_flag"), "False");
    EXPECT_EQ(posts[1].Field("list_first"), "10") << "the second integer goes first";
    EXPECT_EQ(posts[1].Field("list_second"), "0");
    // Destroy and drop-connection send the stored token, here none: the
    // Base64 text of 64 zero bytes; the others send 0.
    std::string zeros(86, 'A');
    zeros += "==";
    EXPECT_EQ(posts[0].Field("token"), "0");
    EXPECT_EQ(posts[1].Field("token"), "0");
    EXPECT_EQ(posts[2].Field("token"), "0");
    EXPECT_EQ(posts[3].Field("token"), zeros);
    EXPECT_EQ(posts[4].Field("token"), zeros);

    // The source ID is the hash of the device identifier and the component.
    const std::string id = U(QE::SystemInfo::get_deviceUniqueIdentifier()) + "0";
    // Widens each char to one UTF-16 unit, which gives the same text as long as the identifier is
    // plain ASCII.
    const std::u16string units(id.begin(), id.end());
    const int32_t hash = mrt::StringHashCode(units.data(), int32_t(units.size()));
    // The 32-bit hash is widened with its sign before it is read as unsigned. A hash of -1 would
    // be posted as 18446744073709551615, not as 4294967295.
    EXPECT_EQ(posts[0].Field("source"), std::to_string(uint64_t(int64_t(hash))));
}

// The service keeps its table in a file: a new service on the same file
// lists what the old one made.
TEST_F(MatchMakerTest, TheServiceTableOutlivesTheService)
{
    NewMaker()->CreateMatch(S("Kept"), 2, true, S(""), OnCreate());
    ASSERT_TRUE(AwaitResponses(1));
    // The new service is built, and reads the file, before the assignment destroys the old one.
    m_Service = std::make_unique<plugins::MatchService>(m_Folder / "matches.txt");
    // The new service has its own address, so the host is started again with a profile that names
    // it.
    StartHost(m_Service->BaseAddress());
    NewMaker()->ListMatches(0, 10, S(""), OnList());
    // The restart doesn't clear the received responses, so the create response still counts and
    // the list is the second.
    ASSERT_TRUE(AwaitResponses(2));
    QE::MatchListResponse* listed = Last<QE::MatchListResponse>();
    ASSERT_NE(listed->matches, nullptr);
    ASSERT_EQ(listed->matches->size, 1);
    EXPECT_EQ(U(listed->matches->items->Items()[0]->name), "Kept");
    EXPECT_FALSE(listed->matches->items->Items()[0]->flag) << "no password";
}

// A table file that cannot be written: each change is answered as failed,
// with the reason, the file keeps the table as it was, and a new service on
// it lists what the last written table held.
std::string ReadText(const std::string& path)
{
    // Read as binary so that the comparison with the earlier text is byte for byte. A file that
    // can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stands in for the atomic write while it is installed: true means that the write fails, with the
// text in error as the reason. The path is ignored, so it hits every file written that way.
bool FullDisk(const std::string&, std::string* error)
{
    *error = "No space left on device";
    return true;
}

TEST_F(MatchMakerTest, AChangeTheTableFileCannotHoldFailsAndTheFileIsKept)
{
    QE::MatchMaker* maker = NewMaker();
    maker->CreateMatch(S("Kept"), 2, true, S(""), OnCreate());
    ASSERT_TRUE(AwaitResponses(1));
    ASSERT_TRUE(Last<QE::MatchCreateResponse>()->success);
    const QE::NetworkID kept = Last<QE::MatchCreateResponse>()->networkId;
    const std::string table = m_Folder / "matches.txt";
    const std::string written = ReadText(table);
    // Makes sure the saved text really holds the match; otherwise the comparison further down
    // could pass with two empty texts.
    ASSERT_NE(written.find("Kept"), std::string::npos);

    ios::SetAtomicWriteFaultForTests(&FullDisk);
    maker->CreateMatch(S("Lost"), 2, true, S(""), OnCreate());
    maker->JoinMatch(kept, S(""), OnJoin());
    maker->DestroyMatch(kept, OnBasic());
    // The result is kept and the fault removed before the assertion. A failed assertion returns at
    // once and would leave the fault in place for later tests.
    const bool answered = AwaitResponses(4);
    ios::SetAtomicWriteFaultForTests(nullptr);
    ASSERT_TRUE(answered);
    // Index 0 is the create that succeeded; 1 to 3 are the create, join and destroy made while
    // writing failed.
    for (size_t i = 1; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // The three responses have different types, but success and detail belong to their common
        // base.
        auto* response = static_cast<QE::MatchResponse*>(Received::responses[i]);
        EXPECT_FALSE(response->success);
        EXPECT_EQ(U(response->detail), "the match table could not be written: No space left on device");
    }
    EXPECT_EQ(ReadText(table), written);
    // A failed write must not leave a partial file beside the table. The trailing dot in the
    // search keeps matches.txt itself from matching.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(m_Folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find("matches.txt."), std::string::npos)
            << "left behind: " << entry.path();

    // The service itself answers from the table the file holds.
    maker->ListMatches(0, 10, S(""), OnList());
    ASSERT_TRUE(AwaitResponses(5));
    QE::MatchListResponse* listed = Last<QE::MatchListResponse>();
    ASSERT_NE(listed->matches, nullptr);
    ASSERT_EQ(listed->matches->size, 1);
    EXPECT_EQ(U(listed->matches->items->Items()[0]->name), "Kept");
    // One connection is the creator's; a join that had been kept would make it two.
    EXPECT_EQ(listed->matches->items->Items()[0]->directConnections->size, 1) << "the join was not kept";

    // A new service knows nothing but the file, so this checks what was stored, not what the old
    // service held in memory.
    m_Service = std::make_unique<plugins::MatchService>(m_Folder / "matches.txt");
    StartHost(m_Service->BaseAddress());
    NewMaker()->ListMatches(0, 10, S(""), OnList());
    ASSERT_TRUE(AwaitResponses(6));
    listed = Last<QE::MatchListResponse>();
    ASSERT_NE(listed->matches, nullptr);
    ASSERT_EQ(listed->matches->size, 1);
    EXPECT_EQ(U(listed->matches->items->Items()[0]->name), "Kept");
}

// Replies the test scripts: complete, missing a key, failed, lists, not
// JSON, not an object, an error status and no answer at all.
TEST_F(MatchMakerTest, RepliesAreReadIntoResponsesAndEveryFailureStillCallsBack)
{
    QE::MatchMaker* maker = NewMaker();
    const std::string create =
        R"({"success":true,"detail":"ok","address":"10.0.0.2","port":9000,"network":77,"token":"t","node":3,"flag":true})";
    // A scripted reply answers a single request, and several can be queued ahead, as further down.
    m_Service->ReplyWithJson(create);
    maker->CreateMatch(S("a"), 2, false, S(""), OnCreate());
    ASSERT_TRUE(AwaitResponses(1));
    QE::MatchCreateResponse* whole = Last<QE::MatchCreateResponse>();
    EXPECT_TRUE(whole->success);
    EXPECT_EQ(U(whole->detail), "ok");
    EXPECT_EQ(uint64_t(whole->networkId), 77u);
    EXPECT_EQ(U(whole->accessToken), "t");
    EXPECT_EQ(uint16_t(whole->nodeId), 3);
    EXPECT_TRUE(whole->responseFlag);
    // Drops the messages so far, so that the next count covers the next reply alone.
    Messages();

    // The node key is left out. Keys are read in a fixed order and the read stops at the first one
    // missing, so network is set while flag, which is in the reply, stays false.
    m_Service->ReplyWithJson(R"({"success":true,"detail":"","address":"h","port":1,"network":5,"token":"t","flag":true})");
    maker->CreateMatch(S("a"), 2, false, S(""), OnCreate());
    ASSERT_TRUE(AwaitResponses(2));
    QE::MatchCreateResponse* partial = Last<QE::MatchCreateResponse>();
    EXPECT_EQ(uint64_t(partial->networkId), 5u) << "fields before the missing key are read";
    EXPECT_EQ(uint16_t(partial->nodeId), 0);
    EXPECT_FALSE(partial->responseFlag);
    std::vector<std::string> lines = Messages();
    EXPECT_EQ(CountStartingWith(lines, "System.FormatException: node is missing"), 1u) << ::testing::PrintToString(lines);

    // The reply carries a list, but a failure ends the read before it: matches stays null, and the
    // text form counts null as 0.
    m_Service->ReplyWithJson(R"({"success":false,"detail":"full","matches":[]})");
    maker->ListMatches(0, 1, S(""), OnList());
    ASSERT_TRUE(AwaitResponses(3));
    QE::MatchListResponse* failed = Last<QE::MatchListResponse>();
    EXPECT_FALSE(failed->success);
    EXPECT_EQ(U(failed->detail), "full");
    EXPECT_EQ(failed->matches, nullptr);
    EXPECT_NE(U(failed->ToString()).find("-matches:0"), std::string::npos) << U(failed->ToString());
    lines = Messages();
    EXPECT_EQ(CountStartingWith(lines, "System.FormatException: The match-making service answered with a failure: full"), 1u);

    m_Service->ReplyWithJson(R"({"success":true,"detail":"","matches":[)"
                             R"({"network":1,"name":"one","first":1,"second":2,"private":false,"connections":[]},)"
                             R"({"network":2,"name":"two","first":3,"second":4,"private":true,"connections":[]}]})");
    maker->ListMatches(0, 1, S(""), OnList());
    // Queued before the first list is awaited; the two responses arrive in the order of the calls.
    m_Service->ReplyWithJson(R"({"success":true,"detail":""})");
    maker->ListMatches(0, 1, S(""), OnList());
    ASSERT_TRUE(AwaitResponses(5));
    // Fetched by index because the last response is already that of the second list.
    QE::MatchListResponse* two = static_cast<QE::MatchListResponse*>(Received::responses[3]);
    ASSERT_NE(two->matches, nullptr);
    ASSERT_EQ(two->matches->size, 2);
    EXPECT_EQ(U(two->matches->items->Items()[0]->name), "one");
    EXPECT_EQ(U(two->matches->items->Items()[1]->name), "two");
    // A missing list is accepted and leaves null, unlike the missing node above, which was a
    // format error.
    QE::MatchListResponse* none = Last<QE::MatchListResponse>();
    EXPECT_TRUE(none->success);
    EXPECT_EQ(none->matches, nullptr) << "no list key";
    Messages();

    // Not JSON, not an object, an error status, no answer: a default
    // response each, with the errors logged.
    m_Service->ReplyWithText("<html>busy</html>");
    maker->DestroyMatch(QE::NetworkID(1), OnBasic());
    m_Service->ReplyWithJson("[1,2]");
    maker->DestroyMatch(QE::NetworkID(1), OnBasic());
    m_Service->ReplyWithStatus(503, "down");
    maker->DestroyMatch(QE::NetworkID(1), OnBasic());
    m_Service->ReplyNothing();
    maker->DestroyMatch(QE::NetworkID(1), OnBasic());
    ASSERT_TRUE(AwaitResponses(9));
    // Indices 5 to 8 are the four destroy calls. Their detail is null rather than empty, which
    // shows that no reply was read into them.
    for (size_t i = 5; i < 9; ++i)
    {
        auto* response = static_cast<QE::MatchResponse*>(Received::responses[i]);
        EXPECT_FALSE(response->success) << i;
        EXPECT_EQ(response->detail, nullptr) << i;
    }
    lines = Messages();
    // Two replies arrived but were no objects (the HTML text and the array); the other two
    // requests failed (status 503 and no answer).
    EXPECT_EQ(CountStartingWith(lines, "Match-making: the reply is not a JSON object: "), 2u)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(CountStartingWith(lines, "Match-making: the request failed: "), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(CountStartingWith(lines, "Match-making: the reply of the failed request: "), 2u);
}

// Numbers out of range and list elements that are not objects end the read
// like a format error: logged, and the response read so far delivered.
TEST_F(MatchMakerTest, ANumberOutOfRangeOrAWrongElementStillDeliversTheResponse)
{
    QE::MatchMaker* maker = NewMaker();
    // The port is beyond the 32-bit range, whose largest value is 2147483647. The address comes
    // before it and is kept, while the port stays 0.
    m_Service->ReplyWithJson(R"({"success":true,"detail":"","address":"h","port":99999999999,"network":1})");
    maker->JoinMatch(QE::NetworkID(1), S(""), OnJoin());
    // The list holds a number where an object is expected; success was read before the list and
    // stays true.
    m_Service->ReplyWithJson(R"({"success":true,"detail":"","matches":[1]})");
    maker->ListMatches(0, 1, S(""), OnList());
    ASSERT_TRUE(AwaitResponses(2));
    EXPECT_EQ(U(static_cast<QE::MatchJoinResponse*>(Received::responses[0])->address), "h");
    EXPECT_EQ(static_cast<QE::MatchJoinResponse*>(Received::responses[0])->port, 0);
    EXPECT_TRUE(Last<QE::MatchListResponse>()->success);
}

// With no base address set nothing is sent, and the callback still gets a
// default response.
TEST_F(MatchMakerTest, WithoutAServiceAddressTheRequestFailsAndCallsBack)
{
    // The service from SetUp keeps running but is no longer named in the profile, so its empty
    // list of posts shows that nothing was sent.
    StartHost("");
    QE::MatchMaker* maker = NewMaker();
    EXPECT_EQ(maker->get_baseUri(), nullptr);
    maker->DestroyMatch(QE::NetworkID(3), OnBasic());
    ASSERT_TRUE(AwaitResponses(1));
    EXPECT_FALSE(Last<QE::MatchBasicResponse>()->success);
    EXPECT_TRUE(m_Service->Posts().empty());
}

// A program app ID stored as a number is used; anything else leaves the
// invalid value after the informational message.
TEST_F(MatchMakerTest, TheProgramAppIdComesFromThePreferencesWhenItIsANumber)
{
    // The second value is 2^64 - 2, the largest that can be told from the invalid value 2^64 - 1.
    // "-5" and "12ab" catch a parser that wraps a minus sign round or stops at the first letter.
    const struct
    {
        const char* stored;
        uint64_t expected;
    } cases[] = {
        {"123456789012", 123456789012u},
        {"18446744073709551614", 18446744073709551614u},
        {"-5", UINT64_MAX},
        {"12ab", UINT64_MAX},
        {"", UINT64_MAX},
    };
    for (const auto& c : cases)
    {
        // Resets the static state, so that an ID found in the previous case is not used again.
        QE::MatchUtility::StaticConstructor();
        QE::PlayerPrefs::SetString(S(QE::MatchTexts::kAppIdPreference), S(c.stored));
        scenetest::ClearLog();
        NewMaker();
        EXPECT_EQ(uint64_t(QE::MatchUtility::GetAppID()), c.expected) << c.stored;
        const std::vector<std::string> lines = Messages();
        // The message is expected once when the stored text is refused and not at all when it is
        // used.
        EXPECT_EQ(CountStartingWith(lines, "Match-making: no program app ID"), c.expected == UINT64_MAX ? 1u : 0u)
            << c.stored;
    }
}

// Text forms: the password is never shown, only whether one is set; a new
// list request has the version 2 and no filters.
TEST_F(MatchMakerTest, TextFormsHideThePasswordAndCountWhatIsMissingAsNone)
{
    auto* request = static_cast<QE::MatchCreateRequest*>(mrt::ObjectNew(mrt::GetClass<QE::MatchCreateRequest>()));
    // ObjectNew just makes the object; the defaults checked below, such as version 2, come from
    // the constructor.
    request->Constructor();
    request->name = S("n");
    // An empty password counts as none, the same as leaving it out.
    request->password = S("");
    const std::string empty = U(request->ToString());
    request->password = S("hunter2");
    const std::string set = U(request->ToString());
    EXPECT_NE(empty.find("password:none"), std::string::npos) << empty;
    EXPECT_NE(set.find("password:set"), std::string::npos) << set;
    // The two checks above look at the marker; this one makes sure that the password doesn't
    // appear anywhere else in the text.
    EXPECT_EQ(set.find("hunter2"), std::string::npos);

    auto* list = static_cast<QE::MatchListRequest*>(mrt::ObjectNew(mrt::GetClass<QE::MatchListRequest>()));
    list->Constructor();
    EXPECT_EQ(list->version, 2);
    EXPECT_EQ(list->equalityFilter, nullptr);
    const std::string text = U(list->ToString());
    // Filters that are null are counted as 0 instead of making the text form fail.
    EXPECT_NE(text.find("equalityFilters:0,rangeFilters:0"), std::string::npos) << text;
    // The search is tied to position 0, so the text must begin this way. The unset source ID shows
    // as 16 hex digits, the full width of 64 bits.
    EXPECT_EQ(text.rfind("[[QuarnEngine.Networking.Match.MatchListRequest]-SourceID:0x0000000000000000", 0), 0u) << text;

    // A direct connection parses only from an object.
    auto* connection =
        static_cast<QE::MatchDirectConnection*>(mrt::ObjectNew(mrt::GetClass<QE::MatchDirectConnection>()));
    // An array and a string: both are JSON values, but neither has named fields to read.
    for (mrt::Object* value : {static_cast<mrt::Object*>(QE::JsonArray::New()), static_cast<mrt::Object*>(S("x"))})
    {
        // Stays empty if nothing is thrown, so a Parse that accepts the value fails the comparison
        // below.
        std::string raised;
        try
        {
            connection->Parse(value);
        }
        catch (const mrt::ManagedException& e)
        {
            raised = e.Get()->klass->name;
        }
        EXPECT_EQ(raised, "FormatException");
    }
}

// SimpleJson writes what it reads: a nested object and list round-trip; a
// syntax error answers false; a JSON array's text form is its JSON.
TEST_F(MatchMakerTest, SimpleJsonRoundTripsNestedValues)
{
    // Written without spaces and in the expected key order because the result is compared
    // character by character. In the raw string \n is a backslash and an n, so the escape has to
    // be decoded and written again.
    const char* text = R"({"a":1,"b":[true,null,"x\n",2.5],"c":{"d":[]}})";
    mrt::Object* parsed = nullptr;
    ASSERT_TRUE(QE::SimpleJson::TryDeserializeObject(S(text), &parsed));
    EXPECT_EQ(U(QE::SimpleJson::SerializeObject(parsed)), text);
    mrt::Object* bad = nullptr;
    // The text ends where the value of "a" should begin.
    EXPECT_FALSE(QE::SimpleJson::TryDeserializeObject(S("{\"a\":"), &bad));
    // The cast is unchecked; it holds because the text starts with a brace and was parsed
    // successfully.
    auto* object = static_cast<QE::JsonObject*>(parsed);
    mrt::Object* list = nullptr;
    ASSERT_TRUE(object->TryGetValue(S("b"), list));
    EXPECT_EQ(list->klass, mrt::GetClass<QE::JsonArray>());
    EXPECT_EQ(U(static_cast<QE::JsonArray*>(list)->ToString()), R"([true,null,"x\n",2.5])");
    // A value without a JSON form: nothing, and an empty array text.
    EXPECT_EQ(QE::SimpleJson::SerializeObject(QE::MatchAccessToken::New()), nullptr);
    QE::JsonArray* odd = QE::JsonArray::New();
    // The array is filled by hand with room for 4 items and a size of 1, so the three empty places
    // are not part of the list.
    odd->items = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), 4);
    odd->items->Items()[0] = QE::MatchAccessToken::New();
    odd->size = 1;
    // The array's text form gives an empty string where SerializeObject gives null.
    EXPECT_EQ(U(odd->ToString()), "");
    // A list that holds itself ends instead of running on.
    QE::JsonArray* loop = QE::JsonArray::New();
    loop->items = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), 4);
    // The list is its own first item, so a writer that followed it without a limit would never
    // return. The result is null, as for a value that has no JSON form.
    loop->items->Items()[0] = loop;
    loop->size = 1;
    EXPECT_EQ(QE::SimpleJson::SerializeObject(loop), nullptr);
}
} // namespace
} // namespace matchtest
