#pragma once
// Managed classes, a small object model and log capture for the scripting tests.
#include "platform/runtime/MrtCorlib.h"
#include "scene/Object.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingObjectModel.h"
#include "scripting/ScriptingRuntime.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace stt
{
// Managed side ("QuarnEngine.dll", namespace "QuarnEngine", and "Game.dll").
using EngineObject = QuarnEngine::Object;
using Texture = QuarnEngine::Texture;
using QuarnException = QuarnEngine::QuarnException;

struct Script : mrt::Object
{
    int32_t value;
    static void ThrowArgument();
    static bool ReturnsTrue() { return true; }
    static void ReturnsNothing() {}
    static int32_t OneArgument(int32_t v) { return v * 10; }
    static void ReceiveObject(mrt::Object* o);
    void Constructor(); // ".ctor": throws when value is negative
};

// Requests of the unhandled-exception catcher to end the process.
extern int g_TerminateRequests;
extern mrt::Object* g_ReceivedObject;

// Engine side: a minimal object model for the wrapper layer.
struct TestObjectRecord;

// Log entries seen by the log callback.
struct LogEntry
{
    std::string message;
    std::string stackTrace;
    int type;
};
extern std::vector<LogEntry> g_Log;

// Starts the runtime (metadata written at test time) and the scripting manager
// with "QuarnEngine.dll" and "Game.dll", common classes resolved.
void StartScripting();
std::string Utf8(ScriptingStringPtr s);

class ScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

private:
    void SaveUnhandledHandlers();
    // The domain's catchers of unhandled exceptions as the test found them:
    // every load of the assemblies registers the engine's catcher again, so a
    // test that loads them leaves one more catcher behind unless they are put
    // back. Held through a handle, so the collector keeps the list.
    mrt::GCHandle m_UnhandledHandlers = 0;
    bool m_SavedUnhandledHandlers = false;
};
} // namespace stt

// Engine objects of the tests: objects of the registered engine classes,
// produced through the class registry and destroyed with DestroySingleObject.
Object* NewTestObject(int classID);
void DestroyTestObject(Object* object);
