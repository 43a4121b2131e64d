#include "game/services/WorldItem.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/gameplay/player/Gear.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/PlacementRule.h"

namespace Game
{
WorldItemStatics& WorldItem::Statics() { return *mrt::StaticFields<WorldItemStatics>(mrt::GetClass<WorldItem>()); }

void WorldItem::Constructor()
{
    Item::Constructor();
    CharacterVariants = NewList<CharacterVariant>();
    RandomItems = NewList<GearItem>();
    StartPosition = QuarnEngine::Vector3(0.0f, 1.0f, 0.0f);
}

CharacterItem* WorldItem::GetCharacterVariant()
{
    CharacterItem* current = CharacterItem::get_Current();
    if (current == nullptr)
        return nullptr;
    mrt::String* name = current->get_name();
    for (int32_t i = 0; i < ListCount(CharacterVariants); ++i)
    {
        CharacterVariant* entry = ListAt(CharacterVariants, i);
        if (entry != nullptr && QuarnEngine::Object::op_Implicit(entry->Character) &&
            TextEquals(entry->Character->get_name(), name))
            return entry->Variant;
    }
    return current;
}

CharacterItemStatics& CharacterItem::Statics()
{
    return *mrt::StaticFields<CharacterItemStatics>(mrt::GetClass<CharacterItem>());
}

void CharacterItem::Constructor()
{
    Item::Constructor();
    StartDelay = 2.8f;
}

MRT_LIST_INSTANCE(Game::CharacterVariant*)

MRT_CLASS(CharacterVariant, mrt::Object, GameLiterals::kImage, "", "CharacterVariant")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Character", &CharacterVariant::Character);
    c.Field("Variant", &CharacterVariant::Variant);
}

MRT_CLASS(WorldItem, Item, GameLiterals::kImage, "", "WorldItem")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("CharacterVariants", &WorldItem::CharacterVariants);
    c.Field("StartPosition", &WorldItem::StartPosition);
    c.Field("GateOffset", &WorldItem::GateOffset);
    c.Field("RandomItems", &WorldItem::RandomItems);
    c.StaticField("Current", &WorldItemStatics::Current);
    c.Method<&WorldItem::Constructor>(".ctor", kGetter);
    c.Method<&WorldItem::get_Current>("get_Current", kGetter);
    c.Method<&WorldItem::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&WorldItem::GetCharacterVariant>("GetCharacterVariant");
}

MRT_CLASS(CharacterItem, Item, GameLiterals::kImage, "", "CharacterItem")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("StartProp", &CharacterItem::StartProp);
    c.Field("StartPropOffset", &CharacterItem::StartPropOffset);
    c.Field("StartPropDelay", &CharacterItem::StartPropDelay);
    c.Field("PlayerPrefab", &CharacterItem::PlayerPrefab);
    c.Field("StartDelay", &CharacterItem::StartDelay);
    c.Field("SectionExtra", &CharacterItem::SectionExtra);
    c.StaticField("Current", &CharacterItemStatics::Current);
    c.Method<&CharacterItem::Constructor>(".ctor", kGetter);
    c.Method<&CharacterItem::get_Current>("get_Current", kGetter);
    c.Method<&CharacterItem::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&CharacterItem::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
}
} // namespace Game
