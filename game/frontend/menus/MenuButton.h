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
    // (enabled): it takes only the touches of a run of taps that began two
    // frames later or after, once it had been drawn.
    int32_t shownFrame;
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
    // Whether a touch of the run of taps that began on the dispatcher's
    // frame may press the button: it was shown (registered) on a frame
    // before the one the run's first touch began in was drawn (a finger that
    // was tapping there before the button came is not aiming at it), and its
    // screen is in place: no tween that brings
    // something in (moves, scales, turns or fades it once) runs on the
    // button's transform or any of its parents. A looping effect, a punch
    // and a shake end where they began, so they leave the button in place.
    bool TakesTouchesFrom(int32_t runFrame);
    static bool IsComingIn(QuarnEngine::Transform* transform);
    // Dims the button's face (every renderer under it, shown or not) to half
    // its colour while it takes no tap, and gives the colour back after.
    void ShowUnavailable(bool unavailable);
    // The half height of the hit rectangle: the half width when not above 0.
    float HitHalfHeight() const { return hitHalfHeight > 0.0f ? hitHalfHeight : hitHalfWidth; }
};
} // namespace Game
