#pragma once
// The base of every tappable control of the interface. An enabled button is
// registered with the game controller, whose touch dispatch sends it touch
// down (the world point of the touch), touch move (the world movement) and
// touch up. The base keeps a hit rectangle, a pressed state with its effect
// (a throbbing scale and a grey tint, both tweened), and the click (a sound
// and a completion callback). Subclasses override the notifications to act.
#include "game/frontend/Tween.h"
#include "game/frontend/menus/PanelCallback.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct SoundAsset;
using TweenRefList = mrt::corlib::List<Tween*>;

struct MenuButton : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::Vector3 hitOffset;
    float hitHalfWidth;
    float hitHalfHeight;
    SoundAsset* clickSound;
    bool isBackButton;
    bool isAltBackButton;
    int32_t order;
    QuarnEngine::Transform* effectTarget;
    mrt::ArrayOf<QuarnEngine::Renderer*>* renderers;
    PanelCallback* onClick;

    // Run-time state.
    bool pressed;
    Tween* scaleTween;
    TweenRefList* tintTweens;
    // The touch dispatcher's frame on which the button was last registered
    // (enabled): it takes only touches that began two frames later or after,
    // once it had been drawn.
    int32_t shownFrame;
    // The screens (their transforms) that the button's last press set
    // coming in or going out: it takes no tap until they are in place.
    mrt::corlib::List<QuarnEngine::Transform*>* movedScreens;
    // The button's face is dimmed to show that it takes no tap for now.
    bool shownUnavailable;

    void Constructor();

    // Virtual operations (the managed vtable); subclasses override them.
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void OnTouchMove(QuarnEngine::Vector3 worldDelta);
    void OnTouchUp() { Release(); }
    void OnPressed();
    void OnReleased() { StopEffects(); }
    // Runs on the frame after a touch move unless the touch ended first.
    void OnMoveFollowUp() {}
    // Whether the button takes a place in a row of buttons (the menu
    // drawer's); every button does unless it says otherwise.
    bool IsAvailable() { return true; }

    static void CallOnTouchDown(MenuButton* button, QuarnEngine::Vector3 worldPoint);
    static void CallOnTouchMove(MenuButton* button, QuarnEngine::Vector3 worldDelta);
    static void CallOnTouchUp(MenuButton* button);
    static void CallOnPressed(MenuButton* button);
    static void CallOnReleased(MenuButton* button);
    static bool CallIsAvailable(MenuButton* button);

    // Cancels every pending delayed call of the button, then leaves the
    // pressed state.
    void Release();
    void Cancel() { Release(); }
    // The click sound through the game's audio, then the callback.
    void Click();
    void OnEnable();
    void OnDisable();
    QuarnEngine::Transform* GetEffectTarget();
    mrt::ArrayOf<QuarnEngine::Renderer*>* GetRenderers();
    void PlayPressEffect(QuarnEngine::Transform* target);
    void StopEffects();
    void OnDrawGizmos();
    // Whether a touch may press the button, given the dispatcher's frame on
    // which the touch's run of taps began (the touch's own frame unless the
    // finger drums where it tapped a moment ago, GameController::
    // FollowTapRun): the button was shown (registered) on a frame before the
    // one the run began in was drawn (a finger that came down there before
    // the button was is not aiming at it), its screen is in place (no tween that brings something
    // in, that is moves, scales, turns or fades it once, runs on the button's
    // transform or any of its parents, nor on its face's materials), and the
    // screens its last press set moving are in place too (a toggle does not
    // close the screen it is still opening). A looping effect, a punch and a
    // shake end where they began, so they leave the button in place; a tween
    // that this frame's passes end has its target drawn in place on the
    // frame, so a screen takes the tap on the frame it settles.
    bool TakesTouchesAt(int32_t frame);
    static bool IsComingIn(QuarnEngine::Transform* transform);
    // Keeps the screens of the list that are not in it before: those the
    // press between the two looks set moving.
    void KeepMovedScreens(mrt::corlib::List<QuarnEngine::Transform*>* before,
                          mrt::corlib::List<QuarnEngine::Transform*>* after);
    // Dims the button's face (every renderer under it, shown or not) to half
    // its colour while it takes no tap, and gives the colour back after.
    void ShowUnavailable(bool unavailable);
    // The half height of the hit rectangle: the half width when not above 0.
    float HitHalfHeight() const { return hitHalfHeight > 0.0f ? hitHalfHeight : hitHalfWidth; }
};
} // namespace Game
