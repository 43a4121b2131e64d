#pragma once
// The popup controller as far as the game controller and the screens after a
// run call it: the scene's one controller, its viewer panel and page, whether
// something it started automatically is showing, the id of the last news
// popup, and closing the viewer. Help pages, news popups, notices and
// prompts come with the title menus; until then nothing is ever due, so
// checking for popups starts none.
#include "game/frontend/menus/MenuPanel.h"

namespace Game
{
struct PopupManager;
struct PopupManagerStatics
{
    PopupManager* Instance;
};

struct PopupManager : QuarnEngine::MonoBehaviour
{
    // Settings.
    MenuPanel* Panel;
    // Run-time state.
    mrt::corlib::List<mrt::String*>* CurrentPages;
    int32_t Page;
    bool IsAutomatic;
    int32_t CurrentKind;

    static PopupManagerStatics& Statics();
    static PopupManager* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake() { Statics().Instance = this; }
    // Starts the first due popup; with no pages, news, notices or prompts
    // none is due and nothing shows.
    void CheckPopups();
    // Re-checks while the viewer is up, else hides it.
    void Refresh();
    // The page clamped to 0 .. the page count (the count itself allowed).
    void SetPage(int32_t page);
    int32_t get_Page() { return Page; }
    bool get_IsOpen();
    bool get_IsShowing() { return IsAutomatic; }
    // The id of the last news popup; the empty id without news popups.
    mrt::String* get_LastPopupId();
    // Closes an open viewer; unless something automatic follows, the title
    // comes back.
    void CloseViewer();
};
} // namespace Game
