#include "LifecycleTestSupport.h"
#include "scene/BatchDelete.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/GarbageCollector.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture2D.h"
#include <map>

using namespace scenetest;

namespace
{
class UnloadUnusedAssetsTest : public LifecycleTest
{
public:
    template<class T>
    T* NewObject(bool persistent = false)
    {
        T* object = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        object->SetPersistentFlag(persistent);
        return object;
    }
    template<class T>
    T* AddComponent(Quarn::GameObject* gameObject, bool persistent = false)
    {
        T* component = NewObject<T>(persistent);
        gameObject->AttachComponent(*component);
        return component;
    }
    // A material with a shader (null for none) and one texture per name.
    Quarn::Material* NewMaterial(Shader* shader, const std::map<std::string, Texture*>& textures)
    {
        Quarn::Material* material = NewObject<Quarn::Material>();
        material->SetShaderPPtr(PPtr<Shader>(shader));
        for (const auto& [name, texture] : textures)
        {
            FastPropertyName id;
            id.Init(name.c_str());
            material->GetSavedProperties().m_TexEnvs[id].m_Texture = PPtr<Texture>(texture);
        }
        return material;
    }
    // A game object whose transform and game object are persistent (an asset).
    Quarn::GameObject* NewPersistentGameObject(const std::string& name)
    {
        Quarn::GameObject* gameObject = NewGameObject(name);
        gameObject->SetPersistentFlag(true);
        gameObject->GetTransformPtr()->SetPersistentFlag(true);
        return gameObject;
    }
    static int ID(const Object* object) { return object->GetInstanceID(); }
};

TEST_F(UnloadUnusedAssetsTest, KeepsWhatIsReachableOrProtectedAndDeletesTheRest)
{
    StartBatchDeleteThread();
    // scene behaviour -> material-like asset -> texture-like asset
    Quarn::GameObject* go = NewGameObject("g");
    Quarn::GameObject* unreferencedScene = NewGameObject("lonely");
    TestBehaviour* user = AddTestBehaviour(go, "user");
    RefAsset* middle = NewAsset();
    RefAsset* leaf = NewAsset();
    RefAsset* orphan = NewAsset();
    RefAsset* protectedAsset = NewAsset();
    RefAsset* cycleA = NewAsset();
    RefAsset* cycleB = NewAsset();
    user->m_Target = PPtr<Object>(middle);
    middle->m_Ref = PPtr<Object>(leaf);
    protectedAsset->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    cycleA->m_Ref = PPtr<Object>(cycleB);
    cycleB->m_Ref = PPtr<Object>(cycleA);
    const int middleID = middle->GetInstanceID(), leafID = leaf->GetInstanceID();
    const int orphanID = orphan->GetInstanceID(), cycleID = cycleA->GetInstanceID();

    UnloadUnusedAssets(false);
    WaitForBatchDeleteIdle();
    EXPECT_TRUE(Exists(middleID));
    EXPECT_TRUE(Exists(leafID));
    EXPECT_TRUE(Exists(protectedAsset->GetInstanceID()));
    EXPECT_TRUE(Exists(unreferencedScene->GetInstanceID()));
    EXPECT_TRUE(Exists(unreferencedScene->GetTransformPtr()->GetInstanceID()));
    EXPECT_FALSE(Exists(orphanID));
    EXPECT_FALSE(Exists(cycleID));
    // The destructors ran on the deleting thread (system thread names keep 15 characters).
    EXPECT_EQ(RefAsset::s_LastDestructorThread, std::string("BatchDeleteObjects").substr(0, 15));
    EXPECT_EQ(CountLog("\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: " +
                       std::to_string(GetInstanceIDMapSize()) + ".\n"),
              1);

    // Once the user is gone, the chain goes too.
    DestroyObjectWithChecks(user, false);
    UnloadUnusedAssets(false);
    WaitForBatchDeleteIdle();
    EXPECT_FALSE(Exists(middleID));
    EXPECT_FALSE(Exists(leafID));
}

// Materials, mesh renderers and mesh filters are visited by their own fast
// paths: what they name stays, what nothing names goes.
TEST_F(UnloadUnusedAssetsTest, RenderersFiltersAndMaterialsKeepWhatTheyName)
{
    StartBatchDeleteThread();
    Quarn::GameObject* scene = NewGameObject("scene");
    MeshRenderer* renderer = AddComponent<MeshRenderer>(scene);
    MeshFilter* filter = AddComponent<MeshFilter>(scene);

    Shader* shader = NewObject<Shader>();
    Texture2D* mainTex = NewObject<Texture2D>();
    Texture2D* bumpMap = NewObject<Texture2D>();
    Texture2D* detail = NewObject<Texture2D>();
    Quarn::Material* first = NewMaterial(shader, {{"_MainTex", mainTex}, {"_BumpMap", bumpMap}, {"_Empty", nullptr}});
    Quarn::Material* second = NewMaterial(nullptr, {{"_Detail", detail}});
    Mesh* streams = NewObject<Mesh>();
    Mesh* filtered = NewObject<Mesh>();
    // A probe anchor inside an asset: its transform keeps its game object.
    Quarn::GameObject* anchorAsset = NewPersistentGameObject("anchor");
    renderer->SetMaterialCount(3);
    renderer->SetMaterialID(0, ID(first));
    renderer->SetMaterialID(2, ID(second));
    renderer->SetProbeAnchor(PPtr<Transform>(anchorAsset->GetTransformPtr()));
    renderer->SetAdditionalVertexStreams(PPtr<Mesh>(streams));
    filter->SetSharedMeshID(PPtr<Mesh>(filtered));

    // An asset (prefab) reached only through a scene behaviour's reference to
    // its renderer: the persistent renderer keeps its game object, which keeps
    // its filter, which keeps its mesh; the renderer keeps its material.
    Quarn::GameObject* prefab = NewPersistentGameObject("prefab");
    MeshRenderer* prefabRenderer = AddComponent<MeshRenderer>(prefab, true);
    MeshFilter* prefabFilter = AddComponent<MeshFilter>(prefab, true);
    Mesh* prefabMesh = NewObject<Mesh>();
    Texture2D* prefabTexture = NewObject<Texture2D>();
    Quarn::Material* prefabMaterial = NewMaterial(nullptr, {{"_MainTex", prefabTexture}});
    prefabRenderer->SetMaterialCount(1);
    prefabRenderer->SetMaterialID(0, ID(prefabMaterial));
    prefabFilter->SetSharedMeshID(PPtr<Mesh>(prefabMesh));
    AddTestBehaviour(scene, "user")->m_Target = PPtr<Object>(prefabRenderer);

    // Nothing names these.
    Shader* orphanShader = NewObject<Shader>();
    Texture2D* orphanTexture = NewObject<Texture2D>();
    Texture2D* onlyInOrphan = NewObject<Texture2D>();
    Quarn::Material* orphanMaterial = NewMaterial(orphanShader, {{"_MainTex", onlyInOrphan}});
    Mesh* orphanMesh = NewObject<Mesh>();
    Quarn::GameObject* orphanAsset = NewPersistentGameObject("orphan asset");
    MeshFilter* orphanFilter = AddComponent<MeshFilter>(orphanAsset, true);
    orphanFilter->SetSharedMeshID(PPtr<Mesh>(filtered));

    const std::vector<int> kept = {ID(shader), ID(mainTex), ID(bumpMap), ID(detail), ID(first), ID(second),
                                   ID(streams), ID(filtered), ID(anchorAsset), ID(anchorAsset->GetTransformPtr()),
                                   ID(prefab), ID(prefab->GetTransformPtr()), ID(prefabRenderer), ID(prefabFilter),
                                   ID(prefabMesh), ID(prefabMaterial), ID(prefabTexture)};
    const std::vector<int> deleted = {ID(orphanShader), ID(orphanTexture), ID(onlyInOrphan), ID(orphanMaterial),
                                      ID(orphanMesh), ID(orphanAsset), ID(orphanFilter)};
    UnloadUnusedAssets(false);
    WaitForBatchDeleteIdle();
    for (int id : kept)
        EXPECT_TRUE(Exists(id)) << id;
    for (int id : deleted)
        EXPECT_FALSE(Exists(id)) << id;

    // Without the scene renderer its materials, their shader and textures, the
    // anchor asset and the extra streams go; the filter still keeps its mesh.
    const std::vector<int> heldByRenderer = {ID(shader), ID(mainTex), ID(bumpMap), ID(detail), ID(first), ID(second),
                                             ID(streams), ID(anchorAsset), ID(anchorAsset->GetTransformPtr())};
    DestroyObjectWithChecks(renderer, false);
    UnloadUnusedAssets(false);
    WaitForBatchDeleteIdle();
    for (int id : heldByRenderer)
        EXPECT_FALSE(Exists(id)) << id;
    EXPECT_TRUE(Exists(ID(filtered)));
}
} // namespace
