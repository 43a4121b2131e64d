#pragma once
// The small pieces of the service layer: the persistent services object that
// creates its children from prefabs once per run, the operating system's
// version numbers, and components that put named shared textures on
// materials.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
using GameObjectArray = mrt::ArrayOf<QuarnEngine::GameObject*>;

struct ServicePrefabSet : mrt::Object
{
    GameObjectArray* Prefabs;
};

struct ServiceRoot;
struct ServiceRootStatics
{
    ServiceRoot* Instance;
};

struct ServiceRoot : QuarnEngine::MonoBehaviour
{
    GameObjectArray* CommonPrefabs;
    ServicePrefabSet* PlatformPrefabs;

    static ServiceRootStatics& Statics();
    static ServiceRoot* get_Instance() { return Statics().Instance; }
    static void set_Instance(ServiceRoot* value) { Statics().Instance = value; }

    void Awake();
    // Children from the prefabs, in order, named like them; a missing prefab
    // is reported and skipped.
    void InstantiateAll(GameObjectArray* prefabs);
    void InstantiateSet(ServicePrefabSet* set);
};

struct OsVersion : mrt::Object
{
    // [major, minor, patch] of the operating system's description; parts
    // that are missing or do not parse are 0.
    static mrt::ArrayOf<int32_t>* Parse();
    static mrt::ArrayOf<int32_t>* ParseText(mrt::String* description);
};

// Puts a named shared texture on a material for the component's life.
struct MaterialTextureLoader : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Material* Material;
    mrt::String* TextureName;

    mrt::String* get_TextureName() { return TextureName; }
    void LoadTexture();
    void ReleaseTexture();
    void Start() { LoadTexture(); }
    void OnDestroy() { ReleaseTexture(); }
};

struct MaterialTextureEntry : mrt::Object
{
    QuarnEngine::Material* BoundMaterial;
    mrt::String* TextureName;
};

// Binds shared textures to materials by resource name.
struct TextureBinder : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<MaterialTextureEntry*>* Bindings;
    bool LoadOnStart;
    bool Loaded;

    void Constructor();
    void Start();
    void Load();
    void Unload();
    void MarkUnloaded() { Loaded = false; }
    void OnDestroy() { Unload(); }
};
} // namespace Game
