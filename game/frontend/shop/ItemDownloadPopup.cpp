/*
 * Drives a dialog that downloads an item's content, shows the progress and reports one result.
 * SetContent schedules BeginDownload, whose answer either closes the dialog with the failure or
 * leads on to LoadContent, and the load's answer goes straight to Close. Finished and Closed tie
 * these steps together: they stop the progress display and keep late answers from bringing the
 * button back.
 */
#include "game/frontend/shop/ItemDownloadPopup.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AssetPackRegistry.h"
#include "game/services/GameResourceManager.h"
#include "platform/runtime/MrtFormat.h"
#include <algorithm>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

void ItemDownloadPopup::Open()
{
    MenuButton* button = Checked(ActionButton);
    button->get_gameObject()->SetActive(false);
    // Combined with the handlers already on the button, not put in their place; each further Open
    // would add this one again.
    button->onClick = PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(this, "OnActionPressed", 0));
    // Input focus is taken here and given back in Close, so the two must stay paired.
    if (GameController* controller = GameController::get_Instance())
        controller->SetInputFocus(true);
    if (QE::Object::op_Implicit(Panel))
        Panel->Show();
}

void ItemDownloadPopup::SetContent(Item* item)
{
    // Stored before the scheduling below, since BeginDownload and LoadContent both read it later.
    Content = item;
    if (QE::Object::op_Implicit(PictureRenderer) && item != nullptr && item->TextureName != nullptr)
        GameResourceManager::SetMaterialTexture(PictureRenderer, item->TextureName);
    // The download waits until the panel's show time has passed; without a panel the delay is
    // zero. The method is found by its name, so the string must match its registration.
    Invoke(mrt::StringNew("BeginDownload"), QE::Object::op_Implicit(Panel) ? Panel->ShowDuration : 0.0f);
}

void ItemDownloadPopup::BeginDownload()
{
    Checked(Content)->DownloadContent(BoundDelegate<ContentCallback>(this, "OnDownloadFinished", 2));
    // A download answered at once has closed the dialog or hidden the button.
    if (!Closed && !Finished)
        Checked(ActionButton)->get_gameObject()->SetActive(true);
}

void ItemDownloadPopup::OnDownloadFinished(bool success, mrt::String* message)
{
    if (!success)
    {
        Close(false, message);
        return;
    }
    // From here Update leaves the labels and steps alone; otherwise it could write progress over
    // the cleared text.
    Finished = true;
    Checked(TitleLabel)->set_Text(mrt::StringNew(L::kShopDownloadFinishedText));
    Checked(ProgressLabel)->set_text(mrt::StringNew(""));
    Checked(ActionButton)->get_gameObject()->SetActive(false);
    // Loading is put off by about one frame instead of running inside the download's callback,
    // which gives the finished text a chance to be drawn.
    Invoke(mrt::StringNew("LoadContent"), QE::Time::get_deltaTime());
}

void ItemDownloadPopup::LoadContent()
{
    Checked(Content)->LoadContent(BoundDelegate<ContentCallback>(this, "Close", 2));
}

void ItemDownloadPopup::Close(bool success, mrt::String* message)
{
    // Close can be reached from a failed download and from the load's answer; only the first call
    // hides the panel and reports.
    if (Closed)
        return;
    // Set before the calls below, so a result callback that closes the dialog again returns at
    // once.
    Closed = true;
    if (QE::Object::op_Implicit(Panel))
        Panel->Hide();
    if (GameController* controller = GameController::get_Instance())
        controller->SetInputFocus(false);
    if (ResultCallback != nullptr)
        ResultCallback->Invoke(success, message);
}

// Gives the index of the one step to light, or -1 when there are no steps. That test comes first
// because the clamp needs an upper bound of at least 0.
int32_t ItemDownloadPopup::SegmentFor(int32_t progress, int32_t total, int32_t count)
{
    if (count <= 0)
        return -1;
    // A total of nothing lights the first segment.
    if (total <= 0)
        return 0;
    // With 5 steps, 50 of 100 gives 0.5 * 4 = 2, while 99 of 100 gives 3.96 and so 3: the last
    // step lights only when the total is reached.
    int32_t k = int32_t(std::floor(float(progress) / float(total) * float(count - 1)));
    // Progress beyond the total stays on the last step: 150 of 100 gives 6, held to 4.
    return std::clamp(k, 0, count - 1);
}

void ItemDownloadPopup::Update()
{
    if (Finished || Closed)
        return;
    // Progress is read from the registry's current download, not from Content; with none running
    // the display keeps its last state.
    AssetPack* pack = AssetPackRegistry::get_CurrentDownload();
    if (pack == nullptr)
        return;
    // The scaling serves the text alone; the steps below are worked out from the raw counts.
    float done = float(pack->get_Progress()) * 9.536743e-7f;
    float total = float(pack->get_ProgressTotal()) * 9.536743e-7f;
    if (QE::Object::op_Implicit(ProgressLabel))
        ProgressLabel->set_text(mrt::StringFormat2(mrt::StringNew(L::kShopDownloadProgressFormat),
                                                   mrt::Box(mrt::GetClass<float>(), &done),
                                                   mrt::Box(mrt::GetClass<float>(), &total)));
    // A missing array counts as no steps, so the loop below does not run.
    int32_t count = ProgressSteps != nullptr ? int32_t(ProgressSteps->Length()) : 0;
    int32_t lit = SegmentFor(pack->get_Progress(), pack->get_ProgressTotal(), count);
    // Each step is set on every update, so the one lit before goes dark without being remembered;
    // empty entries are skipped.
    for (int32_t i = 0; i < count; ++i)
        if (QE::GameObject* step = ProgressSteps->Items()[i]; QE::Object::op_Implicit(step))
            step->SetActive(i == lit);
}

void ItemDownloadPopup::ReleasePicture()
{
    if (QE::Object::op_Implicit(PictureRenderer))
        GameResourceManager::ClearMaterialTexture(PictureRenderer->get_material());
}

// Static, so it needs no open dialog; it touches neither Closed nor the panel itself.
void ItemDownloadPopup::CancelDownloads() { AssetPackRegistry::CancelDownload(); }

MRT_CLASS(ItemDownloadPopup, QE::MonoBehaviour, GameLiterals::kImage, "", "ItemDownloadPopup")
{
    c.Field("Panel", &ItemDownloadPopup::Panel);
    c.Field("TitleLabel", &ItemDownloadPopup::TitleLabel, mrt::kFieldPublic, kNeeded);
    c.Field("PictureRenderer", &ItemDownloadPopup::PictureRenderer);
    c.Field("ProgressLabel", &ItemDownloadPopup::ProgressLabel);
    c.Field("ProgressSteps", &ItemDownloadPopup::ProgressSteps);
    c.Field("ActionButton", &ItemDownloadPopup::ActionButton, mrt::kFieldPublic, kNeeded);
    c.Field("ResultCallback", &ItemDownloadPopup::ResultCallback, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Content", &ItemDownloadPopup::Content, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Finished", &ItemDownloadPopup::Finished, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Closed", &ItemDownloadPopup::Closed, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    // Invoke and BoundDelegate look methods up by these names, so renaming one means changing its
    // strings above too.
    c.Method<&ItemDownloadPopup::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ItemDownloadPopup::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ItemDownloadPopup::SetContent>("SetContent");
    c.Method<&ItemDownloadPopup::BeginDownload>("BeginDownload");
    c.Method<&ItemDownloadPopup::OnDownloadFinished>("OnDownloadFinished");
    c.Method<&ItemDownloadPopup::LoadContent>("LoadContent");
    c.Method<&ItemDownloadPopup::Close>("Close");
    c.Method<&ItemDownloadPopup::ReleasePicture>("ReleasePicture");
    c.Method<&ItemDownloadPopup::OnActionPressed>("OnActionPressed");
    c.Method<&ItemDownloadPopup::CancelDownloads>("CancelDownloads", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace Game
