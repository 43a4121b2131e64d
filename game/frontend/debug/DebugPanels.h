#pragma once
// Debug panels for a developer: jumps through the progression, the saved
// stores and their text, resets of saved data, and a note. Each panel has a
// title, a visibility test, a per-frame update and a draw made of the
// immediate-mode GUI's layout calls. Nothing in the game lists or draws
// them: a host (a component of a developer build or a test) calls them
// inside its GUI pass. The panels act on the game's managers and assume the
// ones their visibility test implies exist.
#include "scriptapi/core/CoreClasses.h"
#include <string>

namespace Game
{
struct DebugPanel : mrt::Object
{
    bool pinned;

    void Constructor() {}
    bool get_pinned() { return pinned; }
    void set_pinned(bool value) { pinned = value; }

    // The virtual operations, in slot order, and their calls through the
    // class's virtual table.
    mrt::String* Title() { return nullptr; }
    bool IsVisible();
    void Update() {}
    void Draw() {}
    static mrt::String* CallTitle(DebugPanel* panel);
    static bool CallIsVisible(DebugPanel* panel);
    static void CallUpdate(DebugPanel* panel);
    static void CallDraw(DebugPanel* panel);

    // No popup manager, or no popup showing.
    static bool NoPopupShowing();
};

struct ProgressCheatPanel : DebugPanel
{
    void Constructor() {}
    mrt::String* Title();
    bool IsVisible();
    void Draw();
};

struct BlankDebugPanel : DebugPanel
{
    void Constructor() {}
    mrt::String* Title();
    bool IsVisible() { return false; }
    void Draw() {}
};

struct SaveStorePanel : DebugPanel
{
    mrt::String* selectedStore;
    QuarnEngine::Vector3 scroll;

    void Constructor() {}
    mrt::String* Title();
    bool IsVisible();
    void Draw();
    // One toggle row of a store; the suffix names its table.
    void StoreRow(struct SaveData* store, const char* suffix);
    // The store whose text is shown.
    struct SaveData* SelectedStore();
    // The label of a store's row.
    static std::string RowLabel(struct SaveData* store, const char* suffix);
};

struct ResetPanel : DebugPanel
{
    void Constructor() {}
    mrt::String* Title();
    void Update();
    void Draw();
};

struct NotePanel : DebugPanel
{
    mrt::String* text;
    bool cleared;

    void Constructor();
    mrt::String* Title();
    bool IsVisible();
    void Draw();
};
} // namespace Game
