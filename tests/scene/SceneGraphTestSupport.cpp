/*
 * Gives scene graph tests a running message dispatch and a log of what was delivered. The handlers
 * turn each message into a line of text in one shared list, which tests compare with the order
 * they expect. Set-up and tear-down empty that list, so lines do not leak between tests.
 */
#include "SceneGraphTestSupport.h"
#include <new>

namespace scenetest
{
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

namespace
{
std::string TagOf(Object* receiver)
{
    ProbeComponent* probe = dynamic_cast<ProbeComponent*>(receiver);
    // A receiver that is not a probe has no tag and is logged under its class name.
    return probe != nullptr ? probe->Tag() : std::string(receiver->GetClassName());
}
} // namespace

void RecordingHandler(Object* receiver, int messageIndex, MessageData& data)
{
    std::string event = std::string(GetMessageName(messageIndex)) + " " + TagOf(receiver);
    if (data.type == kMessageDataInt)
        event += " " + std::to_string(data.GetInt());
    Events().push_back(event);
}

void OtherRecordingHandler(Object* receiver, int messageIndex, MessageData& data)
{
    (void)data;
    Events().push_back(std::string("other ") + GetMessageName(messageIndex) + " " + TagOf(receiver));
}

void SceneGraphTest::SetUp()
{
    SceneTest::SetUp();
    Quarn::GameObject::InitializeClass();
    // The order matters: the table must exist before handlers are registered, and building comes
    // after the last registration.
    CreateMessageDispatchTable();
    RegisterHandlers();
    BuildMessageDispatchTables();
    Events().clear();
    ClearLog();
}

void SceneGraphTest::TearDown()
{
    Events().clear();
    SceneTest::TearDown();
}

Quarn::GameObject* SceneGraphTest::MakeGameObject(const std::string& name, Quarn::GameObject* parent, bool active)
{
    Quarn::GameObject* gameObject = Produce<Quarn::GameObject>();
    gameObject->SetName(name.c_str());
    Transform* transform = Produce<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    if (parent != nullptr)
        transform->SetParent(T(parent));
    // Activated last, when the transform is attached and the parent is set.
    if (active)
        gameObject->Activate();
    return gameObject;
}

ProbeComponent* SceneGraphTest::MakeProbe(const std::string& tag, int classID)
{
    void* storage = AllocateWithLabel(sizeof(ProbeComponent), 16, kMemBaseObject, 0, "", __LINE__);
    // Constructed in place because the class ID and tag are chosen at run time by the caller.
    ProbeComponent* probe = new (storage) ProbeComponent(kMemBaseObject, kCreateObjectDefault, classID, tag);
    probe->AssignNewInstanceID();
    Track(probe);
    return probe;
}

ProbeComponent* SceneGraphTest::AddProbe(Quarn::GameObject* gameObject, const std::string& tag, int classID)
{
    ProbeComponent* probe = MakeProbe(tag, classID);
    gameObject->AttachComponent(*probe);
    return probe;
}
} // namespace scenetest
