/*
 * Keeps the multiplier between 0 and the rank's cap and reports its changes. Awake builds the
 * indicators, and Start then takes the cap through RefreshFromRank, which needs that list. Award
 * raises the multiplier and passes points on to the game controller, while ResetCombo drops it to
 * 0, either directly or through the player's form event that OnEnable and OnDisable hook up.
 * ComboChanged belongs to the instance; ComboScored is static and fires only when a combo ends.
 */
#include "game/gameplay/combo/ComboMeter.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/gameplay/combo/ComboIndicator.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/services/GameAudioManager.h"
#include "game/services/RankManager.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include <algorithm>

namespace Game
{
namespace QE = QuarnEngine;

void ComboChangedHandler::Invoke(int32_t multiplier)
{
    // The runtime call takes the address of each argument, so the array points at the local
    // parameter, which lives until the call returns.
    void* args[] = {&multiplier};
    mrt::InvokeDelegate(this, args);
}

ComboMeterStatics& ComboMeter::Statics() { return *mrt::StaticFields<ComboMeterStatics>(mrt::GetClass<ComboMeter>()); }

void ComboMeter::Constructor()
{
    // A provisional cap, in force until RefreshFromRank reads the rank's value.
    MaxMultiplier = 1;
    IndicatorPrefabs = NewList<ComboIndicator>();
}

void ComboMeter::Awake()
{
    Statics().Instance = this;
    Indicators = NewList<ComboIndicator>();
    QE::Transform* own = get_transform();
    for (int32_t i = 0; i < ListCount(IndicatorPrefabs); ++i)
    {
        ComboIndicator* indicator = QE::Object::Instantiate(ListAt(IndicatorPrefabs, i));
        Checked(indicator)->get_transform()->set_parent(own);
        // The owner has to be in place before the first Refresh, which reads the multiplier
        // through it.
        indicator->set_Owner(this);
        ListAdd(Indicators, indicator);
    }
}

void ComboMeter::OnEnable()
{
    PlayerStatics& events = Player::Statics();
    // Combining yields a new delegate, so the result must be stored back or the subscription is
    // lost.
    events.FormChanged = static_cast<PlayerSwitchedHandler*>(mrt::DelegateCombine(
        events.FormChanged, mrt::DelegateNew(mrt::GetClass<PlayerSwitchedHandler>(), this,
                                             RequiredMethod(mrt::GetClass<ComboMeter>(), "OnPlayerSwitched", 2))));
    Multiplier = 0;
}

void ComboMeter::OnDisable()
{
    PlayerStatics& events = Player::Statics();
    // A freshly made delegate is enough for the removal, since delegates compare by target and
    // method. Pairing this with OnEnable keeps a meter that is switched off and on from being
    // subscribed twice.
    events.FormChanged = static_cast<PlayerSwitchedHandler*>(mrt::DelegateRemove(
        events.FormChanged, mrt::DelegateNew(mrt::GetClass<PlayerSwitchedHandler>(), this,
                                             RequiredMethod(mrt::GetClass<ComboMeter>(), "OnPlayerSwitched", 2))));
}

void ComboMeter::Award(mrt::String* text, int32_t increment, float points)
{
    GameController* controller = Checked(GameController::get_Instance());
    if (controller->get_IsRunOver())
        return;
    if (Multiplier < MaxMultiplier)
    {
        // Raised before scoring, so the first award of a combo counts once rather than zero times.
        // With a multiplier of 2, a cap of 4 and an increment of 3, min(4, 5) gives 4, and the
        // points below count four times. At the cap this block is skipped: nothing is announced,
        // but the points still go through.
        Multiplier = std::min(MaxMultiplier, Multiplier + increment);
        if (ComboChanged != nullptr)
            ComboChanged->Invoke(Multiplier);
    }
    controller->AddPoints(Multiplier, text, points);
}

void ComboMeter::ResetCombo()
{
    // With no combo running there is no sound and no event, so repeated resets are harmless.
    if (Multiplier <= 0)
        return;
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); QE::Object::op_Implicit(audio))
        audio->PlaySound(LostSound);
    Checked(GameController::get_Instance())->ClearComboDisplay();
    // Saved before the reset because ComboScored reports the lost value. After a combo of 3,
    // ComboChanged receives 0 and ComboScored receives 3.
    const int32_t reached = Multiplier;
    Multiplier = 0;
    if (ComboChanged != nullptr)
        ComboChanged->Invoke(0);
    Player* current = Player::get_Current();
    // Skipped without a current player, as the event passes that player to its handlers.
    if (Statics().ComboScored != nullptr && QE::Object::op_Implicit(current))
        Statics().ComboScored->Invoke(current, reached);
}

void ComboMeter::RefreshFromRank()
{
    // Cleared along with the cap change, so a multiplier of 5 can't outlive a drop to a cap of 3.
    // The indicators come last because they read the new value.
    Multiplier = 0;
    MaxMultiplier = Checked(Checked(RankManager::get_Instance())->get_CurrentReward())->Value;
    for (int32_t i = 0; i < ListCount(Indicators); ++i)
        Checked(ListAt(Indicators, i))->Refresh();
}

void ComboMeter::OnPlayerSwitched(Player*, Player*) { ResetCombo(); }

void ComboMeter::add_ComboChanged(ComboChangedHandler* handler)
{
    ComboChanged = static_cast<ComboChangedHandler*>(mrt::DelegateCombine(ComboChanged, handler));
}

void ComboMeter::remove_ComboChanged(ComboChangedHandler* handler)
{
    // Removing the last handler leaves null, which is why the callers test ComboChanged before
    // invoking it.
    ComboChanged = static_cast<ComboChangedHandler*>(mrt::DelegateRemove(ComboChanged, handler));
}

MRT_CLASS(ComboChangedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "ComboChangedHandler")
{
    c.Method<&ComboChangedHandler::Invoke>("Invoke",
                                           mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(int32_t)>(c);
}
MRT_CLASS(ComboScoredHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "ComboScoredHandler")
{
    c.Method<&ComboScoredHandler::Invoke>("Invoke",
                                          mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(Player*, int32_t)>(c);
}

MRT_LIST_INSTANCE(Game::ComboIndicator*)

MRT_CLASS(ComboMeter, QE::MonoBehaviour, GameLiterals::kImage, "", "ComboMeter")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("IndicatorPrefabs", &ComboMeter::IndicatorPrefabs);
    c.Field("LostSound", &ComboMeter::LostSound);
    c.Field("ComboChanged", &ComboMeter::ComboChanged, kState);
    c.Field("Indicators", &ComboMeter::Indicators, kState);
    c.Field("Multiplier", &ComboMeter::Multiplier, kState);
    c.Field("MaxMultiplier", &ComboMeter::MaxMultiplier, kState);
    c.StaticField("Instance", &ComboMeterStatics::Instance);
    c.StaticField("ComboScored", &ComboMeterStatics::ComboScored);
    c.Method<&ComboMeter::Constructor>(".ctor", kGetter);
    c.Method<&ComboMeter::get_Instance>("get_Instance", kGetter);
    c.Method<&ComboMeter::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ComboMeter::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ComboMeter::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&ComboMeter::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&ComboMeter::get_Multiplier>("get_Multiplier", kGetter);
    c.Method<&ComboMeter::get_MaxMultiplier>("get_MaxMultiplier", kGetter);
    // Both overloads share one registered name and differ in their parameters; the casts pick
    // which C++ overload each entry binds.
    c.Method<static_cast<void (ComboMeter::*)(mrt::String*, int32_t, float)>(&ComboMeter::Award)>("Award");
    c.Method<static_cast<void (ComboMeter::*)(mrt::String*, float)>(&ComboMeter::Award)>("Award");
    c.Method<&ComboMeter::ResetCombo>("ResetCombo");
    c.Method<&ComboMeter::RefreshFromRank>("RefreshFromRank");
    // OnEnable and OnDisable look this method up by name and by its two parameters, so all three
    // places must agree.
    c.Method<&ComboMeter::OnPlayerSwitched>("OnPlayerSwitched", mrt::kMethodPrivate);
    c.Method<&ComboMeter::add_ComboChanged>("add_ComboChanged", kGetter);
    c.Method<&ComboMeter::remove_ComboChanged>("remove_ComboChanged", kGetter);
}
} // namespace Game
