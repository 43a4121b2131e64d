#include "game/gameplay/flipbook/FlipbookAnimator.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
bool FlipbookAnimator::Play(mrt::String*, bool) { return false; }

MRT_CLASS(FlipbookAnimator, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "FlipbookAnimator")
{
    c.Method<static_cast<bool (FlipbookAnimator::*)(mrt::String*, bool)>(&FlipbookAnimator::Play)>("Play");
}
} // namespace Game
