#include "game/services/AssetPack.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/DebugConsole.h"
#include "game/services/GameLog.h"
#include "game/services/GameResourceManager.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// A name that could leave its folder: empty, a separator, or "..".
bool StaysInFolder(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

QE::Object* OfType(QE::Object* object, mrt::Class* type)
{
    return QE::Object::op_Implicit(object) && mrt::IsInstance(object, type) != nullptr ? object : nullptr;
}
} // namespace

void AssetBindings::Constructor()
{
    Textures = NewList<TextureBinding>();
    Clips = NewList<ClipBinding>();
}

void AssetPackCallback::Invoke(AssetPack* pack, bool success, mrt::String* message)
{
    void* args[3] = {pack, &success, message};
    mrt::InvokeDelegate(this, args);
}

AssetPack* AssetPack::Create(AssetPackDefinition* definition)
{
    if (definition == nullptr)
        mrt::RaiseNullReference();
    if (definition->Sources == nullptr)
        return nullptr;
    for (int32_t i = 0; i < ListCount(definition->Sources); ++i)
    {
        PlatformSources* sources = ListAt(definition->Sources, i);
        if (sources == nullptr || sources->Platform != DebugConsole::get_Platform())
            continue;
        auto* pack = static_cast<AssetPack*>(mrt::ObjectNew(mrt::GetClass<AssetPack>()));
        pack->Definition = definition;
        pack->Sources = sources;
        pack->State = AssetPackState::Idle;
        pack->LoadedAssets = NewList<QE::Object>();
        return pack;
    }
    return nullptr;
}

AssetVariant* AssetPack::VariantOf(int32_t quality)
{
    if (Sources == nullptr)
        return nullptr;
    if (quality == int32_t(AssetQuality::Low))
        return Sources->Low;
    if (quality == int32_t(AssetQuality::High))
        return Sources->High;
    return nullptr;
}

bool AssetPack::ResourcePath(mrt::String* name, int32_t quality, std::string* path)
{
    const std::string folder = ObjectName(Definition);
    const std::string asset = name != nullptr ? ToUtf8(name) : std::string();
    if (!StaysInFolder(folder) || !StaysInFolder(asset))
    {
        LogError(std::string(GameLiterals::kPackPathRefused) + folder + GameLiterals::kSeparator + asset);
        return false;
    }
    *path = folder + GameLiterals::kPackPathSeparator + GameLiterals::kPackQualityFolders[quality == 1 ? 1 : 0] +
            GameLiterals::kPackPathSeparator + asset;
    return true;
}

QE::Object* AssetPack::LoadBuiltInOfType(mrt::String* name, int32_t quality, mrt::Class* type)
{
    AssetVariant* variant = VariantOf(quality);
    if (variant == nullptr || variant->Kind != AssetVariantKind::BuiltIn)
        return nullptr;
    std::string path;
    if (!ResourcePath(name, quality, &path))
        return nullptr;
    return OfType(QE::Resources::Load(ManagedText(path), mrt::ClassGetTypeObject(type)), type);
}

QE::Object* AssetPack::LoadFromBundleOfType(mrt::String* name, int32_t count, mrt::Class* type)
{
    if (Bundle == nullptr)
        mrt::RaiseNullReference();
    QE::Object* asset = OfType(Bundle->LoadAsset(name, mrt::ClassGetTypeObject(type)), type);
    if (asset == nullptr)
    {
        LogError(std::string(GameLiterals::kPackBundleAssetMissing) + (name != nullptr ? ToUtf8(name) : "") +
                 GameLiterals::kPackBundleAssetMissingIn + ObjectName(Bundle));
        return nullptr;
    }
    ListAdd(LoadedAssets, asset);
    GameResourceManager::AddReferences(asset, this, count);
    return asset;
}

QE::Object* AssetPack::LoadFromResourcesOfType(mrt::String* name, int32_t count, mrt::Class* type)
{
    std::string path;
    if (!ResourcePath(name, int32_t(LoadedQuality), &path))
        return nullptr;
    QE::Object* asset = OfType(QE::Resources::Load(ManagedText(path), mrt::ClassGetTypeObject(type)), type);
    if (asset == nullptr && LoadedQuality != AssetQuality::Low)
    {
        ResourcePath(name, int32_t(AssetQuality::Low), &path);
        asset = OfType(QE::Resources::Load(ManagedText(path), mrt::ClassGetTypeObject(type)), type);
    }
    if (asset == nullptr)
    {
        LogError(std::string(GameLiterals::kPackResourceMissing) + path);
        return nullptr;
    }
    ListAdd(LoadedAssets, asset);
    GameResourceManager::AddReferences(asset, this, count);
    return asset;
}

// ---------------------------------------------------------------------------
// Registration

MRT_ENUM(AssetQuality, GameLiterals::kImage, "", "AssetQuality") {}
MRT_ENUM(AssetVariantKind, GameLiterals::kImage, "", "AssetVariantKind") {}
MRT_ENUM(AssetPackState, GameLiterals::kImage, "", "AssetPackState") {}

MRT_LIST_INSTANCE(Game::PlatformSources*)
MRT_LIST_INSTANCE(QuarnEngine::Material*)
MRT_LIST_INSTANCE(Game::SoundAsset*)
MRT_LIST_INSTANCE(Game::TextureBinding*)
MRT_LIST_INSTANCE(Game::ClipBinding*)
MRT_LIST_INSTANCE(QuarnEngine::Object*)

MRT_CLASS(AssetVariant, mrt::Object, GameLiterals::kImage, "", "AssetVariant")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Kind", &AssetVariant::Kind);
    c.Field("Version", &AssetVariant::Version);
    c.Field("FileName", &AssetVariant::FileName);
    c.Field("Url", &AssetVariant::Url);
    c.Field("Size", &AssetVariant::Size);
}

MRT_CLASS(PlatformSources, mrt::Object, GameLiterals::kImage, "", "PlatformSources")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Platform", &PlatformSources::Platform);
    c.Field("Low", &PlatformSources::Low);
    c.Field("High", &PlatformSources::High);
}

MRT_CLASS(NamedBinding, mrt::Object, GameLiterals::kImage, "", "NamedBinding")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Name", &NamedBinding::Name);
}

MRT_CLASS(TextureBinding, NamedBinding, GameLiterals::kImage, "", "TextureBinding")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Materials", &TextureBinding::Materials);
}

MRT_CLASS(ClipBinding, NamedBinding, GameLiterals::kImage, "", "ClipBinding")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Sounds", &ClipBinding::Sounds);
}

MRT_CLASS(AssetBindings, mrt::Object, GameLiterals::kImage, "", "AssetBindings")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Textures", &AssetBindings::Textures);
    c.Field("Clips", &AssetBindings::Clips);
    c.Method<&AssetBindings::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(AssetPackDefinition, QuarnEngine::ScriptableObject, GameLiterals::kImage, "", "AssetPackDefinition")
{
    c.Field("RegisterAsSource", &AssetPackDefinition::RegisterAsSource);
    c.Field("Bindings", &AssetPackDefinition::Bindings);
    c.Field("Sources", &AssetPackDefinition::Sources);
}

MRT_CLASS(AssetPackCallback, mrt::MulticastDelegate, GameLiterals::kImage, "", "AssetPackCallback")
{
    c.Method<&AssetPackCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(AssetPack, mrt::Object, GameLiterals::kImage, "", "AssetPack")
{
    c.Field("Definition", &AssetPack::Definition);
    c.Field("Sources", &AssetPack::Sources);
    c.Field("State", &AssetPack::State);
    c.Field("LoadedAssets", &AssetPack::LoadedAssets);
    c.Field("LoadedQuality", &AssetPack::LoadedQuality);
    c.Field("Progress", &AssetPack::Progress);
    c.Field("ProgressTotal", &AssetPack::ProgressTotal);
    c.Field("Bundle", &AssetPack::Bundle);
    c.Field("CancelRequested", &AssetPack::CancelRequested);
    c.Field("PendingCallback", &AssetPack::PendingCallback);
    c.Method<&AssetPack::Create>("Create", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig);
}
} // namespace Game
