/*
 * Fills award records with a key, text and points, and picks the record that fits a player: a
 * variant keyed by the mount's name, or else the default. A new table has no variants and a blank
 * default, so selecting from it gives that default. The registrations at the end make the fields
 * and constructors known to the runtime by name.
 */
#include "game/gameplay/rewards/RewardEntry.h"
#include "game/GameLiterals.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
void RewardEntry::Set(const char* key, const char* text, float points)
{
    Key = mrt::StringNew(key);
    Text = mrt::StringNew(text);
    Points = points;
}

RewardEntry* SelectVariant(RewardEntryArray* variants, RewardEntry* defaultEntry, Player* player)
{
    // A player without a mount name and a mount that no variant is keyed by both end at the
    // default.
    if (mrt::String* mount = MountNameOf(player))
        if (RewardEntry* variant = FirstByKey(variants, mount))
            return variant;
    return defaultEntry;
}

void KeyedRewardTable::Constructor()
{
    Key = mrt::StringNew("");
    Variants = NoEntries<RewardEntry>();
    Default = static_cast<RewardEntry*>(mrt::ObjectNew(mrt::GetClass<RewardEntry>()));
    Default->Constructor();
}

MRT_CLASS(RewardEntry, mrt::Object, GameLiterals::kImage, "", "RewardEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Key", &RewardEntry::Key);
    c.Field("Text", &RewardEntry::Text);
    c.Field("Points", &RewardEntry::Points);
    c.Method<&RewardEntry::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(KeyedRewardTable, mrt::Object, GameLiterals::kImage, "", "KeyedRewardTable")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Key", &KeyedRewardTable::Key);
    c.Field("Variants", &KeyedRewardTable::Variants);
    c.Field("Default", &KeyedRewardTable::Default);
    c.Method<&KeyedRewardTable::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
