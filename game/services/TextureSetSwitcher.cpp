#include "game/services/TextureSetSwitcher.h"
#include "scriptapi/app/Debug.h"
#include "game/GameLiterals.h"
#include "game/services/GameLog.h"
#include "game/services/GameResourceManager.h"
#include <string>

namespace Game
{
TextureSetSwitcherStatics& TextureSetSwitcher::Statics()
{
    return *mrt::StaticFields<TextureSetSwitcherStatics>(mrt::GetClass<TextureSetSwitcher>());
}

MaterialGroup* TextureSetSwitcher::FindGroup(mrt::String* name)
{
    const std::string wanted = ToUtf8(name);
    for (int64_t i = 0; Groups != nullptr && i < int64_t(Groups->Length()); ++i)
    {
        MaterialGroup* group = Groups->Items()[i];
        if (group != nullptr && ToUtf8(group->Name) == wanted)
            return group;
    }
    LogError(std::string(GameLiterals::kMaterialGroupNotFound) + wanted);
    return nullptr;
}

void TextureSetSwitcher::SetGroupTexture(mrt::String* groupName, mrt::String* textureName)
{
    if (MaterialGroup* group = FindGroup(groupName))
        GameResourceManager::SetMaterialTextureByName(group->Material, textureName);
}

void TextureSetSwitcher::ApplyTextureSet(TextureSet* set)
{
    if (QuarnEngine::Object::op_Implicit(set))
        QuarnEngine::Debug::LogError(mrt::StringNew(GameLiterals::kTextureSetUnsupported));
}

MRT_CLASS(TextureSet, QuarnEngine::ScriptableObject, GameLiterals::kImage, "", "TextureSet")
{
}

MRT_CLASS(MaterialGroup, mrt::Object, GameLiterals::kImage, "", "MaterialGroup")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Name", &MaterialGroup::Name);
    c.Field("Material", &MaterialGroup::Material);
}

MRT_CLASS(TextureSetSwitcher, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TextureSetSwitcher")
{
    c.Field("Groups", &TextureSetSwitcher::Groups);
    c.StaticField("Instance", &TextureSetSwitcherStatics::Instance, mrt::kFieldPrivate);
    c.Method<&TextureSetSwitcher::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TextureSetSwitcher::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&TextureSetSwitcher::FindGroup>("FindGroup");
    c.Method<&TextureSetSwitcher::SetGroupTexture>("SetGroupTexture");
    c.Method<&TextureSetSwitcher::ApplyTextureSet>("ApplyTextureSet");
}
} // namespace Game
