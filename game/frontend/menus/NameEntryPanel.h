#pragma once
// The name entry of a run that made the high-score table, as far as the game
// controller drives it: it shows the entry's name and score, takes a name,
// and on saving keeps the name as the player's last-used name, saves and
// hides its panel. The keyboard buttons and the blinking cursor come with the
// screens after a run.
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/ShadowText.h"

namespace Game
{
struct HighScoreEntry;

struct NameEntryPanel : QuarnEngine::MonoBehaviour
{
    // Settings.
    int32_t maxLength;
    QuarnEngine::TextMesh* nameText;
    QuarnEngine::GameObject* placeholder;
    ShadowText* scoreLabel;
    MenuPanel* panel;
    // Run-time state: the table's own entry, so a new name changes the table.
    HighScoreEntry* entry;

    void Constructor() { maxLength = 10; }
    void SetEntry(HighScoreEntry* value);
    HighScoreEntry* get_Entry() { return entry; }
    mrt::String* get_Name();
    float get_Score();
    void set_Name(mrt::String* value);
    void Save();
};
} // namespace Game
