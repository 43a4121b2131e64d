/*
 * Fills two progress tabs from the main save store and runs the clicks of the prompt that holds
 * them. ProgressPrompt::Start wires the four buttons, fills both tabs and then starts the timed
 * sequence. From there the clicks lead to Select, which redraws both tabs from one comparison, or
 * to the dismissed flag, which Close and ShowAchievements raise. Handlers are bound by method
 * name, so the strings in Start and the registrations at the end must agree.
 */
#include "game/frontend/menus/ProgressPrompt.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/services/AppManager.h"
#include "game/services/InstanceUtils.h"
#include "game/services/RankManager.h"
#include "game/services/SaveData.h"
#include "game/services/SocialService.h"
#include "game/services/SoundAsset.h"
#include "platform/runtime/MrtFormat.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
// The number goes in boxed, as the single argument of the format.
mrt::String* FormatInt(const char* format, int32_t value)
{
    return mrt::StringFormat1(mrt::StringNew(format), mrt::Box(mrt::GetClass<int32_t>(), &value));
}

// Combine returns the joined delegate, so the result is stored back; handlers already on the
// button stay. The method is named by a string and takes no parameters.
void AddClick(MenuButton* button, ProgressPrompt* target, const char* method)
{
    Checked(button);
    button->onClick = PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(target, method, 0));
}

// The rank record shown for a stored rank: ranks count from 1, and a rank
// outside the list shows its nearest end. None without ranks.
Rank* RankRecord(int32_t rank)
{
    mrt::ArrayOf<Rank*>* ranks = Checked(RankManager::get_Instance())->Ranks;
    // A missing list counts as an empty one.
    const int64_t count = ranks != nullptr ? int64_t(ranks->Length()) : 0;
    if (count == 0)
        return nullptr;
    // Widened before the subtraction, so that even the lowest 32-bit rank cannot overflow. With
    // five ranks, rank 3 gives index 2, rank 0 gives -1 and is raised to 0, and rank 9 gives 8 and
    // is lowered to 4.
    int64_t index = int64_t(rank) - 1;
    index = index < 0 ? 0 : index >= count ? count - 1 : index;
    return ranks->Items()[index];
}
} // namespace

void ProgressTab::Constructor()
{
    MenuButton::Constructor();
    badgeScale = 0.5f;
}

// Runs once per tab, from the prompt's Start. Each call instantiates a badge and removes none, so
// a second call would add another under the same parent.
void ProgressTab::Setup(SaveData* s)
{
    store = Checked(s);
    Checked(balanceText)->set_text(FormatInt(L::kProgressBalanceFormat, s->get_Coins()));
    const int32_t rank = s->GetInt(mrt::StringNew(L::kRankKey));
    // Only the badge uses the clamped record; the text below shows the stored number as it is. A
    // stored rank of 0 therefore reads as 0 beside the first rank's badge.
    Rank* record = RankRecord(rank);
    Checked(rankText)->set_text(FormatInt(L::kProgressRankFormat, rank));
    // The small badge is preferred and the emblem stands in for it. Without a rank record, or with
    // neither prefab, the tab simply has no badge.
    QE::GameObject* prefab = record == nullptr ? nullptr : Exists(record->SmallBadge) ? record->SmallBadge : record->Emblem;
    if (Exists(prefab))
    {
        QE::Transform* badge = InstanceUtils::InstantiateUnderReset(prefab, badgeParent)->get_transform();
        // Multiplies the scale the instance already has, so its proportions are kept: (1, 1, 1)
        // becomes (0.5, 0.5, 0.5) with the constructor's badgeScale.
        badge->set_localScale(badge->get_localScale() * badgeScale);
    }
    Checked(statText)->set_text(FormatInt(L::kProgressStatFormat, s->GetInt(mrt::StringNew(L::kBestScoreKey))));
}

// Sets every part that depends on the state on each call, so it can be repeated and needs no
// knowledge of the earlier state.
void ProgressTab::SetSelected(bool selected)
{
    Checked(Checked(tabRendererOwner)->GetComponent<QE::Renderer>())->set_material(selected ? selectedMaterial : normalMaterial);
    Checked(selectedObject)->SetActive(selected);
    Checked(normalObject)->SetActive(!selected);
    QE::Transform* depth = Checked(depthTarget)->get_transform();
    // Only z changes; x and y are read and written back so that the layout stays in place.
    QE::Vector3 at = depth->get_localPosition();
    at.z = selected ? 1.0f : -1.0f;
    depth->set_localPosition(at);
}

// The flag lives with the runtime class and not with a prompt, so all prompts share it. Once
// MarkShown has set it, CanShow stays false for later prompts too.
ProgressPromptStatics& ProgressPrompt::Statics()
{
    return *mrt::StaticFields<ProgressPromptStatics>(mrt::GetClass<ProgressPrompt>());
}

void ProgressPrompt::Start()
{
    AddClick(firstTab, this, "SelectFirst");
    AddClick(secondTab, this, "SelectSecond");
    AddClick(firstAction, this, "Close");
    AddClick(secondAction, this, "ShowAchievements");
    SaveData* store = AppManager::get_MainStore();
    // AddClick has already checked both tabs, so they are used directly from here on.
    firstTab->Setup(store);
    secondTab->Setup(store);
    // Set on the tabs directly and not through Select, so opening the prompt plays no selection
    // sound.
    firstTab->SetSelected(true);
    secondTab->SetSelected(false);
    // Started last, when the texts, badges and selection are in place.
    StartCoroutine(PlaySequence());
}

void ProgressPrompt::Select(ProgressTab* tab)
{
    // Tapping the tab that is already selected does nothing, not even a sound.
    if (QE::Object::op_Equality(tab, selectedTab))
        return;
    PlayInterfaceSound(selectSound);
    selectedTab = tab;
    // Both tabs are compared with the new choice, so the one left behind is switched off without
    // being looked up.
    Checked(firstTab)->SetSelected(QE::Object::op_Equality(firstTab, tab));
    Checked(secondTab)->SetSelected(QE::Object::op_Equality(secondTab, tab));
}

// Besides opening the achievements it returns to the first tab, which plays the selection sound if
// the other tab was selected, and then raises the same flag as Close.
void ProgressPrompt::ShowAchievements()
{
    Checked(SocialService::get_Instance())->ShowAchievements();
    Select(firstTab);
    dismissed = true;
}

void ProgressPrompt::OnDismissed()
{
    // The tabs are buttons as well. The casts give the list a single element type, which the
    // braced list needs.
    for (MenuButton* button : {static_cast<MenuButton*>(firstTab), static_cast<MenuButton*>(secondTab), firstAction,
                               secondAction})
        Checked(button)->set_enabled(false);
}

MRT_CLASS(ProgressTab, Game::MenuButton, GameLiterals::kImage, "", "ProgressTab")
{
    c.Field("tabRendererOwner", &ProgressTab::tabRendererOwner);
    c.Field("selectedMaterial", &ProgressTab::selectedMaterial);
    c.Field("normalMaterial", &ProgressTab::normalMaterial);
    c.Field("selectedObject", &ProgressTab::selectedObject);
    c.Field("normalObject", &ProgressTab::normalObject);
    c.Field("rankText", &ProgressTab::rankText);
    c.Field("badgeParent", &ProgressTab::badgeParent);
    c.Field("badgeScale", &ProgressTab::badgeScale);
    c.Field("balanceText", &ProgressTab::balanceText);
    c.Field("statText", &ProgressTab::statText);
    c.Field("depthTarget", &ProgressTab::depthTarget);
    c.Field("store", &ProgressTab::store);
    c.Method<&ProgressTab::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ProgressTab::Setup>("Setup");
    c.Method<&ProgressTab::get_Store>("get_Store", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ProgressTab::SetSelected>("SetSelected");
}

// SelectFirst, SelectSecond, Close and ShowAchievements are the names Start passes to AddClick;
// renaming one here means changing it there.
MRT_CLASS(ProgressPrompt, Game::TimedPrompt, GameLiterals::kImage, "", "ProgressPrompt")
{
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Field("firstTab", &ProgressPrompt::firstTab);
    c.Field("secondTab", &ProgressPrompt::secondTab);
    c.Field("selectSound", &ProgressPrompt::selectSound);
    c.Field("firstAction", &ProgressPrompt::firstAction);
    c.Field("secondAction", &ProgressPrompt::secondAction);
    c.Field("selectedTab", &ProgressPrompt::selectedTab);
    c.StaticField("shown", &ProgressPromptStatics::shown, mrt::kFieldPrivate);
    c.Method<&ProgressPrompt::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ProgressPrompt::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ProgressPrompt::Select>("Select");
    c.Method<&ProgressPrompt::SelectFirst>("SelectFirst");
    c.Method<&ProgressPrompt::SelectSecond>("SelectSecond");
    c.Method<&ProgressPrompt::Close>("Close");
    c.Method<&ProgressPrompt::ShowAchievements>("ShowAchievements");
    c.Method<&ProgressPrompt::OnShown>("OnShown", kOverride);
    c.Method<&ProgressPrompt::OnDismissed>("OnDismissed", kOverride);
    c.Method<&ProgressPrompt::CanShow>("CanShow", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&ProgressPrompt::MarkShown>("MarkShown", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace Game
