#pragma once
// The player forms other than the skier, as far as the run's counting needs
// them: their classes (statistics and rewards test forms by type), their form
// ids, and the static events they raise when they end. Their own motion and
// endings come with the forms themselves; until then nothing raises these
// events but their forms' endings.
#include "game/gameplay/skier/PlayerSkier.h"

namespace Game
{
// (the form that ended, the form that took its place)
using PlayerSkierBellyslideHandler = PlayerDelegate<11, Player*, Player*>;
using PlayerPiledriveHandler = PlayerDelegate<12, Player*, Player*>;
using PlayerSnowballHandler = PlayerDelegate<13, Player*, Player*>;

// The skier on a creature. Its id is its mount's name.
struct PlayerSkierMounted : PlayerSkier
{
    mrt::String* formId;

    void Constructor();
    mrt::String* get_FormId() { return formId; }
    mrt::String* get_MountName() { return formId; }
};

// The skier form that lasts a limited time and then flings the skier out.
struct PlayerSkierTimedStatics
{
    // (the form that took its place)
    PlayerHandler* TimedEnded;
};
struct PlayerSkierTimed : PlayerSkier
{
    mrt::String* formId;

    static PlayerSkierTimedStatics& Statics();
    void Constructor();
    mrt::String* get_FormId() { return formId; }
};

// The skier sliding on its belly.
struct PlayerSkierBellyslideStatics
{
    PlayerSkierBellyslideHandler* StoodUp;
};
struct PlayerSkierBellyslide : PlayerSkier
{
    static PlayerSkierBellyslideStatics& Statics();
    void Constructor() { PlayerSkier::Constructor(); }
    mrt::String* get_FormId();
};

// The character stuck head-first in the snow.
struct PlayerPiledriveStatics
{
    PlayerPiledriveHandler* PoppedOut;
};
struct PlayerPiledrive : Player
{
    static PlayerPiledriveStatics& Statics();
    void Constructor() { Player::Constructor(); }
    mrt::String* get_FormId();
};

// The character rolled up in a snowball. It raises Unrolled only when it
// unrolls, never when it bursts.
struct PlayerSnowballStatics
{
    PlayerSnowballHandler* Unrolled;
};
struct PlayerSnowball : Player
{
    mrt::String* formId;

    static PlayerSnowballStatics& Statics();
    void Constructor();
    mrt::String* get_FormId() { return formId; }
};

// The mount name of a live mounted form, else null.
mrt::String* MountNameOf(Player* player);
// Whether the object is a live instance of the class.
template<class T>
bool IsLive(Player* player)
{
    return QuarnEngine::Object::op_Implicit(player) && mrt::IsInstance(player, mrt::GetClass<T>()) != nullptr;
}
} // namespace Game
