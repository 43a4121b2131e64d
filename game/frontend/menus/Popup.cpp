/*
 * Supplies the steps from which popup presentations are put together, and shortens a popup's start
 * delay. The plain functions start a tween or a sound and return at once, while the coroutines
 * List, Leave and FlyAway also yield waits, so a presentation has to run those step by step. End
 * comes last: it destroys the popup, has PopupManager look for the next one, and uses the outcome
 * to decide whether the title opens.
 */
#include "game/frontend/menus/Popup.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/camera/CameraBindings.h"

namespace Game
{
namespace QE = QuarnEngine;

void Popup::Awake()
{
    // Without a game controller (a scene of its own) the delay is kept.
    if (GameController* controller = GameController::get_Instance();
        Exists(controller) && controller->get_State() > GameController::kStateTitleIntro)
        Delay = 1.0f;
}

namespace PopupBlocks
{
namespace
{
QE::Transform* TransformOf(QE::GameObject* object) { return Checked(object)->get_transform(); }
} // namespace

void PlayClip(QE::AudioClip* clip)
{
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); Exists(audio))
        audio->PlayClip(clip);
}

void Restart(QE::GameObject* object)
{
    // Off has to come before on, because switching on an object that is already active changes
    // nothing.
    Checked(object)->SetActive(false);
    object->SetActive(true);
}

void Activate(QE::GameObject* object) { Checked(object)->SetActive(true); }
void Deactivate(QE::GameObject* object) { Checked(object)->SetActive(false); }

void Appear(Popup* popup)
{
    TweenManager::To(popup->get_transform(), 0.5f, TweenConfig::New()->Scale(QE::Vector3(1.0f, 1.0f, 1.0f), false));
}

void PopIn(QE::GameObject* object, QE::AudioClip* clip, float amount)
{
    Activate(object);
    // The true argument makes the amount relative to the object's own scale; Appear passes false
    // and gives the final scale itself.
    TweenManager::To(TransformOf(object), 0.5f, TweenConfig::New()->Scale(amount, true)->SetEaseType(EaseType::Punch));
    PlayClip(clip);
}

void SlideIn(QE::GameObject* object, float x)
{
    Activate(object);
    // A From tween takes the given value as its start and ends at the present state, so the object
    // must already stand at its final place, in its final colour, when this is called.
    TweenManager::From(TransformOf(object), 0.5f, TweenConfig::New()->LocalPosition(QE::Vector3(x, 0.0f, 0.0f), true));
    QE::Material* material = Checked(Checked(object->GetComponent<QE::Renderer>())->get_material());
    // Read first because only the alpha may change: a colour of (0.2, 0.4, 0.6, 1) fades in from
    // (0.2, 0.4, 0.6, 0).
    const QE::Color c = material->get_color();
    TweenManager::From(material, 0.5f,
                       TweenConfig::New()->MaterialColor(QE::Color(c.r, c.g, c.b, 0.0f), MaterialColorName::Color, false));
}

void SlideInTinted(QE::GameObject* object, float x, QE::AudioClip* clip)
{
    Activate(object);
    QE::Transform* transform = TransformOf(object);
    const QE::Vector3 at = transform->get_localPosition();
    TweenManager::From(transform, 0.5f,
                       TweenConfig::New()->LocalPosition(QE::Vector3(at.x + x, at.y, at.z), true));
    QE::Material* material = Checked(Checked(object->GetComponent<QE::Renderer>())->get_material());
    // Read through the same TintColor name that the tween below animates, so the fade starts from
    // the tint's own red, green and blue.
    const QE::Color c = material->GetColor(MaterialColorPropertyName(MaterialColorName::TintColor));
    TweenManager::From(material, 0.5f,
                       TweenConfig::New()->MaterialColor(QE::Color(c.r, c.g, c.b, 0.0f), MaterialColorName::TintColor,
                                                         false));
    PlayClip(clip);
}

void Grow(QE::GameObject* object)
{
    Activate(object);
    TweenManager::From(TransformOf(object), 0.5f, TweenConfig::New()->Scale(0.0f, false));
}

// Fixes x so that the function has the one-argument form of Block and can be handed to List.
void SlideInBy2(QE::GameObject* object) { SlideIn(object, 2.0f); }

QE::Vector3 MenuWorldPoint(QE::Vector3 viewportPoint)
{
    return Checked(Checked(GameController::get_Instance())->interfaceCamera)->ViewportToWorldPoint(viewportPoint);
}

// A null list ends at once without a wait. The wait also follows the last object, so three objects
// with w = 0.2 take 0.6 s in all.
mrt::Coroutine List(mrt::ArrayOf<QE::GameObject*>* list, Block block, float w)
{
    for (int64_t i = 0; list != nullptr && i < int64_t(list->Length()); ++i)
    {
        block(list->Items()[i]);
        co_yield QE::WaitForSeconds::New(w);
    }
}

mrt::Coroutine Leave(Popup* popup)
{
    TweenManager::To(popup->get_transform(), 0.5f, TweenConfig::New()->Scale(QE::Vector3(0.0f, 0.0f, 0.0f), false));
    // Matches the tween's length, so that a caller going on to End does not destroy the popup
    // while it is still shrinking. Change both times together.
    co_yield QE::WaitForSeconds::New(0.5f);
}

mrt::Coroutine FlyAway(Popup* popup, QE::Vector3 point)
{
    TweenManager::To(popup->get_transform(), 0.5f,
                     TweenConfig::New()
                         ->Position(MenuWorldPoint(point), false)
                         ->Scale(QE::Vector3(0.0f, 0.0f, 0.0f), false));
    co_yield QE::WaitForSeconds::New(0.5f);
}

void End(Popup* popup, Saving saving, bool titleStep)
{
    // Lifts the hold that PopupManager::TryNewsPopup put on the stored popup id. It has to come
    // before either save, or the save would leave out the mark that this popup was seen.
    AppManager::ReleaseHeldString();
    if (saving == Saving::BeforeDestroy)
        AppManager::SaveAll();
    QE::Object::Destroy(popup->get_gameObject());
    if (saving == Saving::AfterDestroy)
        AppManager::SaveAll();
    PopupManager* popups = Checked(PopupManager::get_Instance());
    // Must run before get_IsShowing is read: CheckPopups clears the flag and sets it again only
    // when something new starts or is scheduled.
    popups->CheckPopups();
    if (titleStep && !popups->get_IsShowing())
        Checked(Checked(GameController::get_Instance())->titleScreen)->Open();
}
} // namespace PopupBlocks

MRT_CLASS(Popup, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Popup")
{
    c.Field("Id", &Popup::Id);
    c.Field("Delay", &Popup::Delay);
    c.Method<&Popup::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Popup::Awake>("Awake", mrt::kMethodPrivate);
}
} // namespace Game
