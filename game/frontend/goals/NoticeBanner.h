#pragma once
// The goal-done banner: it shows finished goals one after another. Each
// notice slides in to a point of the view, wobbles, stays a few seconds and
// slides out, and the next follows; with the queue empty the banner switches
// itself off. A notice is a goal: its text is the goal's ToString, its size
// the goal's text scale.
#include "game/frontend/menus/ShadowText.h"
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct Goal;
struct NoticeBanner;

struct NoticeBannerStatics
{
    NoticeBanner* Instance;
};

struct NoticeBanner : QuarnEngine::MonoBehaviour
{
    // Settings.
    ShadowText* label;
    float moveTime;
    float showTime;
    float hideTime;
    QuarnEngine::Vector3 shownViewport;
    QuarnEngine::Vector3 hiddenViewport;

    // Run-time state. isHiding: a slide-out is under way and the next notice
    // is scheduled behind it.
    bool isShowing;
    bool isHiding;
    mrt::corlib::List<Goal*>* queue;

    static NoticeBannerStatics& Statics();
    static NoticeBanner* get_Instance() { return Statics().Instance; }

    void Constructor();
    void Awake() { Statics().Instance = this; }
    bool get_IsShowing() { return isShowing; }
    // Queues the notice; a banner that is idle shows it at once and asks the
    // game controller to hide its bonus panels.
    void Enqueue(Goal* notice);
    // Shows the oldest waiting notice, or switches the banner off.
    void ShowNext();
    // Slides the notice on display out; the next one follows.
    void Hide();
    // Drops the waiting notices, then hides.
    void HideAll();
    // At the hidden point and off at once.
    void HideNow();

private:
    void CancelSteps();
};
} // namespace Game
