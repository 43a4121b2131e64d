#pragma once
// The base of the scripted popups that the popup controller instantiates
// when they are due (the id that orders the news popups and the wait before
// a popup appears), and the building blocks every popup's presentation is
// made of. A presentation is a coroutine that waits, grows the popup in,
// reveals its parts one after another with small tweens and sounds, waits
// for the player, leaves, saves, destroys the popup and asks the controller
// for the next popup. The eight popups themselves are in Popups.h.
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "platform/runtime/MrtCoroutine.h"
#include "scriptapi/audio/AudioBindings.h"
#include <cmath>

namespace Game
{
struct Popup : QuarnEngine::MonoBehaviour
{
    mrt::String* Id;
    float Delay;

    void Constructor() { Delay = 3.0f; }
    // A popup made once the title menus are up waits only 1 s.
    void Awake();
};

// Runs every step of a block's enumerator as a step of the calling
// presentation, so a block's waits keep their exact timing.
#define QUARN_POPUP_STEPS(block)                                                                                       \
    for (mrt::Enumerator* popupSteps_ = (block); popupSteps_->MoveNext();)                                            \
    co_yield popupSteps_->get_Current()

namespace PopupBlocks
{
using Block = void (*)(QuarnEngine::GameObject* object);

// An absent clip plays nothing.
void PlayClip(QuarnEngine::AudioClip* clip);
// Deactivates and reactivates the object, restarting what it runs.
void Restart(QuarnEngine::GameObject* object);
void Activate(QuarnEngine::GameObject* object);
void Deactivate(QuarnEngine::GameObject* object);
// The popup's own transform grows to full size over 0.5 s.
void Appear(Popup* popup);
// The object comes on with a punch of its scale by the amount, and the clip.
void PopIn(QuarnEngine::GameObject* object, QuarnEngine::AudioClip* clip, float amount = 0.25f);
// The object comes on sliding in from x units to the side while it fades in
// (its renderer's main colour from transparent).
void SlideIn(QuarnEngine::GameObject* object, float x);
// The same from its current place plus x, fading its tint colour in, then
// the clip.
void SlideInTinted(QuarnEngine::GameObject* object, float x, QuarnEngine::AudioClip* clip);
// The object comes on growing from nothing.
void Grow(QuarnEngine::GameObject* object);
// Slides in by 2 units (the list form of SlideIn).
void SlideInBy2(QuarnEngine::GameObject* object);
// The world point of a viewport point through the interface camera.
QuarnEngine::Vector3 MenuWorldPoint(QuarnEngine::Vector3 viewportPoint);
// The block on every object of the list in order, w seconds after each.
mrt::Coroutine List(mrt::ArrayOf<QuarnEngine::GameObject*>* list, Block block, float w);
// The popup shrinks away over 0.5 s.
mrt::Coroutine Leave(Popup* popup);
// The popup flies to the viewport point while it shrinks away.
mrt::Coroutine FlyAway(Popup* popup, QuarnEngine::Vector3 point);

enum class Saving
{
    None,
    BeforeDestroy,
    AfterDestroy,
};
// Saves as asked, destroys the popup and asks the controller for the next
// popup; with the title step, slides the title's menu drawer open when
// nothing else was started.
void End(Popup* popup, Saving saving, bool titleStep);

// The button's scale swings between 0.9 and 1.1 until the popup's continue
// flag is set.
template<class P>
mrt::Coroutine PulseLoop(P* popup, MenuButton* button)
{
    for (float t = 0.0f; !popup->Continue;)
    {
        t += QuarnEngine::Time::get_deltaTime();
        const float s = 1.0f + 0.1f * std::sin(3.0f * t);
        Checked(button)->get_transform()->set_localScale(QuarnEngine::Vector3(s, s, s));
        co_yield QuarnEngine::WaitForSeconds::New(0.0f);
    }
}

// Opens the dialog and waits until its closing set the continue flag.
template<class P>
mrt::Coroutine DialogStep(P* popup, DialogPanel* dialog)
{
    popup->Continue = false;
    Checked(dialog)->Open(BoundDelegate<PanelCallback>(popup, "OnDialogClosed", 0));
    while (!popup->Continue)
        co_yield QuarnEngine::WaitForSeconds::New(0.0f);
}

// Waits frame by frame until the continue flag is set.
template<class P>
mrt::Coroutine UntilContinue(P* popup)
{
    while (!popup->Continue)
        co_yield QuarnEngine::WaitForSeconds::New(0.0f);
}
} // namespace PopupBlocks
} // namespace Game
