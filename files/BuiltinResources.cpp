#include "files/BuiltinResources.h"
#include "serialize/PersistentManager.h"
#include "core/log/LogOutput.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "scene/PPtr.h"
#include <algorithm>
#include <cstring>

namespace
{
LazyStaticObject<BuiltinResourceTable> g_BuiltinResourceTable(kMemResource, "Files", "BuiltinResourceTable",
                                                              kLazyCreateAtInitialize, 0);

struct BuiltinResourceRow
{
    int64_t localID;
    const char* name;
    const char* className;
};

// In the order the table is built.
const BuiltinResourceRow kBuiltinResources[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10753, "Sprites-Default.shader", "Shader"},
    {10754, "Sprites-Default.mat", "Material"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11998, "DeveloperConsole", "MonoScript"},
    {11999, "UserAuthorizationDialog", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};
static_assert(sizeof(kBuiltinResources) / sizeof(kBuiltinResources[0]) == 66, "66 built-in resources");

// Looked up (and reported when missing) even before the table is built.
const char* const kEarlyResourceNames[] = {
    "Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd",
    "UI/UI-Default.shader", "UI/UI-DefaultFont.shader", "Normal-Diffuse.shader",
};

bool ResourceLess(const BuiltinResourceTable::Resource& a, const BuiltinResourceTable::Resource& b)
{
    const int order = std::strcmp(a.name, b.name);
    if (order != 0)
        return order < 0;
    return a.classID < b.classID;
}
} // namespace

const char* const BuiltinResourceTable::kResourceFilePath = "Library/quarn default resources";

void BuiltinResourceTable::RegisterBuiltinResources(InstanceIDForPathAndLocalIDFunction instanceIDFor)
{
    m_ResourcePath = kResourceFilePath;
    m_AllResources = true;
    m_Resources.clear();
    m_Resources.reserve(sizeof(kBuiltinResources) / sizeof(kBuiltinResources[0]));
    for (const BuiltinResourceRow& row : kBuiltinResources)
    {
        Resource resource;
        resource.name = row.name;
        resource.classID = ClassIDOfName(row.className);
        resource.localID = row.localID;
        resource.instanceID = instanceIDFor != nullptr ? instanceIDFor(m_ResourcePath, row.localID) : 0;
        m_Resources.push_back(resource);
    }
    std::sort(m_Resources.begin(), m_Resources.end(), ResourceLess);
}

const BuiltinResourceTable::Resource* BuiltinResourceTable::Find(int classID, const char* name) const
{
    Resource key = {name, classID, 0, 0};
    std::vector<Resource>::const_iterator it = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, ResourceLess);
    if (it == m_Resources.end() || it->classID != classID || std::strcmp(it->name, name) != 0)
        return nullptr;
    return &*it;
}

int BuiltinResourceTable::FindInstanceID(int classID, const char* name) const
{
    const Resource* resource = Find(classID, name);
    return resource != nullptr ? resource->instanceID : 0;
}

Object* BuiltinResourceTable::GetResource(int classID, const char* name)
{
    if (!m_AllResources)
    {
        bool early = false;
        for (const char* earlyName : kEarlyResourceNames)
            early = early || std::strcmp(earlyName, name) == 0;
        if (!early)
            return nullptr;
    }

    Object* object = PPtr<Object>(FindInstanceID(classID, name)).Dereference();
    if (object != nullptr && IsDerivedFromClassID(object->GetClassID(), classID))
        return object;

    const std::string message = std::string("The resource ") + name + " could not be loaded from the resource file!";
    LogOutput(message.c_str(), 0, "", __LINE__, LogModeError, 0, 0);
    return nullptr;
}

void BuiltinResourceTable::UnloadAllResources()
{
    for (const Resource& resource : m_Resources)
        DestroySingleObject(FindObjectInInstanceIDMap(resource.instanceID));
    m_Resources.clear();
}

BuiltinResourceTable& GetBuiltinResourceTable()
{
    return *g_BuiltinResourceTable.GetOrCreate();
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceTable().RegisterBuiltinResources([](const std::string& path, int64_t localID) {
        PersistentManager* manager = GetPersistentManager();
        return manager != nullptr ? manager->InstanceIDForPathAndLocalID(path.c_str(), localID) : 0;
    });
}
