#include "scriptapi/frame/BindingFrame.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>
#include <string>

void RegisterInternalCallByKey(const char* fullName, const void* function)
{
    const char* paren = std::strchr(fullName, '(');
    const std::string key = paren != nullptr ? std::string(fullName, paren) : std::string(fullName);
    ScriptingRegisterInternalCall(key.c_str(), function);
}

Object* BindingsInstanceIDToObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectInInstanceIDMap(instanceID))
        return object;
    return instanceID > 0 ? LoadPersistentObject(instanceID) : nullptr;
}
