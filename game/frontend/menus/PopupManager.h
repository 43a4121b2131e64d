#pragma once
// The popup controller of the title screen. It has two jobs:
// - A page viewer: a sliding panel with a title, a picture showing one page
//   (a shared texture) at a time, a row of page dots, and previous, next and
//   close buttons. A kind's pages are marked seen in the save store once its
//   last page has been shown.
// - A scheduler: CheckPopups starts the first thing that is due, in a fixed
//   order (unseen help pages, a news popup, the cloud notice, help pages made
//   due by item unlocks, a prompt, an interstitial); every popup that ends and
//   every closing of the viewer asks again, so due things follow one another.
// An opening by the scheduler is automatic: the automatic archive (kind 0)
// gives way to the title's follow-up panels when it has been read; any other
// automatic kind pops its close button in 1 s after its last page. An
// opening at the user's request hides the title panels and brings the title
// back when it closes.
#include "game/frontend/menus/MenuPanel.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct PageDotButton;
struct MenuButton;
struct NoticePrompt;
struct RatePrompt;
struct Popup;
struct PopupManager;
struct ShadowText;
struct SoundAsset;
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
    // The kinds in use: the help archive (its own pages, then every seen
    // kind's), the two kinds made due by item unlocks, and the item kind.
    enum PopupKind : int32_t
    {
        kArchive = 0,
        kWorlds = 1,
        kCharacters = 2,
        kItem = 3,
    };

    // Settings.
    ShadowText* TitleText;
    mrt::ArrayOf<mrt::String*>* KindTitles;
    QuarnEngine::Renderer* PageRenderer;
    mrt::ArrayOf<PopupPageGroup*>* PageGroups;
    MenuButton* PreviousButton;
    MenuButton* NextButton;
    MenuButton* CloseButton;
    SoundAsset* CloseButtonSound;
    MenuPanel* Panel;
    PageDotButton* PageDotPrefab;
    QuarnEngine::Vector3 DotRowPosition;
    float DotSpacing;
    float ScheduleDelay;
    mrt::ArrayOf<Popup*>* NewsPopups;
    // The prompt (made when its own due check passes) and the cloud notice.
    RatePrompt* DuePromptPrefab;
    NoticePrompt* CloudNoticePrefab;
    // Run-time state.
    mrt::corlib::List<PopupPageGroup*>* ExtraGroups;
    mrt::corlib::List<mrt::String*>* CurrentPages;
    int32_t Page;
    mrt::ArrayOf<PageDotButton*>* PageDots;
    bool LastPageReached;
    bool IsAutomatic;
    int32_t CurrentKind;
    // Bit k set once kind k was refused for want of pages or a title.
    int32_t RefusedKinds;

    static PopupManagerStatics& Statics();
    static PopupManager* get_Instance() { return Statics().Instance; }
    void Constructor();
    // Registers the instance, makes the dot pool (one dot per configured
    // page) and makes the close button close the viewer.
    void Awake();

    void OpenAll();
    void OpenKind(int32_t kind);
    void Open();
    // Schedules the automatic opening of an unseen kind: false (and nothing
    // changes) when it was seen. A new schedule replaces a pending one.
    bool ScheduleKind(int32_t kind);
    // Starts the first due popup; at most one per call.
    void CheckPopups();
    // Closes the viewer; used where the screens make way for another.
    void Refresh() { CloseViewer(); }
    // Closes an open viewer; unless something automatic follows, the title
    // comes back.
    void CloseViewer();
    void ShowPage();
    void NextPage();
    void PreviousPage();
    // The page clamped to 0 .. the page count (the count itself allowed);
    // shown only while the panel is.
    void SetPage(int32_t page);
    int32_t get_Page() { return Page; }
    void BuildPages(int32_t kind);
    void ClearPages();
    void ClearPageList() { ClearPages(); }
    void OnLastPageReached();
    void ShowCloseButton();
    // Releases the page's picture: the delayed step of closing the viewer,
    // once its panel has slid away.
    void ReleasePage();
    bool get_IsLastPage();
    MenuButton* get_ForwardButton();
    bool get_IsOpen();
    bool get_IsShowing() { return IsAutomatic; }
    // A tap that pressed nothing while a popup the controller started is on
    // screen (one of the popups, or the viewer it opened): the click of the
    // viewer's close button says the tap was seen, also while the popup
    // still comes in and has no button to take it.
    void ShowTapSeen();
    // The id of the last news popup; the empty id without news popups.
    mrt::String* get_LastPopupId();
    // Run-time page groups, replacing the configured ones of their kind.
    void AddPageGroup(PopupPageGroup* group);
    // Removes the group itself (by identity).
    void RemovePageGroup(PopupPageGroup* group);
    static mrt::String* GetSeenKey(int32_t kind);
    static bool IsSeen(int32_t kind);

private:
    // The kind can be opened: a title and at least one page. The first
    // refusal of a kind is logged.
    bool CanOpen(int32_t kind);
    mrt::ArrayOf<mrt::String*>* PagesOf(PopupPageGroup* group);
    bool TryNewsPopup();
    bool TryCloudNotice();
    bool TryDuePrompt();
    bool TryUnlockedKind(const char* groupName, int32_t kind);
};
} // namespace Game
