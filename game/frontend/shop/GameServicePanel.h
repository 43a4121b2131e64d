#pragma once
// The panel of the platform's game service: whether the player is signed
// in, the player's name when the label's font can draw all of it, buttons to
// open the one-time dialog, show the name, sign in and sign out, and the
// dialog whose acceptance is stored.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"

namespace Game
{
struct ShadowText;
struct GameServicePanel;

struct GameServicePanelStatics
{
    GameServicePanel* Instance;
    mrt::String* AcceptedKey;
};

struct GameServicePanel : QuarnEngine::MonoBehaviour
{
    MenuPanel* Panel;
    QuarnEngine::Transform* NameSlider;
    QuarnEngine::Vector3 NameHiddenPosition;
    QuarnEngine::GameObject* SignedInView;
    QuarnEngine::GameObject* SignedOutView;
    MenuButton* ButtonA;
    MenuButton* ButtonB;
    MenuButton* ButtonC;
    MenuButton* ButtonD;
    QuarnEngine::GameObject* NameContainer;
    ShadowText* NameLabel;
    SoundAsset* SignInSound;
    SoundAsset* SignOutSound;
    // What the one-time dialog says while it is open (optional): shown with
    // the dialog, gone once it is accepted.
    QuarnEngine::GameObject* AboutView;
    bool IsSignedIn;
    // Run-time state: the handler subscribed while enabled.
    mrt::MulticastDelegate* signInHandler;
    // Run-time state: the dialog is open under About's card.
    bool aboutOpen;

    void Constructor();
    static GameServicePanelStatics& Statics();
    static void StaticConstructor();
    static GameServicePanel* get_Instance() { return Statics().Instance; }
    void Awake();
    void OnEnable();
    void OnDisable();
    void Update();
    void OnSignInChanged(bool signedIn);
    void ShowName();
    bool TrySetName();
    void OpenDialog();
    void AcceptDialog();
    static void SignIn();
    static void SignOut();

private:
    // Takes About's card and the dialog under it down at once, unaccepted,
    // when the card is still up.
    void CloseAboutIfLeft();
};
} // namespace Game
