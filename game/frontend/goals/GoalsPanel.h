#pragma once
// The list of the player's current goals that slides in over the scene: one
// row per goal of the mission manager's list, at one of four anchor points
// (during a run with completed goals highlighted, while paused, and two menu
// places). Rows are added one at a time sliding in from below, removed with
// the rows beneath moving up, and restyled every frame while shown; when no
// goal is left, the completion objects pop.
#include "game/frontend/goals/GoalRow.h"
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct SoundAsset;
struct GoalsPanel;
using GoalRowList = mrt::corlib::List<GoalRow*>;

struct GoalsPanelStatics
{
    GoalsPanel* Instance;
};

struct GoalsPanel : QuarnEngine::MonoBehaviour
{
    // The places the panel is shown at.
    enum Layout : int32_t
    {
        kLayoutPlay = 0,
        kLayoutPaused = 1,
        kLayoutMenu = 2,
        kLayoutMenuAlt = 3,
    };

    // Settings.
    GoalRow* rowPrefab;
    SoundAsset* doneSound;
    QuarnEngine::Vector3 anchorMenu;
    QuarnEngine::Vector3 anchorMenuAlt;
    QuarnEngine::Vector3 anchorPlay;
    QuarnEngine::Vector3 anchorPaused;
    QuarnEngine::Vector3 hiddenPoint;
    float showDuration;
    float hideDuration;
    QuarnEngine::Transform* rowAnchor;
    float rowSpacing;
    float rowMoveTime;
    QuarnEngine::Vector3 slideOffset;
    QuarnEngine::Color normalColour;
    QuarnEngine::Color highlightColour;
    QuarnEngine::GameObject* emptyObject;
    QuarnEngine::GameObject* extraObjectA;
    QuarnEngine::GameObject* extraObjectB;

    // Run-time state.
    bool isShown;
    bool highlightMode;
    GoalRowList* rows;

    static GoalsPanelStatics& Statics();
    static GoalsPanel* get_Instance() { return Statics().Instance; }
    static void set_Instance(GoalsPanel* panel) { Statics().Instance = panel; }

    void Constructor();
    void Awake() { set_Instance(this); }
    // Parked at start (unless shown before its first frame): at the hidden
    // point, switched off.
    void Start()
    {
        if (!isShown)
            Park();
    }
    void Update() { RefreshRows(); }

    // Moves the panel to the layout's anchor and shows it; not forced, an
    // empty goal list shows nothing. Rows are built once per activation.
    void Show(int32_t layout, bool force);
    // Slides to the hidden point (x and z; the height stays), switching the
    // object off afterwards when asked.
    void Hide(bool deactivate);
    void Deactivate();
    void Park();
    void MoveTo(QuarnEngine::Vector3 viewportPoint);
    // Restyles every row, while shown and not paused.
    void RefreshRows();
    void StyleRow(GoalRow* row);
    bool get_IsShown() { return isShown; }

    // Row operations.
    GoalRowList* get_Rows() { return rows; }
    // Adds the first goal without a row, sliding in below the last row. With
    // no goal at all the completion objects pop (unless every goal is done).
    bool AddNewGoal();
    GoalRow* AddRow(Goal* goal, QuarnEngine::Vector3 offset);
    // Removes the row; the rows below it move up one place.
    void RemoveRow(GoalRow* row);
    GoalRow* FindCompletedRow();
    bool HasRowFor(Goal* goal);
    // Rebinds each row to the live goal of its name; rows without one go.
    void Refresh();
    static bool Rebind(GoalRow* row);

private:
    QuarnEngine::Vector3 WorldPoint(QuarnEngine::Vector3 viewportPoint);
    void ClearRows();
};
} // namespace Game
