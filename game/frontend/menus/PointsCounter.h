#pragma once
// The bonus display's count as far as the game controller asks for it: a
// gain label that shows the count gained while a player and the camera
// follower exist. The running total, the label's flight and its hold time
// come with the run's HUD widgets.
#include "game/frontend/menus/ShadowText.h"

namespace Game
{
struct PointsCounter : QuarnEngine::MonoBehaviour
{
    ShadowText* gainLabel;

    // Shows the fixed prefix and the value on the gain label and switches
    // the label on; nothing without a label, a player or a camera follower.
    void ShowGain(int32_t value);
};
} // namespace Game
