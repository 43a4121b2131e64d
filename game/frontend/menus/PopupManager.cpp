/*
 * Picks which automatic popup comes next and runs the page viewer. CheckPopups tries the
 * candidates in order; ScheduleKind leads to a delayed Open, while the others instantiate a prefab
 * or show an ad. Open fills CurrentPages through BuildPages, and ShowPage then clamps Page, writes
 * the seen mark and sets the buttons. IsAutomatic is the shared result: CheckPopups clears it,
 * whatever starts sets it, and CloseViewer and Popup::End read it to decide whether the title
 * returns. Delayed steps are invoked by method name, so those names must match the registration at
 * the end.
 */
#include "game/frontend/menus/PopupManager.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuActionButtons.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/Popup.h"
#include "game/frontend/menus/RatePrompt.h"
#include "game/frontend/menus/TimedPrompts.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/menus/TitleMenuLiterals.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/FileStore.h"
#include "game/services/GameLog.h"
#include "game/services/GameResourceManager.h"
#include "game/services/InterstitialAdManager.h"
#include "game/services/ItemManager.h"
#include "game/services/RankManager.h"
#include "platform/runtime/MrtCollation.h"
#include <algorithm>
#include <cmath>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
mrt::String* Literal(const char* utf8) { return mrt::StringNew(utf8); }
mrt::String* Decimal(int64_t value) { return mrt::StringNew(std::to_string(value).c_str()); }
// A group without a page array counts as having no pages, which lets callers loop without their
// own null check.
int32_t LengthOf(mrt::ArrayOf<mrt::String*>* pages) { return pages != nullptr ? int32_t(pages->Length()) : 0; }
} // namespace

PopupManagerStatics& PopupManager::Statics()
{
    return *mrt::StaticFields<PopupManagerStatics>(mrt::GetClass<PopupManager>());
}

void PopupManager::Constructor()
{
    DotSpacing = 1.0f;
    ScheduleDelay = 5.0f;
    // Both lists exist from construction on, so page groups can be added before the viewer has
    // ever been opened.
    CurrentPages = NewList<mrt::String>();
    ExtraGroups = NewList<PopupPageGroup>();
}

void PopupManager::Awake()
{
    Statics().Instance = this;
    // The pool is sized once, from the configured groups alone: groups of 3 and 4 pages give 7
    // dots. Groups added later through AddPageGroup do not enlarge it, which is why BuildPages and
    // ShowPage limit themselves to its length.
    int32_t count = 0;
    for (int64_t i = 0; PageGroups != nullptr && i < int64_t(PageGroups->Length()); ++i)
        if (PopupPageGroup* group = PageGroups->Items()[i])
            count += LengthOf(group->Pages);
    // Without a dot prefab the row stays empty.
    if (!Exists(PageDotPrefab))
        count = 0;
    PageDots = mrt::ArrayNewOf<PageDotButton*>(mrt::GetClass<PageDotButton>(), count);
    QE::Transform* own = get_transform();
    for (int32_t i = 0; i < count; ++i)
    {
        PageDotButton* dot = QE::Object::Instantiate(PageDotPrefab);
        Checked(dot)->get_transform()->set_parent(own);
        PageDots->Items()[i] = dot;
    }
    if (Exists(CloseButton))
        CloseButton->onClick = BoundDelegate<PanelCallback>(this, "CloseViewer", 0);
}

// The key is the prefix plus the kind's name, or plus its number when the name table has no entry,
// as for -1. Seen marks are looked up under these strings, so changing a prefix or a name makes
// kinds already read count as unseen.
mrt::String* PopupManager::GetSeenKey(int32_t kind)
{
    std::string key = L::kPopupSeenPrefix;
    if (kind >= 0 && kind < int32_t(std::size(L::kPopupKindNames)))
        key += L::kPopupKindNames[kind];
    else
        key += std::to_string(kind);
    return mrt::StringNew(key.c_str());
}

// Only the presence of the key counts, not its value; ShowPage writes 1.
bool PopupManager::IsSeen(int32_t kind) { return AppManager::HasKey(GetSeenKey(kind)); }

void PopupManager::OpenAll()
{
    CurrentKind = kArchive;
    IsAutomatic = false;
    Open();
}

void PopupManager::OpenKind(int32_t kind)
{
    CurrentKind = kind;
    IsAutomatic = false;
    Open();
}

// The first extra group of the same kind wins over later ones and replaces the configured pages
// entirely. Callers walk PageGroups and pass a group that is not null, so an extra group takes
// effect only where a configured group of its kind exists.
mrt::ArrayOf<mrt::String*>* PopupManager::PagesOf(PopupPageGroup* group)
{
    for (int32_t i = 0; i < ListCount(ExtraGroups); ++i)
        if (PopupPageGroup* extra = ListAt(ExtraGroups, i); extra != nullptr && extra->Kind == group->Kind)
            return extra->Pages;
    return group->Pages;
}

bool PopupManager::CanOpen(int32_t kind)
{
    int32_t pages = 0;
    for (int64_t i = 0; PageGroups != nullptr && i < int64_t(PageGroups->Length()); ++i)
    {
        PopupPageGroup* group = PageGroups->Items()[i];
        // The archive adds up its own group and those of kinds already seen: 2 own pages and a
        // seen kind with 3 give 5. BuildPages applies the same condition; the two must stay alike,
        // or a kind could pass here and then open without pages.
        if (group != nullptr && (group->Kind == kind || (kind == kArchive && IsSeen(group->Kind))))
            pages += LengthOf(PagesOf(group));
    }
    // BuildPages indexes KindTitles with the kind without checking the range, and relies on this
    // test.
    const bool titled = kind >= 0 && KindTitles != nullptr && kind < int32_t(KindTitles->Length());
    if (pages > 0 && titled)
        return true;
    // Kind 3 gets bit 8. A kind outside 0 to 31 gets 0, which never matches, so its refusal is
    // logged each time.
    const int32_t bit = kind >= 0 && kind < 32 ? 1 << kind : 0;
    if ((RefusedKinds & bit) == 0)
        LogWarning(std::string(L::kPopupKindUnusable) + std::to_string(kind));
    RefusedKinds |= bit;
    return false;
}

void PopupManager::Open()
{
    if (!CanOpen(CurrentKind))
    {
        // Nothing shows, so nothing automatic is pending.
        IsAutomatic = false;
        return;
    }
    QE::GameObject* own = get_gameObject();
    // The controller's own object may have been switched off; it is made active before the panel
    // is shown.
    if (!own->get_activeInHierarchy())
        own->SetActive(true);
    Checked(Panel)->Show();
    // An automatic opening hides the close button, so the player has to reach the last page before
    // ShowCloseButton brings it back.
    if (IsAutomatic)
        MenuSteps::SetActiveIfAny(Exists(CloseButton) ? CloseButton->get_gameObject() : nullptr, false);
    else if (GameController* controller = GameController::get_Instance(); Exists(controller))
        controller->HideTitlePanels();
    // Reset per opening, so that reaching the last page again runs the seen mark and
    // OnLastPageReached once more.
    LastPageReached = false;
    // A page reopened before the last closing's release keeps its picture.
    CancelInvoke(Literal(L::kPopupReleasePageMethod));
    // The list has to be filled first, because ShowPage clamps Page against it. Page itself is not
    // reset here, so a page set while the viewer was closed is where it opens.
    BuildPages(CurrentKind);
    ShowPage();
}

void PopupManager::ReleasePage() { GameResourceManager::ReleaseMaterialTexture(PageRenderer); }

bool PopupManager::ScheduleKind(int32_t kind)
{
    if (IsSeen(kind) || !CanOpen(kind))
        return false;
    // Set when the opening is scheduled, not when it happens, so that get_IsShowing already
    // answers true during the wait and Popup::End leaves the title closed.
    IsAutomatic = true;
    // The delayed Open takes no argument and reads the kind from here.
    CurrentKind = kind;
    mrt::String* open = Literal(L::kPopupOpenMethod);
    // Keeps at most one opening pending; without it an earlier schedule would open the viewer a
    // second time.
    CancelInvoke(open);
    GameController* controller = GameController::get_Instance();
    const bool pastIntro = Exists(controller) && controller->get_State() > GameController::kStateTitleIntro;
    // Past the title intro, the wait equals the panel's hide time, so a viewer that is just
    // closing can slide away before it shows again. Earlier than that, the configured delay
    // applies, 5 s by default.
    Invoke(open, pastIntro ? Checked(Panel)->HideDuration : ScheduleDelay);
    return true;
}

void PopupManager::BuildPages(int32_t kind)
{
    if (Exists(TitleText))
        TitleText->set_Text(Checked(KindTitles)->Items()[kind]);
    ClearPages();
    // Pages are appended in the order of PageGroups, so the archive's reading order is the order
    // of that array.
    for (int64_t i = 0; PageGroups != nullptr && i < int64_t(PageGroups->Length()); ++i)
    {
        PopupPageGroup* group = PageGroups->Items()[i];
        if (group == nullptr || !(group->Kind == kind || (kind == kArchive && IsSeen(group->Kind))))
            continue;
        mrt::ArrayOf<mrt::String*>* pages = PagesOf(group);
        for (int32_t p = 0; p < LengthOf(pages); ++p)
            ListAdd(CurrentPages, pages->Items()[p]);
    }
    // The row shows at most as many dots as the pool holds.
    const int32_t n = ListCount(CurrentPages);
    const int32_t pool = PageDots != nullptr ? int32_t(PageDots->Length()) : 0;
    // A single page needs no dots. The pool can be smaller than the page count when extra groups
    // bring more pages than were configured.
    const int32_t shown = n >= 2 ? std::min(n, pool) : 0;
    // Centres the row on DotRowPosition.x: four pages with a spacing of 1 start at -1.5 and end at
    // +1.5 from it.
    float x = DotRowPosition.x + DotSpacing * float(n - 1) * -0.5f;
    for (int32_t i = 0; i < pool; ++i)
    {
        PageDotButton* dot = Checked(PageDots->Items()[i]);
        // Dots beyond the shown count may still be on from a longer kind opened before, so they
        // are switched off.
        if (i >= shown)
        {
            dot->get_gameObject()->SetActive(false);
            continue;
        }
        dot->get_transform()->set_localPosition(QE::Vector3(x, DotRowPosition.y, DotRowPosition.z));
        dot->set_PageIndex(i);
        dot->get_gameObject()->SetActive(true);
        x += DotSpacing;
    }
}

void PopupManager::ClearPages() { ListClear(Checked(CurrentPages)); }

void PopupManager::ShowPage()
{
    const int32_t n = ListCount(CurrentPages);
    // Leaving early also keeps the clamp below from working with an upper limit of -1.
    if (n == 0)
        return;
    // The stepping methods rely on this clamp: PreviousPage on page 0 gives -1 and lands on 0
    // again, and with 5 pages a Page of 5 becomes 4.
    Page = std::min(std::max(Page, 0), n - 1);
    GameResourceManager::SetMaterialTexture(PageRenderer, ListAt(CurrentPages, Page));
    if (n >= 2)
        for (int32_t i = 0; PageDots != nullptr && i < std::min(n, int32_t(PageDots->Length())); ++i)
            Checked(PageDots->Items()[i])->SetCurrent(i == Page);
    // Valid only after the clamp. A kind with a single page is on its last page at once and is
    // therefore marked seen as soon as it opens.
    const bool last = get_IsLastPage();
    if (last && !LastPageReached)
    {
        // Limits the block to one run per opening, however often the player pages back and forth.
        LastPageReached = true;
        AppManager::SetInt(GetSeenKey(CurrentKind), 1);
        OnLastPageReached();
    }
    // In an automatic opening the way back stays hidden until the last page has been reached. With
    // 3 pages, page 1 shows no previous button on the way forward, page 2 shows it, and page 1
    // then keeps it. The flag is updated above, so the last page itself already counts.
    if (Exists(PreviousButton))
        PreviousButton->get_gameObject()->SetActive(Page >= 1 && (!IsAutomatic || LastPageReached));
    if (Exists(NextButton))
        NextButton->get_gameObject()->SetActive(!last);
}

void PopupManager::OnLastPageReached()
{
    // The automatic archive hands over to the follow-up panels and gets no close button from here;
    // in other cases the button arrives after a second.
    if (CurrentKind == kArchive && IsAutomatic)
    {
        Checked(GameController::get_Instance())->ShowTitleFollowUpPanels();
        return;
    }
    Invoke(Literal(L::kPopupShowCloseMethod), 1.0f);
}

void PopupManager::ShowCloseButton()
{
    QE::GameObject* object = Checked(CloseButton)->get_gameObject();
    // The delayed call also comes when the button is already visible; returning here avoids a
    // second punch and sound.
    if (object->get_activeInHierarchy())
        return;
    object->SetActive(true);
    QE::Transform* transform = CloseButton->get_transform();
    // Puts the scale back to full size first, so the relative punch starts from the same size each
    // time.
    transform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    TweenManager::To(transform, 0.5f, TweenConfig::New()->Scale(0.5f, true)->SetEaseType(EaseType::Punch));
    PlayInterfaceSound(CloseButtonSound);
}

void PopupManager::NextPage()
{
    ++Page;
    ShowPage();
}

void PopupManager::PreviousPage()
{
    --Page;
    ShowPage();
}

void PopupManager::SetPage(int32_t page)
{
    // With 5 pages, 9 is stored as 5 and shown as page 4 once ShowPage clamps it. The limit comes
    // from the list built by the latest opening.
    Page = std::clamp(page, 0, ListCount(CurrentPages));
    if (get_IsOpen())
        ShowPage();
}

// With an empty list the limit is -1, so a Page of 0 counts as last and get_ForwardButton answers
// with the close button.
bool PopupManager::get_IsLastPage() { return Page >= ListCount(CurrentPages) - 1; }

MenuButton* PopupManager::get_ForwardButton() { return get_IsLastPage() ? CloseButton : NextButton; }

bool PopupManager::get_IsOpen() { return Checked(Panel)->get_IsShown(); }

mrt::String* PopupManager::get_LastPopupId()
{
    if (NewsPopups == nullptr || NewsPopups->Length() == 0)
        return Literal(L::kEmptyPopupId);
    return Checked(NewsPopups->Items()[NewsPopups->Length() - 1])->Id;
}

// Takes effect the next time pages are built; a viewer that is already open keeps the list it has.
void PopupManager::AddPageGroup(PopupPageGroup* group) { ListAdd(Checked(ExtraGroups), group); }

void PopupManager::RemovePageGroup(PopupPageGroup* group)
{
    const int32_t index = ListIndexOf(Checked(ExtraGroups), group);
    if (index >= 0)
        ListRemoveAt(ExtraGroups, index);
}

void PopupManager::CloseViewer()
{
    // Makes a call on a closed viewer do nothing, so Refresh can be used without asking first.
    if (!get_IsOpen())
        return;
    // CheckPopups clears IsAutomatic and may schedule another kind, so the flag tested below then
    // says whether something follows. For the archive the check is skipped and the flag keeps the
    // value of the opening: one made by the user brings the title back, an automatic one leaves
    // the screen to the follow-up panels.
    if (CurrentKind != kArchive)
        CheckPopups();
    Panel->Hide();
    // The page's picture goes once the panel has slid away: released as the
    // panel starts to move, it would leave an empty white box on it.
    Invoke(Literal(L::kPopupReleasePageMethod), Panel->HideDuration);
    if (IsAutomatic)
        return;
    Checked(GameController::get_Instance())->RestoreTitle();
}

// Starts the first popup whose id sorts after the stored one: with "b" stored and the ids "a",
// "b", "c", it is "c". The array therefore has to be in ascending id order; were "c" placed before
// "b", showing "c" would store it and "b" would be passed over from then on.
bool PopupManager::TryNewsPopup()
{
    mrt::String* key = Literal(L::kLastPopupKey);
    mrt::String* stored = AppManager::GetString(key);
    if (stored == nullptr)
        stored = Literal("");
    for (int64_t i = 0; NewsPopups != nullptr && i < int64_t(NewsPopups->Length()); ++i)
    {
        Popup* popup = NewsPopups->Items()[i];
        if (!Exists(popup) || mrt::corlib::StringCompare(stored, popup->Id) >= 0)
            continue;
        IsAutomatic = true;
        QE::Object::Instantiate(popup);
        // The popup counts as seen at once, but its mark reaches the save only
        // when it ends or pays what it gives: a session ended while a gift is
        // on screen shows the gift again at the next launch.
        AppManager::HoldStringInSaves(key);
        // Set after the hold, so the new id is already covered when it is written. Popup::End
        // lifts the hold before it saves.
        AppManager::SetString(key, popup->Id);
        // Rounded down to whole thousands for the event: 12345 is reported as 12000, and 999 as 0.
        const int64_t coins = int64_t(std::floor(double(AppManager::get_Coins()) / 1000.0)) * 1000;
        AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), Literal(L::kNewsPopupEvent),
                                      Literal(L::kNewsPopupIdKey), popup->Id, Literal(L::kRoundedCoinsKey),
                                      Decimal(coins), Literal(L::kPlayerRankKey), Decimal(RankManager::CurrentRank()));
        return true;
    }
    return false;
}

// Acts when the number of loaded stores has grown past the count handled last. The notice itself
// appears only the first time, while the stored count is 0; later growth is just logged and
// stored. The result is true in both cases, so CheckPopups goes no further in that call.
bool PopupManager::TryCloudNotice()
{
    FileStore* files = FileStore::get_Instance();
    mrt::String* key = Literal(L::kPopupCloudCountKey);
    const int32_t stored = AppManager::GetInt(key);
    const int32_t count = AppManager::get_LoadedStoreCount();
    // Without a file store there is no cloud to ask.
    if (!Exists(files) || stored >= count || !FileStore::CallIsCloudAvailable(files))
        return false;
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), Literal(L::kCloudStoresEvent),
                                  Literal(L::kCloudStoresKey), Decimal(int64_t(count) + 1));
    if (stored == 0 && Exists(CloudNoticePrefab))
    {
        IsAutomatic = true;
        QE::Object::Instantiate(CloudNoticePrefab);
    }
    // Storing the count makes the next check fail until the number grows again, and it is saved
    // straight away, so a restart does not repeat the notice.
    AppManager::SetInt(key, count);
    AppManager::SaveIfDirty();
    return true;
}

bool PopupManager::TryDuePrompt()
{
    // ShouldShow is asked of the prefab itself, before an instance exists, so its answer cannot
    // depend on anything an instance sets up.
    if (!Exists(DuePromptPrefab) || !DuePromptPrefab->ShouldShow())
        return false;
    IsAutomatic = true;
    QE::Object::Instantiate(DuePromptPrefab);
    return true;
}

bool PopupManager::TryUnlockedKind(const char* groupName, int32_t kind)
{
    ItemManager* items = ItemManager::get_Instance();
    // A missing group skips its check.
    ItemGroup* group = Exists(items) ? items->FindGroup(Literal(groupName)) : nullptr;
    // One unlocked item is not enough; the second makes the kind due. ScheduleKind stands last
    // because it changes state, and it still refuses a kind that was already seen.
    return group != nullptr && group->CountUnlocked() >= 2 && ScheduleKind(kind);
}

void PopupManager::ShowTapSeen()
{
    // IsAutomatic is already true while an opening is merely scheduled, which is why the next test
    // looks for something really on screen.
    if (!IsAutomatic || !Exists(CloseButton))
        return;
    // Scheduled but not yet up, nothing shows the tap was meant for it.
    if (!get_IsOpen() &&
        !Exists(QuarnEngine::Object::FindObjectOfType(mrt::ClassGetTypeObject(mrt::GetClass<Popup>()))))
        return;
    PlayInterfaceSound(CloseButton->clickSound);
}

void PopupManager::CheckPopups()
{
    IsAutomatic = false;
    // The order of the terms is the priority, and evaluation stops at the first one that returns
    // true, so at most one thing starts per call. Moving a term changes what the player sees
    // first.
    if (ScheduleKind(kArchive) || TryNewsPopup() || TryCloudNotice() ||
        TryUnlockedKind(L::kWorldsGroupName, kWorlds) || TryUnlockedKind(L::kCharactersGroupName, kCharacters) ||
        TryDuePrompt())
        return;
    // Reached only when nothing else was due. A shown ad counts as automatic too, so callers do
    // not bring the title back underneath it.
    if (InterstitialAdManager* ads = InterstitialAdManager::get_Instance(); Exists(ads) && ads->TryShowInterstitial())
        IsAutomatic = true;
}

MRT_LIST_INSTANCE(Game::PopupPageGroup*)

MRT_CLASS(PopupPageGroup, mrt::Object, GameLiterals::kImage, "", "PopupManager/PopupPageGroup")
{
    // Marked serializable because the PageGroups setting of PopupManager is made of these groups.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Owner", &PopupPageGroup::Owner);
    c.Field("Kind", &PopupPageGroup::Kind);
    c.Field("Pages", &PopupPageGroup::Pages);
}


MRT_CLASS(PopupManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PopupManager")
{
    // Separates run-time state, private and not serialized, from the settings, which are
    // registered without it. A new field that must not be stored with the component needs this
    // flag.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("TitleText", &PopupManager::TitleText);
    c.Field("KindTitles", &PopupManager::KindTitles);
    c.Field("PageRenderer", &PopupManager::PageRenderer, mrt::kFieldPublic, kNeeded);
    c.Field("PageGroups", &PopupManager::PageGroups);
    c.Field("PreviousButton", &PopupManager::PreviousButton);
    c.Field("NextButton", &PopupManager::NextButton);
    c.Field("CloseButton", &PopupManager::CloseButton, mrt::kFieldPublic, kNeeded);
    c.Field("CloseButtonSound", &PopupManager::CloseButtonSound);
    c.Field("Panel", &PopupManager::Panel, mrt::kFieldPublic, kNeeded);
    c.Field("PageDotPrefab", &PopupManager::PageDotPrefab);
    c.Field("DotRowPosition", &PopupManager::DotRowPosition);
    c.Field("DotSpacing", &PopupManager::DotSpacing);
    c.Field("ScheduleDelay", &PopupManager::ScheduleDelay);
    c.Field("NewsPopups", &PopupManager::NewsPopups);
    c.Field("DuePromptPrefab", &PopupManager::DuePromptPrefab);
    c.Field("CloudNoticePrefab", &PopupManager::CloudNoticePrefab);
    c.Field("ExtraGroups", &PopupManager::ExtraGroups, kState);
    c.Field("CurrentPages", &PopupManager::CurrentPages, kState);
    c.Field("Page", &PopupManager::Page, kState);
    c.Field("PageDots", &PopupManager::PageDots, kState);
    c.Field("LastPageReached", &PopupManager::LastPageReached, kState);
    c.Field("IsAutomatic", &PopupManager::IsAutomatic, kState);
    c.Field("CurrentKind", &PopupManager::CurrentKind, kState);
    c.Field("RefusedKinds", &PopupManager::RefusedKinds, kState);
    c.StaticField("Instance", &PopupManagerStatics::Instance);
    c.Method<&PopupManager::Constructor>(".ctor", kGetter);
    c.Method<&PopupManager::get_Instance>("get_Instance", kGetter);
    c.Method<&PopupManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&PopupManager::OpenAll>("OpenAll");
    c.Method<&PopupManager::OpenKind>("OpenKind");
    // Registered under the same literal that ScheduleKind passes to Invoke and CancelInvoke.
    // ShowCloseButton and ReleasePage below share their literals with their callers in the same
    // way; a name changed on one side alone would break the delayed call.
    c.Method<&PopupManager::Open>(GameLiterals::kPopupOpenMethod);
    c.Method<&PopupManager::ScheduleKind>("ScheduleKind");
    c.Method<&PopupManager::CheckPopups>("CheckPopups");
    c.Method<&PopupManager::Refresh>("Refresh");
    // Awake binds the close button to this method by the plain text "CloseViewer", so the two
    // strings have to stay equal.
    c.Method<&PopupManager::CloseViewer>("CloseViewer");
    c.Method<&PopupManager::ShowPage>("ShowPage");
    c.Method<&PopupManager::NextPage>("NextPage");
    c.Method<&PopupManager::PreviousPage>("PreviousPage");
    c.Method<&PopupManager::SetPage>("SetPage");
    c.Method<&PopupManager::get_Page>("get_Page", kGetter);
    c.Method<&PopupManager::BuildPages>("BuildPages");
    c.Method<&PopupManager::ClearPages>("ClearPages");
    c.Method<&PopupManager::ClearPageList>("ClearPageList");
    c.Method<&PopupManager::OnLastPageReached>("OnLastPageReached");
    c.Method<&PopupManager::ShowCloseButton>(GameLiterals::kPopupShowCloseMethod);
    c.Method<&PopupManager::ReleasePage>(GameLiterals::kPopupReleasePageMethod);
    c.Method<&PopupManager::get_IsLastPage>("get_IsLastPage", kGetter);
    c.Method<&PopupManager::get_ForwardButton>("get_ForwardButton", kGetter);
    c.Method<&PopupManager::get_IsOpen>("get_IsOpen", kGetter);
    c.Method<&PopupManager::get_IsShowing>("get_IsShowing", kGetter);
    c.Method<&PopupManager::get_LastPopupId>("get_LastPopupId", kGetter);
    c.Method<&PopupManager::AddPageGroup>("AddPageGroup");
    c.Method<&PopupManager::RemovePageGroup>("RemovePageGroup");
    c.Method<&PopupManager::GetSeenKey>("GetSeenKey", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&PopupManager::IsSeen>("IsSeen", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace Game
