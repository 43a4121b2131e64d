#pragma once
// The hub of the game in the main scene: the game-state machine from boot
// through the title, the menu, the run and its end back to boot; the world of
// a run (slopes, placers, spawners, the start gate and decorations), the
// player's spawn after the character's delays, the run's distance, score,
// time and bonuses, the best distance and the high-score entry, the panels
// of every state and the screens the title menus switch, and the listener
// volume while paused. State timers run on the real-time clock so they go on
// while the time scale is 0. The controller also reads the touches of each
// frame: a touch that begins over a registered touch button grabs it for its
// finger (press, drag, release), any other holding of the screen is the
// current player's input; input blockers stop both, and the input focus limits
// touches to chosen layers while a full-screen overlay fades in.
#include "game/frontend/TouchDragTracker.h"
#include "game/gameplay/player/PlayerEvents.h"
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct DialogPanel;
struct GearItem;
struct HighScoreEntry;
struct HighScoreScreen;
struct MenuButton;
struct MenuPanel;
struct NameEntryPanel;
struct PlacementRule;
struct PopupManager;
struct RankScreen;
struct ScoreBanner;
struct ShopScreen;
struct Slope;
struct SlopeObjectPlacer;
struct SoundAsset;
struct SpawnDescriptor;
struct StartDecoration;
struct TitleObject;
struct MenuDrawer;
struct NewsScreen;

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

using MenuPanelArray = mrt::ArrayOf<MenuPanel*>;

struct GameController : QuarnEngine::MonoBehaviour
{
    // The states the controller runs through, from boot (0) to leaving (11).
    enum GameState : int32_t
    {
        kStateBoot = 0,
        kStateTitleIntro = 1,
        kStateTitle = 2,
        kStateMenu = 3,
        kStateRunStart = 4,
        kStatePlaying = 5,
        kStatePaused = 6,
        kStateRunOver = 7,
        kStateGoalReview = 8,
        kStateHighScore = 9,
        kStateSummary = 10,
        kStateLeave = 11,
    };

    // The no-argument callback of the application manager's two save
    // callbacks; invoking it runs the chain in order.
    struct Callback : mrt::MulticastDelegate
    {
        void Invoke();
    };

    // Settings.
    int32_t worldMode;
    QuarnEngine::GameObject* managerPrefab;
    mrt::ArrayOf<SpawnDescriptor*>* ambientPrefabs;
    QuarnEngine::GameObject* startGatePrefab;
    float ambientDelayMin;
    float ambientDelayMax;
    float leaveDelay;
    PlacementRule* bestMarker;
    mrt::String* highScoreKey;
    float pointsPerUnit;
    float pointsPerBonus;
    int32_t coinsPerBonus;
    int32_t step;
    int32_t maxStep;
    GearItem* startGear;
    struct Player* finishFormPrefab;
    QuarnEngine::GameObject* startDecoration;
    float decorationOffsetX;
    mrt::ArrayOf<StartDecoration*>* startDecorations;
    QuarnEngine::Camera* interfaceCamera;
    // Layers touches may grab through the interface camera, through the main
    // camera, and while the input focus is on; the focus overlay and its fade.
    QuarnEngine::LayerMask interfaceMask;
    QuarnEngine::LayerMask worldMask;
    QuarnEngine::LayerMask focusMask;
    QuarnEngine::Renderer* focusOverlay;
    float focusFadeTime;
    ScoreBanner* scoreDisplay;
    QuarnEngine::GameObject* activateOnAwake;
    DialogPanel* resultsDialog;
    float runOverDelay;
    // The overlays made in Awake: the goal review (the title's menu screen),
    // the HUD, two panel overlays, two optional ones, the menu screen, and
    // the popup controller, which is not kept.
    RankScreen* goalReviewPrefab;
    HighScoreScreen* hudPrefab;
    MenuPanel* overlayPrefabA;
    MenuPanel* overlayPrefabB;
    QuarnEngine::GameObject* overlayPrefabC;
    QuarnEngine::GameObject* overlayPrefabD;
    ShopScreen* menuScreenPrefab;
    PopupManager* popupPrefab;
    NameEntryPanel* resultsPrefab;
    float goalPanelTime;
    TitleObject* titleObject;
    // The title screen: the menu drawer.
    MenuDrawer* titleScreen;
    // The bonus counter's object (its panel slides) and the second bonus
    // panel; both share the screen area of the goal-done banner.
    QuarnEngine::GameObject* bonusDisplay;
    MenuPanel* bonusPanel;
    QuarnEngine::Transform* titleButton;
    QuarnEngine::Transform* pauseButton;
    // Two more buttons pulsed at the title and the summary, each while its
    // flag is set; the second one's panel comes in with the title panels.
    QuarnEngine::GameObject* pulseButtonA;
    QuarnEngine::GameObject* pulseButtonB;
    bool pulseButtonAOn;
    bool pulseButtonBOn;
    MenuPanelArray* bootPanels;
    // The title screen's panels: hidden while a single panel or the goal
    // review is up.
    MenuPanelArray* sharedPanels;
    MenuPanelArray* menuPanels;
    MenuPanelArray* titlePanels;
    // Shown once the automatic help pages have been read.
    MenuPanelArray* titleFollowUpPanels;
    MenuPanelArray* runStartHidden;
    MenuPanelArray* playPanels;
    MenuPanelArray* playPanelsAlt;
    MenuPanelArray* playHidden;
    MenuPanelArray* pausePanels;
    MenuPanelArray* pauseHidden;
    MenuPanelArray* runOverPanels;
    MenuPanelArray* runOverHidden;
    MenuPanelArray* summaryPanels;
    MenuPanelArray* summaryHidden;
    MenuPanelArray* leavingHidden;
    float pauseFadeStart;
    float pauseFadeTime;
    SoundAsset* runStartSound;
    SoundAsset* titleMusic;
    SoundAsset* runMusic;
    mrt::ArrayOf<SoundAsset*>* runOverJingles;
    QuarnEngine::GameObject* hideOnAwake;
    bool hideRenderers;
    mrt::ArrayOf<QuarnEngine::GameObject*>* hideRendererRoots;

    // Run-time state.
    int32_t State;
    float stateTime;
    float lastClock;
    bool titlePanelsShown;
    bool menuFromSummary;
    bool openMenuAfterReset;
    bool restartAfterReset;
    mrt::corlib::List<mrt::Object*>* inputBlockers;
    bool inputFocus;
    bool focusFading;
    float focusFadeEnd;
    QuarnEngine::LayerMask touchMask;
    mrt::corlib::List<MenuButton*>* touchButtons;
    mrt::ArrayOf<TouchDragTracker*>* dragSlots;
    // Counts the controller's frames: the touch dispatcher's clock, by which
    // a button knows whether it was on screen before a touch began.
    int32_t touchFrame;
    // The quick-tap rule: a finger drumming where it was goes on with its
    // run of taps, and a button that came there after the run began takes
    // none of them. tapRunFrames holds, by finger, the frame on which the
    // run of the finger's touch began; lastTapEnded (real time), lastTapPoint
    // (screen point) and lastTapRunFrame are the last ended touch's.
    mrt::ArrayOf<int32_t>* tapRunFrames;
    float lastTapEnded;
    QuarnEngine::Vector3 lastTapPoint;
    int32_t lastTapRunFrame;
    // The fingers (a bit per finger id) whose touch began on a button, taken
    // by it or not: such a touch is the button's until its finger lifts, also
    // once its button has gone, and never holds the screen.
    int32_t buttonFingers;
    QuarnEngine::Vector3 startPosition;
    float ambientCountdown;
    QuarnEngine::GameObject* startGate;
    QuarnEngine::GameObject* previewObject;
    float runDistance;
    float runTime;
    float runScore;
    int32_t rankAtStart;
    HighScoreEntry* highScoreEntry;
    // Kept in the controller's layout: the name entry no longer opens the
    // results dialog (its save button ends it), so it stays false.
    bool resultsDialogOpened;
    int32_t runCount;
    bool finishFormUsed;
    int32_t bonusCount;
    mrt::String* characterName;
    RankScreen* goalReview;
    HighScoreScreen* hud;
    MenuPanel* overlayA;
    MenuPanel* overlayB;
    QuarnEngine::GameObject* overlayC;
    QuarnEngine::GameObject* overlayD;
    ShopScreen* menuScreen;
    NameEntryPanel* resultsObject;
    mrt::ArrayOf<SlopeObjectPlacer*>* sectionPlacers;
    mrt::ArrayOf<Slope*>* slopes;
    GameStateChangedHandler* StateChanged;
    PlayerHandler* PlayerSpawned;
    PlayerHandler* FinishFormSpawned;
    PlayerHandler* RunFinished;
    PlayerHandler* ScreenHeld;
    // Values the selected items write: the item slot, and the names of the
    // item contents being loaded.
    QuarnEngine::Object* itemSlot;
    mrt::corlib::List<mrt::String*>* pendingLoads;

    static GameControllerStatics& Statics();
    static void StaticConstructor();
    static GameController* get_Instance() { return Statics().Instance; }
    void Constructor();

    // Life cycle.
    void Awake();
    void OnEnable();
    void OnDisable() {}
    void Start();
    void Update();
    // The focus overlay's fade.
    void LateUpdate();
    // Any pause of the application pauses a run in play. A pause (the
    // application leaving the foreground, and every way a session ends) and
    // the quit write what the store holds, whatever the state: after a run
    // is over its coins, rank bonus, goals, statistics and high-score row are
    // in the store and nothing else of the run's end would save them.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // Queries.
    int32_t get_State() const { return State; }
    bool get_IsAtTitle() const { return State < kStateMenu; }
    bool get_IsBeforeMenus() const { return State < kStateTitle; }
    bool get_IsInMenu() const { return State == kStateMenu; }
    bool get_IsRunStarted() const { return State > kStateRunStart; }
    bool get_IsPlaying() const { return State == kStatePlaying; }
    bool get_IsPaused() const { return State == kStatePaused; }
    bool get_IsRunOver() const { return State > kStatePaused; }
    // The run's distance (not its score: that is the run total).
    float get_RunScore() const { return runDistance; }
    float get_RunTotal() const { return runScore; }
    int32_t get_RunCount() const { return runCount; }
    // The world mode (1 hides the life counter row) and the life counter
    // that StepUp and StepDown move.
    int32_t get_GameMode() const { return worldMode; }
    int32_t get_Lives() const { return step; }
    QuarnEngine::Vector3 get_StartPosition() const { return startPosition; }
    QuarnEngine::Vector3 get_SpawnPosition() const { return startPosition; }
    QuarnEngine::GameObject* get_OptionalOverlay() { return overlayC; }
    // The news screen on overlay C; none without one.
    NewsScreen* get_NewsScreen();
    bool get_InputFocus() const { return inputFocus; }
    bool IsRestartPending() const { return restartAfterReset; }

    // The state machine and the run.
    void SetState(int32_t state);
    void SetMenuOpen(bool open);
    void SetPaused(bool paused);
    void StartRun();
    // 1, 2 and 3 reset at once (2 then restarts, 3 opens the menu, 1 goes
    // back to the title); any other kind resets after the leave delay.
    void ExitRun(int32_t kind);
    // Tears the run down and returns the machine to Boot by switching the
    // controller's object off and on.
    void ClearRun();
    // A player's run ended: the run is over, or (once per run) the player
    // is replaced by the finish form, which ends the run in turn.
    void OnPlayerFinished(Player* player);
    void EndRun() { SetState(kStateRunOver); }

    // Scoring.
    void AddBonus(int32_t count);
    void AddCoins(int32_t count) { AddBonus(count); }
    void AddPoints(int32_t multiplier, mrt::String* label, float points);
    void ResetScoreDisplay();
    void ClearComboDisplay() { ResetScoreDisplay(); }
    // The counter only moves in the world mode without start decorations.
    void StepUp();
    void StepDown();

    // The world of a run.
    void BuildWorld();
    void ResetWorld();
    void RebuildWorld();
    void SpawnPreview();
    void SpawnPlayer();

    // Panels.
    void ShowPanels(MenuPanelArray* panels);
    void HidePanels(MenuPanelArray* panels);
    void ShowPanelsImmediate(MenuPanelArray* panels);
    void HidePanelsImmediate(MenuPanelArray* panels);
    // Shows the panel and hides the shared panels; or hides it and, while
    // at the title, shows them again.
    void SetPanelVisible(MenuPanel* panel, bool visible);
    // Slides out the bonus display's panel and the second bonus panel (each
    // when set).
    void HideBonusPanels();
    void OnResultsDialogClosed();
    void OnSignedIn(bool signedIn);

    // The title menus' screens: the goal review (the menu screen), the HUD,
    // and the overlays A to D (C and D optional).
    bool IsMenuScreenShown();
    bool IsHudPanelShown();
    bool IsOverlayPanelAShown();
    bool IsOverlayPanelBShown();
    bool IsOverlayPanelCShown();
    bool IsOverlayPanelDShown();
    void SetMenuScreenVisible(bool visible);
    void SetHudPanelVisible(bool visible);
    void SetOverlayPanelAVisible(bool visible);
    void SetOverlayPanelBVisible(bool visible);
    void SetOverlayPanelCVisible(bool visible);
    void SetOverlayPanelDVisible(bool visible);
    void HideTitlePanels();
    void ShowTitleFollowUpPanels();
    // The shared panels, the title object's panel and the title screen come
    // back.
    void RestoreTitle();
    // The slope markers of the selected character and world are brought up
    // to date.
    void RefreshMarkers();
    // No ambient object comes until the next SpawnInView.
    void StopSpawnTimer();
    // Places an ambient object at the left-bottom corner of the view and
    // restarts the timer; with no entry, or no ground there, only restarts
    // the timer.
    void SpawnInView(int32_t index);

    // Touch input. HandleInput reads the frame's touches (at most MaxTouches):
    // only the first beginning touch of a frame that grabs a button counts;
    // then a held screen (no button held, not paused) sets the current
    // player's input to 1 and raises ScreenHeld, anything else sets it to 0.
    void HandleInput();
    // Follows the frame's touches, whether or not anything takes them: a
    // touch that begins at the place where the last one ended, less than
    // TapRunGap after, goes on with that touch's run of taps; any other
    // touch begins its own (a quick tap elsewhere is a tap of its own). A
    // finger that is not down begins its own run with its next touch.
    void FollowTapRun();
    // The frame the run of the finger's touch began on (the current frame
    // for a finger beyond the slots).
    int32_t TapRunFrame(int32_t finger);
    // Forgets the button touches whose fingers have lifted (their touch ended
    // or went from the frame's touches), whether or not input is handled.
    void FollowButtonTouches();
    // Tries the interface camera's buttons, then (unless a popup shows) the
    // main camera's; true when a button was grabbed, the touch met one not
    // ready for it, or it landed on a screen of the interface.
    bool TouchBegan(int32_t finger, QuarnEngine::Vector3 point);
    void TouchMoved(int32_t finger, QuarnEngine::Vector3 point);
    // The finger lets go of its button, which goes back into the list.
    void Release(int32_t finger);
    // The registered button in the mask nearest to the touch's ray is pressed
    // and held by the finger, when it takes touches yet (true then too: the
    // touch met a button). Through the interface camera a button that a
    // picture of another screen covers nearer the camera takes no part, and
    // a touch on such a picture away from any button is taken by it (true,
    // and nothing is pressed). The button's press remembers the screens it
    // set coming in or going out (MenuButton::TakesTouchesAt).
    bool TryGrab(int32_t finger, QuarnEngine::Camera* camera, int32_t mask, QuarnEngine::Vector3 point);
    // Whether the ray hits the button's rectangle closer than best (which then
    // becomes the button's distance).
    // The open dialog on the mask's layers that waits for a tap, if any.
    MenuButton* WaitingDialog(int32_t mask);
    static bool HitTest(QuarnEngine::Ray ray, MenuButton* button, QuarnEngine::Camera* camera, float& best);
    // The back action: the last registered back button is pressed; without
    // one the title screen leaves its sub-screen, or the game quits before
    // the menus. Ignored while the input focus is on.
    void OnBackPressed();
    // The submit action: the last registered submit button is pressed.
    void OnSubmitPressed();
    // Turns the input focus on or off; a reversal during the overlay's fade
    // continues from the opacity reached.
    void SetInputFocus(bool on);
    // While any blocker is present no touch and no held screen is read. A
    // blocker is added once; a string key equals any string of its text.
    void AddInputBlocker(mrt::Object* blocker);
    void RemoveInputBlocker(mrt::Object* blocker);

    // Touch buttons.
    void RegisterTouchButton(MenuButton* button);
    // Takes the button out of the list; a finger holding it lets go of it
    // (the button is released).
    void UnregisterTouchButton(MenuButton* button);
    // A card (an open dialog's) closed: the buttons it may have covered come
    // up now, so a touch that lands in this frame or the next (the frame on
    // screen still shows the card) presses none of them.
    void CardClosed();
    // The world point of a viewport point of the interface camera.
    QuarnEngine::Vector3 InterfaceWorldPoint(QuarnEngine::Vector3 viewportPoint);

    void add_StateChanged(GameStateChangedHandler* handler);
    void remove_StateChanged(GameStateChangedHandler* handler);
    void add_PlayerSpawned(PlayerHandler* handler);
    void remove_PlayerSpawned(PlayerHandler* handler);
    // The name joins the loads in progress unless present; removal takes it out.
    void AddPendingLoad(mrt::String* name);
    void RemovePendingLoad(mrt::String* name);

private:
    bool AnyButtonHeld();
    // Whether a finger holds the screen itself: a touch down that did not
    // begin on a button (without touches: no button is held).
    bool ScreenHeldByFinger();
    // Handles the frame's input; false when a touch's action left the state
    // (the rest of the old state's tick does not run then).
    bool InputKeepsState();
    TouchDragTracker* Slot(int32_t finger);
    void EnterState();
    void TickBoot();
    void TickTitle();
    // Pulses pulseButtonA and pulseButtonB, each while its flag is set.
    void PulseFlaggedButtons();
    void TickMenu();
    void SnapCameraFollower();
    void TickRunStarting();
    void TickPlaying();
    void TickAmbient();
    void UpdateDistance();
    void ReportRun();
    void PlaceDecoration(Slope* slope, QuarnEngine::Object* prefab);
    void HideTitleObjectPanel(bool immediate);
    void RestartAmbientTimer();
    bool ViewSpawnerActive();
    void SetSpawnersEnabled(bool enabled);
    int32_t ComboMultiplier();
};
} // namespace Game
