/*
 * Keeps the offered hints alive and lends them one banner. Refresh, run by Start and by NextRun,
 * is what creates instances; a hint that completes comes back through ShowMessage for each message
 * and then through Dismiss, which drops it from the list. Templates and instances are tied
 * together by object name alone, both for the rest counter and for the duplicate test, so two
 * templates need different names.
 */
#include "game/services/HintManager.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/NoticeQueue.h"
#include "game/services/Hint.h"
#include "game/services/InstanceUtils.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/device/PlayerPrefs.h"

namespace Game
{
namespace QE = QuarnEngine;

HintManagerStatics& HintManager::Statics() { return *mrt::StaticFields<HintManagerStatics>(mrt::GetClass<HintManager>()); }

void HintManager::Constructor() { ActiveHints = NewList<Hint>(); }

void HintManager::Start()
{
    Refresh();
    Banner = InstanceUtils::InstantiateUnder(BannerPrefab, get_transform(), true, false);
}

bool HintManager::HasActive(mrt::String* name)
{
    for (int32_t i = 0; i < ListCount(ActiveHints); ++i)
    {
        Hint* hint = ListAt(ActiveHints, i);
        // An entry whose object is gone does not count, so its template can be offered again.
        if (Exists(hint) && TextEquals(hint->get_name(), name))
            return true;
    }
    return false;
}

void HintManager::Refresh()
{
    for (int64_t i = 0; HintPrefabs != nullptr && i < int64_t(HintPrefabs->Length()); ++i)
    {
        Hint* prefab = HintPrefabs->Items()[i];
        // An instance still waiting for its event is left alone, so it can live on through several
        // runs.
        if (!Exists(prefab) || !prefab->IsAvailable() || HasActive(prefab->get_name()))
            continue;
        Hint* hint = InstanceUtils::InstantiateUnder(prefab, get_transform(), true, false);
        if (!Exists(hint))
            continue;
        // The instance keeps the template's rest counter.
        hint->get_gameObject()->set_name(prefab->get_gameObject()->get_name());
        ListAdd(ActiveHints, hint);
    }
}

void HintManager::NextRun()
{
    // Counting comes before Refresh: a counter at 1 falls to 0 here and the hint can be offered in
    // the same call.
    for (int64_t i = 0; HintPrefabs != nullptr && i < int64_t(HintPrefabs->Length()); ++i)
        if (Hint* prefab = HintPrefabs->Items()[i]; Exists(prefab))
            prefab->CountDown();
    Refresh();
}

void HintManager::ResetAll()
{
    // Ends the rests but creates nothing; the hints come with the next Refresh.
    for (int64_t i = 0; HintPrefabs != nullptr && i < int64_t(HintPrefabs->Length()); ++i)
        if (Hint* prefab = HintPrefabs->Items()[i]; Exists(prefab))
            prefab->ClearCooldown();
}

void HintManager::ShowMessage(Notice* message)
{
    // Until Start has made the banner, a message is dropped.
    if (Exists(Banner))
        Banner->Show(message);
}

void HintManager::HideBanner()
{
    if (Exists(Banner))
        Banner->ClearAll();
}

void HintManager::Dismiss(Hint* hint)
{
    // Taken off the list before the destruction, so HasActive no longer finds the name. A hint
    // that is not listed is still destroyed.
    const int32_t index = ListIndexOf(ActiveHints, hint);
    if (index >= 0)
        ListRemoveAt(ActiveHints, index);
    if (Exists(hint))
        QE::Object::Destroy(hint->get_gameObject());
}

MRT_LIST_INSTANCE(Game::Hint*)

MRT_CLASS(HintManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "HintManager")
{
    c.Field("HintPrefabs", &HintManager::HintPrefabs);
    c.Field("BannerPrefab", &HintManager::BannerPrefab);
    c.Field("ActiveHints", &HintManager::ActiveHints, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Banner", &HintManager::Banner, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &HintManagerStatics::Instance);
    c.Method<&HintManager::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&HintManager::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&HintManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&HintManager::Start>("Start", mrt::kMethodPrivate);
    c.Method<&HintManager::Refresh>("Refresh");
    c.Method<&HintManager::NextRun>("NextRun");
    c.Method<&HintManager::ResetAll>("ResetAll");
    c.Method<&HintManager::ShowMessage>("ShowMessage");
    c.Method<&HintManager::HideBanner>("HideBanner");
    c.Method<&HintManager::Dismiss>("Dismiss");
}
} // namespace Game
