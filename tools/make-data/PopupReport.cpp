// The content's report of the title's popups and prompts: a scripted popup's
// start (its instance found), its appearance (it has grown from nothing) and
// its end (its instance gone); each prompt as its panel shows; the save
// notice with its kind; and the rows of the summary's record list once it
// shows. It only reads what the game keeps. Beside it, the content's cue
// that shows the record list while the summary is up.
#include "PopupReport.h"
#include "core/log/LogOutput.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/Popup.h"
#include "game/frontend/menus/RatePrompt.h"
#include "game/frontend/menus/RecordList.h"
#include "game/frontend/menus/SaveNoticeBanner.h"
#include "game/frontend/menus/TimedPrompts.h"
#include "game/gameplay/controller/GameController.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include <string>

namespace QE = QuarnEngine;

namespace Content
{
namespace
{
std::string Utf8(mrt::String* text)
{
    if (text == nullptr)
        return std::string();
    // One UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair is two units and takes
    // four), so ten units reserve 30 bytes and the text always fits. The resize then cuts the
    // string to the bytes really written.
    std::string out(size_t(text->length) * 3, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

using Game::Exists;

template<class T>
T* FindOne()
{
    // The search goes by the managed type of T, and the callers test the answer with Exists before
    // using it.
    return static_cast<T*>(QE::Object::FindObjectOfType(mrt::ClassGetTypeObject(mrt::GetClass<T>())));
}

// Whether the panel of the first component of the class shows.
template<class T>
bool PanelShown()
{
    T* prompt = FindOne<T>();
    return Exists(prompt) && Exists(prompt->panel) && prompt->panel->get_IsShown();
}
} // namespace

void PopupReport::Update()
{
    Game::GameController* controller = Game::GameController::get_Instance();
    if (!Exists(controller))
        return;
    const float now = QE::Time::get_realtimeSinceStartup();
    // The popups and prompts come at the title only.
    if (controller->get_IsAtTitle())
    {
        ReportPopup(now);
        ReportPrompts(now);
    }
    // Runs in every state, so that the list's hiding is noticed too and its next showing is
    // reported anew.
    ReportRecords(now);
}

void PopupReport::ReportPopup(float now)
{
    // A plain null test on purpose: null means no popup is being followed, while a popup whose
    // instance has gone still leaves a pointer here, which is how its end is noticed below.
    if (popup == nullptr)
    {
        Game::Popup* found = FindOne<Game::Popup>();
        if (!Exists(found))
            return;
        popup = found;
        // The name is kept now because the instance can no longer be asked for it when the end is
        // printed. It comes from the object's own class, so a class derived from Popup reports
        // under its own name.
        popupName = mrt::StringNew(found->klass->name);
        popupAppeared = false;
        PrintConsole("Report: popup %s started at %.2f s\n", Utf8(popupName).c_str(), now);
    }
    auto* shown = static_cast<Game::Popup*>(popup);
    if (!Exists(shown))
    {
        PrintConsole("Report: popup %s ended at %.2f s\n", Utf8(popupName).c_str(), now);
        // Forgetting the popup lets the next update look for another one.
        popup = nullptr;
        return;
    }
    // This is also reached in the update that found the popup, so one already grown prints its
    // start and its appearance with the same time.
    if (!popupAppeared && shown->get_transform()->get_localScale().x > 0.0f)
    {
        popupAppeared = true;
        PrintConsole("Report: popup %s appeared at %.2f s\n", Utf8(popupName).c_str(), now);
    }
}

void PopupReport::ReportPrompts(float now)
{
    Game::SaveNoticeBanner* banner = FindOne<Game::SaveNoticeBanner>();
    const bool bannerShown = Exists(banner) && Exists(banner->Panel) && banner->Panel->get_IsShown();
    // The order here fixes both the name below and the bit in promptsShown: index k uses names[k]
    // and bit 1 << k, and the save notice must stay at index 4 for the test in the loop.
    const bool shown[] = {PanelShown<Game::RatePrompt>(), PanelShown<Game::NoticePrompt>(),
                          PanelShown<Game::SignInPrompt>(), PanelShown<Game::TimedPrompt>(), bannerShown};
    const char* const names[] = {"rate prompt", "notice prompt", "sign-in prompt", "timed prompt", "save notice"};
    for (int32_t k = 0; k < int32_t(std::size(shown)); ++k)
    {
        const bool before = (promptsShown & (1 << k)) != 0;
        if (shown[k] && !before)
        {
            // shown[4] is true only when the banner exists, so reading Success here needs no
            // further check.
            if (k == 4)
                PrintConsole("Report: %s (%s) shown at %.2f s\n", names[k], banner->Success ? "found" : "merged", now);
            else
                PrintConsole("Report: %s shown at %.2f s\n", names[k], now);
        }
        // With the rate prompt up the mask is 1; the save notice showing makes it 1 | 16 = 17, and
        // the rate prompt hiding leaves 17 & ~1 = 16. A cleared bit lets the same prompt be
        // reported again.
        promptsShown = shown[k] ? promptsShown | (1 << k) : promptsShown & ~(1 << k);
    }
}

void PopupReport::ReportRecords(float now)
{
    Game::RecordList* list = Game::RecordList::get_Instance();
    const bool shownNow = Exists(list) && Exists(list->Panel) && list->Panel->get_IsShown();
    if (shownNow && !recordsShown)
    {
        std::string rows;
        // The rows are read once, in the update that first sees the panel, so later changes to
        // them are not printed.
        for (int32_t i = 0; i < Game::ListCount(list->Rows); ++i)
            if (Game::RecordRow* row = Game::ListAt(list->Rows, i); Exists(row))
                rows += " [" + Utf8(row->ValueLabel->get_Text()) + " " + Utf8(row->NameLabel->get_Text()) + "]";
        // Each row brings its own leading space, hence none before the %s.
        PrintConsole("Report: records%s at %.2f s\n", rows.empty() ? " none" : rows.c_str(), now);
    }
    recordsShown = shownNow;
}

void RecordListCue::Start()
{
    Game::GameController* controller = Game::GameController::get_Instance();
    // The flag keeps a second Start from adding the handler twice.
    if (!Exists(controller) || subscribed)
        return;
    subscribed = true;
    // Found by name and parameter count, so both must agree with the method registered for this
    // class below.
    const mrt::MethodInfo* method = Game::RequiredMethod(mrt::GetClass<RecordListCue>(), "OnStateChanged", 1);
    controller->add_StateChanged(static_cast<Game::GameStateChangedHandler*>(
        mrt::DelegateNew(mrt::GetClass<Game::GameStateChangedHandler>(), this, method)));
}

void RecordListCue::OnStateChanged(int32_t state)
{
    Game::RecordList* list = Game::RecordList::get_Instance();
    if (!Exists(list))
        return;
    if (state == Game::GameController::kStateSummary)
        list->Show();
    else if (list->get_IsShown())
        list->Hide();
}

MRT_CLASS(PopupReport, QE::MonoBehaviour, GameLiterals::kImage, "", "PopupReport")
{
    // These fields only remember what was seen during a run, so they are kept out of the
    // serialized content.
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("popup", &PopupReport::popup, kRunTime);
    c.Field("popupName", &PopupReport::popupName, kRunTime);
    c.Field("popupAppeared", &PopupReport::popupAppeared, kRunTime);
    c.Field("promptsShown", &PopupReport::promptsShown, kRunTime);
    c.Field("recordsShown", &PopupReport::recordsShown, kRunTime);
    c.Method<&PopupReport::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(RecordListCue, QE::MonoBehaviour, GameLiterals::kImage, "", "RecordListCue")
{
    c.Field("subscribed", &RecordListCue::subscribed, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&RecordListCue::Start>("Start", mrt::kMethodPrivate);
    // Start looks this name up to build its delegate; renaming it here means renaming it there.
    c.Method<&RecordListCue::OnStateChanged>("OnStateChanged", mrt::kMethodPrivate);
}
} // namespace Content
