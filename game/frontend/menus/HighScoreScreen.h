#pragma once
// The high-score screen: the local table of one item of the group the runs
// are played on, with the item's name and picture, up to five rows (name,
// whole score, a small rank badge), arrows to the previous and next owned
// item, a notice for an empty table and, after a run, the run's total. The
// row of the entry the last run just placed uses its own prefab.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/ShadowText.h"
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct HighScoreEntry;
struct ItemGroup;
struct ScoredItem;
struct HighScoreScreen;

// One row of the table.
struct HighScoreRow : QuarnEngine::MonoBehaviour
{
    ShadowText* nameText;
    ShadowText* scoreText;
    QuarnEngine::Transform* badgeParent;
};

using HighScoreRowList = mrt::corlib::List<HighScoreRow*>;

struct HighScoreScreenStatics
{
    HighScoreScreen* Instance;
};

struct HighScoreScreen : QuarnEngine::MonoBehaviour
{
    // Settings.
    HighScoreRow* rowPrefab;
    HighScoreRow* highlightRowPrefab;
    ShadowText* nameText;
    QuarnEngine::Renderer* picture;
    int32_t maxRows;
    QuarnEngine::Vector3 firstRowOffset;
    float rowSpacing;
    MenuPanel* panel;
    QuarnEngine::GameObject* runTotalGroup;
    ShadowText* runTotalText;
    float badgeScale;
    MenuButton* previousButton;
    MenuButton* nextButton;
    QuarnEngine::GameObject* emptyNotice;
    QuarnEngine::GameObject* serviceButton;
    mrt::String* defaultName;
    // Run-time state.
    HighScoreRowList* rows;
    HighScoreEntry* highlightEntry;
    ItemGroup* group;
    int32_t index;

    static HighScoreScreenStatics& Statics();
    static HighScoreScreen* get_Instance() { return Statics().Instance; }
    void Constructor();
    // Keeps the instance and wires the arrows.
    void Awake();
    void Start();
    // Shows the group's selected item (from the first enable after start).
    void OnEnable();
    // Releases the shown item's picture.
    void OnDisable();
    HighScoreEntry* get_HighlightEntry() { return highlightEntry; }
    void set_HighlightEntry(HighScoreEntry* value) { highlightEntry = value; }
    // The item at the index when it has a table, else none.
    ScoredItem* get_CurrentItem();
    bool get_IsShown();
    void Show();
    void Hide();
    // Rebuilds name, picture, arrows and rows for the item at the index.
    void Refresh();
    // The arrows: to the nearest owned item below or above.
    void ShowPrevious();
    void ShowNext();
    void DeactivateObject() { get_gameObject()->SetActive(false); }

private:
    HighScoreRow* AddRow(HighScoreEntry* entry, int32_t k);
    void AddBadge(HighScoreRow* row, int32_t rankNumber);
};
} // namespace Game
