// Unloading unused assets keeps what the script fields of live behaviours
// refer to, also when the behaviour is reached only through the object graph
// (a prefab that a scene script points at) and no static field leads to it.
#include "BehaviourTestSupport.h"
#include "platform/runtime/MrtRegistry.h"
#include "render/shaders/Material.h"
#include "scene/GameObjectUtility.h"
#include "scene/GarbageCollector.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/core/CoreClasses.h"
#include "scripting/ScriptingObjectWrapper.h"

namespace QE = QuarnEngine;

namespace unloadrefs
{
struct AssetHolder : QE::MonoBehaviour
{
    QE::Object* asset;
};
MRT_CLASS(AssetHolder, QE::MonoBehaviour, "Game.dll", "UnloadRefs", "AssetHolder")
{
    c.Field("asset", &AssetHolder::asset);
}

struct PrefabPointer : QE::MonoBehaviour
{
    QE::GameObject* prefab;
};
MRT_CLASS(PrefabPointer, QE::MonoBehaviour, "Game.dll", "UnloadRefs", "PrefabPointer")
{
    c.Field("prefab", &PrefabPointer::prefab);
}
} // namespace unloadrefs

namespace
{
using unloadrefs::AssetHolder;
using unloadrefs::PrefabPointer;

class ManagedReferenceUnloadTest : public bt::BehaviourTest
{
};

TEST_F(ManagedReferenceUnloadTest, AssetsNamedByAPrefabsScriptFieldStayWhileASceneScriptPointsAtThePrefab)
{
    // The asset and the prefab are persistent, as loaded from an assets file.
    Quarn::Material* asset = static_cast<Quarn::Material*>(ProduceObject(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetPersistentFlag(true);
    const int assetID = asset->GetInstanceID();
    Quarn::Material* loose = static_cast<Quarn::Material*>(ProduceObject(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault));
    loose->SetPersistentFlag(true);
    const int looseID = loose->GetInstanceID();

    Quarn::GameObject& prefab = CreateGameObjectWithHideFlags("Prefab", false, 0, "Transform", nullptr);
    MonoBehaviour* holder = AddScript(prefab, mrt::GetClass<AssetHolder>());
    ASSERT_NE(holder, nullptr);
    static_cast<AssetHolder*>(holder->GetInstance())->asset = static_cast<QE::Object*>(GetOrCreateScriptingObject(asset));
    prefab.SetPersistentFlag(true);
    prefab.GetTransformPtr()->SetPersistentFlag(true);
    holder->SetPersistentFlag(true);

    Quarn::GameObject& scene = NewGameObject("Scene");
    MonoBehaviour* pointer = AddScript(scene, mrt::GetClass<PrefabPointer>());
    ASSERT_NE(pointer, nullptr);
    static_cast<PrefabPointer*>(pointer->GetInstance())->prefab =
        static_cast<QE::GameObject*>(GetOrCreateScriptingObject(&prefab));

    UnloadUnusedAssets(true);
    EXPECT_NE(FindObjectInInstanceIDMap(prefab.GetInstanceID()), nullptr);
    EXPECT_NE(FindObjectInInstanceIDMap(assetID), nullptr) << "the prefab script's asset was unloaded";
    EXPECT_EQ(FindObjectInInstanceIDMap(looseID), nullptr) << "an asset nothing names is unloaded";

    // Once the scene script lets go, the prefab and its asset go as well.
    static_cast<PrefabPointer*>(pointer->GetInstance())->prefab = nullptr;
    const int prefabID = prefab.GetInstanceID();
    UnloadUnusedAssets(true);
    EXPECT_EQ(FindObjectInInstanceIDMap(assetID), nullptr);
    EXPECT_EQ(FindObjectInInstanceIDMap(prefabID), nullptr);
    DestroyNow(scene);
}
} // namespace
