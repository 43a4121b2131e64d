#pragma once
// The high-score screen as far as the game controller drives it: its sliding
// panel and the entry the last run added to the table. The table rows and
// the item browsing come with the screens after a run.
#include "game/frontend/menus/MenuPanel.h"

namespace Game
{
struct HighScoreEntry;
struct HighScoreScreen;
struct HighScoreScreenStatics
{
    HighScoreScreen* Instance;
};

struct HighScoreScreen : QuarnEngine::MonoBehaviour
{
    // Settings.
    MenuPanel* panel;
    // Run-time state.
    HighScoreEntry* highlightEntry;

    static HighScoreScreenStatics& Statics();
    static HighScoreScreen* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    HighScoreEntry* get_HighlightEntry() { return highlightEntry; }
    void set_HighlightEntry(HighScoreEntry* value) { highlightEntry = value; }
    bool get_IsShown();
    void Show();
    void Hide();
};
} // namespace Game
