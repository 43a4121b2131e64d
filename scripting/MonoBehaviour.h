#pragma once
#include "scene/Behaviour.h"
#include "scripting/ScriptingTypes.h"

class MonoScript;


// A script component: a behaviour bound to a managed script instance.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the scripting bridge.
class MonoBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Runs the two cached script callbacks of the disable-and-destroy step
    // when the behaviour's state calls for them. The callbacks belong to the
    // script instance, which comes with the scripting bridge: a behaviour
    // without one has nothing to run, and the answer is false.
    bool InvokeCachedCallbackPair() { return false; }

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

    // The instance ID of the behaviour's script asset (0 without one).
    int GetScriptInstanceID() const { return m_ScriptInstanceID; }
    void SetScriptInstanceID(int instanceID) { m_ScriptInstanceID = instanceID; }
    // The execution order of the behaviour's script when the script is in
    // memory; 0 otherwise.
    int GetScriptExecutionOrder() const;

    // Records the script and its managed class. Script instances are created
    // by the scripting bridge once classes can be resolved; until then a
    // behaviour is bound to its script by ID only and has no managed instance.
    static void CreateScriptInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass, void* managedObject, MonoScript* script);
    ScriptingClassPtr GetScriptClass() const { return m_ScriptClass; }

private:
    int m_ScriptInstanceID = 0;
    ScriptingClassPtr m_ScriptClass = nullptr;
};

namespace Quarn
{
class GameObject;
}

// Calls the named method with the argument on every script component of the
// game object whose script has it; false when none had it. Script instances
// come with the scripting bridge: until a behaviour has one, it has no method
// to call.
bool SendMessageToBehaviours(Quarn::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
