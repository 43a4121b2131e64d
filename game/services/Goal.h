#pragma once
// The base of every mission the player can complete. A goal lives on a
// prefab listed in the mission manager's pool and in items' goal lists; the
// live instances listen to game events through their kinds. The base owns
// the conditions under which the goal is offered, its state in the save
// store (new, seen, claimed) under the object name and the seen suffix, and
// the completion sequence. The progress value, under the object name alone,
// belongs to the kinds.
#include "game/services/SaveData.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct Item;
struct MissionManager;
struct Player;

struct Goal : QuarnEngine::MonoBehaviour
{
    // Stored states: no entry = new.
    static constexpr int32_t kStateSeen = 1;
    static constexpr int32_t kStateClaimed = 2;

    mrt::String* Description;
    float TextScale;
    int32_t RequiredFlags;
    int32_t MinRank;
    Item* RequiredItem;
    mrt::ArrayOf<Item*>* RequiredItems;
    MissionManager* Owner;

    void Constructor() { TextScale = 1.0f; }

    // The virtual operations, through the class's virtual table.
    bool IsAvailable();
    bool IsCompleted();
    void Complete();
    void MigrateProgress(SaveData* store);
    void FillProgress();
    void LoadProgress();
    void SaveProgress();

    // The displayed text: the kind's ToString, through the virtual table.
    mrt::String* GetText();

    // The base forms.
    bool BaseIsAvailable();
    void BaseComplete();
    void OnEnable() {}
    void OnDisable() {}

    mrt::String* GetSaveKey();
    bool IsNew();
    void MarkSeen(bool reset);
    bool IsClaimed();
    void SetClaimed(bool claimed);
    MissionManager* get_Owner() { return Owner; }
    void set_Owner(MissionManager* owner) { Owner = owner; }

    void DeleteProgress();
    void Reload() { LoadProgress(); }
    void CommitProgress();

    // Event filters of the kinds. A null or empty filter matches every
    // player; otherwise the player's name must equal it exactly, or the
    // player must carry gear with that id.
    static bool MatchesPlayerName(Player* player, mrt::String* filter);
    static bool MatchesPlayer(Player* player, mrt::String* filter);
    // Form 0 matches every player, form 1 only a snowball; any other code is
    // logged as an error and matches nothing.
    static bool MatchesForm(Player* player, int32_t form);
};
} // namespace Game
