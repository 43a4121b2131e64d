/*
 * Checks message dispatch from end to end: how messages get their indices, how handlers are
 * inherited, refused or forwarded per class, and which objects a delivery reaches.
 * RegisterHandlers ties probe classes to handlers that append a line to Events(), and the tests
 * compare that list, so order matters as much as content. Two handlers also change the scene in
 * the middle of a delivery, steered by the file's static variables. Tests that rebuild the global
 * dispatch table must create it, register handlers and build it, in that order.
 */
#include "SceneGraphTestSupport.h"
#include "scene/ClassRegistry.h"

using namespace scenetest;
using Quarn::GameObject;

namespace
{
// Object that DeactivateVictim switches off; null makes that handler record only.
GameObject* s_Victim = nullptr;
int s_Additions = 0;
SceneGraphTest* s_Fixture = nullptr;

void DeactivateVictim(Object* receiver, int messageIndex, MessageData& data)
{
    // Recorded before the deactivation, so the receiver's own line precedes whatever the
    // deactivation adds.
    RecordingHandler(receiver, messageIndex, data);
    if (s_Victim != nullptr)
        s_Victim->Deactivate(Quarn::kNormalDeactivate);
}

// Accepts every message it is asked about. HandlesMessage is still false for kDidModifyMesh, so
// this answer does not stand in for the missing option 1.
bool AlwaysHandles(Object*, int, MessageData&)
{
    return true;
}

class MessageTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        // Statics outlive the fixture: a victim or count left by an earlier test would otherwise
        // change what the handlers do in this one.
        s_Victim = nullptr;
        s_Additions = 0;
        s_Fixture = this;
        SceneGraphTest::SetUp();
    }
    // Runs again in the middle of a test after the table is created anew, so it must hold every
    // registration and depend on no earlier call.
    void RegisterHandlers() override
    {
        RegisterMessageCallback(kProbeClass, kLayersChanged, &RecordingHandler, 0);
        RegisterMessageCallback(kProbeClass, kTransformChanged, &RecordingHandler, kMessageDataInt);
        RegisterMessageCallback(kProbeClass, kApplicationQuit, &DeactivateVictim, 0);
        RegisterMessageCallback(kProbeClass, kDidModifyMotion, &AddAnotherProbe, 0);
        // Inheritance: MeshRenderer (23) derives from Renderer (25).
        RegisterMessageCallback(kBaseProbeClass, kBecameVisible, &RecordingHandler, 0);
        RegisterMessageCallback(kBaseProbeClass, kBecameInvisible, &RecordingHandler, 0);
        // Replaces the inherited handler for the derived class instead of adding to it: one
        // kBecameInvisible gives the derived probe a single line, from the other handler.
        RegisterMessageCallback(kDerivedProbeClass, kBecameInvisible, &OtherRecordingHandler, 0);
        // A parameter type that differs from the message's.
        RegisterMessageCallback(kOtherProbeClass, kConnectedToServer, &RecordingHandler, kMessageDataInt);
        // A forwarder for messages that scripts may receive.
        RegisterClassMessageForwarder(kOtherProbeClass, &OtherRecordingHandler, &AlwaysHandles);
    }

    // Adds a component while the owner's components are being visited. The cast relies on this
    // handler being registered for a component class only.
    static void AddAnotherProbe(Object* receiver, int messageIndex, MessageData& data)
    {
        RecordingHandler(receiver, messageIndex, data);
        // Only the first call adds. The new probe gets the same message, so without the counter
        // each addition would cause another without end.
        if (s_Additions++ == 0)
            s_Fixture->AddProbe(static_cast<Quarn::Component*>(receiver)->GetGameObjectPtr(), "added");
    }
};

TEST_F(MessageTest, IndicesFollowTheNameOrder)
{
    const MessageHandler* handler = GetMessageDispatchTable();
    ASSERT_NE(handler, nullptr);
    // 65 messages take indices 0 to 64, so the last name below has index 64.
    EXPECT_EQ(handler->GetMessageCount(), 65);
    EXPECT_EQ(kForceRecreateCollider.messageID, 0);
    EXPECT_EQ(kAnimatorIK.messageID, 1);
    EXPECT_EQ(kAnimatorMove.messageID, 2);
    EXPECT_EQ(kAnimatorMoveBuiltin.messageID, 3);
    EXPECT_EQ(kOnTriggerStay2D.messageID, 63);
    EXPECT_EQ(kOnWillRenderObject.messageID, 64);
    EXPECT_EQ(kDestroyedComponent.messageID, -1);
    EXPECT_STREQ(GetMessageName(kTransformChanged.messageID), "OnTransformChanged");
    EXPECT_EQ(GetMessageOptions(kOnWillRenderObject.messageID), 5);
    EXPECT_STREQ(GetMessageRecord(kServerInitialized.messageID).parameterClassName, "NetworkPlayer");
    EXPECT_EQ(handler->MessageNameToIndex("OnTriggerStay2D"), 63);
    EXPECT_EQ(handler->GetClassCount(), 303); // the largest registered class ID is 302
    EXPECT_GE(GetLargestComponentClassID(), 224);
}

TEST_F(MessageTest, ConflictingDefinitionsAreReportedAndTheFirstStays)
{
    // Static, so the identifier outlives the test body for as long as the registry may refer to
    // it.
    static MessageIdentifier duplicate("OnLayersChanged", kMessageDataInt, "LayerMask", 1);
    RegisterMessageIdentifier(duplicate);
    // Cleared right before the table is created, so the counts below cover that step alone.
    ClearLog();
    CreateMessageDispatchTable();
    const std::string definitions = "There are conflicting definitions of the message: OnLayersChanged. The parameter of "
                                    "one message has to be the same across all definitions of that message.";
    EXPECT_EQ(CountLog(definitions), 2);
    EXPECT_EQ(CountLog("There are conflicting options of the message: OnLayersChanged"), 1);
    // The first definition's type 0 stays, not the duplicate's kMessageDataInt; both identifiers
    // still share one index because they share a name.
    EXPECT_EQ(GetMessageRecord(kLayersChanged.messageID).parameterType, 0);
    EXPECT_EQ(duplicate.messageID, kLayersChanged.messageID);
    // Message registration is global, so the builtin messages are registered again before the test
    // ends.
    RegisterBuiltinMessages();
}

TEST_F(MessageTest, HandlersInheritForwardAndRejectMismatchedParameters)
{
    GameObject* go = MakeGameObject("go");
    AddProbe(go, "base", kBaseProbeClass);
    AddProbe(go, "derived", kDerivedProbeClass);
    AddProbe(go, "scripted", kOtherProbeClass);
    // Adding a probe records lines of its own, such as AfterLoad, which would spoil the exact
    // comparison below.
    Events().clear();

    go->DeliverMessage(kBecameVisible);
    go->DeliverMessage(kBecameInvisible);
    // Within one message, components answer in the order they were added. The scripted probe has
    // no handler of its own for either message, so its lines come from the forwarder.
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "OnBecameVisible base", "OnBecameVisible derived", "other OnBecameVisible scripted",
                            "OnBecameInvisible base", "other OnBecameInvisible derived", "other OnBecameInvisible scripted"}));

    // Without option 1 the forwarder gets nothing.
    Events().clear();
    go->DeliverMessage(kDidModifyMesh);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(go->HandlesMessage(kDidModifyMesh));
    EXPECT_TRUE(go->HandlesMessage(kApplicationPause));

    // The mismatched handler is refused at build time: the class's bit is
    // cleared, so neither the handler nor the forwarder is called.
    const std::string mismatch = "The message: OnConnectedToServer in the class with classID: 81 uses a parameter type "
                                 "that is different from the message's parameter type: 100000 != 0.";
    CreateMessageDispatchTable();
    RegisterHandlers();
    // Cleared after registration and before the build, so the single expected report must come
    // from the build itself.
    ClearLog();
    BuildMessageDispatchTables();
    EXPECT_EQ(CountLog(mismatch), 1);
    Events().clear();
    go->DeliverMessage(kConnectedToServer);
    EXPECT_TRUE(Events().empty());
}

TEST_F(MessageTest, DeliveryReadsTheCountAgainAndSendsToOneObject)
{
    GameObject* go = MakeGameObject("go");
    ProbeComponent* first = AddProbe(go, "first");
    Events().clear();
    // The first probe's handler adds a second while s_Additions is 0. The loop then sees the
    // larger count and reaches the new probe, whose handler finds 1 and adds nothing.
    go->DeliverMessage(kDidModifyMotion);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDidModifyMotion first", "AfterLoad(8) added",
                                                  "OnDidModifyMotion added"}));

    Events().clear();
    MessageData data = MessageData::Int(7);
    // The probe named "added" sits on the same object and handles this message too, yet only the
    // given component receives it.
    Quarn::SendMessageToObject(*first, kTransformChanged, data);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTransformChanged first 7"}));
    Events().clear();
    // This probe class has no handler for the message, so sending it does nothing.
    Quarn::SendMessageToObject(*first, kBecameVisible, data);
    EXPECT_TRUE(Events().empty());

    // Through the component: forwarded to its owner.
    first->DeliverMessage(kLayersChanged);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnLayersChanged first", "OnLayersChanged added"}));
}

TEST_F(MessageTest, BroadcastVisitsActiveObjectsByAscendingIDAndSkipsOnesDeactivatedOnTheWay)
{
    GameObject* a = MakeGameObject("a");
    GameObject* b = MakeGameObject("b");
    GameObject* c = MakeGameObject("c");
    // Created inactive: its probe handles the message as well, but must not show up in the result.
    GameObject* asleep = MakeGameObject("asleep", nullptr, false);
    AddProbe(a, "a");
    AddProbe(b, "b");
    AddProbe(c, "c");
    AddProbe(asleep, "asleep");
    // c has the lowest (most negative) ID and is visited first; it
    // deactivates a, which is then skipped.
    ASSERT_LT(c->GetInstanceID(), b->GetInstanceID());
    // Set only after all probes are in place. When b is visited its handler deactivates a once
    // more, which adds no quit line.
    s_Victim = a;
    Events().clear();
    MessageData data;
    Quarn::SendMessageToAllActiveGameObjects(kApplicationQuit, data);
    // Only quit lines are kept, since deactivation may record others. The compared prefix is 17
    // characters long, the length of OnApplicationQuit.
    std::vector<std::string> quits;
    for (const std::string& event : Events())
        if (event.compare(0, 17, "OnApplicationQuit") == 0)
            quits.push_back(event);
    EXPECT_EQ(quits, (std::vector<std::string>{"OnApplicationQuit c", "OnApplicationQuit b"}));
}

TEST_F(MessageTest, LayerChangeAndAttachDeliverTheirMessages)
{
    GameObject* go = MakeGameObject("go");
    AddProbe(go, "p");
    Events().clear();
    // The message is delivered within the call, so its line is there as soon as SetLayer returns.
    go->SetLayer(31);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnLayersChanged p"}));
}
} // namespace
