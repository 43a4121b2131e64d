#pragma once
// The content's report behaviour (see ContentReport.cpp).
#include "scriptapi/engine/EngineClasses.h"

namespace Content
{
struct RunReport : QuarnEngine::MonoBehaviour
{
    // Set on the report that sits beside the game controller.
    bool followController;
    bool subscribed;
    bool runEnded;
    bool statisticsShown;
    float distance;
    float score;
    int32_t coins;
    float runTime;
    int32_t updates;
    // Statistic totals when the run started, for what the run added.
    int32_t airAtStart;
    int32_t flipsAtStart;
    int32_t boostsAtStart;
    // What the title menus showed at the last frame: the viewer's page (-1
    // while it is closed) and the drawer's state (-1 before the first).
    int32_t viewerPage;
    int32_t drawerState;
    bool drawerActive;
    bool newsShown;
    // The screens after a run, as last reported.
    int32_t reviewState;
    int32_t reviewRank;
    int32_t reviewCoins;
    bool entryShown;
    bool rowsShown;
    mrt::String* drawerBadge;
    // The shop as last reported: open, its category and item, the coins,
    // and whether an unlock was paying.
    bool shopOpen;
    int32_t shopCategory;
    mrt::String* shopItem;
    int32_t shopCoins;
    bool shopPaying;

    void Constructor();
    void Start();
    void Update();
    // Logs the viewer's openings and pages and the drawer's states.
    void ReportTitleMenus();
    void ReportAfterRun();
    // Logs the shop's openings and closings, the category and item shown,
    // the coins while it is open and each unlock.
    void ReportShop();
    // With QUARN_REPORT_BUTTONS, logs the live screen's buttons and their
    // rectangles each time a screen at rest shows others.
    void ReportButtons();
    void OnApplicationPause(bool paused);
    // After each camera draws: once paused, logs the texts on screen when
    // asked to.
    void OnRenderObject();
    void OnStateChanged(int32_t state);
};
} // namespace Content
