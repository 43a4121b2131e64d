/*
 * Runs the touch life of a button: a touch down marks it pressed and starts a throbbing scale and
 * tint, and a release ends both. Steps that a subclass may replace go through the static Call
 * functions, which look the method up in the class table filled in at the end of the file, so the
 * names used there and here must agree. The tweens of the current press are kept on the button, so
 * that the next press can undo them before starting its own. Separate checks decide whether a
 * touch may press the button at all, by looking for tweens still bringing it, its parents or its
 * materials into place.
 */
#include "game/frontend/menus/MenuButton.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/SoundAsset.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/math/Gizmos.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// NewSlot gives each of these methods a virtual slot of its own; a subclass registers its override
// without that flag to take over the slot.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;

// Finds a method by name and parameter count among those registered for MenuButton. A name that is
// not registered raises MissingMethodException with that name as its message.
const mrt::MethodInfo* FindButtonMethod(const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<MenuButton>(), name, parameterCount, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}

// Each expansion sits in a function of its own, so each has its own static and the lookup runs
// once, on the first call. The count must match the registered signature, for example 1 for
// OnTouchDown and 0 for OnTouchUp.
#define BUTTON_METHOD(name, count)                                                                                     \
    static const mrt::MethodInfo* s_Method = FindButtonMethod(name, count);                                            \
    return s_Method;
const mrt::MethodInfo* TouchDownMethod() { BUTTON_METHOD("OnTouchDown", 1) }
const mrt::MethodInfo* TouchMoveMethod() { BUTTON_METHOD("OnTouchMove", 1) }
const mrt::MethodInfo* TouchUpMethod() { BUTTON_METHOD("OnTouchUp", 0) }
const mrt::MethodInfo* PressedMethod() { BUTTON_METHOD("OnPressed", 0) }
const mrt::MethodInfo* ReleasedMethod() { BUTTON_METHOD("OnReleased", 0) }
const mrt::MethodInfo* AvailableMethod() { BUTTON_METHOD("IsAvailable", 0) }
#undef BUTTON_METHOD

// Puts a running tween back to its start (unless it completed) and removes
// it from the driver.
void Discard(Tween* tween)
{
    // Null is accepted because no tween exists before the first press.
    if (tween == nullptr)
        return;
    // The rewind has to come before the destroy: it puts the target back at its resting value,
    // from which the next effect then starts.
    if (tween->state != TweenState::Complete)
        TweenBase::CallGoTo(tween, 0.0f);
    TweenBase::CallDestroy(tween);
}

// A grey punch of the material colour of the selector, throbbing with the
// press.
TweenConfig* TintConfig(MaterialColorName name)
{
    // The repeats are many but not endless, so a button held long enough stops throbbing by
    // itself.
    return TweenConfig::New()
        ->MaterialColor(QE::Color::get_gray(), name, false)
        ->SetIterations(100, LoopType::Restart)
        ->SetEaseType(EaseType::Punch);
}
} // namespace

// The notifications are not C++ virtuals: calling button->OnTouchDown directly would run the base
// version even on a subclass. The Call functions go through the managed slot and reach the
// override.
void MenuButton::CallOnTouchDown(MenuButton* button, QE::Vector3 worldPoint)
{
    mrt::CallVirtual<void>(TouchDownMethod(), button, worldPoint);
}
void MenuButton::CallOnTouchMove(MenuButton* button, QE::Vector3 worldDelta)
{
    mrt::CallVirtual<void>(TouchMoveMethod(), button, worldDelta);
}
void MenuButton::CallOnTouchUp(MenuButton* button) { mrt::CallVirtual<void>(TouchUpMethod(), button); }
void MenuButton::CallOnPressed(MenuButton* button) { mrt::CallVirtual<void>(PressedMethod(), button); }
void MenuButton::CallOnReleased(MenuButton* button) { mrt::CallVirtual<void>(ReleasedMethod(), button); }
bool MenuButton::CallIsAvailable(MenuButton* button) { return mrt::CallVirtual<bool>(AvailableMethod(), button); }

void MenuButton::Constructor()
{
    // hitHalfHeight is not set here. While it is not above 0 the half width stands in for it, so
    // the default hit rectangle is 4 by 4.
    hitHalfWidth = 2.0f;
    order = -1;
}

void MenuButton::OnTouchDown(QE::Vector3)
{
    // A second touch down during a press is ignored, which keeps OnPressed and OnReleased in pairs
    // and does not restart the effect.
    if (pressed)
        return;
    // Set before the notification, so an override that calls Release from OnPressed finds the
    // button pressed and gets its OnReleased.
    pressed = true;
    CallOnPressed(this);
}

void MenuButton::OnTouchMove(QE::Vector3)
{
    // Invoke finds its method by name, so this literal must be the one OnMoveFollowUp is
    // registered under. Release drops the call if it is still pending.
    Invoke(mrt::StringNew(GameLiterals::kButtonMoveFollowUp), 0.0f);
}

void MenuButton::OnPressed() { PlayPressEffect(GetEffectTarget()); }

void MenuButton::Release()
{
    // Comes before the pressed test, so pending calls are dropped even when the button is not
    // pressed. Without a name it covers calls queued by a subclass too.
    CancelInvoke();
    if (!pressed)
        return;
    // Cleared first, so a Release made from inside OnReleased stops at the test above.
    pressed = false;
    CallOnReleased(this);
}

// Independent of the pressed state. The base touch up only releases, so a click has to be asked
// for separately.
void MenuButton::Click()
{
    PlayInterfaceSound(clickSound);
    if (onClick != nullptr)
        onClick->Invoke();
}

void MenuButton::OnEnable() { Checked(GameController::get_Instance())->RegisterTouchButton(this); }

void MenuButton::OnDisable()
{
    Checked(GameController::get_Instance())->UnregisterTouchButton(this);
    // A button disabled while it is held would otherwise keep its throb and tint running.
    StopEffects();
}

QE::Transform* MenuButton::GetEffectTarget()
{
    // The engine's own comparison is used rather than a pointer test, so a reference that the
    // engine counts as null falls back to the button's transform as well.
    return QE::Object::op_Inequality(effectTarget, nullptr) ? effectTarget : get_transform();
}

// An empty array counts as not set. The search result is not stored, so each call sees the
// children as they are at that moment.
mrt::ArrayOf<QE::Renderer*>* MenuButton::GetRenderers()
{
    if (renderers != nullptr && renderers->Length() > 0)
        return renderers;
    return get_gameObject()->GetComponentsInChildren<QE::Renderer>();
}

void MenuButton::PlayPressEffect(QE::Transform* target)
{
    // The old effect is undone before the new one is made; otherwise a press during a throb would
    // take a half-swollen scale as its resting size.
    Discard(scaleTween);
    scaleTween = nullptr;
    TweenConfig* scale =
        TweenConfig::New()->Scale(0.2f, true)->SetIterations(100, LoopType::Restart)->SetEaseType(EaseType::Punch);
    scaleTween = TweenManager::To(target, 0.75f, scale);
    // 0.75 is the length of one round, so play begins one round in, where the punch is back at its
    // start.
    if (scaleTween != nullptr)
        scaleTween->GoToAndPlay(0.75f);

    if (tintTweens != nullptr)
        for (int32_t i = 0; i < ListCount(tintTweens); ++i)
            Discard(ListAt(tintTweens, i));
    tintTweens = NewList<Tween>();
    // One configuration of each kind serves all materials, so neither may be changed for a single
    // material inside the loop.
    TweenConfig* tint = TintConfig(MaterialColorName::TintColor);
    TweenConfig* main = TintConfig(MaterialColorName::Color);
    mrt::String* tintName = MaterialColorPropertyName(MaterialColorName::TintColor);
    mrt::String* mainName = MaterialColorPropertyName(MaterialColorName::Color);
    mrt::ArrayOf<QE::Renderer*>* all = GetRenderers();
    for (int64_t r = 0; r < int64_t(all->Length()); ++r)
    {
        mrt::ArrayOf<QE::Material*>* materials = Checked(all->Items()[r])->get_materials();
        for (int64_t m = 0; m < int64_t(materials->Length()); ++m)
        {
            QE::Material* material = materials->Items()[m];
            if (material == nullptr)
                continue;
            // TintColor wins when a material has both properties, and a material with neither gets
            // no tint.
            TweenConfig* config = material->HasProperty(tintName)   ? tint
                                  : material->HasProperty(mainName) ? main
                                                                    : nullptr;
            if (config == nullptr)
                continue;
            // Only real tweens enter the list, because StopEffects passes its entries on without a
            // null test.
            if (Tween* tween = TweenManager::To(material, 0.75f, config))
                ListAdd(tintTweens, tween);
        }
    }
}

// The fields keep the finished tweens. The next press hands them to Discard, which skips the
// rewind for those that have completed.
void MenuButton::StopEffects()
{
    // A finished punch completes at its next step, where the curve is back
    // at 0: the target's scale and colours are those it had before the press.
    if (scaleTween != nullptr)
        TweenBase::CallFinish(scaleTween);
    if (tintTweens != nullptr)
        for (int32_t i = 0; i < ListCount(tintTweens); ++i)
            TweenBase::CallFinish(ListAt(tintTweens, i));
}

// The offset is added in world space, without the button's turn or scale. With position x 3,
// offset x 1 and half width 2, the box spans x 2 to 6.
void MenuButton::OnDrawGizmos()
{
    QE::Gizmos::set_color(QE::Color(0.0f, 0.0f, 1.0f, 1.0f));
    const QE::Vector3 position = get_transform()->get_position();
    const QE::Vector3 centre(position.x + hitOffset.x, position.y + hitOffset.y, position.z + hitOffset.z);
    QE::Gizmos::DrawWireCube(centre, QE::Vector3(2.0f * hitHalfWidth, 2.0f * HitHalfHeight(), 0.0f));
}

namespace
{
// A tween that brings its target to a new place, size, turn or colour once:
// running, not looping, not a punch (which returns to where it began) and
// not made of shakes only (which jitter about the place).
bool BringsIn(Tween* tween)
{
    if (tween == nullptr || tween->state != TweenState::Running || tween->iterations != 1 ||
        tween->easeType == EaseType::Punch || TweenManager::EndsThisFrame(tween))
        return false;
    // One property that is not a shake is enough, so a tween that both moves and shakes counts. A
    // tween without properties does not.
    TweenPropertyList* properties = tween->properties;
    for (int32_t i = 0; i < ListCount(properties); ++i)
        if (mrt::IsInstance(ListAt(properties, i), mrt::GetClass<ShakeProperty>()) == nullptr)
            return true;
    return false;
}

// Whether a tween that brings in runs on the object.
bool AnyBringsIn(mrt::Object* target)
{
    SingleTweenList* tweens = TweenManager::TweensWithTarget(target, true);
    for (int32_t i = 0; i < ListCount(tweens); ++i)
        if (BringsIn(ListAt(tweens, i)))
            return true;
    return false;
}
} // namespace

bool MenuButton::IsComingIn(QE::Transform* transform)
{
    // The climb is needed because a slide usually runs on a screen far above the button, not on
    // the button itself.
    for (QE::Transform* at = transform; at != nullptr; at = at->get_parent())
        if (AnyBringsIn(at))
            return true;
    return false;
}

// With shownFrame 10, a touch of frame 11 gives 1 and is refused, while one of frame 12 gives 2
// and goes on to the other checks. The call also changes state: it drops movedScreens once they
// have all settled.
bool MenuButton::TakesTouchesAt(int32_t frame)
{
    // Registered on frame n, the button is drawn at the end of frame n at the
    // latest; a touch read on frame n + 1 may have begun before that.
    if (frame - shownFrame < 2)
        return false;
    if (IsComingIn(get_transform()))
        return false;
    for (int32_t i = 0; movedScreens != nullptr && i < ListCount(movedScreens); ++i)
    {
        QE::Transform* screen = ListAt(movedScreens, i);
        // A screen that is gone or switched off is passed over, so it cannot hold the button back.
        // A refusal here keeps the list for the next touch.
        if (Exists(screen) && screen->get_gameObject()->get_activeInHierarchy() && IsComingIn(screen))
            return false;
    }
    // All in place: the press is done with them.
    movedScreens = nullptr;
    // A fade of the button's face (what its press tints).
    mrt::ArrayOf<QE::Renderer*>* faces = GetRenderers();
    for (int64_t r = 0; faces != nullptr && r < int64_t(faces->Length()); ++r)
    {
        // Reads the shared materials, as nothing is changed here. The tint of a running press is a
        // punch and does not count, so quick repeated taps get through.
        mrt::ArrayOf<QE::Material*>* materials = Checked(faces->Items()[r])->get_sharedMaterials();
        for (int64_t m = 0; materials != nullptr && m < int64_t(materials->Length()); ++m)
            if (materials->Items()[m] != nullptr && AnyBringsIn(materials->Items()[m]))
                return false;
    }
    return true;
}

// Replaces what an earlier press left. With A before and A and B after, only B is kept; a null
// list before keeps everything in the second list.
void MenuButton::KeepMovedScreens(mrt::corlib::List<QE::Transform*>* before, mrt::corlib::List<QE::Transform*>* after)
{
    movedScreens = nullptr;
    for (int32_t i = 0; after != nullptr && i < ListCount(after); ++i)
    {
        QE::Transform* screen = ListAt(after, i);
        if (before != nullptr && ListIndexOf(before, screen) >= 0)
            continue;
        // Made only when needed, so null means there is nothing to wait for.
        if (movedScreens == nullptr)
            movedScreens = NewList<QE::Transform>();
        ListAdd(movedScreens, screen);
    }
}

void MenuButton::ShowUnavailable(bool unavailable)
{
    // The colours are multiplied in place, so a repeated call must do nothing: dimming 0.8 twice
    // would give 0.2, and one doubling would bring back only 0.4.
    if (unavailable == shownUnavailable)
        return;
    shownUnavailable = unavailable;
    // Halving and doubling are exact: the colours come back as they were.
    const float k = unavailable ? 0.5f : 2.0f;
    mrt::String* names[] = {MaterialColorPropertyName(MaterialColorName::Color),
                            MaterialColorPropertyName(MaterialColorName::TintColor)};
    // Inactive children are included, so a renderer switched on or off between dimming and
    // restoring still gets both factors.
    mrt::ArrayOf<QE::Renderer*>* faces = get_gameObject()->GetComponentsInChildren<QE::Renderer>(true);
    for (int64_t r = 0; faces != nullptr && r < int64_t(faces->Length()); ++r)
    {
        mrt::ArrayOf<QE::Material*>* materials = Checked(faces->Items()[r])->get_materials();
        for (int64_t m = 0; materials != nullptr && m < int64_t(materials->Length()); ++m)
        {
            QE::Material* material = materials->Items()[m];
            // Both properties are scaled where present, unlike the press tint, which picks one.
            // Alpha is left alone.
            for (mrt::String* name : names)
                if (material != nullptr && material->HasProperty(name))
                {
                    const QE::Color c = material->GetColor(name);
                    material->SetColor(name, QE::Color(c.r * k, c.g * k, c.b * k, c.a));
                }
        }
    }
}

MRT_LIST_INSTANCE(Game::MenuButton*)

MRT_CLASS(MenuButton, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MenuButton")
{
    c.Field("hitOffset", &MenuButton::hitOffset);
    c.Field("hitHalfWidth", &MenuButton::hitHalfWidth);
    c.Field("hitHalfHeight", &MenuButton::hitHalfHeight);
    c.Field("clickSound", &MenuButton::clickSound);
    c.Field("isBackButton", &MenuButton::isBackButton);
    c.Field("isAltBackButton", &MenuButton::isAltBackButton);
    c.Field("order", &MenuButton::order);
    c.Field("effectTarget", &MenuButton::effectTarget);
    c.Field("renderers", &MenuButton::renderers);
    c.Field("onClick", &MenuButton::onClick);
    // Keeps the state of a running press out of the saved data; the fields above are the settings.
    constexpr uint16_t kRunTime = mrt::kFieldFamily | mrt::kFieldNotSerialized;
    c.Field("pressed", &MenuButton::pressed, kRunTime);
    c.Field("scaleTween", &MenuButton::scaleTween, kRunTime);
    c.Field("tintTweens", &MenuButton::tintTweens, kRunTime);
    c.Field("shownFrame", &MenuButton::shownFrame, kRunTime);
    c.Field("movedScreens", &MenuButton::movedScreens, kRunTime);
    c.Field("shownUnavailable", &MenuButton::shownUnavailable, kRunTime);
    c.Method<&MenuButton::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MenuButton::OnTouchDown>("OnTouchDown", kNewVirtual);
    c.Method<&MenuButton::OnTouchMove>("OnTouchMove", kNewVirtual);
    c.Method<&MenuButton::OnTouchUp>("OnTouchUp", kNewVirtual);
    c.Method<&MenuButton::OnPressed>("OnPressed", kNewVirtual);
    c.Method<&MenuButton::OnReleased>("OnReleased", kNewVirtual);
    // Registered under the literal rather than its C++ name, since that is the name Invoke is
    // given.
    c.Method<&MenuButton::OnMoveFollowUp>(GameLiterals::kButtonMoveFollowUp, kNewVirtual);
    c.Method<&MenuButton::IsAvailable>("IsAvailable", kNewVirtual);
    c.Method<&MenuButton::Release>("Release");
    c.Method<&MenuButton::Cancel>("Cancel");
    c.Method<&MenuButton::Click>("Click");
    c.Method<&MenuButton::OnEnable>("OnEnable", mrt::kMethodFamily);
    c.Method<&MenuButton::OnDisable>("OnDisable", mrt::kMethodFamily);
    c.Method<&MenuButton::GetEffectTarget>("GetEffectTarget");
    c.Method<&MenuButton::GetRenderers>("GetRenderers");
    c.Method<&MenuButton::PlayPressEffect>("PlayPressEffect");
    c.Method<&MenuButton::StopEffects>("StopEffects");
    c.Method<&MenuButton::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
}
} // namespace Game
