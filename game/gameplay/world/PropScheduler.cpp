/*
 * Feeds a placement rule to the main placer, keeping one scheduled position ahead of the camera.
 * OnEnable sets the first trigger and the first position; Update waits for the camera to reach the
 * trigger, schedules the position, makes it the new trigger and moves on by the interval of the
 * current stage. At most one position is scheduled per Update.
 */
#include "game/gameplay/world/PropScheduler.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;

PropSchedulerStatics& PropScheduler::Statics()
{
    return *mrt::StaticFields<PropSchedulerStatics>(mrt::GetClass<PropScheduler>());
}

void PropScheduler::OnEnable()
{
    NextTriggerX = 0;
    // A scheduler without stages has nothing to schedule.
    ScheduledX = StageCount() > 0 ? Checked(Stages->Items()[0])->Interval : 0;
}

void PropScheduler::Update()
{
    if (!Exists(Player::get_Current()))
        return;
    GameController* controller = GameController::get_Instance();
    if (!Exists(controller) || controller->get_IsAtTitle())
        return;
    // Without a rule, stages or main placer there is nothing to hand over.
    SlopeObjectPlacer* placer = SlopeObjectPlacer::get_Main();
    // Leaving here changes no state, so the pending position is scheduled once everything is
    // present.
    if (Rule == nullptr || StageCount() == 0 || !Exists(placer))
        return;
    if (Checked(QE::Camera::get_main())->get_transform()->get_position().x < float(NextTriggerX))
        return;
    placer->Schedule(Rule, 0, ScheduledX);
    // The trigger must take the old position before that is advanced. With an interval of 1000, a
    // camera at 0 schedules 1000 and one at 1000 schedules 2000.
    NextTriggerX = ScheduledX;
    // The index outlives a disable, so it is brought back into the range of the stages before it
    // is used.
    StageIndex = QE::Mathf::Clamp(StageIndex, 0, StageCount() - 1);
    ScheduleStage* stage = Checked(Stages->Items()[StageIndex]);
    ScheduledX += stage->Interval;
    // With UntilX 3000 and an interval of 1000, the stage is left as soon as the next position
    // becomes 3000. That position is still scheduled, and the new stage's interval counts from
    // there.
    if (ScheduledX >= stage->UntilX && StageIndex < StageCount() - 1)
        ++StageIndex;
}

MRT_CLASS(ScheduleStage, mrt::Object, GameLiterals::kImage, "", "ScheduleStage")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("UntilX", &ScheduleStage::UntilX);
    c.Field("Interval", &ScheduleStage::Interval);
    c.Method<&ScheduleStage::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(PropScheduler, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PropScheduler")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Rule", &PropScheduler::Rule);
    c.Field("Stages", &PropScheduler::Stages);
    c.Field("NextTriggerX", &PropScheduler::NextTriggerX, kRunTime);
    c.Field("ScheduledX", &PropScheduler::ScheduledX, kRunTime);
    c.Field("StageIndex", &PropScheduler::StageIndex, kRunTime);
    c.StaticField("Instance", &PropSchedulerStatics::Instance);
    c.Method<&PropScheduler::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PropScheduler::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&PropScheduler::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&PropScheduler::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
