#pragma once
// The managed runtime with the API's natives, a scene with every engine
// class, a scripting manager that maps class IDs to the managed classes, a
// time manager on a virtual clock and a delayed-call manager.
#include "ScriptApiTestSupport.h"
#include "scene/DelayedCallManager.h"
#include "scriptapi/core/CoreClasses.h"
#include "scripting/MonoManager.h"
#include "tests/scene/ManagerTestSupport.h"
#include <string>

namespace sat
{
class CoreApiTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The time manager and a delayed-call step at the current time.
    void RunDelayedCalls();

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    MonoManager* m_Scripting = nullptr;
};

mrt::String* Str(const char* text);
std::string Text(mrt::String* s);
// The class name and message of the managed exception f raises ("" when none).
template<class F>
std::pair<std::string, std::string> Raised(F f)
{
    try
    {
        f();
    }
    catch (const mrt::ManagedException& e)
    {
        return {e.Get()->klass->name, Text(e.Get()->message)};
    }
    return {"", ""};
}
template<class T>
mrt::SystemType* TypeOf()
{
    return mrt::ClassGetTypeObject(mrt::GetClass<T>());
}
} // namespace sat
