#pragma once
// What the reward rules share: the award record (key, HUD text, points), the
// table of a key with variants by mount name, and the subscription of a rule
// component's handlers to the static events it listens to.
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/gameplay/player/PlayerEvents.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct ComboMeter;

struct RewardEntry : mrt::Object
{
    mrt::String* Key;
    mrt::String* Text;
    float Points;

    void Set(const char* key, const char* text, float points);
    void Constructor() { Set("", "", 0.0f); }
};
using RewardEntryArray = mrt::ArrayOf<RewardEntry*>;

// The variant whose key is the player's mount name (for a mounted player),
// else the default.
RewardEntry* SelectVariant(RewardEntryArray* variants, RewardEntry* defaultEntry, Player* player);
// The first entry whose key is the text, or null.
template<class E>
E* FirstByKey(mrt::ArrayOf<E*>* entries, mrt::String* key)
{
    Checked(entries);
    for (int64_t i = 0; i < entries->Length(); ++i)
        if (TextEquals(Checked(entries->Items()[i])->Key, key))
            return entries->Items()[i];
    return nullptr;
}
template<class E>
mrt::ArrayOf<E*>* NoEntries()
{
    return mrt::ArrayNewOf<E*>(mrt::GetClass<E>(), 0);
}

struct KeyedRewardTable : mrt::Object
{
    mrt::String* Key;
    RewardEntryArray* Variants;
    RewardEntry* Default;

    void Constructor();
    RewardEntry* Select(Player* player) { return SelectVariant(Variants, Default, player); }
};

// Combines (on) or removes (off) the rule's handler method on the event.
template<class D, class T>
void Listen(bool on, D*& event, T* rule, const char* method, int parameters)
{
    auto* handler = static_cast<D*>(
        mrt::DelegateNew(mrt::GetClass<D>(), rule, RequiredMethod(mrt::GetClass<T>(), method, parameters)));
    event = static_cast<D*>(on ? mrt::DelegateCombine(event, handler) : mrt::DelegateRemove(event, handler));
}
} // namespace Game
