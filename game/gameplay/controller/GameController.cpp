#include "game/gameplay/controller/GameController.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
GameControllerStatics& GameController::Statics()
{
    mrt::Class* klass = mrt::GetClass<GameController>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<GameControllerStatics>(klass);
}

void GameController::Awake()
{
    Statics().Instance = this;
}

MRT_CLASS(GameController, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GameController")
{
    c.Field("State", &GameController::State, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &GameControllerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&GameController::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GameController::get_Instance>("get_Instance");
    c.Method<&GameController::get_State>("get_State");
    c.Method<&GameController::get_IsAtTitle>("get_IsAtTitle");
}
} // namespace Game
