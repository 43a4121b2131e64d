/*
 * Shows one notice at a time and keeps the others in arrival order. Show puts a notice on display
 * and starts a timer, or appends it to the pending list while another is up; the timer calls Next,
 * which passes the oldest pending notice back to Show or closes the panel. The current notice is
 * the busy flag for all of this.
 */
#include "game/frontend/menus/NoticeQueue.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "game/services/SoundAsset.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
[[noreturn]] void RaiseOutOfRange()
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "IndexOutOfRangeException",
                       "Index was outside the bounds of the array.");
}
} // namespace

Notice* Notice::New(mrt::String* text, int32_t iconIndex)
{
    Notice* notice = static_cast<Notice*>(mrt::ObjectNew(mrt::GetClass<Notice>()));
    notice->text = text;
    notice->iconIndex = iconIndex;
    return notice;
}

void NoticeQueue::Constructor()
{
    displayTime = 3.0f;
    pending = NewList<Notice>();
    lastIcon = -1;
}

void NoticeQueue::Show(Notice* notice)
{
    const int32_t icon = Checked(notice)->iconIndex;
    if (icon != -1)
    {
        // The icon indexes both arrays, so it must fit the shorter one: with four renderers and
        // three sounds, 3 is refused. A notice that would only be queued is checked too, so the
        // error reaches the caller and not a later timer call.
        const int64_t renderers = int64_t(Checked(iconRenderers)->Length());
        const int64_t sounds = int64_t(Checked(iconSounds)->Length());
        if (icon < 0 || icon >= renderers || icon >= sounds)
            RaiseOutOfRange();
    }
    if (!Checked(panel)->get_IsShown())
    {
        panel->Show();
        ScoreBanner::set_Suppressed(true);
    }
    if (current != nullptr)
    {
        ListAdd(pending, notice);
        return;
    }

    QE::GameObject* textObject = Checked(labelObject);
    // A notice without text hides the label, but its icon and sound are still handled below.
    if (TextIsNullOrEmpty(notice->text))
        textObject->SetActive(false);
    else
    {
        Checked(label)->set_Text(notice->text);
        QE::Transform* textTransform = textObject->get_transform();
        // A punch cut short can leave the label at another size, so the new one starts again from
        // full scale.
        textTransform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
        textObject->SetActive(true);
        TweenManager::KillAllTweensWithTarget(textTransform);
        TweenManager::To(textTransform, 0.5f, TweenConfig::New()->Scale(0.2f, true)->SetEaseType(EaseType::Punch));
    }

    // An icon already on display is neither switched nor sounded again. Icons 2, 2, -1, 2 in a row
    // play one sound, because -1 leaves the last icon at 2.
    if (icon != -1 && icon != lastIcon)
    {
        if (lastIcon != -1)
            Checked(iconRenderers->Items()[lastIcon])->set_enabled(false);
        Checked(iconRenderers->Items()[icon])->set_enabled(true);
        PlayInterfaceSound(iconSounds->Items()[icon]);
        lastIcon = icon;
    }

    current = notice;
    mrt::String* next = mrt::StringNew(GameLiterals::kNoticeNext);
    // If Next was called by hand, the earlier timer may still be running and would end this notice
    // too soon.
    CancelInvoke(next);
    Invoke(next, displayTime);
}

void NoticeQueue::Next()
{
    // This has to be cleared before Show is called, which would otherwise put the notice back in
    // the queue.
    current = nullptr;
    if (ListCount(pending) == 0)
    {
        Checked(labelObject)->SetActive(false);
        Checked(panel)->Hide();
        ScoreBanner::set_Suppressed(false);
        return;
    }
    Notice* notice = ListAt(pending, 0);
    ListRemoveAt(pending, 0);
    Show(notice);
}

void NoticeQueue::ClearAll()
{
    // With nothing left pending, Next takes its closing branch.
    ListClear(pending);
    Next();
}

void NoticeQueue::OpenPanel()
{
    Checked(panel)->Show();
    // With no current notice, the next Show displays its notice at once and does not queue it.
    current = nullptr;
}

MRT_LIST_INSTANCE(Game::Notice*)

MRT_CLASS(Notice, mrt::Object, GameLiterals::kImage, "", "Notice")
{
    // Hints keep their messages in their prefabs.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("text", &Notice::text);
    c.Field("iconIndex", &Notice::iconIndex);
    c.Method<&Notice::New>("New");
}

MRT_CLASS(NoticeQueue, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "NoticeQueue")
{
    c.Field("panel", &NoticeQueue::panel, mrt::kFieldPublic, kNeeded);
    c.Field("iconRenderers", &NoticeQueue::iconRenderers);
    c.Field("iconSounds", &NoticeQueue::iconSounds);
    c.Field("label", &NoticeQueue::label, mrt::kFieldPublic, kNeeded);
    c.Field("labelObject", &NoticeQueue::labelObject, mrt::kFieldPublic, kNeeded);
    c.Field("displayTime", &NoticeQueue::displayTime);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("current", &NoticeQueue::current, kRunTime);
    c.Field("pending", &NoticeQueue::pending, kRunTime);
    c.Field("lastIcon", &NoticeQueue::lastIcon, kRunTime);
    c.Method<&NoticeQueue::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&NoticeQueue::Show>("Show");
    // Registered under the same constant that Show gives to Invoke.
    c.Method<&NoticeQueue::Next>(GameLiterals::kNoticeNext);
    c.Method<&NoticeQueue::ClearAll>("ClearAll");
    c.Method<&NoticeQueue::OpenPanel>("OpenPanel");
}
} // namespace Game
