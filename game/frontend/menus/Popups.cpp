#include "game/frontend/menus/Popups.h"
#include "game/SaturatingSum.h"
#include "game/GameLiterals.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/StockItem.h"
#include "game/services/StorePageBinding.h"
#include "scriptapi/app/Application.h"
#include <string_view>

namespace Game
{
namespace QE = QuarnEngine;
using namespace PopupBlocks;

namespace
{
using Wait = QE::WaitForSeconds;
constexpr float kPi = 3.14159265358979f;

QE::GameObject* ObjectOf(MenuButton* button) { return Checked(button)->get_gameObject(); }

void ShrinkToNothing(QE::Component* owner) { owner->get_transform()->set_localScale(QE::Vector3(0.0f, 0.0f, 0.0f)); }

template<class P>
void Listen(MenuButton* button, P* target, const char* method)
{
    Checked(button);
    button->onClick = PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(target, method, 0));
}

template<class P>
mrt::corlib::IEnumerator* AsEnumerator(mrt::Coroutine (*sequence)(P*), P* self)
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(sequence(self).Get());
}

// The common start of the four staged popups: shrunk, parts 6 and 1
// restarted, the continue button hooked.
template<class P>
void StartStaged(P* self)
{
    ShrinkToNothing(self);
    Restart(self->Object6);
    Restart(self->Object1);
    Listen(self->ContinueButton, self, "OnContinue");
    self->Continue = false;
    self->StartCoroutine(self->Run());
}

// The common start of the badge-like popups: the button hidden and hooked.
template<class P>
void StartWithHiddenButton(P* self, QE::Component* shrunk)
{
    ShrinkToNothing(shrunk);
    ObjectOf(self->ContinueButton)->SetActive(false);
    Listen(self->ContinueButton, self, "OnContinue");
    self->Continue = false;
    self->StartCoroutine(self->Run());
}

// The opening shared by the staged popups: the popup grows in and its title
// parts pop in one after another.
#define QUARN_POPUP_TITLE(self)                                                                                        \
    Appear(self);                                                                                                      \
    co_yield Wait::New(1.0f);                                                                                          \
    PopIn(self->Object3, nullptr);                                                                                     \
    co_yield Wait::New(0.5f);                                                                                          \
    Activate(self->Object4);                                                                                           \
    PopIn(self->Object2, self->Clip5);                                                                                 \
    co_yield Wait::New(2.0f);                                                                                          \
    Deactivate(self->Object1)

// The button pops in and pulses until continued, then goes away.
#define QUARN_POPUP_CONTINUE(self, clip, amount)                                                                       \
    PopIn(ObjectOf(self->ContinueButton), clip, amount);                                                               \
    QUARN_POPUP_STEPS(PulseLoop(self, self->ContinueButton));                                                          \
    ObjectOf(self->ContinueButton)->SetActive(false)

mrt::Coroutine RevealSequence(RevealPopup* self)
{
    co_yield Wait::New(self->Delay);
    QUARN_POPUP_TITLE(self);
    PlayClip(self->Clip7);
    QUARN_POPUP_STEPS(List(self->List8, &Grow, 0.15f));
    SlideIn(self->Object11, 4.0f);
    Activate(self->Object10);
    PlayClip(self->Clip12);
    co_yield Wait::New(1.0f);
    PopIn(self->Object15, self->Clip9);
    co_yield Wait::New(0.25f);
    SlideIn(self->Object14, 2.0f);
    Activate(self->Object13);
    co_yield Wait::New(1.0f);
    SlideIn(self->Object16, -2.0f);
    co_yield Wait::New(0.25f);
    PopIn(self->Object17, self->Clip18);
    co_yield Wait::New(1.0f);
    SlideIn(self->Object19, 2.0f);
    co_yield Wait::New(0.25f);
    PopIn(self->Object20, self->Clip21);
    co_yield Wait::New(1.0f);
    SlideIn(self->Object22, -2.0f);
    co_yield Wait::New(0.25f);
    PopIn(self->Object23, self->Clip24);
    co_yield Wait::New(2.0f);
    SlideIn(self->Object26, -2.0f);
    Activate(self->Object25);
    co_yield Wait::New(0.25f);
    PlayClip(self->Clip27);
    co_yield Wait::New(0.25f);
    SlideIn(self->Object28, 2.0f);
    co_yield Wait::New(2.0f);
    QUARN_POPUP_CONTINUE(self, self->Clip9, 0.25f);
    QUARN_POPUP_STEPS(Leave(self));
    End(self, Saving::None, false);
}

mrt::Coroutine ModelRevealSequence(ModelRevealPopup* self)
{
    co_yield Wait::New(self->Delay);
    QUARN_POPUP_TITLE(self);
    SlideIn(self->Object8, -2.0f);
    Activate(self->Object7);
    co_yield Wait::New(1.0f);
    SlideIn(self->Object9, 2.0f);
    co_yield Wait::New(0.25f);
    PopIn(self->Object10, nullptr);
    PopIn(self->Object11, self->Clip12);
    co_yield Wait::New(2.0f);
    Activate(self->Object13);
    SlideIn(self->Object14, -2.0f);
    co_yield Wait::New(0.25f);
    PopIn(self->Object15, self->Clip16);
    co_yield Wait::New(1.5f);
    SlideIn(self->Object17, -2.0f);
    co_yield Wait::New(0.25f);
    PopIn(self->Object18, self->Clip19);
    co_yield Wait::New(1.5f);
    SlideIn(self->Object20, 2.0f);
    co_yield Wait::New(0.25f);
    PopIn(self->Object21, self->Clip22);
    co_yield Wait::New(2.0f);
    PlayClip(self->Clip23);
    QUARN_POPUP_STEPS(List(self->List24, &Grow, 0.15f));
    {
        QE::Transform* anchor = Checked(self->Anchor);
        auto* model = static_cast<QE::GameObject*>(
            QE::Object::Instantiate(Checked(self->ModelPrefab), anchor->get_position(), anchor->get_rotation()));
        Checked(model)->get_transform()->set_parent(anchor);
    }
    SlideIn(self->Object29, 4.0f);
    Activate(self->Object28);
    PlayClip(self->Clip30);
    co_yield Wait::New(2.0f);
    SlideIn(self->Object31, -2.0f);
    PlayClip(self->Clip32);
    co_yield Wait::New(2.0f);
    QUARN_POPUP_CONTINUE(self, self->Clip27, 0.25f);
    QUARN_POPUP_STEPS(Leave(self));
    End(self, Saving::BeforeDestroy, false);
}

mrt::Coroutine BadgeSequence(BadgePopup* self)
{
    co_yield Wait::New(self->Delay);
    PlayClip(self->Clip1);
    Appear(self);
    co_yield Wait::New(3.0f);
    QUARN_POPUP_CONTINUE(self, self->Clip2, 0.25f);
    QUARN_POPUP_STEPS(FlyAway(self, self->FlyPoint));
    End(self, Saving::BeforeDestroy, false);
}

mrt::Coroutine DialogRewardSequence(DialogRewardPopup* self)
{
    co_yield Wait::New(self->Delay);
    QUARN_POPUP_TITLE(self);
    SlideIn(self->Object8, -2.0f);
    Activate(self->Object7);
    co_yield Wait::New(1.0f);
    PopIn(self->Object11, self->Clip12);
    SlideIn(self->Object10, -2.0f);
    Activate(self->Object9);
    co_yield Wait::New(2.0f);
    Activate(self->Object14);
    QUARN_POPUP_STEPS(List(self->List15, &SlideInBy2, 1.0f));
    co_yield Wait::New(1.0f);
    Checked(Checked(self->Dialog)->panel)->HideImmediate();
    QUARN_POPUP_STEPS(DialogStep(self, self->Dialog));
    Deactivate(self->Object13);
    Activate(self->Object17);
    QUARN_POPUP_STEPS(List(self->List18, &SlideInBy2, 0.5f));
    co_yield Wait::New(1.0f);
    QUARN_POPUP_STEPS(DialogStep(self, self->Dialog));
    Deactivate(self->Object16);
    PopIn(self->Object19, self->Clip20);
    co_yield Wait::New(2.0f);
    QUARN_POPUP_STEPS(DialogStep(self, self->Dialog));
    Checked(self->Dialog)->get_gameObject()->SetActive(false);
    QUARN_POPUP_STEPS(Leave(self));
    // The popup's seen mark is saved with the coins it pays.
    AppManager::ReleaseHeldString();
    AppManager::AddCoins(5000);
    End(self, Saving::BeforeDestroy, true);
}

mrt::Coroutine GiftSequence(GiftPopup* self)
{
    co_yield Wait::New(self->Delay);
    QUARN_POPUP_TITLE(self);
    co_yield Wait::New(0.5f);
    PopIn(self->Object7, self->Clip8);
    QUARN_POPUP_STEPS(DialogStep(self, self->Dialog));
    Checked(self->Dialog)->get_gameObject()->SetActive(false);
    // The popup's seen mark is saved with the gift.
    AppManager::ReleaseHeldString();
    // A gift of one stock has no second counter: it gives what it has.
    StockItem* a = Checked(self->CounterA);
    a->set_Count(SaturatingAdd(a->get_Count(), self->AmountA));
    if (StockItem* b = self->CounterB; QE::Object::op_Implicit(b))
        b->set_Count(SaturatingAdd(b->get_Count(), self->AmountB));
    AppManager::SaveAll();
    QUARN_POPUP_STEPS(Leave(self));
    End(self, Saving::None, true);
}

// The object rocks about its forward axis, 5 degrees either way once every
// 2 s, for the given time.
mrt::Coroutine Wobble(QE::GameObject* object, float length)
{
    QE::Transform* transform = Checked(object)->get_transform();
    for (float t = 0.0f; t < length;)
    {
        const float angle = 5.0f * std::sin(0.5f * 2.0f * kPi * t);
        transform->set_localRotation(QE::Quaternion::AngleAxis(angle, QE::Vector3::get_forward()));
        t += QE::Time::get_deltaTime();
        co_yield Wait::New(0.0f);
    }
}

mrt::Coroutine SpawnPreviewSequence(SpawnPreviewPopup* self)
{
    GameController* controller = Checked(GameController::get_Instance());
    controller->StopSpawnTimer();
    co_yield Wait::New(self->Delay);
    PlayClip(self->Clip1);
    QE::Transform* body = Checked(self->Body)->get_transform();
    TweenManager::To(body, 0.5f, TweenConfig::New()->Scale(QE::Vector3(1.0f, 1.0f, 1.0f), false));
    co_yield Wait::New(3.0f);
    QUARN_POPUP_CONTINUE(self, self->Clip2, 0.25f);
    TweenManager::To(body, 0.5f, TweenConfig::New()->Scale(QE::Vector3(0.0f, 0.0f, 0.0f), false));
    TweenManager::To(body, 0.5f, TweenConfig::New()->Position(MenuWorldPoint(self->FlyPoint), false));
    co_yield Wait::New(1.0f);
    QUARN_POPUP_STEPS(List(self->List6, &Grow, 0.1f));
    Grow(self->Object7);
    QUARN_POPUP_STEPS(Wobble(self->Object7, 1.75f));
    controller->SpawnInView(1);
    QUARN_POPUP_STEPS(Wobble(self->Object7, 0.75f));
    Activate(self->Object9);
    PlayClip(self->Clip8);
    Deactivate(self->Object7);
    for (int64_t i = 0; self->List6 != nullptr && i < int64_t(self->List6->Length()); ++i)
        Deactivate(self->List6->Items()[i]);
    co_yield Wait::New(1.0f);
    End(self, Saving::AfterDestroy, false);
}

mrt::Coroutine SlideBadgeSequence(SlideBadgePopup* self)
{
    co_yield Wait::New(self->Delay);
    PlayClip(self->Clip1);
    Appear(self);
    co_yield Wait::New(1.0f);
    SlideInTinted(self->Object2, 4.0f, nullptr);
    co_yield Wait::New(2.0f);
    SlideInTinted(self->Object3, 4.0f, nullptr);
    co_yield Wait::New(2.5f);
    PlayClip(self->Clip5);
    co_yield Wait::New(0.25f);
    PopIn(self->Object4, nullptr, 0.5f);
    TweenManager::To(self->get_transform(), 2.0f,
                     TweenConfig::New()->Shake(QE::Vector3(0.0f, 0.0f, 15.0f), 4, 1, false));
    co_yield Wait::New(3.0f);
    QUARN_POPUP_CONTINUE(self, self->Clip7, 0.5f);
    QUARN_POPUP_STEPS(FlyAway(self, self->FlyPoint));
    End(self, Saving::BeforeDestroy, false);
}

mrt::Coroutine StoreLinkSequence(StoreLinkPopup* self)
{
    co_yield Wait::New(self->Delay);
    PlayClip(self->Clip1);
    Appear(self);
    co_yield Wait::New(2.0f);
    PopIn(ObjectOf(self->CloseButton), self->Clip6, 0.5f);
    QUARN_POPUP_STEPS(UntilContinue(self));
    ObjectOf(self->CloseButton)->SetActive(false);
    QUARN_POPUP_STEPS(FlyAway(self, self->FlyPoint));
    End(self, Saving::BeforeDestroy, false);
}
} // namespace

void RevealPopup::Start() { StartStaged(this); }
mrt::corlib::IEnumerator* RevealPopup::Run() { return AsEnumerator(&RevealSequence, this); }

void ModelRevealPopup::Start() { StartStaged(this); }
mrt::corlib::IEnumerator* ModelRevealPopup::Run() { return AsEnumerator(&ModelRevealSequence, this); }

void BadgePopup::Constructor()
{
    Popup::Constructor();
    FlyPoint = QE::Vector3(0.1f, 0.9f, 5.0f);
}
void BadgePopup::Start() { StartWithHiddenButton(this, this); }
mrt::corlib::IEnumerator* BadgePopup::Run() { return AsEnumerator(&BadgeSequence, this); }

void DialogRewardPopup::Start() { StartStaged(this); }
mrt::corlib::IEnumerator* DialogRewardPopup::Run() { return AsEnumerator(&DialogRewardSequence, this); }

void GiftPopup::Constructor()
{
    Popup::Constructor();
    AmountA = 5;
    AmountB = 5;
}
void GiftPopup::Start() { StartStaged(this); }
mrt::corlib::IEnumerator* GiftPopup::Run() { return AsEnumerator(&GiftSequence, this); }

void SpawnPreviewPopup::Constructor()
{
    Popup::Constructor();
    FlyPoint = QE::Vector3(0.5f, 0.4f, 5.0f);
}
void SpawnPreviewPopup::Start() { StartWithHiddenButton(this, Checked(Body)->get_transform()); }
mrt::corlib::IEnumerator* SpawnPreviewPopup::Run() { return AsEnumerator(&SpawnPreviewSequence, this); }

void SlideBadgePopup::Constructor()
{
    Popup::Constructor();
    FlyPoint = QE::Vector3(0.1f, 0.9f, 5.0f);
}
void SlideBadgePopup::Start() { StartWithHiddenButton(this, this); }
mrt::corlib::IEnumerator* SlideBadgePopup::Run() { return AsEnumerator(&SlideBadgeSequence, this); }

void StoreLinkPopup::Constructor()
{
    Popup::Constructor();
    FlyPoint = QE::Vector3(0.1f, 0.9f, 5.0f);
}

void StoreLinkPopup::Start()
{
    ShrinkToNothing(this);
    ObjectOf(CloseButton)->SetActive(false);
    Listen(StoreButton, this, "OpenStorePage");
    Listen(CloseButton, this, "OnContinue");
    Continue = false;
    StartCoroutine(Run());
}

mrt::corlib::IEnumerator* StoreLinkPopup::Run() { return AsEnumerator(&StoreLinkSequence, this); }

void StoreLinkPopup::OpenStorePage()
{
    if (StorePageBinding::get_SystemHasProductPage())
        StorePageBinding::ShowProductPage(ProductId, mrt::StringNew(""));
    else
        QE::Application::OpenURL(Url);
    Continue = true;
}

namespace
{
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;

// The methods of a popup, in the order the runtime lists them: the four every
// popup has, then the dialog's callback or the store page where it has them.
template<class P>
void RegisterPopupMethods(mrt::ClassBuilder<P>& c)
{
    c.template Method<&P::Constructor>(".ctor", kCtor);
    c.template Method<&P::Start>("Start", mrt::kMethodPrivate);
    c.template Method<&P::Run>("Run");
    c.template Method<&P::OnContinue>("OnContinue");
    if constexpr (requires { &P::OnDialogClosed; })
        c.template Method<&P::OnDialogClosed>("OnDialogClosed");
    if constexpr (requires { &P::OpenStorePage; })
        c.template Method<&P::OpenStorePage>("OpenStorePage");
}
} // namespace

namespace
{
// The stored references a popup's sequence uses without asking whether they
// hold an object: one that names none is damage of the popup's file.
template<class P>
bool IsNeededField(std::string_view)
{
    return false;
}

template<>
bool IsNeededField<GiftPopup>(std::string_view name)
{
    for (std::string_view needed : {"Object1", "Object2", "Object3", "Object4", "Object6", "Object7", "Dialog",
                                    "ContinueButton", "CounterA"})
        if (name == needed)
            return true;
    return false;
}
} // namespace

// A popup's registration with the runtime: its fields from its field list
// (Popups.h), then its methods.
#define QUARN_POPUP_REGISTER_FIELD(type, name)                                                                         \
    if (IsNeededField<Self>(#name))                                                                                    \
        c.Field(#name, &Self::name, mrt::kFieldPublic, kNeeded);                                                       \
    else                                                                                                               \
        c.Field(#name, &Self::name);
#define QUARN_POPUP_CLASS(T, fields)                                                                                   \
    MRT_CLASS(T, Popup, GameLiterals::kImage, "", #T)                                                                  \
    {                                                                                                                  \
        using Self = T;                                                                                                \
        fields(QUARN_POPUP_REGISTER_FIELD)                                                                             \
        RegisterPopupMethods(c);                                                                                       \
    }

QUARN_POPUP_CLASS(RevealPopup, QUARN_REVEAL_POPUP_FIELDS)
QUARN_POPUP_CLASS(ModelRevealPopup, QUARN_MODEL_REVEAL_POPUP_FIELDS)
QUARN_POPUP_CLASS(BadgePopup, QUARN_BADGE_POPUP_FIELDS)
QUARN_POPUP_CLASS(DialogRewardPopup, QUARN_DIALOG_REWARD_POPUP_FIELDS)
QUARN_POPUP_CLASS(GiftPopup, QUARN_GIFT_POPUP_FIELDS)
QUARN_POPUP_CLASS(SpawnPreviewPopup, QUARN_SPAWN_PREVIEW_POPUP_FIELDS)
QUARN_POPUP_CLASS(SlideBadgePopup, QUARN_SLIDE_BADGE_POPUP_FIELDS)
QUARN_POPUP_CLASS(StoreLinkPopup, QUARN_STORE_LINK_POPUP_FIELDS)

#undef QUARN_POPUP_CLASS
#undef QUARN_POPUP_REGISTER_FIELD
} // namespace Game
