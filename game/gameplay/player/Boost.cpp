#include "game/gameplay/player/Boost.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
MRT_CLASS(Boost, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Boost") {}
} // namespace Game
