#pragma once
// The eight scripted popups. Each one starts shrunk to nothing (the spawn
// preview: its body), hooks its buttons, waits its delay and plays its own
// sequence of the shared blocks (Popup.h) over its numbered parts, in the
// order of its fields:
// - RevealPopup, ModelRevealPopup: a staged reveal of many parts, ending
//   with a pulsing continue button (the model reveal also places a model
//   under an anchor).
// - BadgePopup, SlideBadgePopup: a badge that, once continued, flies to a
//   corner of the screen.
// - DialogRewardPopup: three dialogs in a row, then a credit of 5000 coins.
// - GiftPopup: one dialog, then two consumables are topped up and saved.
// - SpawnPreviewPopup: stops the ambient spawns, previews one and spawns it.
// - StoreLinkPopup: a link to the store page of a product, or an address.
// The dialog and gift popups open the title's menu drawer when nothing else
// follows them.
#include "game/frontend/menus/Popup.h"

namespace Game
{
struct StockItem;

struct RevealPopup : Popup
{
    QuarnEngine::GameObject* Object1;
    QuarnEngine::GameObject* Object2;
    QuarnEngine::GameObject* Object3;
    QuarnEngine::GameObject* Object4;
    QuarnEngine::AudioClip* Clip5;
    QuarnEngine::GameObject* Object6;
    QuarnEngine::AudioClip* Clip7;
    mrt::ArrayOf<QuarnEngine::GameObject*>* List8;
    QuarnEngine::AudioClip* Clip9;
    QuarnEngine::GameObject* Object10;
    QuarnEngine::GameObject* Object11;
    QuarnEngine::AudioClip* Clip12;
    QuarnEngine::GameObject* Object13;
    QuarnEngine::GameObject* Object14;
    QuarnEngine::GameObject* Object15;
    QuarnEngine::GameObject* Object16;
    QuarnEngine::GameObject* Object17;
    QuarnEngine::AudioClip* Clip18;
    QuarnEngine::GameObject* Object19;
    QuarnEngine::GameObject* Object20;
    QuarnEngine::AudioClip* Clip21;
    QuarnEngine::GameObject* Object22;
    QuarnEngine::GameObject* Object23;
    QuarnEngine::AudioClip* Clip24;
    QuarnEngine::GameObject* Object25;
    QuarnEngine::GameObject* Object26;
    QuarnEngine::AudioClip* Clip27;
    QuarnEngine::GameObject* Object28;
    MenuButton* ContinueButton;
    bool Continue;

    void Constructor() { Popup::Constructor(); }
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct ModelRevealPopup : Popup
{
    QuarnEngine::GameObject* Object1;
    QuarnEngine::GameObject* Object2;
    QuarnEngine::GameObject* Object3;
    QuarnEngine::GameObject* Object4;
    QuarnEngine::AudioClip* Clip5;
    QuarnEngine::GameObject* Object6;
    QuarnEngine::GameObject* Object7;
    QuarnEngine::GameObject* Object8;
    QuarnEngine::GameObject* Object9;
    QuarnEngine::GameObject* Object10;
    QuarnEngine::GameObject* Object11;
    QuarnEngine::AudioClip* Clip12;
    QuarnEngine::GameObject* Object13;
    QuarnEngine::GameObject* Object14;
    QuarnEngine::GameObject* Object15;
    QuarnEngine::AudioClip* Clip16;
    QuarnEngine::GameObject* Object17;
    QuarnEngine::GameObject* Object18;
    QuarnEngine::AudioClip* Clip19;
    QuarnEngine::GameObject* Object20;
    QuarnEngine::GameObject* Object21;
    QuarnEngine::AudioClip* Clip22;
    QuarnEngine::AudioClip* Clip23;
    mrt::ArrayOf<QuarnEngine::GameObject*>* List24;
    QuarnEngine::Transform* Anchor;
    QuarnEngine::GameObject* ModelPrefab;
    QuarnEngine::AudioClip* Clip27;
    QuarnEngine::GameObject* Object28;
    QuarnEngine::GameObject* Object29;
    QuarnEngine::AudioClip* Clip30;
    QuarnEngine::GameObject* Object31;
    QuarnEngine::AudioClip* Clip32;
    MenuButton* ContinueButton;
    bool Continue;

    void Constructor() { Popup::Constructor(); }
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct BadgePopup : Popup
{
    QuarnEngine::AudioClip* Clip1;
    QuarnEngine::AudioClip* Clip2;
    MenuButton* ContinueButton;
    QuarnEngine::Vector3 FlyPoint;
    bool Continue;

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct DialogRewardPopup : Popup
{
    QuarnEngine::GameObject* Object1;
    QuarnEngine::GameObject* Object2;
    QuarnEngine::GameObject* Object3;
    QuarnEngine::GameObject* Object4;
    QuarnEngine::AudioClip* Clip5;
    QuarnEngine::GameObject* Object6;
    QuarnEngine::GameObject* Object7;
    QuarnEngine::GameObject* Object8;
    QuarnEngine::GameObject* Object9;
    QuarnEngine::GameObject* Object10;
    QuarnEngine::GameObject* Object11;
    QuarnEngine::AudioClip* Clip12;
    QuarnEngine::GameObject* Object13;
    QuarnEngine::GameObject* Object14;
    mrt::ArrayOf<QuarnEngine::GameObject*>* List15;
    QuarnEngine::GameObject* Object16;
    QuarnEngine::GameObject* Object17;
    mrt::ArrayOf<QuarnEngine::GameObject*>* List18;
    QuarnEngine::GameObject* Object19;
    QuarnEngine::AudioClip* Clip20;
    DialogPanel* Dialog;
    MenuButton* ContinueButton;
    bool Continue;

    void Constructor() { Popup::Constructor(); }
    void Start();
    mrt::corlib::IEnumerator* Run();
    // The dialogs move the presentation on, not the button.
    void OnContinue() {}
    void OnDialogClosed() { Continue = true; }
};

struct GiftPopup : Popup
{
    QuarnEngine::GameObject* Object1;
    QuarnEngine::GameObject* Object2;
    QuarnEngine::GameObject* Object3;
    QuarnEngine::GameObject* Object4;
    QuarnEngine::AudioClip* Clip5;
    QuarnEngine::GameObject* Object6;
    QuarnEngine::GameObject* Object7;
    QuarnEngine::AudioClip* Clip8;
    DialogPanel* Dialog;
    MenuButton* ContinueButton;
    StockItem* CounterA;
    int32_t AmountA;
    StockItem* CounterB;
    int32_t AmountB;
    bool Continue;

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() {}
    void OnDialogClosed() { Continue = true; }
};

struct SpawnPreviewPopup : Popup
{
    QuarnEngine::AudioClip* Clip1;
    QuarnEngine::AudioClip* Clip2;
    MenuButton* ContinueButton;
    QuarnEngine::Vector3 FlyPoint;
    QuarnEngine::GameObject* Body;
    mrt::ArrayOf<QuarnEngine::GameObject*>* List6;
    QuarnEngine::GameObject* Object7;
    QuarnEngine::AudioClip* Clip8;
    QuarnEngine::GameObject* Object9;
    bool Continue;

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct SlideBadgePopup : Popup
{
    QuarnEngine::AudioClip* Clip1;
    QuarnEngine::GameObject* Object2;
    QuarnEngine::GameObject* Object3;
    QuarnEngine::GameObject* Object4;
    QuarnEngine::AudioClip* Clip5;
    MenuButton* ContinueButton;
    QuarnEngine::AudioClip* Clip7;
    QuarnEngine::Vector3 FlyPoint;
    bool Continue;

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct StoreLinkPopup : Popup
{
    QuarnEngine::AudioClip* Clip1;
    MenuButton* StoreButton;
    mrt::String* Url;
    mrt::String* ProductId;
    MenuButton* CloseButton;
    QuarnEngine::AudioClip* Clip6;
    QuarnEngine::Vector3 FlyPoint;
    bool Continue;

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
    // The product's page inside the application where the system can show
    // it, the address otherwise; either way the popup ends.
    void OpenStorePage();
};
} // namespace Game
