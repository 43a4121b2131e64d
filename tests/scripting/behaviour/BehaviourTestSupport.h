#pragma once
// A headless frame harness for script behaviours: the engine classes, the
// scripting manager over the test assemblies, a time manager on a virtual
// clock and a delayed-call manager, and one frame run through the managers in
// player-loop order.
#include "tests/scripting/ScriptingTestSupport.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include "scripting/MonoBehaviour.h"
#include "tests/scene/ManagerTestSupport.h"
#include <string>
#include <vector>

namespace bt
{
// What the test scripts did, in order ("Name:Event").
extern std::vector<std::string> g_Events;
void Record(const std::string& event);
std::vector<std::string> TakeEvents();

// Reads every object of a serialized file as a scene load reads it: on the
// loading side as scene objects, then the after-load step of all of them in
// instance ID order. Answers their instance IDs in file order (empty when
// the file cannot be read).
std::vector<int> LoadSceneFile(const std::string& path);

class BehaviourTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Hooks of the set-up: classes registered before the message tables are
    // made (the class registry is built again after), and message callbacks
    // registered before the tables are built.
    virtual void RegisterMoreClasses() {}
    virtual void RegisterMessageCallbacks() {}

    // One frame of the player loop: frame time, delayed calls (start of
    // frame), the fixed steps with their delayed calls, Update, delayed calls,
    // LateUpdate, delayed calls, end of frame.
    void RunFrame(double seconds = 0.02);

    // An active game object with a transform.
    Quarn::GameObject& NewGameObject(const char* name);
    // Adds a script component of the class to the game object.
    MonoBehaviour* AddScript(Quarn::GameObject& gameObject, ScriptingClassPtr klass);
    // Destroys the game object with its components and children.
    void DestroyNow(Quarn::GameObject& gameObject);

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};
} // namespace bt
