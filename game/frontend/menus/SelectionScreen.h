#pragma once
// The selection screen as far as the leaderboard button asks it: the scene's
// one screen and its selected entry, which carries the leaderboard id of
// what it shows. The screen's menus come with the item menus; until then a
// scene may hold its entries and selection only.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct SelectionEntry : mrt::Object
{
    mrt::String* LeaderboardId;
};

struct SelectionScreen;
struct SelectionScreenStatics
{
    SelectionScreen* Instance;
};

struct SelectionScreen : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<SelectionEntry*>* Entries;
    int32_t SelectedIndex;

    static SelectionScreenStatics& Statics();
    static SelectionScreen* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    // The entry at the selected index; none outside the entries.
    SelectionEntry* get_SelectedEntry();
};
} // namespace Game
