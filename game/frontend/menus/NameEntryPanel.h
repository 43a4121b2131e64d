#pragma once
// The name entry of a run that made the high-score table: the panel shows
// the entry's name (with a blinking cursor while there is room) and score;
// the edit button types the name with the on-screen keyboard (it opens by
// itself for an entry without a name, and keeps only the characters the
// font has, up to the longest name); the save button keeps the name as the
// player's last-used name, saves and hides the panel.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/ShadowText.h"

namespace QuarnEngine
{
struct Font;
struct TouchScreenKeyboard;
} // namespace QuarnEngine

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
    float blinkInterval;
    // Run-time state: the table's own entry, so a new name changes the table.
    HighScoreEntry* entry;
    float blinkTimer;
    bool cursorOn;

    void Constructor()
    {
        maxLength = 10;
        blinkInterval = 0.75f;
    }
    void SetEntry(HighScoreEntry* value);
    HighScoreEntry* get_Entry() { return entry; }
    mrt::String* get_Name();
    float get_Score();
    void set_Name(mrt::String* value);
    void Save();
    // Each blink interval the cursor phase flips; the cursor shows after a
    // name shorter than the longest name.
    void Update();
    void ResetBlink() { blinkTimer = blinkInterval; }
    // What was typed last was not taken (a character the font lacks, or one
    // past the longest name): the name shakes its head, so the player sees
    // the key refused. A shake under way goes on.
    void ShowRefused();
};

// Opens the on-screen keyboard on the entry's name and passes what is typed
// to the panel, without the characters its font lacks and cut to the
// panel's longest name; the panel shows when it left something out.
struct EditNameButton : MenuButton
{
    NameEntryPanel* entryPanel;
    QuarnEngine::Font* font;
    QuarnEngine::TouchScreenKeyboard* keyboard;

    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    // An entry without a name opens the keyboard at once.
    void Start();
    void Update();
    // The keyboard goes down with the button.
    void CloseKeyboard();
};

// Saves the name and closes the panel.
struct SaveNameButton : MenuButton
{
    NameEntryPanel* entryPanel;

    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};
} // namespace Game
