/*
 * Runs modal offer panels: opening takes the input focus, a close button appears after a delay and
 * pulses, and closing gives the focus back. Start goes through CallOpen, a virtual call made by
 * the runtime, so that the gift and text kinds run their own Open, which first runs the base one.
 * TimedOfferButton stands apart: it builds on the timed prompt and only shares the way clicks are
 * hooked up.
 */
#include "game/frontend/menus/OfferPanels.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/SaturatingSum.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/SoundAsset.h"
#include "game/services/StockItem.h"
#include "scriptapi/app/Application.h"
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// The new-slot flag starts a fresh virtual method. The override flags below leave it out, so that
// the method takes over the slot of the base class.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr int32_t kIPhonePlayer = 8;
constexpr int32_t kAndroidPlayer = 11;

template<class T>
void AddClick(MenuButton* button, T* target, const char* method)
{
    // The button is required here; a caller for which it is optional tests it first, as Open does.
    Checked(button);
    button->onClick = PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(target, method, 0));
}
} // namespace

void OfferPanel::CallOpen(OfferPanel* offer)
{
    // The lookup by name and argument count is done once and kept. It names the base method, and
    // the virtual call then picks the override of the object's own class. A plain C++ call would
    // run the base Open, since these methods are not virtual in C++.
    static const mrt::MethodInfo* s_Open = RequiredMethod(mrt::GetClass<OfferPanel>(), "Open", 0);
    mrt::CallVirtual<void>(s_Open, offer);
}

void OfferPanel::Open()
{
    // The focus is taken even when there is no close button; Close must then be called from
    // elsewhere to give it back.
    Checked(GameController::get_Instance())->SetInputFocus(true);
    if (!Exists(CloseButton))
        return;
    AddClick(CloseButton, this, "Close");
    // The name must match the one in the class table. The delay counts from Open and is four
    // seconds unless set otherwise.
    Invoke(mrt::StringNew("ShowCloseButton"), ShowDelay);
}

void OfferPanel::ShowCloseButton()
{
    // This also starts the pulse, since Update does nothing until the button's object is active.
    Checked(CloseButton)->get_gameObject()->SetActive(true);
    PlayInterfaceSound(ButtonSound);
}

void OfferPanel::Close()
{
    Checked(Panel)->Hide();
    // The focus is given back before the callback runs, so a callback that opens another modal
    // panel does not lose the focus that panel takes.
    Checked(GameController::get_Instance())->SetInputFocus(false);
    if (OnClosed != nullptr)
        OnClosed->Invoke();
}

void OfferPanel::Update()
{
    if (!MenuSteps::ActiveInHierarchy(Exists(CloseButton) ? CloseButton->get_gameObject() : nullptr))
        return;
    PulseTime += QE::Time::get_deltaTime();
    // The scale swings between 0.9 and 1.1, with a full swing about every 2.1 seconds. At a pulse
    // time of 0.52 the sine is close to 1 and the scale close to 1.1.
    const float s = 1.0f + 0.1f * std::sin(3.0f * PulseTime);
    CloseButton->get_transform()->set_localScale(QE::Vector3(s, s, s));
}

void OfferPanelGift::Constructor()
{
    // The base constructor sets the default delay, so it has to be called explicitly here.
    OfferPanel::Constructor();
    CountA = 5;
    CountB = 5;
}

void OfferPanelGift::Open()
{
    OfferPanel::Open();
    // The gift is granted on opening, whether or not the player closes the panel. The saturating
    // sum keeps a very large count from wrapping round.
    Checked(ConsumableA)->set_Count(SaturatingAdd(ConsumableA->get_Count(), CountA));
    Checked(ConsumableB)->set_Count(SaturatingAdd(ConsumableB->get_Count(), CountB));
}

void OfferPanelTexts::Open()
{
    OfferPanel::Open();
    ApplyPlatformTexts(int32_t(QE::Application::get_platform()));
}

void OfferPanelTexts::ApplyPlatformTexts(int32_t platform)
{
    // On other platforms the labels keep the texts they already have.
    if (platform == kAndroidPlayer)
        SetTexts(AndroidTexts);
    else if (platform == kIPhonePlayer)
        SetTexts(IPhoneTexts);
}

void OfferPanelTexts::SetTexts(TextList* list)
{
    mrt::ArrayOf<mrt::String*>* texts = Checked(list)->Texts;
    const int64_t count = texts != nullptr ? int64_t(texts->Length()) : 0;
    // The labels set the length of the loop: with three labels and two texts the third label gets
    // the fallback string, and with two labels and three texts the third text is ignored. A list
    // without an array gives every label the fallback.
    for (int64_t i = 0; Labels != nullptr && i < int64_t(Labels->Length()); ++i)
        Checked(Labels->Items()[i])->set_text(i < count ? texts->Items()[i] : mrt::StringNew(""));
}

void TimedOfferButton::Start()
{
    // The click only sets the inherited dismissed flag. It is hooked up before the sequence
    // starts.
    AddClick(CloseButton, this, "MarkClosed");
    StartCoroutine(PlaySequence());
}

// Only the button component is switched off; its object is not deactivated here.
void TimedOfferButton::OnDismissed() { Checked(CloseButton)->set_enabled(false); }

MRT_CLASS(OfferPanel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "OfferPanel")
{
    c.Field("Panel", &OfferPanel::Panel);
    c.Field("CloseButton", &OfferPanel::CloseButton);
    c.Field("ButtonSound", &OfferPanel::ButtonSound);
    c.Field("ShowDelay", &OfferPanel::ShowDelay);
    c.Field("OnClosed", &OfferPanel::OnClosed);
    c.Field("PulseTime", &OfferPanel::PulseTime);
    c.Method<&OfferPanel::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&OfferPanel::Start>("Start", mrt::kMethodPrivate);
    // This is the slot that CallOpen goes through.
    c.Method<&OfferPanel::Open>("Open", kNewVirtual);
    c.Method<&OfferPanel::ShowCloseButton>("ShowCloseButton");
    c.Method<&OfferPanel::Close>("Close");
    c.Method<&OfferPanel::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(OfferPanelGift, Game::OfferPanel, GameLiterals::kImage, "", "OfferPanelGift")
{
    c.Field("ConsumableA", &OfferPanelGift::ConsumableA);
    c.Field("CountA", &OfferPanelGift::CountA);
    c.Field("ConsumableB", &OfferPanelGift::ConsumableB);
    c.Field("CountB", &OfferPanelGift::CountB);
    c.Method<&OfferPanelGift::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&OfferPanelGift::Open>("Open", kOverride);
}

MRT_CLASS(TextList, mrt::Object, GameLiterals::kImage, "", "TextList")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Texts", &TextList::Texts);
}

MRT_CLASS(OfferPanelTexts, Game::OfferPanel, GameLiterals::kImage, "", "OfferPanelTexts")
{
    c.Field("Labels", &OfferPanelTexts::Labels);
    c.Field("IPhoneTexts", &OfferPanelTexts::IPhoneTexts);
    c.Field("AndroidTexts", &OfferPanelTexts::AndroidTexts);
    c.Method<&OfferPanelTexts::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&OfferPanelTexts::Open>("Open", kOverride);
    c.Method<&OfferPanelTexts::ApplyPlatformTexts>("ApplyPlatformTexts");
    c.Method<&OfferPanelTexts::SetTexts>("SetTexts");
}

MRT_CLASS(TimedOfferButton, Game::TimedPrompt, GameLiterals::kImage, "", "TimedOfferButton")
{
    c.Field("CloseButton", &TimedOfferButton::CloseButton);
    c.Method<&TimedOfferButton::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TimedOfferButton::Start>("Start", mrt::kMethodPrivate);
    c.Method<&TimedOfferButton::MarkClosed>("MarkClosed");
    c.Method<&TimedOfferButton::OnShown>("OnShown", kOverride);
    c.Method<&TimedOfferButton::OnDismissed>("OnDismissed", kOverride);
}
} // namespace Game
