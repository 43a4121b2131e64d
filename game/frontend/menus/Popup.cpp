#include "game/frontend/menus/Popup.h"
#include "game/GameLiterals.h"

namespace Game
{
MRT_CLASS(Popup, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Popup")
{
    c.Field("Id", &Popup::Id);
    c.Field("Delay", &Popup::Delay);
    c.Method<&Popup::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
