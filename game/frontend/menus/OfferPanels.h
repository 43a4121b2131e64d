#pragma once
// The title's offer panels: a modal panel that shows its close button after
// a delay and makes it pulse until closed. One kind grants two consumables
// when it opens, another fills its labels with texts chosen by platform. A
// timed-prompt kind closes through its own close button.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/TimedPrompts.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct SoundAsset;
struct StockItem;

struct OfferPanel : QuarnEngine::MonoBehaviour
{
    MenuPanel* Panel;
    MenuButton* CloseButton;
    SoundAsset* ButtonSound;
    float ShowDelay;
    PanelCallback* OnClosed;
    float PulseTime;

    void Constructor() { ShowDelay = 4.0f; }
    void Start() { CallOpen(this); }
    // Modal from here on; the close button comes after the delay.
    void Open();
    static void CallOpen(OfferPanel* offer);
    void ShowCloseButton();
    void Close();
    void Update();
};

struct OfferPanelGift : OfferPanel
{
    StockItem* ConsumableA;
    int32_t CountA;
    StockItem* ConsumableB;
    int32_t CountB;

    void Constructor();
    void Open();
};

struct TextList : mrt::Object
{
    mrt::ArrayOf<mrt::String*>* Texts;
};

struct OfferPanelTexts : OfferPanel
{
    mrt::ArrayOf<QuarnEngine::TextMesh*>* Labels;
    TextList* IPhoneTexts;
    TextList* AndroidTexts;

    void Constructor() { OfferPanel::Constructor(); }
    void Open();
    // The texts of the platform: Android's, the iPhone's, none elsewhere.
    void ApplyPlatformTexts(int32_t platform);
    void SetTexts(TextList* list);
};

struct TimedOfferButton : TimedPrompt
{
    MenuButton* CloseButton;

    void Constructor() { TimedPrompt::Constructor(); }
    void Start();
    void MarkClosed() { dismissed = true; }
    void OnShown() {}
    void OnDismissed();
};
} // namespace Game
