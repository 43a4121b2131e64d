#include "scriptapi/core/ComponentSearch.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingRuntime.h"

bool IsScriptClass(ScriptingClassPtr klass)
{
    ScriptingClassPtr engineObject = mrt::GetClass<QuarnEngine::Object>();
    return klass != nullptr && engineObject != nullptr && mrt::ClassIsSubclassOf(klass, engineObject, false) &&
           ClassIDForManagedClass(klass) < 0 &&
           (mrt::ClassIsSubclassOf(klass, mrt::GetClass<QuarnEngine::MonoBehaviour>(), false) ||
            mrt::ClassIsSubclassOf(klass, mrt::GetClass<QuarnEngine::ScriptableObject>(), false));
}
