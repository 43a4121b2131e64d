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

// Each popup's fields are one list, X(type, name) in field order, from which
// the popup declares them here and registers them with the runtime
// (Popups.cpp), so that the two cannot drift apart.
#define QUARN_POPUP_DECLARE_FIELD(type, name) type name;

// The parts every staged popup opens with (its start restarts parts 6 and 1,
// its title sequence uses parts 1 to 5), in field order.
#define QUARN_STAGED_POPUP_OPENING(X)                                                                                  \
    X(QuarnEngine::GameObject*, Object1)                                                                               \
    X(QuarnEngine::GameObject*, Object2)                                                                               \
    X(QuarnEngine::GameObject*, Object3)                                                                               \
    X(QuarnEngine::GameObject*, Object4)                                                                               \
    X(QuarnEngine::AudioClip*, Clip5)                                                                                  \
    X(QuarnEngine::GameObject*, Object6)

#define QUARN_REVEAL_POPUP_FIELDS(X)                                                                                   \
    QUARN_STAGED_POPUP_OPENING(X)                                                                                      \
    X(QuarnEngine::AudioClip*, Clip7)                                                                                  \
    X(mrt::ArrayOf<QuarnEngine::GameObject*>*, List8)                                                                  \
    X(QuarnEngine::AudioClip*, Clip9)                                                                                  \
    X(QuarnEngine::GameObject*, Object10)                                                                              \
    X(QuarnEngine::GameObject*, Object11)                                                                              \
    X(QuarnEngine::AudioClip*, Clip12)                                                                                 \
    X(QuarnEngine::GameObject*, Object13)                                                                              \
    X(QuarnEngine::GameObject*, Object14)                                                                              \
    X(QuarnEngine::GameObject*, Object15)                                                                              \
    X(QuarnEngine::GameObject*, Object16)                                                                              \
    X(QuarnEngine::GameObject*, Object17)                                                                              \
    X(QuarnEngine::AudioClip*, Clip18)                                                                                 \
    X(QuarnEngine::GameObject*, Object19)                                                                              \
    X(QuarnEngine::GameObject*, Object20)                                                                              \
    X(QuarnEngine::AudioClip*, Clip21)                                                                                 \
    X(QuarnEngine::GameObject*, Object22)                                                                              \
    X(QuarnEngine::GameObject*, Object23)                                                                              \
    X(QuarnEngine::AudioClip*, Clip24)                                                                                 \
    X(QuarnEngine::GameObject*, Object25)                                                                              \
    X(QuarnEngine::GameObject*, Object26)                                                                              \
    X(QuarnEngine::AudioClip*, Clip27)                                                                                 \
    X(QuarnEngine::GameObject*, Object28)                                                                              \
    X(MenuButton*, ContinueButton)                                                                                     \
    X(bool, Continue)

#define QUARN_MODEL_REVEAL_POPUP_FIELDS(X)                                                                             \
    QUARN_STAGED_POPUP_OPENING(X)                                                                                      \
    X(QuarnEngine::GameObject*, Object7)                                                                               \
    X(QuarnEngine::GameObject*, Object8)                                                                               \
    X(QuarnEngine::GameObject*, Object9)                                                                               \
    X(QuarnEngine::GameObject*, Object10)                                                                              \
    X(QuarnEngine::GameObject*, Object11)                                                                              \
    X(QuarnEngine::AudioClip*, Clip12)                                                                                 \
    X(QuarnEngine::GameObject*, Object13)                                                                              \
    X(QuarnEngine::GameObject*, Object14)                                                                              \
    X(QuarnEngine::GameObject*, Object15)                                                                              \
    X(QuarnEngine::AudioClip*, Clip16)                                                                                 \
    X(QuarnEngine::GameObject*, Object17)                                                                              \
    X(QuarnEngine::GameObject*, Object18)                                                                              \
    X(QuarnEngine::AudioClip*, Clip19)                                                                                 \
    X(QuarnEngine::GameObject*, Object20)                                                                              \
    X(QuarnEngine::GameObject*, Object21)                                                                              \
    X(QuarnEngine::AudioClip*, Clip22)                                                                                 \
    X(QuarnEngine::AudioClip*, Clip23)                                                                                 \
    X(mrt::ArrayOf<QuarnEngine::GameObject*>*, List24)                                                                 \
    X(QuarnEngine::Transform*, Anchor)                                                                                 \
    X(QuarnEngine::GameObject*, ModelPrefab)                                                                           \
    X(QuarnEngine::AudioClip*, Clip27)                                                                                 \
    X(QuarnEngine::GameObject*, Object28)                                                                              \
    X(QuarnEngine::GameObject*, Object29)                                                                              \
    X(QuarnEngine::AudioClip*, Clip30)                                                                                 \
    X(QuarnEngine::GameObject*, Object31)                                                                              \
    X(QuarnEngine::AudioClip*, Clip32)                                                                                 \
    X(MenuButton*, ContinueButton)                                                                                     \
    X(bool, Continue)

#define QUARN_BADGE_POPUP_FIELDS(X)                                                                                    \
    X(QuarnEngine::AudioClip*, Clip1)                                                                                  \
    X(QuarnEngine::AudioClip*, Clip2)                                                                                  \
    X(MenuButton*, ContinueButton)                                                                                     \
    X(QuarnEngine::Vector3, FlyPoint)                                                                                  \
    X(bool, Continue)

#define QUARN_DIALOG_REWARD_POPUP_FIELDS(X)                                                                            \
    QUARN_STAGED_POPUP_OPENING(X)                                                                                      \
    X(QuarnEngine::GameObject*, Object7)                                                                               \
    X(QuarnEngine::GameObject*, Object8)                                                                               \
    X(QuarnEngine::GameObject*, Object9)                                                                               \
    X(QuarnEngine::GameObject*, Object10)                                                                              \
    X(QuarnEngine::GameObject*, Object11)                                                                              \
    X(QuarnEngine::AudioClip*, Clip12)                                                                                 \
    X(QuarnEngine::GameObject*, Object13)                                                                              \
    X(QuarnEngine::GameObject*, Object14)                                                                              \
    X(mrt::ArrayOf<QuarnEngine::GameObject*>*, List15)                                                                 \
    X(QuarnEngine::GameObject*, Object16)                                                                              \
    X(QuarnEngine::GameObject*, Object17)                                                                              \
    X(mrt::ArrayOf<QuarnEngine::GameObject*>*, List18)                                                                 \
    X(QuarnEngine::GameObject*, Object19)                                                                              \
    X(QuarnEngine::AudioClip*, Clip20)                                                                                 \
    X(DialogPanel*, Dialog)                                                                                            \
    X(MenuButton*, ContinueButton)                                                                                     \
    X(bool, Continue)

#define QUARN_GIFT_POPUP_FIELDS(X)                                                                                     \
    QUARN_STAGED_POPUP_OPENING(X)                                                                                      \
    X(QuarnEngine::GameObject*, Object7)                                                                               \
    X(QuarnEngine::AudioClip*, Clip8)                                                                                  \
    X(DialogPanel*, Dialog)                                                                                            \
    X(MenuButton*, ContinueButton)                                                                                     \
    X(StockItem*, CounterA)                                                                                            \
    X(int32_t, AmountA)                                                                                                \
    X(StockItem*, CounterB)                                                                                            \
    X(int32_t, AmountB)                                                                                                \
    X(bool, Continue)

#define QUARN_SPAWN_PREVIEW_POPUP_FIELDS(X)                                                                            \
    X(QuarnEngine::AudioClip*, Clip1)                                                                                  \
    X(QuarnEngine::AudioClip*, Clip2)                                                                                  \
    X(MenuButton*, ContinueButton)                                                                                     \
    X(QuarnEngine::Vector3, FlyPoint)                                                                                  \
    X(QuarnEngine::GameObject*, Body)                                                                                  \
    X(mrt::ArrayOf<QuarnEngine::GameObject*>*, List6)                                                                  \
    X(QuarnEngine::GameObject*, Object7)                                                                               \
    X(QuarnEngine::AudioClip*, Clip8)                                                                                  \
    X(QuarnEngine::GameObject*, Object9)                                                                               \
    X(bool, Continue)

#define QUARN_SLIDE_BADGE_POPUP_FIELDS(X)                                                                              \
    X(QuarnEngine::AudioClip*, Clip1)                                                                                  \
    X(QuarnEngine::GameObject*, Object2)                                                                               \
    X(QuarnEngine::GameObject*, Object3)                                                                               \
    X(QuarnEngine::GameObject*, Object4)                                                                               \
    X(QuarnEngine::AudioClip*, Clip5)                                                                                  \
    X(MenuButton*, ContinueButton)                                                                                     \
    X(QuarnEngine::AudioClip*, Clip7)                                                                                  \
    X(QuarnEngine::Vector3, FlyPoint)                                                                                  \
    X(bool, Continue)

#define QUARN_STORE_LINK_POPUP_FIELDS(X)                                                                               \
    X(QuarnEngine::AudioClip*, Clip1)                                                                                  \
    X(MenuButton*, StoreButton)                                                                                        \
    X(mrt::String*, Url)                                                                                               \
    X(mrt::String*, ProductId)                                                                                         \
    X(MenuButton*, CloseButton)                                                                                        \
    X(QuarnEngine::AudioClip*, Clip6)                                                                                  \
    X(QuarnEngine::Vector3, FlyPoint)                                                                                  \
    X(bool, Continue)

namespace Game
{
struct StockItem;

struct RevealPopup : Popup
{
    QUARN_REVEAL_POPUP_FIELDS(QUARN_POPUP_DECLARE_FIELD)

    void Constructor() { Popup::Constructor(); }
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct ModelRevealPopup : Popup
{
    QUARN_MODEL_REVEAL_POPUP_FIELDS(QUARN_POPUP_DECLARE_FIELD)

    void Constructor() { Popup::Constructor(); }
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct BadgePopup : Popup
{
    QUARN_BADGE_POPUP_FIELDS(QUARN_POPUP_DECLARE_FIELD)

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct DialogRewardPopup : Popup
{
    QUARN_DIALOG_REWARD_POPUP_FIELDS(QUARN_POPUP_DECLARE_FIELD)

    void Constructor() { Popup::Constructor(); }
    void Start();
    mrt::corlib::IEnumerator* Run();
    // The dialogs move the presentation on, not the button.
    void OnContinue() {}
    void OnDialogClosed() { Continue = true; }
};

struct GiftPopup : Popup
{
    QUARN_GIFT_POPUP_FIELDS(QUARN_POPUP_DECLARE_FIELD)

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() {}
    void OnDialogClosed() { Continue = true; }
};

struct SpawnPreviewPopup : Popup
{
    QUARN_SPAWN_PREVIEW_POPUP_FIELDS(QUARN_POPUP_DECLARE_FIELD)

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct SlideBadgePopup : Popup
{
    QUARN_SLIDE_BADGE_POPUP_FIELDS(QUARN_POPUP_DECLARE_FIELD)

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
};

struct StoreLinkPopup : Popup
{
    QUARN_STORE_LINK_POPUP_FIELDS(QUARN_POPUP_DECLARE_FIELD)

    void Constructor();
    void Start();
    mrt::corlib::IEnumerator* Run();
    void OnContinue() { Continue = true; }
    // The product's page inside the application where the system can show
    // it, the address otherwise; either way the popup ends.
    void OpenStorePage();
};
} // namespace Game
