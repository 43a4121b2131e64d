/*
 * Gives script tests a small player loop of their own. SetUp builds the class and message tables,
 * starts scripting and installs the time and delayed-call managers that RunFrame then drives by
 * hand. Script callbacks append to one shared event list, which tests drain to check order.
 * LoadSceneFile stands apart and loads a whole file through the persistent manager.
 */
#include "BehaviourTestSupport.h"
#include "tests/scripting/MonoManagerTestSupport.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scripting/MonoManager.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/PersistentManager.h"

namespace bt
{
std::vector<std::string> g_Events;

void Record(const std::string& event)
{
    g_Events.push_back(event);
}

std::vector<std::string> TakeEvents()
{
    std::vector<std::string> events;
    // The swap empties the shared list, so each check sees only what was recorded since the last
    // take.
    events.swap(g_Events);
    return events;
}

void BehaviourTest::SetUp()
{
    ManagerTest::SetUp();
    RegisterMoreClasses();
    CreateMessageDispatchTable();
    RunClassInitializers();
    RegisterMessageCallbacks();
    BuildMessageDispatchTables();
    RunClassPostInitializers();

    MonoManager* manager = Produce<MonoManager>();
    Forget(manager);
    SetManagerInTable(kScriptingManagerSlot, manager);
    stt::StartScripting();
    LoadOurAssemblies(*manager);

    m_Time = &InstallTimeManager();
    Forget(m_Time);
    // With this step, RunFrame(0.02) gives one FixedUpdate per frame.
    m_Time->SetFixedDeltaTime(0.02f);
    m_Calls = Produce<DelayedCallManager>();
    Forget(m_Calls);
    SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
    // The fixed clock catches up with the frame clock.
    RunFrame();
    scenetest::ClearLog();
    g_Events.clear();
}

void BehaviourTest::TearDown()
{
    g_Events.clear();
    ManagerTest::TearDown();
}

void BehaviourTest::RunFrame(double seconds)
{
    AdvanceFrame(*m_Time, seconds);
    // This pass comes before the fixed loop, so a new script records Start ahead of its first
    // FixedUpdate.
    m_Calls->Update(DelayedCallManager::kRunStartupFrame);
    while (m_Time->StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
    }
    GetBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    m_Calls->Update(DelayedCallManager::kEndOfFrame);
}

Quarn::GameObject& BehaviourTest::NewGameObject(const char* name)
{
    Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
    gameObject.Activate();
    return gameObject;
}

MonoBehaviour* BehaviourTest::AddScript(Quarn::GameObject& gameObject, ScriptingClassPtr klass)
{
    std::string error;
    Quarn::Component* component = AddComponentWithScriptClass(gameObject, ClassID::MonoBehaviour, klass, error);
    // A null result can come with an empty error: a script that destroys itself in Awake passes
    // this check, so callers test the pointer themselves.
    EXPECT_EQ(error, "");
    return static_cast<MonoBehaviour*>(component);
}

void BehaviourTest::DestroyNow(Quarn::GameObject& gameObject)
{
    DestroyObjectWithChecks(&gameObject, false);
}
std::vector<int> LoadSceneFile(const std::string& path)
{
    PersistentManager& persistent = *GetPersistentManager();
    std::vector<int64_t> localIDs;
    std::vector<int> ids;
    LoadProgress progress;
    AfterLoadQueue queue(kMemTempAlloc);
    persistent.Lock();
    // A failed load still runs the steps below, with no IDs, so the lock is released and the
    // caller gets an empty list.
    if (persistent.LoadWholeFileOnWorker(path.c_str(), localIDs, ids, -1, true, progress) != 0)
        ids.clear();
    persistent.MoveLoadedObjectsToQueueByID(ids.data(), int(ids.size()), queue);
    persistent.Unlock();
    // After-load work starts only once the lock is released and the IDs are inserted.
    queue.InsertInstanceIDs();
    queue.RunAfterLoadSortedByID();
    return ids;
}
} // namespace bt
