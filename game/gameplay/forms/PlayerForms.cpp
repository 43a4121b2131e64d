/*
 * Registers the delegate classes behind the form events with the runtime, each with a direct
 * Invoke and an asynchronous one, and looks up the mount name of a player.
 */
#include "game/gameplay/forms/PlayerForms.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
} // namespace

// The type test comes before the cast, so null, a destroyed player or another form gives null
// instead of a read through the wrong type.
mrt::String* MountNameOf(Player* player)
{
    return IsLive<PlayerSkierMounted>(player) ? static_cast<PlayerSkierMounted*>(player)->formId : nullptr;
}

MRT_CLASS(PlayerSkierBellyslideHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerSkierBellyslideHandler")
{
    c.Method<&PlayerSkierBellyslideHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerPiledriveHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerPiledriveHandler")
{
    c.Method<&PlayerPiledriveHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerSnowballHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerSnowballHandler")
{
    c.Method<&PlayerSnowballHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerSkierMountedEventHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerSkierMountedEventHandler")
{
    // This event passes one player, so its asynchronous signature has a single parameter and must
    // stay in step with the delegate's declaration.
    c.Method<&PlayerSkierMountedEventHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*)>(c);
}
} // namespace Game
