/*
 * Shows the combo multiplier by reacting to the meter's change event. OnMultiplierChanged sends
 * each value to Shown or Dropped and then stores it in current, so both can still see the previous
 * value. Digit and drop objects are indexed by value minus minShown, level objects and renderers
 * by levelCount, which Reset takes from the meter. A drop schedules the panel's hiding by name,
 * and the next shown value cancels it.
 */
#include "game/frontend/menus/MultiplierDisplay.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/TweenProperty.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// The item at the index, or none when the index lies outside the array: the
// values and levels come from the game, the arrays from the scene.
template<class T>
T* At(mrt::ArrayOf<T*>* items, int32_t index)
{
    // Callers pass differences unchecked: with current 0 and minShown 2 the index is -2, which
    // gives no item rather than a read before the array.
    if (items == nullptr || index < 0 || int64_t(index) >= int64_t(items->Length()))
        return nullptr;
    return items->Items()[index];
}

void SetActive(mrt::ArrayOf<QE::GameObject*>* objects, int32_t index, bool active)
{
    if (QE::GameObject* object = At(objects, index); Exists(object))
        object->SetActive(active);
}

// One source for the name, so that CancelInvoke matches the call Dropped schedules.
mrt::String* HideMethod() { return mrt::StringNew(GameLiterals::kMultiplierHideMethod); }
} // namespace

MultiplierDisplayStatics& MultiplierDisplay::Statics()
{
    return *mrt::StaticFields<MultiplierDisplayStatics>(mrt::GetClass<MultiplierDisplay>());
}

void MultiplierDisplay::Constructor()
{
    minShown = 2;
    maxColourAt = 12;
    // Both configurations are built once and reused for every punch and shake.
    punchConfig = TweenConfig::New()->Scale(0.1f, true)->SetEaseType(EaseType::Punch);
    dropConfig = TweenConfig::New()->Shake(QE::Vector3(0.0f, 0.0f, 3.0f), ShakeEulerAngles, 1, false);
}

void MultiplierDisplay::Subscribe()
{
    ComboMeter* meter = ComboMeter::get_Instance();
    // A stored handler means already subscribed, so a second call cannot add it twice. With no
    // meter nothing is stored, and a later call can still subscribe.
    if (!Exists(meter) || changeHandler != nullptr)
        return;
    changeHandler = BoundDelegate<ComboChangedHandler>(this, "OnMultiplierChanged", 1);
    meter->add_ComboChanged(changeHandler);
}

void MultiplierDisplay::OnDestroy()
{
    ComboMeter* meter = ComboMeter::get_Instance();
    // The meter is given the same delegate object that Subscribe added, which is why it is kept in
    // a field.
    if (Exists(meter) && changeHandler != nullptr)
        meter->remove_ComboChanged(changeHandler);
    changeHandler = nullptr;
    // Another display may have registered itself in Awake since then; its registration must
    // survive this one's end.
    if (Statics().Instance == this)
        set_Instance(nullptr);
}

QE::Color MultiplierDisplay::ColourFor(int32_t value) const
{
    // Keeps the divisor below positive: a maxColourAt of 2 would divide by zero.
    if (maxColourAt <= 2)
        return colourHigh;
    // With maxColourAt 12, a value of 2 gives 0, 7 gives 5 / 10 = 0.5, and 20 gives 1.8, capped at
    // 1.
    const float t = std::min(1.0f, float(value - 2) / float(maxColourAt - 2));
    return QE::Color::Lerp(colourLow, colourHigh, t);
}

void MultiplierDisplay::Punch(TweenConfig* config)
{
    QE::Transform* target = Checked(punchTarget)->get_transform();
    // An interrupted tween can leave the target turned or scaled partway. Rotation and scale go
    // back to neutral so that the next tween does not build on that.
    TweenManager::KillAllTweensWithTarget(target);
    target->set_localRotation(QE::Quaternion::get_identity());
    target->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    TweenManager::To(target, 0.5f, config);
}

void MultiplierDisplay::Reset()
{
    CancelInvoke(HideMethod());
    for (int32_t i = 0; digitObjects != nullptr && i < int32_t(digitObjects->Length()); ++i)
        SetActive(digitObjects, i, false);
    // Also the index of the level to light: a maximum of 5 with minShown 2 gives 3, so only
    // levelObjects[3] goes on. An index beyond the array lights none.
    levelCount = Checked(ComboMeter::get_Instance())->get_MaxMultiplier() - minShown;
    for (int32_t i = 0; levelObjects != nullptr && i < int32_t(levelObjects->Length()); ++i)
        SetActive(levelObjects, i, i == levelCount);
    for (int32_t i = 0; dropObjects != nullptr && i < int32_t(dropObjects->Length()); ++i)
        SetActive(dropObjects, i, false);
    Checked(label)->set_Text(mrt::StringNew(""));
    current = 0;
}

void MultiplierDisplay::HidePanel() { Checked(panel)->Hide(); }

void MultiplierDisplay::Dropped()
{
    Checked(label)->set_Text(mrt::StringNew(""));
    // Here current is still the value fallen from: after a drop from 4 to 1 with minShown 2, digit
    // object 2 goes off and drop object 2 comes on.
    SetActive(digitObjects, current - minShown, false);
    if (QE::Renderer* level = At(levelRenderers, levelCount); Exists(level))
        level->set_material(droppedMaterial);
    SetActive(dropObjects, current - minShown, true);
    Punch(dropConfig);
    // Leaves time for the half-second shake and the drop object to be seen before the panel slides
    // out.
    Invoke(HideMethod(), 1.5f);
}

void MultiplierDisplay::Shown(int32_t value)
{
    // A hide left over from a recent drop would otherwise close the panel in the middle of the new
    // combo.
    CancelInvoke(HideMethod());
    Checked(panel)->Show();
    // Coming from below the threshold starts a new combo: Reset clears the drop objects and reads
    // the level again. Within a combo only the previous digit needs switching off.
    if (current < minShown)
        Reset();
    else
        SetActive(digitObjects, current - minShown, false);
    // Has to follow Reset, which switches off every digit object.
    SetActive(digitObjects, value - minShown, true);
    if (QE::Renderer* level = At(levelRenderers, levelCount); Exists(level))
        level->set_material(activeMaterial);
    ShadowText* text = Checked(label);
    text->set_Text(mrt::StringFormat1(mrt::StringNew(GameLiterals::kMultiplierFormat), mrt::Box(mrt::GetClass<int32_t>(), &value)));
    Checked(Checked(text->GetComponent<QE::Renderer>())->get_material())
        ->SetColor(MaterialColorPropertyName(MaterialColorName::TintColor), ColourFor(value));
    // Only a rise punches: going from 5 to 3 changes digit, text and colour quietly. After Reset
    // current is 0, so a first value of 2 counts as a rise.
    if (value > current)
        Punch(punchConfig);
}

void MultiplierDisplay::OnMultiplierChanged(int32_t value)
{
    ViewSpawner* spawner = ViewSpawner::get_Instance();
    // While the spawner is active the change is dropped entirely, current included, so the next
    // one handled is compared with the last value acted on.
    if (Exists(spawner) && spawner->get_IsActive())
        return;
    if (value < minShown)
    {
        // Moves that stay below minShown, such as 0 to 1, are recorded without any effect on the
        // display.
        if (current >= minShown)
            Dropped();
    }
    else
        Shown(value);
    current = value;
}

MRT_CLASS(MultiplierDisplay, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MultiplierDisplay")
{
    using M = MultiplierDisplay;
    // The fields marked kNeeded are those the code uses through Checked; the object and renderer
    // arrays may be missing, as their accesses test for it.
    c.Field("punchTarget", &M::punchTarget, mrt::kFieldPublic, kNeeded);
    c.Field("label", &M::label, mrt::kFieldPublic, kNeeded);
    c.Field("digitObjects", &M::digitObjects);
    c.Field("levelRenderers", &M::levelRenderers);
    c.Field("levelObjects", &M::levelObjects);
    c.Field("dropObjects", &M::dropObjects);
    c.Field("minShown", &M::minShown);
    c.Field("maxColourAt", &M::maxColourAt);
    c.Field("colourLow", &M::colourLow);
    c.Field("colourHigh", &M::colourHigh);
    c.Field("activeMaterial", &M::activeMaterial);
    c.Field("droppedMaterial", &M::droppedMaterial);
    c.Field("panel", &M::panel, mrt::kFieldPublic, kNeeded);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("current", &M::current, kRunTime);
    c.Field("levelCount", &M::levelCount, kRunTime);
    c.Field("punchConfig", &M::punchConfig, kRunTime);
    c.Field("dropConfig", &M::dropConfig, kRunTime);
    c.Field("changeHandler", &M::changeHandler, kRunTime);
    c.StaticField("Instance", &MultiplierDisplayStatics::Instance, mrt::kFieldPrivate);
    c.Method<&M::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&M::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&M::Start>("Start", mrt::kMethodPrivate);
    c.Method<&M::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&M::Subscribe>("Subscribe");
    // Subscribe binds its delegate by this name and a parameter count of 1, so a rename or a new
    // parameter has to be made in both places.
    c.Method<&M::OnMultiplierChanged>("OnMultiplierChanged");
    c.Method<&M::Reset>("Reset");
    c.Method<&M::HidePanel>("HidePanel");
    c.Method<&M::ClearCurrent>("ClearCurrent");
    c.Method<&M::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodSpecialName);
    c.Method<&M::set_Instance>("set_Instance", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodSpecialName);
}
} // namespace Game
