#pragma once
// The delegate types of the player's static events. Each is a multicast
// delegate whose Invoke calls every subscriber in subscription order on the
// chain it was called on, so a handler that unsubscribes during a raise does
// not stop the others.
#include "game/gameplay/slope/ContactInfo.h"
#include "platform/runtime/MrtAction.h"

namespace Game
{
struct Player;
struct ContactObject;
struct GearItem;

template<int Tag, class... A>
struct PlayerDelegate : mrt::MulticastDelegate
{
    void Invoke(A... arguments)
    {
        void* args[sizeof...(A)] = {Argument(arguments)...};
        mrt::InvokeDelegate(this, args);
    }

private:
    template<class T>
    static void* Argument(T& value)
    {
        if constexpr (mrt::IsManagedPointer<T>())
            return value;
        else
            return &value;
    }
};

using PlayerHandler = PlayerDelegate<0, Player*>;
using PlayerObjectHandler = PlayerDelegate<1, Player*, Player*>;
// (the mounted form that was left, the new player)
using PlayerSkierMountedHandler = PlayerDelegate<2, Player*, Player*>;
// (the player that touched, the player now under its id, the object)
using PlayerContactHandler = PlayerDelegate<3, Player*, Player*, ContactObject*>;
using PlayerReservedHandler = PlayerDelegate<4, Player*, mrt::Object*>;
using PlayerHitHandler = PlayerDelegate<5, Player*, ContactInfo>;
using PlayerPickupHandler = PlayerDelegate<6, Player*, GearItem*>;
using PlayerSwitchedHandler = PlayerDelegate<7, Player*, Player*>;
using PlayerPairHandler = PlayerDelegate<8, Player*, Player*>;
using PlayerRideHandler = PlayerDelegate<9, Player*, Player*>;
// (the player, the boost tier after the change)
using PlayerValueHandler = PlayerDelegate<10, Player*, int32_t>;
} // namespace Game
