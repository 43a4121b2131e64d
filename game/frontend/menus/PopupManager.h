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

// The pages of one popup kind: shared-texture names in display order.
struct PopupPageGroup : mrt::Object
{
    QuarnEngine::Object* Owner;
    int32_t Kind;
    mrt::ArrayOf<mrt::String*>* Pages;
};

struct PopupManager : QuarnEngine::MonoBehaviour
{
    // Settings.
    MenuPanel* Panel;
    // Run-time state: the page groups the selected items add.
    mrt::corlib::List<PopupPageGroup*>* ExtraGroups;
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
    // Opens the viewer on the kind at the user's request: its panel shows and
    // the title panels make way. The pages themselves come with the viewer's
    // page display.
    void OpenKind(int32_t kind);
    void Open();
    // Run-time page groups, replacing the configured ones of their kind.
    void AddPageGroup(PopupPageGroup* group);
    // Removes the group itself (by identity).
    void RemovePageGroup(PopupPageGroup* group);
};
} // namespace Game
