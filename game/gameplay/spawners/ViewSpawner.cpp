/*
 * Ends the view sequence once a run is really under way and registers both spawner classes with
 * the runtime. Each class keeps its latest awakened instance in its static fields, through which
 * other code reaches it.
 */
#include "game/gameplay/spawners/ViewSpawner.h"
#include "game/GameLiterals.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/Slope.h"

namespace Game
{
namespace QE = QuarnEngine;

ViewSpawnerStatics& ViewSpawner::Statics() { return *mrt::StaticFields<ViewSpawnerStatics>(mrt::GetClass<ViewSpawner>()); }

PropSchedulerStatics& PropScheduler::Statics()
{
    return *mrt::StaticFields<PropSchedulerStatics>(mrt::GetClass<PropScheduler>());
}

// Until the player, the controller outside the title and slope 0 are all there, the flag stays set
// and the next frame tests again.
void ViewSpawner::Update()
{
    if (!IsActive || !QE::Object::op_Implicit(Player::get_Current()))
        return;
    GameController* controller = GameController::get_Instance();
    if (!QE::Object::op_Implicit(controller) || controller->get_IsAtTitle() ||
        !QE::Object::op_Implicit(Slope::GetSlope(0)))
        return;
    // Cleared first, so the panels are shown once per activation; setting IsActive again arms it
    // anew.
    IsActive = false;
    controller->ShowPanels(controller->playPanels);
}

MRT_CLASS(ViewSpawner, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ViewSpawner")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    // Not serialized: the flag is run-time state and is not stored with the component.
    c.Field("IsActive", &ViewSpawner::IsActive, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &ViewSpawnerStatics::Instance);
    c.Method<&ViewSpawner::get_Instance>("get_Instance", kGetter);
    c.Method<&ViewSpawner::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ViewSpawner::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ViewSpawner::get_IsActive>("get_IsActive", kGetter);
    c.Method<&ViewSpawner::set_IsActive>("set_IsActive", kGetter);
}

MRT_CLASS(PropScheduler, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PropScheduler")
{
    c.StaticField("Instance", &PropSchedulerStatics::Instance);
    c.Method<&PropScheduler::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PropScheduler::Awake>("Awake", mrt::kMethodPrivate);
}
} // namespace Game
