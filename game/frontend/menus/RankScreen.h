#pragma once
// The rank screen as far as the game controller drives it after a run: its
// sliding panel, whether it is open (the controller's goal review waits while
// it is), and whether completed goals wait for it. The rank display and the
// progress sequence of the goals come with the screens after a run.
#include "game/frontend/menus/MenuPanel.h"

namespace Game
{
struct RankScreen;
struct RankScreenStatics
{
    RankScreen* Instance;
};

struct RankScreen : QuarnEngine::MonoBehaviour
{
    enum : int32_t
    {
        kClosed = 0,
        kShowing = 1,
        kFinished = 7,
    };

    // Settings.
    MenuPanel* panel;
    // Run-time state.
    int32_t state;
    bool resultsPending;

    static RankScreenStatics& Statics();
    static RankScreen* get_Instance() { return Statics().Instance; }
    static void set_Instance(RankScreen* value) { Statics().Instance = value; }
    void Awake() { set_Instance(this); }
    bool get_IsOpen() { return state != kClosed; }
    bool get_ResultsPending() { return resultsPending; }
    void ResetState() { state = kClosed; }
    // Completed goals wait when the mission manager counts any.
    void UpdatePending();
    // Shows the panel and opens the screen; nothing while it is open.
    void Open();
    // Only while showing or finished: saves, hides the panel and closes;
    // pending results outside the menu let the popups come next.
    void Close();
};
} // namespace Game
