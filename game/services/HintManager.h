#pragma once
// The contextual hints as far as the game controller drives them: the scene's
// one hint manager, hiding its banner at the end of a run and counting the
// finished run. The hint templates, their rest counters and the message
// banner come with the hints themselves; until then there are no hints and
// no banner, so neither call has anything to do.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct HintManager;
struct HintManagerStatics
{
    HintManager* Instance;
};

struct HintManager : QuarnEngine::MonoBehaviour
{
    static HintManagerStatics& Statics();
    static HintManager* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    // No banner exists yet: nothing to hide.
    void HideBanner() {}
    // No hint templates exist yet: no rest counter to lower, none to offer.
    void NextRun() {}
};
} // namespace Game
