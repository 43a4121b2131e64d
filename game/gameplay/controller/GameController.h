#pragma once
// The run's controller as far as the ground, the player and the interface
// need it: its state number, the question whether the title screen is
// showing, the end of a player's run, the interface camera, and the touch
// buttons that may be grabbed with one drag slot per finger. The rest of the
// controller (the state machine's enter and leave work among it) comes with
// the game flow.
#include "game/frontend/menus/DragRecord.h"
#include "game/gameplay/player/PlayerEvents.h"
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct MenuButton;
struct MenuPanel;

// The controller's state-changed callback: the state just entered.
struct GameStateChangedHandler : mrt::MulticastDelegate
{
    void Invoke(int32_t state);
};

struct GameControllerStatics
{
    struct GameController* Instance;
    // Touches read per frame, and drag slots.
    int32_t MaxTouches;
};

struct GameController : QuarnEngine::MonoBehaviour
{
    // The states the controller runs through, from boot (0) to leaving (11).
    enum GameState : int32_t
    {
        kStateBoot = 0,
        kStateTitle = 2,
        kStateMenu = 3,
        kStateRunStart = 4,
        kStatePaused = 6,
        kStateRunOver = 7,
        kStateLeave = 11,
    };

    // Settings.
    QuarnEngine::Camera* interfaceCamera;
    struct Player* finishFormPrefab;
    // The bonus counter's object (its panel slides) and the second bonus
    // panel; both share the screen area of the goal-done banner.
    QuarnEngine::GameObject* bonusDisplay;
    MenuPanel* bonusPanel;

    // Run-time state.
    int32_t State;
    mrt::corlib::List<MenuButton*>* touchButtons;
    mrt::ArrayOf<DragRecord*>* dragSlots;
    bool finishFormUsed;
    PlayerHandler* FinishFormSpawned;
    PlayerHandler* RunFinished;
    // Values the selected items write: the world mode (1, or 2 when the mode
    // item is unlocked), the item slot, and the names of the item contents
    // being loaded.
    int32_t worldMode;
    QuarnEngine::Object* itemSlot;
    mrt::corlib::List<mrt::String*>* pendingLoads;
    GameStateChangedHandler* StateChanged;

    static GameControllerStatics& Statics();
    static void StaticConstructor();
    static GameController* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake();
    // A button that may be grabbed from now on (an enabled button).
    void RegisterTouchButton(MenuButton* button);
    // Takes the button out of the list; a finger holding it lets go of it
    // (the button is released).
    void UnregisterTouchButton(MenuButton* button);
    int32_t get_State() const { return State; }
    // The title screen and everything before it.
    bool get_IsAtTitle() const { return State < kStateMenu; }
    bool get_IsInMenu() const { return State == kStateMenu; }
    bool get_IsPaused() const { return State == kStatePaused; }
    // The world point of a viewport point of the interface camera.
    QuarnEngine::Vector3 InterfaceWorldPoint(QuarnEngine::Vector3 viewportPoint);
    // Slides out the bonus display's panel and the second bonus panel (each
    // when set).
    void HideBonusPanels();
    // The menu screen overlay and the tear-down of a run come with the game
    // flow. Until then no menu screen exists, so none is shown; showing or
    // hiding it and clearing a run raise the runtime's not-supported error
    // rather than act as if they had run.
    bool get_IsMenuScreenShown();
    void SetMenuScreenVisible(bool visible);
    void ClearRun();
    void SetState(int32_t state) { State = state; }
    // A player's run ended: the run is over, or (once per run) the player
    // is replaced by the finish form, which ends the run in turn.
    void OnPlayerFinished(Player* player);
    void add_StateChanged(GameStateChangedHandler* handler);
    void remove_StateChanged(GameStateChangedHandler* handler);
    // The name joins the loads in progress unless present; removal takes it out.
    void AddPendingLoad(mrt::String* name);
    void RemovePendingLoad(mrt::String* name);

    // --- Run distance, start point and run-phase queries read by the chase
    // (the pursuing front and the camera follower). To merge with the full
    // controller, which owns and writes these fields.
    QuarnEngine::Vector3 startPosition;
    // Whole units from the start point to the player.
    float runDistance;
    // The run distance (not the score).
    float get_RunScore() const { return runDistance; }
    QuarnEngine::Vector3 get_StartPosition() const { return startPosition; }
    // Past RunStarting: the player is on the slope.
    bool get_IsRunStarted() const { return State > kStateRunStart; }
    // Past Paused: the run has ended.
    bool get_IsRunOver() const { return State > kStatePaused; }
    // --- end of the chase's block
};
} // namespace Game
