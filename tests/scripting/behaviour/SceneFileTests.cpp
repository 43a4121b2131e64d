// Script components read from a serialized file run the same life cycle as
// ones created in code.
#include "BehaviourTestSupport.h"
#include "files/FileSystem.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scripting/MonoScript.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/TempFolder.h"

namespace QE = QuarnEngine;
using bt::Record;
using bt::TakeEvents;

namespace scenefile
{
struct Stored : QE::MonoBehaviour
{
    void Awake() { Record("Awake"); }
    void OnEnable() { Record("OnEnable"); }
    void Start() { Record("Start"); }
    void FixedUpdate() { Record("FixedUpdate"); }
    void Update() { Record("Update"); }
    void LateUpdate() { Record("LateUpdate"); }
    void OnDisable() { Record("OnDisable"); }
    void OnDestroy() { Record("OnDestroy"); }
};
MRT_CLASS(Stored, QE::MonoBehaviour, "Game.dll", "SceneFileTests", "Stored")
{
    c.Method<&Stored::Awake>("Awake");
    c.Method<&Stored::OnEnable>("OnEnable");
    c.Method<&Stored::Start>("Start");
    c.Method<&Stored::FixedUpdate>("FixedUpdate");
    c.Method<&Stored::Update>("Update");
    c.Method<&Stored::LateUpdate>("LateUpdate");
    c.Method<&Stored::OnDisable>("OnDisable");
    c.Method<&Stored::OnDestroy>("OnDestroy");
}
} // namespace scenefile

namespace
{
using Events = std::vector<std::string>;

class SceneFileTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        std::vector<int> loaded;
        for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end();
             ++it)
            if (it->first > 0)
                loaded.push_back(it->first);
        CleanupPersistentManager();
        for (int id : loaded)
            if (Object* object = FindObjectInInstanceIDMap(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject))
                    DestroyObjectWithChecks(object, false);
        for (int id : loaded)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        DestroyFileSystem();
        BehaviourTest::TearDown();
    }

    TempFolder m_Folder;
};

TEST_F(SceneFileTest, LoadedBehaviourAwakesEnablesAndStartsInTheFrameLoop)
{
    // The scene: the script asset, then a game object with a transform and
    // the script component.
    MonoScript* script = MonoScript::CreateForClass(mrt::GetClass<scenefile::Stored>());
    ASSERT_NE(script, nullptr);
    Quarn::GameObject& gameObject = NewGameObject("Stored");
    MonoBehaviour* behaviour = AddScript(gameObject, mrt::GetClass<scenefile::Stored>());
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*script, 1));
    ASSERT_TRUE(writer.AddObject(gameObject, 2));
    ASSERT_TRUE(writer.AddObject(*gameObject.GetTransformPtr(), 3));
    ASSERT_TRUE(writer.AddObject(*behaviour, 4));
    const std::string path = m_Folder / "scene";
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    DestroyNow(gameObject);
    DestroySingleObject(script);
    TakeEvents();

    // Read as a scene load reads it.
    const std::vector<int> ids = bt::LoadSceneFile(path);
    ASSERT_EQ(ids.size(), 4u);
    MonoBehaviour* loaded = static_cast<MonoBehaviour*>(FindObjectInInstanceIDMap(ids[3]));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->HasInstance());
    EXPECT_EQ(loaded->GetScriptInstanceID(), ids[0]);
    ASSERT_NE(loaded->GetGameObjectPtr(), nullptr);
    EXPECT_TRUE(loaded->GetEnabled());
    EXPECT_TRUE(loaded->GetGameObjectPtr()->IsActiveInHierarchy());
    EXPECT_TRUE(loaded->IsAddedToManager());
    EXPECT_EQ(TakeEvents(), (Events{"Awake", "OnEnable"}));
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    DestroyNow(*loaded->GetGameObjectPtr());
    EXPECT_EQ(TakeEvents(), (Events{"OnDisable", "OnDestroy"}));
}
} // namespace
