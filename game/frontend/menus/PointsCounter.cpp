#include "game/frontend/menus/PointsCounter.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/NumberText.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/player/Player.h"
#include "game/services/SaveStream.h"
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

void PointsCounter::ShowGain(int32_t value)
{
    if (!QE::Object::op_Implicit(gainLabel) || !QE::Object::op_Implicit(Player::get_Current()) ||
        !QE::Object::op_Implicit(CameraFollow::get_Instance()))
        return;
    const std::string text = std::string(GameLiterals::kGainPrefix) + ToUtf8(WholeNumberText(value));
    gainLabel->set_Text(mrt::StringNew(text.c_str()));
    gainLabel->get_gameObject()->SetActive(true);
}

MRT_CLASS(PointsCounter, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PointsCounter")
{
    c.Field("gainLabel", &PointsCounter::gainLabel);
    c.Method<&PointsCounter::ShowGain>("ShowGain");
}
} // namespace Game
