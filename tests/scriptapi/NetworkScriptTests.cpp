// Scripts on the legacy network: a script view packs its state through
// OnSerializeNetworkView and a managed bit stream that lives only for the
// call; remote procedure calls invoke a script method with its arguments
// read from a stream by the parameter types; a network-instantiated clone
// calls OnNetworkInstantiate on its scripts.
#include "CoreApiTestSupport.h"
#include "net/legacy/NetworkManager.h"
#include "net/legacy/StatePacker.h"
#include "platform/runtime/MrtCoroutine.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/net/NetworkClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptMethodCalls.h"
#include "tests/support/LogCapture.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QE = QuarnEngine;

namespace netscripts
{
// Log of script calls, one entry per call in the order they ran, so a test can compare both which
// methods were reached and their sequence. It is a global that outlives each test, which is why
// SetUp empties it.
std::vector<std::string> g_Calls;

// A script view: a lap count, a position, a flag and a speed sent with a
// wide tolerance.
struct Racer : QE::MonoBehaviour
{
    int32_t lap;
    QE::Vector3 position;
    bool leading;
    float speed;
    // The fields from here on record what the last call saw. They never go on the stream, so they
    // can differ between the two sides.
    double seenTimestamp;
    int32_t seenSender;
    QE::NetworkViewID seenView;
    bool seenReading;
    int32_t calls;
    // Keeps the stream past the end of the call on purpose, so that the test can use it afterwards
    // and see it refuse.
    QE::BitStream* kept;

    // One body serves both directions: each Serialize call takes its field by reference, writing
    // it out when sending and overwriting it when receiving. The order of the calls is therefore
    // the layout of the data, and a reordering must happen on both sides at once.
    void OnSerializeNetworkView(QE::BitStream* stream, QE::NetworkMessageInfo info)
    {
        seenReading = stream->get_isReading();
        stream->SerializeInt(lap);
        stream->SerializeVector3(position);
        stream->SerializeBool(leading);
        // The second argument is the largest change that counts as none. Going from 10.0 to 10.3
        // is a step of 0.3, below 0.5, so it does not cause an update.
        stream->SerializeFloatDelta(speed, 0.5f);
        seenTimestamp = info.m_TimeStamp;
        seenSender = info.m_Sender.index;
        seenView = info.m_ViewID;
        kept = stream;
        ++calls;
    }
};
// The class is registered under Game.dll, which the fixture puts in its assembly names before it
// loads them.
MRT_CLASS(Racer, QE::MonoBehaviour, "Game.dll", "NetScripts", "Racer")
{
    c.Field("lap", &Racer::lap);
    c.Field("position", &Racer::position);
    c.Field("leading", &Racer::leading);
    c.Field("speed", &Racer::speed);
    c.Field("seenTimestamp", &Racer::seenTimestamp);
    c.Field("seenSender", &Racer::seenSender);
    c.Field("seenView", &Racer::seenView);
    c.Field("seenReading", &Racer::seenReading);
    c.Field("calls", &Racer::calls);
    c.Field("kept", &Racer::kept);
    c.Method<&Racer::OnSerializeNetworkView>("OnSerializeNetworkView");
}

// Joins the three numbers of an id so that expected texts stay short: allocated id 42 reads
// "0/42/0", scene id (2, 5) reads "2/5/1" and an id without a view reads "0/0/0".
std::string ViewText(const QE::NetworkViewID& id)
{
    return std::to_string(id.a) + "/" + std::to_string(id.b) + "/" + std::to_string(id.c);
}

// Remote procedure call targets; each records what it got.
struct Receiver : QE::MonoBehaviour
{
    // Takes one value of each single type the test sends. Only y of the vector and w of the
    // quaternion are logged; the test makes these the sole non-zero components, so a read that is
    // off by one float shows up.
    void OnAll(int32_t i, float f, mrt::String* s, QE::Vector3 v, QE::Quaternion q, QE::NetworkPlayer p,
               QE::NetworkViewID id, bool b)
    {
        g_Calls.push_back("all " + std::to_string(i) + " " + std::to_string(f) + " " + sat::Text(s) + " " +
                          std::to_string(v.y) + " " + std::to_string(q.w) + " " + std::to_string(p.index) + " " +
                          ViewText(id) + " " + (b ? "true" : "false"));
    }
    // Only the int comes from the stream. The info is filled from the timestamp, sender and view
    // id handed to the invocation, so it takes up no data.
    void OnInfo(int32_t value, QE::NetworkMessageInfo info)
    {
        g_Calls.push_back("info " + std::to_string(value) + " " + std::to_string(info.m_TimeStamp) + " " +
                          std::to_string(info.m_Sender.index) + " " + ViewText(info.m_ViewID));
    }
    // Logs every element with a mark for its type. Floats go through std::to_string, which prints
    // six decimals, so 6.5 becomes "v6.500000".
    void OnArrays(mrt::ArrayOf<int32_t>* ints, mrt::ArrayOf<QE::Vector3>* vectors, mrt::ArrayOf<bool>* flags)
    {
        std::string text = "arrays";
        for (int32_t i = 0; i < ints->Length(); ++i)
            text += " " + std::to_string(ints->Items()[i]);
        for (int32_t i = 0; i < vectors->Length(); ++i)
            text += " v" + std::to_string(vectors->Items()[i].z);
        for (int32_t i = 0; i < flags->Length(); ++i)
            text += flags->Items()[i] ? " t" : " f";
        g_Calls.push_back(text);
    }
    // This method and OnStrings have parameter types that the call must refuse. If either ran
    // after all, its entry would break the later check that the log still holds five calls.
    void OnDouble(int32_t, double) { g_Calls.push_back("double"); }
    void OnStrings(mrt::ArrayOf<mrt::String*>*) { g_Calls.push_back("strings"); }
    void OnNothing() { g_Calls.push_back("nothing"); }
    // Its int argument can be read, so a false result comes from the exception and not from the
    // parameters.
    void OnThrow(int32_t) { mrt::RaiseNullReference(); }

    // The text before the yield is logged when the coroutine starts, and "walk:1" only if
    // something resumes it. The test expects the first entry alone.
    static mrt::Coroutine WalkBody(Receiver*, int32_t steps)
    {
        g_Calls.push_back("walk " + std::to_string(steps) + ":0");
        co_yield nullptr;
        g_Calls.push_back("walk:1");
    }
    // The step count is passed by value, so the coroutine frame has its own copy and can still use
    // it after this method has returned.
    mrt::corlib::IEnumerator* Walk(int32_t steps)
    {
        return reinterpret_cast<mrt::corlib::IEnumerator*>(WalkBody(this, steps).Get());
    }

    // Logs the address of the script that was called, so the test can tell the clone's script from
    // the prefab's.
    void OnNetworkInstantiate(QE::NetworkMessageInfo info)
    {
        g_Calls.push_back("instantiated " + std::to_string(reinterpret_cast<uintptr_t>(this)) + " " +
                          std::to_string(info.m_TimeStamp) + " " + std::to_string(info.m_Sender.index) + " " +
                          ViewText(info.m_ViewID));
    }
};
MRT_CLASS(Receiver, QE::MonoBehaviour, "Game.dll", "NetScripts", "Receiver")
{
    c.Method<&Receiver::OnAll>("OnAll");
    c.Method<&Receiver::OnInfo>("OnInfo");
    c.Method<&Receiver::OnArrays>("OnArrays");
    c.Method<&Receiver::OnDouble>("OnDouble");
    c.Method<&Receiver::OnStrings>("OnStrings");
    c.Method<&Receiver::OnNothing>("OnNothing");
    c.Method<&Receiver::OnThrow>("OnThrow");
    c.Method<&Receiver::Walk>("Walk");
    c.Method<&Receiver::OnNetworkInstantiate>("OnNetworkInstantiate");
}
} // namespace netscripts

namespace
{
using netscripts::g_Calls;
using netscripts::Racer;
using netscripts::Receiver;

// Short timings keep a failed connection from holding up the tests. The 100 ms keep-alive fits
// eight times into the 800 ms timeout, which leaves an idle link several chances to show that it
// is alive.
RakNet::ConnectionParameters ShortLimits()
{
    RakNet::ConnectionParameters parameters;
    parameters.timeoutMs = 800;
    parameters.keepAliveMs = 100;
    parameters.retransmitMs = 40;
    parameters.maximumRetransmits = 60;
    return parameters;
}

class NetworkScriptTest : public sat::CoreApiTest
{
protected:
    // The base set-up comes first because m_Scripting is used right after it. The assembly names
    // must be in place before the load, and the common classes are resolved from what was loaded.
    void SetUp() override
    {
        sat::CoreApiTest::SetUp();
        m_Scripting->m_AssemblyNames = {"QuarnEngine.dll", "Game.dll"};
        m_Scripting->LoadAssemblies();
        m_Scripting->ResolveCommonClasses();
        g_Calls.clear();
    }
    void TearDown() override
    {
        // The managers were given the views by reference, so each view has to be taken out before
        // m_Views deletes it, or a manager could reach freed memory. Which manager holds which
        // view is not recorded, so every pair is tried.
        for (NetworkManager* manager : m_Managers)
            for (auto& view : m_Views)
                manager->RemoveNetworkView(*view);
        m_Views.clear();
        m_Managers.clear();
        sat::CoreApiTest::TearDown();
    }

    // A manager whose send pass never runs on its own.
    NetworkManager* MakeManager()
    {
        NetworkManager* manager = Produce<NetworkManager>();
        manager->SetConnectAttempts(10, 100);
        manager->GetPeer()->SetConnectionParameters(ShortLimits());
        // The clock stands still, so no time passes between two updates and the tests decide
        // themselves when state goes out by calling SendState.
        manager->SetRealtimeClock([] { return -10.0; });
        // PumpUntil and TearDown both walk this list. A manager left out of it would never be
        // updated while a test waits.
        m_Managers.push_back(manager);
        return manager;
    }
    // Updates all managers in turn on the calling thread, so both ends of a connection make
    // progress, and tests the condition after each round. It returns false once the time is up.
    // With a condition that is never true it simply keeps the network running for the given time.
    bool PumpUntil(const std::function<bool()>& done, unsigned int timeoutMs = 5000)
    {
        const RakNet::Time end = RakNet::GetTime() + timeoutMs;
        while (RakNet::GetTime() < end)
        {
            for (NetworkManager* manager : m_Managers)
                manager->UpdateNetworking();
            if (done())
                return true;
            RakNet::RakSleep(2);
        }
        return false;
    }
    // A server and one connected client.
    void Connect()
    {
        m_Server = MakeManager();
        ASSERT_EQ(m_Server->InitializeServer(4, 0), 0);
        m_Client = MakeManager();
        // The port is read back from the server's peer, so the test depends on no fixed number.
        ASSERT_EQ(m_Client->Connect("127.0.0.1", m_Server->GetPeer()->GetInternalID().port), 0);
        // Waits for both ends, because the client's own state and the server's player count are
        // updated by different managers and need not change in the same round.
        ASSERT_TRUE(PumpUntil([&] { return m_Client->IsClient() && m_Server->GetPlayerCount() == 1; }));
    }

    MonoBehaviour* AddScript(Quarn::GameObject& object, ScriptingClassPtr klass)
    {
        std::string error;
        auto* behaviour =
            static_cast<MonoBehaviour*>(AddComponentWithScriptClass(object, ClassID::MonoBehaviour, klass, error));
        // A helper that returns a value can use EXPECT but not ASSERT, which needs a void
        // function. A failure is thus reported here and the caller still gets the pointer.
        EXPECT_EQ(error, "");
        return behaviour;
    }
    // A view of one system observing a racer script on a new active object.
    NetworkView* MakeRacerView(NetworkManager* manager, const NetworkViewID& id, Racer** racer)
    {
        Quarn::GameObject& object = CreateGameObjectWithComponents("Racer", "Transform", nullptr);
        MonoBehaviour* script = AddScript(object, mrt::GetClass<Racer>());
        // The object has to be active, since the scripts of an inactive one are not called for
        // incoming state.
        object.Activate();
        *racer = reinterpret_cast<Racer*>(script->GetInstance());
        m_Views.emplace_back(new NetworkView());
        NetworkView* view = m_Views.back().get();
        view->gameObject = &object;
        // The view observes the script component itself and not the transform, which is what leads
        // its state through OnSerializeNetworkView.
        view->observed = PPtr<Object>(script->GetInstanceID());
        view->stateSynchronization = NetworkView::kSyncReliableDeltaCompressed;
        manager->AddNetworkView(*view);
        // Both systems give their view the same id. This is how state sent from the server's view
        // finds its counterpart on the client.
        manager->AssignViewID(*view, id);
        return view;
    }
    // Counts matching reports, not occurrences: a report that contains the text twice still adds
    // one.
    static size_t CountLogged(const LogCapture& log, const std::string& text)
    {
        size_t count = 0;
        for (const LogCapture::Report& report : log.reports)
            count += report.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // Does not own the managers; they come from Produce. The list only says which ones to update
    // and clean up.
    std::vector<NetworkManager*> m_Managers;
    // Owns the views. Each one is a separate heap object, so the pointers returned by
    // MakeRacerView stay valid when the vector grows.
    std::vector<std::unique_ptr<NetworkView>> m_Views;
    NetworkManager* m_Server = nullptr;
    NetworkManager* m_Client = nullptr;
};

// The script writes on the owner and reads on the other side with the
// message's timestamp and sender; a change within the script's tolerance
// costs nothing and sends nothing; the stream is dead once the call is over.
TEST_F(NetworkScriptTest, ScriptViewsPackTheirStateThroughOnSerializeNetworkView)
{
    Connect();
    const NetworkViewID id = m_Server->AllocateViewID();
    Racer* source = nullptr;
    Racer* copy = nullptr;
    NetworkView* sourceView = MakeRacerView(m_Server, id, &source);
    NetworkView* copyView = MakeRacerView(m_Client, id, &copy);
    source->lap = 3;
    source->position = QE::Vector3(1, 2, 3);
    source->leading = true;
    source->speed = 10.0f;

    LogCapture log;
    // The debug level is raised before the first send, because the test reads from the log whether
    // an update went out.
    m_Server->SetDebugLevel(2);
    m_Server->SendState(*sourceView, sourceView->owner, true);
    ASSERT_TRUE(PumpUntil([&] { return copyView->initialStateReceived; }));
    EXPECT_EQ(source->calls, 1);
    EXPECT_FALSE(source->seenReading);
    // The sending side has no incoming message to describe, so both the timestamp and the sender
    // are -1.
    EXPECT_EQ(source->seenTimestamp, -1.0);
    EXPECT_EQ(source->seenSender, -1);
    EXPECT_EQ(copy->calls, 1);
    EXPECT_TRUE(copy->seenReading);
    EXPECT_EQ(copy->lap, 3);
    EXPECT_EQ(copy->position.y, 2.0f);
    EXPECT_TRUE(copy->leading);
    EXPECT_EQ(copy->speed, 10.0f);
    // The real time of the message is not known in advance, so the test asks only for a positive
    // value.
    EXPECT_GT(copy->seenTimestamp, 0.0);
    EXPECT_EQ(copy->seenSender, m_Server->GetPlayerID());
    EXPECT_EQ(netscripts::ViewText(copy->seenView), "0/" + std::to_string(id.id) + "/0");
    EXPECT_EQ(sat::Text(copy->seenView.ToString()), "AllocatedID: " + std::to_string(id.id));
    // Both sides keep the last packed state as the base for the next delta. If the two differed,
    // the client would apply later changes to the wrong values.
    EXPECT_EQ(copyView->lastState, sourceView->lastState);

    // Within the script's tolerance: no update goes out.
    source->speed = 10.3f;
    m_Server->SendState(*sourceView, sourceView->owner, true);
    // Zero even after two calls of SendState: the first one carried the initial state, which is
    // not logged with this text, and the second found nothing to send.
    EXPECT_EQ(CountLogged(log, "Sending generic state update"), 0u);
    source->lap = 4;
    m_Server->SendState(*sourceView, sourceView->owner, true);
    EXPECT_EQ(CountLogged(log, "Sending generic state update"), 1u);
    ASSERT_TRUE(PumpUntil([&] { return copy->lap == 4; }));
    // The update for the lap does not bring the speed along. The source is at 10.3, still within
    // 0.5 of the 10.0 sent before, so the copy keeps 10.0.
    EXPECT_EQ(copy->speed, 10.0f);

    // The script kept the stream: it no longer reaches a packer.
    ASSERT_NE(copy->kept, nullptr);
    // The managed stream object still exists, but its link to the native packer was cut when the
    // call ended, so using it raises an exception.
    EXPECT_EQ(sat::Raised([&] { copy->kept->get_isReading(); }).first, "NullReferenceException");
    int32_t value = 0;
    EXPECT_EQ(sat::Raised([&] { copy->kept->SerializeInt(value); }).first, "NullReferenceException");

    // An inactive object's script is not called.
    copyView->gameObject->Deactivate(Quarn::kNormalDeactivate);
    source->lap = 5;
    m_Server->SendState(*sourceView, sourceView->owner, true);
    // The server goes on sending, since only the client's object is inactive. The second logged
    // update proves that a message really was on its way.
    ASSERT_TRUE(PumpUntil([&] { return CountLogged(log, "Sending generic state update") == 2; }));
    // Gives that message time to arrive and be handled. Without the wait, the unchanged counters
    // below could just mean that it was late. The false result of PumpUntil is expected and
    // ignored.
    RakNet::RakSleep(20);
    PumpUntil([] { return false; }, 50);
    // The two calls are the initial state and the update to lap 4.
    EXPECT_EQ(copy->calls, 2);
    EXPECT_EQ(copy->lap, 4);
}

// Arguments come from the stream by parameter type; a parameter the stream
// form does not carry, a read that fails and an exception all answer false.
TEST_F(NetworkScriptTest, RemoteCallsInvokeScriptMethodsWithArgumentsFromTheStream)
{
    NetworkManager* manager = MakeManager();
    Quarn::GameObject& object = CreateGameObjectWithComponents("Target", "Transform", nullptr);
    MonoBehaviour* script = AddScript(object, mrt::GetClass<Receiver>());
    object.Activate();
    // Calls a method by name with a fixed envelope: a timestamp of 2500 ms, an unassigned sender
    // address and view id 42. Only the stream differs between calls.
    const auto invoke = [&](const char* name, RakNet::BitStream& stream)
    {
        return manager->InvokeRPCMethod(*script, FindMethod(*script, name), stream, 2500, RakNet::SystemAddress(),
                                        NetworkViewID::Allocated(42));
    };

    // The values carry no type marks. They are read purely by the parameter list of OnAll, so
    // order and width here must follow it exactly.
    RakNet::BitStream all;
    all.Write<int32_t>(-7);
    all.Write(1.5f);
    all.WriteString("gate");
    // Seven floats: (0, 9, 0) for the vector, then (0, 0, 0, 1) for the quaternion.
    for (float f : {0.0f, 9.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        all.Write(f);
    all.Write<int32_t>(3);
    NetworkViewID::Scene(2, 5).Write(all);
    // A single bool takes one bit, unlike the elements of a bool array below, which take a byte
    // each.
    all.WriteBit(true);
    EXPECT_TRUE(invoke("OnAll", all));

    RakNet::BitStream info;
    info.Write<int32_t>(8);
    EXPECT_TRUE(invoke("OnInfo", info));

    // Array elements travel as their native bytes; any non-zero byte is a
    // true bool.
    RakNet::BitStream arrays;
    const int32_t ints[] = {11, 12};
    const float vector[] = {0.0f, 0.0f, 6.5f};
    const uint8_t flags[] = {2, 0};
    // Each array is a 32-bit count followed directly by its elements, with nothing between one
    // array and the next.
    arrays.Write<int32_t>(2);
    arrays.WriteBytes(ints, sizeof(ints));
    arrays.Write<int32_t>(1);
    arrays.WriteBytes(vector, sizeof(vector));
    arrays.Write<int32_t>(2);
    arrays.WriteBytes(flags, sizeof(flags));
    EXPECT_TRUE(invoke("OnArrays", arrays));

    // A method without parameters reads nothing.
    RakNet::BitStream junk;
    junk.Write<int32_t>(99);
    EXPECT_TRUE(invoke("OnNothing", junk));
    EXPECT_EQ(junk.GetReadOffset(), 0u);

    // An enumerator result runs as a coroutine up to its first yield.
    RakNet::BitStream steps;
    steps.Write<int32_t>(4);
    EXPECT_TRUE(invoke("Walk", steps));

    // The timestamp of 2500 ms reaches the script as 2.5 seconds, and the unassigned address as
    // sender -1.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"all -7 1.500000 gate 9.000000 1.000000 3 2/5/1 true",
                                                 "info 8 2.500000 -1 0/42/0", "arrays 11 12 v6.500000 t f",
                                                 "nothing", "walk 4:0"}));

    struct Refused
    {
        const char* method;
        std::vector<int32_t> words;
    };
    // The words for OnDouble are one int and then 64 bits, enough for a double. The refusal is
    // therefore about the type and not about missing data.
    const Refused refused[] = {
        {"OnDouble", {1, 0, 0}},          // a double does not match, even after a good int
        {"OnStrings", {1, 0}},            // neither does an array of strings
        {"OnInfo", {}},                   // the int is missing
        {"OnArrays", {0x7FFFFFFF}},       // a count beyond the data
        {"OnArrays", {-1}},               // a negative count
    };
    for (const Refused& c : refused)
    {
        // A fresh capture for each case, so that the single expected message must come from that
        // case.
        LogCapture log;
        RakNet::BitStream stream;
        for (int32_t word : c.words)
            stream.Write<int32_t>(word);
        EXPECT_FALSE(invoke(c.method, stream)) << c.method;
        EXPECT_EQ(CountLogged(log, std::string("Failed to invoke arriving RPC method because the parameters didn't match "
                                               "the function declaration. '") +
                                       c.method + "' of 'Receiver'."),
                  1u)
            << c.method;
    }
    // Still the five calls from above: a refused call must not reach its method even when some of
    // its arguments were read.
    EXPECT_EQ(g_Calls.size(), 5u);

    // An exception is logged and answers false.
    LogCapture log;
    RakNet::BitStream one;
    one.Write<int32_t>(1);
    EXPECT_FALSE(invoke("OnThrow", one));
    EXPECT_GE(CountLogged(log, "NullReferenceException"), 1u);
}

// The clone's scripts get OnNetworkInstantiate with the sender's timestamp
// and no view; a script component without a script is reported.
TEST_F(NetworkScriptTest, NetworkInstantiateCallsOnNetworkInstantiateOnTheClonesScripts)
{
    // No connection is needed, because the instantiate data is handed straight to this manager.
    NetworkManager* manager = MakeManager();
    Quarn::GameObject& prefab = CreateGameObjectWithComponents("Sled", "Transform", nullptr);
    MonoBehaviour* prefabScript = AddScript(prefab, mrt::GetClass<Receiver>());
    Quarn::GameObject& child = CreateGameObjectWithComponents("Runner", "Transform", nullptr);
    // Adds a script component without a script class. It sits on the child, so the report must
    // name "Runner" and not the root "Sled".
    AddComponent(child, ClassID::MonoBehaviour, nullptr, nullptr, nullptr);
    child.GetTransformPtr()->SetParent(prefab.GetTransformPtr());
    NetworkAssetGUID asset;
    // The value itself does not matter. The table entry and the call only have to carry the same
    // one for the prefab to be found.
    asset.guid.data[0] = 77;
    manager->SetAssetToPrefab({{asset, PPtr<Quarn::GameObject>(prefab.GetInstanceID())}});

    RakNet::BitStream data;
    NetworkManager::WriteInstantiateCall(data, 0, asset, 255, Vector3f(0, 1, 0), Quaternionf(0, 0, 0, 1), {});
    LogCapture log;
    Quarn::GameObject* clone = manager->Instantiate(data, 4500, RakNet::SystemAddress());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, &prefab);
    // One entry only: the root has the single working script, and the empty component on the child
    // is skipped.
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].rfind("instantiated ", 0), 0u);
    // The logged address must not be that of the prefab's script, which shows that the call went
    // to the clone.
    EXPECT_EQ(g_Calls[0].find(std::to_string(reinterpret_cast<uintptr_t>(prefabScript->GetInstance()))),
              std::string::npos);
    EXPECT_NE(g_Calls[0].find(" 4.500000 -1 0/0/0"), std::string::npos);
    EXPECT_EQ(CountLogged(log, "Network instantiated object, Runner, has a missing script component attached"), 1u);
}
} // namespace
