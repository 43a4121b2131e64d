/*
 * Registers the skier's crash form with the runtime as a subclass of PlayerSkier, adding just a
 * constructor.
 */
#include "game/gameplay/skier/PlayerSkierVariant.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
MRT_CLASS(PlayerSkierVariant, PlayerSkier, GameLiterals::kImage, "", "PlayerSkierVariant")
{
    c.Method<&PlayerSkierVariant::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
