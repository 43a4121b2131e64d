/*
 * Prepares a resource manager and a shared-asset manager for each test, so that tests can fill
 * resource paths, load by name and read the reference counts. Textures and clips made here enter
 * the resource container under paths such as snow/low/flake: pack, quality variant, asset name.
 * The static loads and releases then work on the table that Count reads through m_Manager. Set-up
 * order matters: the resource manager takes its slot and the old instance is cleared before the
 * manager component is added, and the pack is registered after it.
 */
#pragma once
// The shared-asset table's fixture: the resource manager, the game's
// shared-asset manager with one built-in source pack ("Snow"), textures,
// clips and materials with a main-texture slot, tracked for clean-up.
#include "AudioTestSupport.h"
#include "core/device/DeviceIdentity.h"
#include "files/ResourceManager.h"
#include "game/services/AssetPackRegistry.h"
#include "game/services/GameResourceManager.h"
#include "game/services/TextureSetSwitcher.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture2D.h"
#include "scene/ObjectRegistry.h"
#include <sstream>

namespace servicetest
{
class GameResourceTest : public GameAudioTest
{
protected:
    void SetUp() override
    {
        GameAudioTest::SetUp();
        m_Resources = Produce<ResourceManager>();
        SetManagerInTable(kResourceManagerSlot, m_Resources);
        GameResourceManager::Statics().Instance = nullptr;
        QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), 0);
        m_Manager = NewObject("Resources")->AddComponent<GameResourceManager>();
        // Written a second time so that tests start at quality 0 whatever the component stored
        // while it was being added.
        QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), 0);
        m_Pack = NewPack("Snow", AssetVariantKind::BuiltIn, AssetVariantKind::BuiltIn);
        GameResourceManager::RegisterSource(m_Pack);
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        // Assets the test did not see unloaded.
        for (int id : m_AssetIds)
            DestroyObjectByInstanceID(id);
        GameResourceManager::Statics().Instance = nullptr;
        SetManagerInTable(kResourceManagerSlot, nullptr);
        GameAudioTest::TearDown();
    }

    AssetPack* NewPack(const char* name, AssetVariantKind low, AssetVariantKind high)
    {
        auto* definition = QE::ScriptableObject::CreateInstance<AssetPackDefinition>();
        definition->set_name(S(name));
        definition->Sources = NewList<PlatformSources>();
        auto* sources = static_cast<PlatformSources*>(mrt::ObjectNew(mrt::GetClass<PlatformSources>()));
        // Matches the platform the tests run as; a definition whose only sources name another
        // platform yields no pack in the registry.
        sources->Platform = 1;
        sources->Low = Variant(low);
        sources->High = Variant(high);
        ListAdd(definition->Sources, sources);
        return AssetPack::Create(definition);
    }
    static AssetVariant* Variant(AssetVariantKind kind)
    {
        auto* variant = static_cast<AssetVariant*>(mrt::ObjectNew(mrt::GetClass<AssetVariant>()));
        variant->Kind = kind;
        return variant;
    }
    template<class T>
    T* Track(T* asset, const char* name)
    {
        asset->SetName(name);
        m_AssetIds.push_back(asset->GetInstanceID());
        return asset;
    }
    QE::Texture* NewTexture(const char* name)
    {
        auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        return static_cast<QE::Texture*>(GetOrCreateScriptingObject(Track(texture, name)));
    }
    QE::AudioClip* NewSharedClip(const char* name)
    {
        auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        return static_cast<QE::AudioClip*>(GetOrCreateScriptingObject(Track(clip, name)));
    }
    void SetResources(const std::vector<std::pair<std::string, QE::Object*>>& entries)
    {
        ResourceManager::Container container;
        for (const auto& [path, object] : entries)
            container.push_back({path, PPtr<Object>(object->GetInstanceID())});
        // The container refers to objects by instance id, so one object can stand under several
        // paths.
        m_Resources->SetContainer(container);
    }
    int32_t Count(const char* name)
    {
        SharedAssetEntry* entry = nullptr;
        // An absent entry also reads as 0, so tests that need to see the removal itself ask
        // ContainsKey.
        return m_Manager->SharedAssets->TryGetValue(S(name), entry) ? entry->RefCount : 0;
    }
    // A material with a main-texture slot.
    QE::Material* NewMaterial()
    {
        Quarn::Material* material = Produce<Quarn::Material>();
        const FastPropertyName mainTex(QE::Shader::PropertyToID(S(GameLiterals::kMainTextureProperty)));
        // Indexing is enough to insert an empty slot under the property.
        material->GetSavedProperties().m_TexEnvs[mainTex];
        return static_cast<QE::Material*>(GetOrCreateScriptingObject(material));
    }
    // The scripting object outlives the native asset, so its pointer stays non-null after an
    // unload and only this conversion tells the two states apart.
    static bool Alive(QE::Object* object) { return QE::Object::op_Implicit(object); }

    ResourceManager* m_Resources = nullptr;
    GameResourceManager* m_Manager = nullptr;
    AssetPack* m_Pack = nullptr;
    std::vector<int> m_AssetIds;
};
} // namespace servicetest
