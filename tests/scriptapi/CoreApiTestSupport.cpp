#include "CoreApiTestSupport.h"
#include "scene/GameObject.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/app/UnhandledExceptionHandler.h"

namespace sat
{
namespace
{
void IgnoreTerminateRequest() {}
} // namespace

void CoreApiTest::SetUp()
{
    StartRuntime();
    // The engine's catcher of unhandled exceptions ends the process on the
    // main thread; tests that let a script exception reach it go on.
    QuarnEngine::SetUnhandledExceptionTerminator(&IgnoreTerminateRequest);
    ManagerTest::SetUp();
    Quarn::GameObject::InitializeClass();
    m_Time = &InstallTimeManager();
    m_Calls = Produce<DelayedCallManager>();
    SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
    m_Scripting = Produce<MonoManager>();
    m_Scripting->m_AssemblyNames = {"QuarnEngine.dll"};
    m_Scripting->LoadAssemblies();
    m_Scripting->ResolveCommonClasses();
    scenetest::ClearLog(); // the API classes of later stages are not all present yet
    m_Scripting->RebuildClassIDToScriptingClass();
}

void CoreApiTest::TearDown()
{
    // The managed objects of the test free their engine values while the
    // engine they belong to still exists.
    ReleaseInternalCallStatics();
    ManagerTest::TearDown();
}

void CoreApiTest::RunDelayedCalls() { m_Calls->Update(-1); }

mrt::String* Str(const char* text) { return text != nullptr ? mrt::StringNew(text) : nullptr; }
std::string Text(mrt::String* s) { return s != nullptr ? ScriptingStringToCpp(s) : "<null>"; }
} // namespace sat
