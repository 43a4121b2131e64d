/*
 * Brings up a persistent root object that copies service prefabs under itself, reads the operating
 * system's version as three numbers, and puts named textures on materials. The root's Awake
 * publishes itself, survives scene loads, then creates the common children before the platform
 * ones. The two texture components go through GameResourceManager and do no loading while it does
 * not exist. The registrations at the end give the runtime the names under which it finds these
 * classes, fields and methods.
 */
#include "game/services/ServiceRoot.h"
#include "game/GameLiterals.h"
#include "game/services/GameLog.h"
#include "game/services/GameResourceManager.h"
#include "game/StoredFieldChecks.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/device/SystemInfo.h"
#include <regex>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

// ---------------------------------------------------------------------------
// ServiceRoot

ServiceRootStatics& ServiceRoot::Statics()
{
    return *mrt::StaticFields<ServiceRootStatics>(mrt::GetClass<ServiceRoot>());
}

// The instance is published first, so code that runs while the prefabs are being copied already
// finds the root through get_Instance. A null CommonPrefabs raises before the platform set is
// reached.
void ServiceRoot::Awake()
{
    set_Instance(this);
    QE::Object::DontDestroyOnLoad(get_gameObject());
    InstantiateAll(CommonPrefabs);
    InstantiateSet(PlatformPrefabs);
}

void ServiceRoot::InstantiateAll(GameObjectArray* prefabs)
{
    if (prefabs == nullptr)
        mrt::RaiseNullReference();
    // A bad entry costs only itself: the loop goes on, so the other services still come up. With
    // three prefabs of which the second is missing, the first and third become children.
    for (int64_t i = 0; i < prefabs->Length(); ++i)
    {
        QE::GameObject* prefab = prefabs->Items()[i];
        if (!QE::Object::op_Implicit(prefab))
        {
            LogError(GameLiterals::kServicePrefabMissing);
            continue;
        }
        // A prefab that is the root's own game object would copy the root
        // again from the copy's Awake, without end: stored, it is damage.
        if (prefab == get_gameObject())
        {
            ReportDamagedObjectValue(GetInstanceID(), "CommonPrefabs",
                                     "the service root's own game object, which would copy itself without end: it is left out");
            continue;
        }
        QE::GameObject* child = QE::Object::Instantiate(prefab);
        if (!QE::Object::op_Implicit(child))
            continue;
        // The copy takes the prefab's exact name and its parent only after Instantiate has
        // returned, so nothing that runs inside Instantiate can rely on either.
        child->set_name(prefab->get_name());
        child->get_transform()->set_parent(get_transform());
    }
}

void ServiceRoot::InstantiateSet(ServicePrefabSet* set)
{
    // A missing set raises, but a set with an empty array simply creates nothing; a null array
    // inside the set raises in InstantiateAll.
    if (set == nullptr)
        mrt::RaiseNullReference();
    InstantiateAll(set->Prefabs);
}

// ---------------------------------------------------------------------------
// OsVersion

mrt::ArrayOf<int32_t>* OsVersion::ParseText(mrt::String* description)
{
    // Built once: major, minor and patch numbers; the case of the text does
    // not matter.
    static const std::regex s_Pattern(GameLiterals::kOsVersionPattern, std::regex::ECMAScript | std::regex::icase);
    auto* result = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 3);
    // The match keeps iterators into this string, so it has to stay alive and unchanged until the
    // loop below has read the groups. A null description is searched as an empty text.
    const std::string text = description != nullptr ? ToUtf8(description) : std::string();
    std::smatch match;
    const bool matched = std::regex_search(text, match, s_Pattern);
    for (int i = 0; i < 3; ++i)
    {
        int32_t value = 0;
        // Group 0 is the whole match, so part i is in group i + 1. If the groups hold "14" and "2"
        // and the third took no part in the match, the result is 14, 2, 0.
        if (matched && size_t(i + 1) < match.size() && match[i + 1].matched)
        {
            // Nine digits reach at most 999999999, below the 32-bit limit of 2147483647, so
            // std::stoi cannot go out of range and throw; a longer part leaves the 0.
            const std::string part = match[i + 1].str();
            // Too long to be a 32-bit number: not a number.
            if (part.size() <= 9)
                value = std::stoi(part);
        }
        result->Items()[i] = value;
    }
    return result;
}

mrt::ArrayOf<int32_t>* OsVersion::Parse() { return ParseText(QE::SystemInfo::get_operatingSystem()); }

// ---------------------------------------------------------------------------
// Texture components

void MaterialTextureLoader::LoadTexture()
{
    // Having nothing to load is not an error, so this test comes before the one on Material: a
    // component without a texture name may also lack a material.
    if (!GameResourceManager::get_Exists() || TextureName == nullptr || TextureName->length == 0)
        return;
    if (Material == nullptr)
        mrt::RaiseNullReference();
    Material->set_mainTexture(GameResourceManager::Load<QE::Texture>(TextureName));
}

void MaterialTextureLoader::ReleaseTexture()
{
    // OnDestroy ends here too, possibly after the manager is gone; then there is nothing to give
    // the texture back to and the material is left as it is.
    if (!GameResourceManager::get_Exists())
        return;
    if (Material == nullptr)
        mrt::RaiseNullReference();
    GameResourceManager::ClearMaterialTexture(Material);
}

// Set in the constructor, so a new component loads by itself unless its LoadOnStart is changed
// before Start.
void TextureBinder::Constructor() { LoadOnStart = true; }

void TextureBinder::Start()
{
    if (LoadOnStart)
        Load();
}

void TextureBinder::Load()
{
    // Loaded makes repeated calls harmless: without it each call would load every texture again.
    // Outside play mode nothing is loaded and Loaded stays false, so a later call can still do the
    // work.
    if (Loaded || !QE::Application::get_isPlaying() || !GameResourceManager::get_Exists())
        return;
    for (int64_t i = 0; Bindings != nullptr && i < Bindings->Length(); ++i)
    {
        MaterialTextureEntry* entry = Bindings->Items()[i];
        if (entry == nullptr || entry->BoundMaterial == nullptr)
            mrt::RaiseNullReference();
        entry->BoundMaterial->set_mainTexture(GameResourceManager::Load<QE::Texture>(entry->TextureName));
    }
    // Set only after the whole loop, so an entry that raises leaves the binder not loaded, though
    // the materials before it already have their textures.
    Loaded = true;
}

// Only materials that still have a main texture are cleared. Loaded is not touched here, so a
// later Load does nothing until MarkUnloaded has been called.
void TextureBinder::Unload()
{
    for (int64_t i = 0; Bindings != nullptr && i < Bindings->Length(); ++i)
    {
        MaterialTextureEntry* entry = Bindings->Items()[i];
        if (entry == nullptr || entry->BoundMaterial == nullptr)
            mrt::RaiseNullReference();
        if (QE::Object::op_Implicit(entry->BoundMaterial->get_mainTexture()))
            GameResourceManager::ClearMaterialTexture(entry->BoundMaterial);
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace
{
constexpr uint16_t kStatic = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
constexpr uint16_t kStaticSpecial = kStatic | mrt::kMethodSpecialName;
constexpr uint16_t kSpecial = mrt::kMethodPublic | mrt::kMethodSpecialName | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(ServicePrefabSet, mrt::Object, GameLiterals::kImage, "", "ServicePrefabSet")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Prefabs", &ServicePrefabSet::Prefabs);
}

MRT_CLASS(ServiceRoot, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ServiceRoot")
{
    c.Field("CommonPrefabs", &ServiceRoot::CommonPrefabs);
    c.Field("PlatformPrefabs", &ServiceRoot::PlatformPrefabs);
    // Private to the runtime's view of the class; access by name goes through the two accessors
    // registered below.
    c.StaticField("Instance", &ServiceRootStatics::Instance, mrt::kFieldPrivate);
    c.Method<&ServiceRoot::get_Instance>("get_Instance", kStaticSpecial);
    c.Method<&ServiceRoot::set_Instance>("set_Instance", kStaticSpecial);
    c.Method<&ServiceRoot::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ServiceRoot::InstantiateAll>("InstantiateAll");
    c.Method<&ServiceRoot::InstantiateSet>("InstantiateSet");
}

MRT_CLASS(OsVersion, mrt::Object, GameLiterals::kImage, "", "OsVersion")
{
    // Only Parse is registered; ParseText stays a native helper that takes the description as an
    // argument.
    c.Method<&OsVersion::Parse>("Parse", kStatic);
}

MRT_CLASS(MaterialTextureLoader, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MaterialTextureLoader")
{
    c.Field("Material", &MaterialTextureLoader::Material);
    c.Field("TextureName", &MaterialTextureLoader::TextureName);
    c.Method<&MaterialTextureLoader::get_TextureName>("get_TextureName", kSpecial);
    c.Method<&MaterialTextureLoader::LoadTexture>("LoadTexture");
    c.Method<&MaterialTextureLoader::ReleaseTexture>("ReleaseTexture");
    c.Method<&MaterialTextureLoader::Start>("Start", mrt::kMethodPrivate);
    c.Method<&MaterialTextureLoader::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
}

MRT_CLASS(MaterialTextureEntry, mrt::Object, GameLiterals::kImage, "", "MaterialTextureEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("BoundMaterial", &MaterialTextureEntry::BoundMaterial);
    c.Field("TextureName", &MaterialTextureEntry::TextureName);
}

MRT_CLASS(TextureBinder, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TextureBinder")
{
    c.Field("Bindings", &TextureBinder::Bindings);
    c.Field("LoadOnStart", &TextureBinder::LoadOnStart);
    c.Field("Loaded", &TextureBinder::Loaded);
    // Registered as the constructor so that objects the runtime creates also get the LoadOnStart
    // default.
    c.Method<&TextureBinder::Constructor>(".ctor", kCtor);
    c.Method<&TextureBinder::Start>("Start", mrt::kMethodPrivate);
    c.Method<&TextureBinder::Load>("Load");
    c.Method<&TextureBinder::Unload>("Unload");
    c.Method<&TextureBinder::MarkUnloaded>("MarkUnloaded");
    c.Method<&TextureBinder::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
}
} // namespace Game
