#include "game/gameplay/controller/GameController.h"
#include "game/GameLiterals.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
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

void GameController::OnPlayerFinished(Player* player)
{
    if (player == nullptr)
        mrt::RaiseNullReference();
    if (!QuarnEngine::Object::op_Implicit(finishFormPrefab) || finishFormUsed)
    {
        if (RunFinished != nullptr)
            RunFinished->Invoke(player);
        ObjectPool::Despawn(player->get_gameObject());
        SetState(kStateRunOver);
        return;
    }
    QuarnEngine::Transform* transform = player->get_transform();
    const QuarnEngine::Vector3 position = transform->get_position();
    const QuarnEngine::Quaternion rotation = transform->get_rotation();
    ObjectPool::Despawn(player->get_gameObject());
    Player* finishForm = PlayerRegistry::ReplaceWith(player, finishFormPrefab, position, rotation);
    if (FinishFormSpawned != nullptr)
        FinishFormSpawned->Invoke(finishForm);
    finishFormUsed = true;
}

MRT_CLASS(GameController, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GameController")
{
    c.Field("finishFormPrefab", &GameController::finishFormPrefab);
    c.Field("State", &GameController::State, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("finishFormUsed", &GameController::finishFormUsed, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("FinishFormSpawned", &GameController::FinishFormSpawned, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("RunFinished", &GameController::RunFinished, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &GameControllerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&GameController::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GameController::get_Instance>("get_Instance");
    c.Method<&GameController::get_State>("get_State");
    c.Method<&GameController::get_IsAtTitle>("get_IsAtTitle");
    c.Method<&GameController::SetState>("SetState", mrt::kMethodPrivate);
    c.Method<&GameController::OnPlayerFinished>("OnPlayerFinished");
}
} // namespace Game
