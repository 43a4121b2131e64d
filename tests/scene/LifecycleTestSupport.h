#pragma once
// Fixtures for behaviours, adding, destroying, cloning and unloading: two
// test classes registered under free class IDs (a behaviour with a reference
// field, and an asset with a reference field), the behaviour managers, and a
// tear-down that deletes whatever the test left in the instance-ID map.
#include "SceneGraphTestSupport.h"
#include "scene/Behaviour.h"
#include "scene/PPtr.h"
#include <functional>
#include <string>

namespace scenetest
{
// A behaviour that joins the per-frame manager with its queue index and
// records its updates as "Update <label>".
class TestBehaviour : public Behaviour
{
public:
    static constexpr int kClassID = 250;
    TestBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    int GetClassID() const override { return kClassID; }

    void Update() override
    {
        Events().push_back("Update " + label);
        if (onUpdate)
            onUpdate();
    }
    void Deactivate(Quarn::DeactivateOperation operation) override
    {
        Behaviour::Deactivate(operation);
        Events().push_back("Deactivate(" + std::to_string(int(operation)) + ") " + label);
        if (onDeactivate)
            onDeactivate();
    }
    void JoinUpdateManagers() override { GetBehaviourManager().AddBehaviour(m_Node, queueIndex); }
    void LeaveUpdateManagers() override { m_Node.RemoveFromList(); }
    ~TestBehaviour() override { ++s_Destructed; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Value, "m_Value");
    }
    void VirtualTransferWrite(StreamWriteVisitor& transfer) override { Transfer(transfer); }
    void VirtualTransferRead(StreamReadVisitor& transfer) override { Transfer(transfer); }
    void VirtualTransferRemap(PPtrRemapVisitor& transfer) override { Transfer(transfer); }

    PPtr<Object> m_Target;
    int m_Value = 0;
    int queueIndex = 0;
    std::string label;
    std::function<void()> onUpdate;
    std::function<void()> onDeactivate;
    BehaviourListNode m_Node;
    static int s_Destructed;
};

// An asset with one reference; its destructor records the thread's name.
class RefAsset : public Object
{
public:
    static constexpr int kClassID = 251;
    RefAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    ~RefAsset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualTransferRemap(PPtrRemapVisitor& transfer) override;

    PPtr<Object> m_Ref;
    static std::string s_LastDestructorThread;
};

class LifecycleTest : public SceneGraphTest
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // An active game object with a transform, under parent when given.
    Quarn::GameObject* NewGameObject(const std::string& name, Quarn::GameObject* parent = nullptr);
    TestBehaviour* AddTestBehaviour(Quarn::GameObject* gameObject, const std::string& label, int queueIndex = 0);
    RefAsset* NewAsset();
    static bool Exists(int instanceID) { return FindObjectInInstanceIDMap(instanceID) != nullptr; }
};
} // namespace scenetest
