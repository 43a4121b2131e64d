#pragma once
// The skier's crash form: a skier with nothing of its own, a class apart so
// that goals and hints can tell it from the other skier forms.
#include "game/gameplay/skier/PlayerSkier.h"

namespace Game
{
struct PlayerSkierVariant : PlayerSkier
{
    void Constructor() { PlayerSkier::Constructor(); }
};
} // namespace Game
