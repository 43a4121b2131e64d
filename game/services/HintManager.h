#pragma once
// The scene's one hint manager: it holds the hint templates, instantiates
// the offered ones under itself at the start and after each closed run, and
// owns the banner through which the hints show their messages. The game
// controller hides the banner at the end of a run and counts each closed run.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct Hint;
struct HintManager;
struct Notice;
struct NoticeQueue;

struct HintManagerStatics
{
    HintManager* Instance;
};

struct HintManager : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<Hint*>* HintPrefabs;
    NoticeQueue* BannerPrefab;
    mrt::corlib::List<Hint*>* ActiveHints;
    NoticeQueue* Banner;

    static HintManagerStatics& Statics();
    static HintManager* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake() { Statics().Instance = this; }
    // The offered hints, then the banner under the manager.
    void Start();
    // Each offered template without a live instance of its name gets one,
    // under the manager and named as the template.
    void Refresh();
    // A closed run: every template's rest counter drops by one, then Refresh.
    void NextRun();
    void ResetAll();
    void ShowMessage(Notice* message);
    void HideBanner();
    void Dismiss(Hint* hint);
    bool HasActive(mrt::String* name);
};
} // namespace Game
