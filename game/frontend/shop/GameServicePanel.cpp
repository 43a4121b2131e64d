#include "game/frontend/shop/GameServicePanel.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/services/SoundAsset.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/SocialService.h"
#include "scriptapi/text/FontBindings.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
namespace QE = QuarnEngine;

GameServicePanelStatics& GameServicePanel::Statics()
{
    return *mrt::StaticFields<GameServicePanelStatics>(mrt::GetClass<GameServicePanel>());
}

void GameServicePanel::StaticConstructor() { Statics().AcceptedKey = mrt::StringNew(GameLiterals::kGameServiceDialogAcceptedKey); }

void GameServicePanel::Constructor() { NameHiddenPosition = QE::Vector3(0.0f, 2.25f, 0.0f); }

void GameServicePanel::Awake()
{
    Statics().Instance = this;
    auto add = [](MenuButton* button, PanelCallback* callback) {
        if (QE::Object::op_Implicit(button))
            button->onClick = PanelCallback::Combine(button->onClick, callback);
    };
    add(ButtonA, BoundDelegate<PanelCallback>(this, "OpenDialog", 0));
    add(ButtonB, BoundDelegate<PanelCallback>(this, "ShowName", 0));
    auto bindStatic = [](const char* name) {
        return static_cast<PanelCallback*>(mrt::DelegateNew(
            mrt::GetClass<PanelCallback>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<GameServicePanel>(), name, 0, 2)));
    };
    add(ButtonC, bindStatic("SignIn"));
    add(ButtonD, bindStatic("SignOut"));
}

void GameServicePanel::OnEnable()
{
    SocialService* social = Checked(SocialService::get_Instance());
    bool signedIn = social->IsAuthenticated();
    Checked(SignedInView)->SetActive(signedIn);
    Checked(SignedOutView)->SetActive(!signedIn);
    Checked(NameContainer)->SetActive(false);
    Checked(NameSlider)->set_localPosition(NameHiddenPosition);
    MenuSteps::SetActiveIfAny(AboutView, false);
    IsSignedIn = signedIn;
    if (signedIn)
        Invoke(mrt::StringNew("ShowName"), 0.0f);
    PopupManager* popups = PopupManager::get_Instance();
    if (popups != nullptr && popups->get_IsShowing())
        Invoke(mrt::StringNew("OpenDialog"), 2.0f);
    auto* handler = BoundDelegate<SocialResultHandler>(this, "OnSignInChanged", 1);
    signInHandler = handler;
    social->add_AuthenticationFinished(handler);
}

void GameServicePanel::OnDisable()
{
    CancelInvoke(mrt::StringNew("ShowName"));
    SocialService* social = SocialService::get_Instance();
    if (social != nullptr && signInHandler != nullptr)
        social->remove_AuthenticationFinished(static_cast<SocialResultHandler*>(signInHandler));
    signInHandler = nullptr;
    CloseAboutIfLeft();
}

// About left by another screen or by the drawer's closing: the panel hides
// (or goes) with About's card on it, while the dialog under the card, which is
// the controller's own, would stay up over the next screen or the title with
// the review's prompt on it. It goes at once with the card, unaccepted.
void GameServicePanel::Update()
{
    if (!aboutOpen || (QE::Object::op_Implicit(Panel) && Panel->get_IsShown()))
        return;
    CloseAboutIfLeft();
}

void GameServicePanel::CloseAboutIfLeft()
{
    if (!aboutOpen)
        return;
    aboutOpen = false;
    MenuSteps::SetActiveIfAny(AboutView, false);
    GameController* controller = GameController::get_Instance();
    if (!Exists(controller) || !QE::Object::op_Implicit(controller->resultsDialog))
        return;
    DialogPanel* dialog = controller->resultsDialog;
    if (!QE::Object::op_Implicit(dialog->panel) || !dialog->get_IsOpen())
        return;
    dialog->onClick = nullptr;
    dialog->panel->HideImmediate();
}

bool GameServicePanel::TrySetName()
{
    mrt::String* name = Checked(SocialService::get_Instance())->UserName();
    ShadowText* label = Checked(NameLabel);
    label->set_Text(mrt::StringNew(""));
    // An alias of blanks alone shows nothing: no name.
    if (TextIsBlank(name))
        return false;
    // A label without a font draws no character at all.
    QE::Font* font = Checked(label->get_Mesh())->get_font();
    if (font == nullptr)
        return false;
    for (int32_t i = 0; i < name->length; ++i)
        if (!font->HasCharacter(name->chars[i]))
            return false;
    label->set_Text(name);
    return true;
}

// The name is the signed-in player's: signed out, the service answers no
// player of its own (a simulated one answers its fixed name all the same),
// and a name under the signed-out view would be nobody's.
void GameServicePanel::ShowName()
{
    SocialService* social = SocialService::get_Instance();
    if (social == nullptr || !social->IsAuthenticated() || !TrySetName())
        return;
    NameContainer->SetActive(true);
    TweenManager::To(NameSlider, 0.5f, TweenConfig::New()->LocalPosition(QE::Vector3(0.0f, 0.0f, 0.0f), false));
}

void GameServicePanel::OnSignInChanged(bool signedIn)
{
    CancelInvoke(mrt::StringNew("ShowName"));
    Checked(SignedInView)->SetActive(signedIn);
    Checked(SignedOutView)->SetActive(!signedIn);
    if (signedIn)
    {
        if (TrySetName())
        {
            NameContainer->SetActive(true);
            TweenManager::To(NameSlider, 0.5f, TweenConfig::New()->LocalPosition(QE::Vector3(0.0f, 0.0f, 0.0f), false));
        }
        else
            NameContainer->SetActive(false);
        if (IsSignedIn)
            return;
        TweenManager::To(SignedInView->get_transform(), 0.5f,
                         TweenConfig::New()->Scale(1.05f, true)->SetEaseType(EaseType::Punch));
        PlayInterfaceSound(SignInSound);
        IsSignedIn = true;
        return;
    }
    Checked(NameContainer)->SetActive(false);
    TweenManager::To(NameSlider, 0.5f, TweenConfig::New()->LocalPosition(NameHiddenPosition, false));
    TweenManager::To(SignedOutView->get_transform(), 0.5f,
                     TweenConfig::New()->Shake(QE::Vector3(0.0f, 0.0f, 10.0f), 4, 1, true));
    PlayInterfaceSound(SignOutSound);
    IsSignedIn = false;
}

// The controller's dialog is the goal review's too, and its prompt to tap is
// the review's: under About it is never seen. The dialog stands in place at
// once, under the card that About shows at once, and goes at once with the
// card (sliding, it would pass below the card with the review's prompt on it).
void GameServicePanel::OpenDialog()
{
    DialogPanel* dialog = Checked(Checked(GameController::get_Instance())->resultsDialog);
    Checked(dialog->panel)->ShowImmediate();
    dialog->Open(BoundDelegate<PanelCallback>(this, "AcceptDialog", 0));
    MenuSteps::SetActiveIfAny(AboutView, true);
    aboutOpen = true;
}

void GameServicePanel::AcceptDialog()
{
    AppManager::SetInt(Statics().AcceptedKey, 1);
    AppManager::SaveIfDirty();
    MenuSteps::SetActiveIfAny(AboutView, false);
    aboutOpen = false;
    GameController* controller = GameController::get_Instance();
    // Not when the dialog's closing opened it again for another caller.
    if (Exists(controller) && QE::Object::op_Implicit(controller->resultsDialog) &&
        QE::Object::op_Implicit(controller->resultsDialog->panel) && !controller->resultsDialog->get_IsOpen())
        controller->resultsDialog->panel->HideImmediate();
    // The card and its dialog close; the service screen they were opened
    // from stays up, with its toggle on, and takes the next tap. (Hiding it
    // too gave the title back under the player's finger.)
    if (PopupManager* popups = PopupManager::get_Instance())
        popups->CheckPopups();
}

void GameServicePanel::SignIn() { Checked(SocialService::get_Instance())->Authenticate(true); }
void GameServicePanel::SignOut() { Checked(SocialService::get_Instance())->SignOut(); }

MRT_CLASS(GameServicePanel, QE::MonoBehaviour, GameLiterals::kImage, "", "GameServicePanel")
{
    c.Field("Panel", &GameServicePanel::Panel);
    c.Field("NameSlider", &GameServicePanel::NameSlider, mrt::kFieldPublic, kNeeded);
    c.Field("NameHiddenPosition", &GameServicePanel::NameHiddenPosition);
    c.Field("SignedInView", &GameServicePanel::SignedInView, mrt::kFieldPublic, kNeeded);
    c.Field("SignedOutView", &GameServicePanel::SignedOutView, mrt::kFieldPublic, kNeeded);
    c.Field("ButtonA", &GameServicePanel::ButtonA);
    c.Field("ButtonB", &GameServicePanel::ButtonB);
    c.Field("ButtonC", &GameServicePanel::ButtonC);
    c.Field("ButtonD", &GameServicePanel::ButtonD);
    c.Field("NameContainer", &GameServicePanel::NameContainer, mrt::kFieldPublic, kNeeded);
    c.Field("NameLabel", &GameServicePanel::NameLabel, mrt::kFieldPublic, kNeeded);
    c.Field("SignInSound", &GameServicePanel::SignInSound);
    c.Field("SignOutSound", &GameServicePanel::SignOutSound);
    c.Field("AboutView", &GameServicePanel::AboutView);
    c.Field("IsSignedIn", &GameServicePanel::IsSignedIn, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("signInHandler", &GameServicePanel::signInHandler, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("aboutOpen", &GameServicePanel::aboutOpen, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &GameServicePanelStatics::Instance);
    c.StaticField("AcceptedKey", &GameServicePanelStatics::AcceptedKey);
    c.StaticConstructor<&GameServicePanel::StaticConstructor>();
    c.Method<&GameServicePanel::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GameServicePanel::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GameServicePanel::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&GameServicePanel::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&GameServicePanel::Update>("Update", mrt::kMethodPrivate);
    c.Method<&GameServicePanel::OnSignInChanged>("OnSignInChanged");
    c.Method<&GameServicePanel::ShowName>("ShowName");
    c.Method<&GameServicePanel::TrySetName>("TrySetName");
    c.Method<&GameServicePanel::OpenDialog>("OpenDialog");
    c.Method<&GameServicePanel::AcceptDialog>("AcceptDialog");
    c.Method<&GameServicePanel::SignIn>("SignIn", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&GameServicePanel::SignOut>("SignOut", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace Game
