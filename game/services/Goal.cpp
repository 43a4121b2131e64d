/*
 * Decides when a goal is offered, keeps its new, seen or claimed state, and runs its completion.
 * The public operations find a registered method by name and call it through the virtual table, so
 * one call reaches either a kind's override or the base form registered at the end. Completion
 * fills the progress, marks the goal seen, saves, then switches the object off and tells the
 * owner. State and progress have separate keys, so one can be deleted without the other.
 */
#include "game/services/Goal.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "game/services/AppManager.h"
#include "game/services/GameLog.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "platform/runtime/Mrt.h"
#include "scriptapi/core/CoreClasses.h"
#include <string>

namespace Game
{
namespace
{
// NewSlot opens a fresh place in the virtual table, so a method with these flags starts its own
// chain of overrides.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;

// Name and parameter count must match a registration in MRT_CLASS below, so a rename there needs
// the same change in the caller.
const mrt::MethodInfo* GoalMethod(const char* name, int parameters)
{
    return RequiredMethod(mrt::GetClass<Goal>(), name, parameters);
}

bool IsSelected(Item* item) { return Checked(ItemManager::get_Instance())->IsItemSelected(item); }
} // namespace

// The method is looked up on the first call and then kept. For a kind without an override this
// runs BaseIsAvailable, so the base form must not call IsAvailable, or it would call itself
// without end.
bool Goal::IsAvailable()
{
    static const mrt::MethodInfo* s_Method = GoalMethod("IsAvailable", 0);
    return mrt::CallVirtual<bool>(s_Method, Checked(this));
}
bool Goal::IsCompleted()
{
    static const mrt::MethodInfo* s_Method = GoalMethod("IsCompleted", 0);
    return mrt::CallVirtual<bool>(s_Method, Checked(this));
}
void Goal::Complete()
{
    static const mrt::MethodInfo* s_Method = GoalMethod("Complete", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}
void Goal::MigrateProgress(SaveData* store)
{
    static const mrt::MethodInfo* s_Method = GoalMethod("MigrateProgress", 1);
    mrt::CallVirtual<void>(s_Method, Checked(this), store);
}
void Goal::FillProgress()
{
    static const mrt::MethodInfo* s_Method = GoalMethod("FillProgress", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}
void Goal::LoadProgress()
{
    static const mrt::MethodInfo* s_Method = GoalMethod("LoadProgress", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}
void Goal::SaveProgress()
{
    static const mrt::MethodInfo* s_Method = GoalMethod("SaveProgress", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}

// ToString is looked up on mrt::Object because Goal registers none; the virtual call still lands
// on the override of the actual kind.
mrt::String* Goal::GetText()
{
    static const mrt::MethodInfo* s_Method = RequiredMethod(mrt::GetClass<mrt::Object>(), "ToString", 0);
    return mrt::CallVirtual<mrt::String*>(s_Method, Checked(this));
}

bool Goal::BaseIsAvailable()
{
    if (RankManager::CurrentRank() < MinRank)
        return false;
    // All required bits must be present: with RequiredFlags 5 and GoalFlags 4 the masked value is
    // 4, not 5, so the goal is refused. Testing for 0 first spares a goal without flags the need
    // for a mission manager.
    if (RequiredFlags != 0 && (RequiredFlags & Checked(MissionManager::get_Instance())->GoalFlags) != RequiredFlags)
        return false;
    if (RequiredItem != nullptr && !IsSelected(RequiredItem))
        return false;
    // The null test in the loop condition makes a missing list behave like an empty one.
    for (int64_t i = 0; RequiredItems != nullptr && i < int64_t(RequiredItems->Length()); ++i)
        if (!IsSelected(RequiredItems->Items()[i]))
            return false;
    return true;
}

void Goal::BaseComplete()
{
    // Progress is filled before the save, so that the store receives the filled value.
    FillProgress();
    MarkSeen(false);
    SaveProgress();
    QuarnEngine::GameObject* object = get_gameObject();
    // This test follows the save: a goal completed while its object is off is still stored, but
    // not announced. It also stops a repeated call from announcing the goal twice.
    if (!object->get_activeInHierarchy())
        return;
    object->SetActive(false);
    if (Owner != nullptr)
        Owner->ShowGoalDone(this);
}

// Goals with the same name share one state entry, so names must differ. The static buffer also
// means two threads must not run this at once.
mrt::String* Goal::GetSaveKey()
{
    // Goals that watch their progress ask for the key every frame: it is
    // put together in a kept buffer, as the name's UTF-8 and the suffix.
    static std::string key;
    mrt::String* name = get_name();
    key.clear();
    if (name != nullptr && name->length > 0)
    {
        // A UTF-16 unit needs at most 3 bytes in UTF-8, so a name of 4 units gets 12; the second
        // resize cuts the buffer to the bytes written.
        key.resize(size_t(name->length) * 3);
        key.resize(mrt::Utf16ToUtf8(name->chars, size_t(name->length), key.data()));
    }
    key += GameLiterals::kSeenKeySuffix;
    return ManagedText(key);
}

bool Goal::IsNew() { return !AppManager::HasKey(GetSaveKey()); }

// A reset removes the entry, which makes the goal new again. Otherwise seen is written only where
// no entry exists, so a claimed goal does not fall from 2 back to 1 when progress is saved.
void Goal::MarkSeen(bool reset)
{
    if (reset)
        AppManager::DeleteKey(GetSaveKey());
    else if (IsNew())
        AppManager::SetInt(GetSaveKey(), kStateSeen);
}

bool Goal::IsClaimed() { return AppManager::GetInt(GetSaveKey()) > kStateSeen; }

// Taking a claim back leaves the goal seen, and a goal with no entry stays new.
void Goal::SetClaimed(bool claimed)
{
    if (claimed)
        AppManager::SetInt(GetSaveKey(), kStateClaimed);
    else if (IsClaimed())
        AppManager::SetInt(GetSaveKey(), kStateSeen);
}

// Removes the progress value alone; the seen or claimed state stays.
void Goal::DeleteProgress() { AppManager::DeleteKey(get_name()); }

void Goal::CommitProgress()
{
    MarkSeen(false);
    SaveProgress();
}

// An empty filter accepts even a null player; with a filter set, the player must exist.
bool Goal::MatchesPlayerName(Player* player, mrt::String* filter)
{
    return TextIsNullOrEmpty(filter) || TextEquals(Checked(player)->get_Name(), filter);
}

bool Goal::MatchesPlayer(Player* player, mrt::String* filter)
{
    return TextIsNullOrEmpty(filter) || Checked(player)->HasGear(filter);
}

// A null player passes form 0 but fails form 1.
bool Goal::MatchesForm(Player* player, int32_t form)
{
    switch (form)
    {
    case 0:
        return true;
    case 1:
        return player != nullptr && mrt::IsInstance(player, mrt::GetClass<PlayerSnowball>()) != nullptr;
    default:
        LogError(GameLiterals::kGoalUnknownForm + std::to_string(form));
        return false;
    }
}

// IsAvailable and Complete have base bodies here; a concrete kind must supply the abstract
// methods.
MRT_CLASS(Goal, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Goal")
{
    c.Abstract();
    c.Field("Description", &Goal::Description);
    c.Field("TextScale", &Goal::TextScale);
    c.Field("RequiredFlags", &Goal::RequiredFlags);
    c.Field("MinRank", &Goal::MinRank);
    c.Field("RequiredItem", &Goal::RequiredItem);
    c.Field("RequiredItems", &Goal::RequiredItems);
    c.Field("Owner", &Goal::Owner, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&Goal::Constructor>(".ctor", mrt::kMethodFamily | mrt::kMethodSpecialName);
    c.Method<&Goal::BaseIsAvailable>("IsAvailable", kNewVirtual);
    c.AbstractMethod<bool()>("IsCompleted");
    c.Method<&Goal::BaseComplete>("Complete", kNewVirtual);
    c.AbstractMethod<void(SaveData*)>("MigrateProgress");
    c.AbstractMethod<void()>("FillProgress");
    c.AbstractMethod<void()>("LoadProgress");
    c.AbstractMethod<void()>("SaveProgress");
    c.Method<&Goal::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&Goal::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&Goal::GetSaveKey>("GetSaveKey");
    c.Method<&Goal::IsNew>("IsNew");
    c.Method<&Goal::MarkSeen>("MarkSeen");
    c.Method<&Goal::IsClaimed>("IsClaimed");
    c.Method<&Goal::SetClaimed>("SetClaimed");
    c.Method<&Goal::get_Owner>("get_Owner", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Goal::set_Owner>("set_Owner", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Goal::DeleteProgress>("DeleteProgress");
    c.Method<&Goal::Reload>("Reload");
    c.Method<&Goal::CommitProgress>("CommitProgress");
    c.Method<&Goal::MatchesPlayerName>("MatchesPlayerName");
    c.Method<&Goal::MatchesPlayer>("MatchesPlayer");
    c.Method<&Goal::MatchesForm>("MatchesForm");
    c.Method<&Goal::GetText>("GetText");
}
} // namespace Game
