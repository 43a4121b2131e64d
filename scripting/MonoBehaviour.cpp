#include "scripting/MonoBehaviour.h"
#include "scene/ObjectRegistry.h"
#include "scripting/MonoScript.h"

int MonoBehaviour::GetScriptExecutionOrder() const
{
    Object* script = FindObjectInInstanceIDMap(m_ScriptInstanceID);
    if (script == nullptr || !script->IsDerivedFromClassID(ClassID::MonoScript))
        return 0;
    return static_cast<MonoScript*>(script)->GetExecutionOrder();
}

void MonoBehaviour::CreateScriptInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass, void* managedObject, MonoScript* script)
{
    (void)managedObject;
    if (script != nullptr)
        behaviour.m_ScriptInstanceID = script->GetInstanceID();
    behaviour.m_ScriptClass = klass;
}

bool SendMessageToBehaviours(Quarn::GameObject&, const char*, ScriptingObjectPtr)
{
    // No behaviour holds a managed script instance yet, so no component has
    // the method.
    return false;
}
