/*
 * Runs a reveal in two chained coroutines. The first covers the view with the fade renderer,
 * resets everything behind it, waits for a go signal, fades the cover out and starts the second.
 * The second waits for the title state, raises a fill value on a material and may end with a final
 * renderer popping in. Both write to shared materials, so their values outlast the effect until
 * Reset or RestoreMaterials writes them back. Missing renderers, emitters and managers are
 * tolerated by skipping their step.
 */
#include "game/frontend/menus/RevealEffect.h"
#include "game/GameLiterals.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/GameAudioManager.h"
#include "game/services/MissionManager.h"
#include "game/services/SocialService.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
mrt::String* ColorProperty() { return mrt::StringNew(L::kRevealColorProperty); }
mrt::String* FillProperty() { return mrt::StringNew(L::kRevealFillProperty); }

void SetEmitting(QE::ParticleEmitter* emitter, bool on)
{
    if (Exists(emitter))
        emitter->set_emit(on);
}

void SetEnabled(QE::Renderer* renderer, bool on)
{
    if (Exists(renderer))
        renderer->set_enabled(on);
}

// Gives the shared material and not a copy for this renderer, so a change shows on everything that
// uses the material. Callers have to test for null.
QE::Material* SharedMaterial(QE::Renderer* renderer)
{
    return Exists(renderer) ? renderer->get_sharedMaterial() : nullptr;
}

void PlaySound(SoundAsset* sound)
{
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); Exists(audio))
        audio->PlaySound(sound);
}

bool PanelShown(MenuPanel* panel) { return Exists(panel) && panel->get_IsShown(); }

void SetFadeAlpha(QE::Renderer* renderer, float alpha)
{
    if (QE::Material* material = SharedMaterial(renderer))
    {
        // The colour is read first so that only the alpha changes and the tint survives.
        QE::Color colour = material->GetColor(ColorProperty());
        colour.a = alpha;
        material->SetColor(ColorProperty(), colour);
    }
}

mrt::Coroutine Reveal(RevealEffect* self)
{
    // Cleared at the start, so a signal given before this run does not count.
    self->GoSignal = false;
    self->Done = false;
    SetEnabled(self->FadeRenderer, true);
    // The cover is made fully opaque before Reset, so the changes behind it are not seen.
    SetFadeAlpha(self->FadeRenderer, 1.0f);
    SetEmitting(self->BurstEmitter, false);
    self->Reset();
    // The emitter is on for a single frame: it is switched on, the coroutine yields once, and it
    // goes off again.
    SetEmitting(self->BurstEmitter, true);
    co_yield nullptr;
    SetEmitting(self->BurstEmitter, false);
    while (!self->GoSignal)
        co_yield nullptr;
    co_yield nullptr;
    // Alpha falls from 1 in proportion to the time left: with a duration of 1 second, 0.75 is
    // reached after a quarter of a second. A duration of zero skips the loop and so the division
    // too.
    for (float remaining = self->FadeDuration; remaining > 0.0f; remaining -= QE::Time::get_deltaTime())
    {
        SetFadeAlpha(self->FadeRenderer, remaining / self->FadeDuration);
        co_yield nullptr;
    }
    // The loop ends before it writes an alpha of exactly zero, so the renderer is switched off to
    // remove the rest.
    SetEnabled(self->FadeRenderer, false);
    // Set before the fill starts, so Replay is accepted while the fill is still running.
    self->Done = true;
    self->StartCoroutine(self->FillRoutine());
}

// The game is at the title (without a controller nothing holds the fill back).
bool AtTitle()
{
    GameController* controller = GameController::get_Instance();
    return !Exists(controller) || controller->get_State() <= GameController::kStateTitle;
}

mrt::Coroutine Fill(RevealEffect* self)
{
    // Checked again each frame, so the fill can begin long after the fade if the game is past the
    // title.
    while (!AtTitle())
        co_yield nullptr;
    co_yield QE::WaitForSeconds::New(self->FillDelay);
    // The particle burst needs the watched panel on screen; the sound and the fill below run
    // without it.
    if (PanelShown(self->WatchedPanel) && Exists(self->FillEmitter))
    {
        self->FillEmitter->set_emit(true);
        co_yield nullptr;
        self->FillEmitter->set_emit(false);
    }
    PlaySound(self->FillSound);
    for (float t = 0.0f; t < self->FillDuration; t += QE::Time::get_deltaTime())
    {
        // The value goes from StartFill towards 1. With StartFill 0.05 and half of the duration
        // gone, it is 0.05 + 0.95 * 0.5 = 0.525. The duration is read anew each frame, so a
        // Configure during the fill takes effect at once.
        if (QE::Material* material = SharedMaterial(self->FillRenderer))
            material->SetFloat(FillProperty(),
                               self->StartFill + (1.0f - self->StartFill) * QE::Mathf::Clamp01(t / self->FillDuration));
        co_yield nullptr;
    }
    SetEnabled(self->FillRenderer, false);
    MissionManager* missions = MissionManager::get_Instance();
    // The panel is checked a second time because it may have closed during the fill.
    if (PanelShown(self->WatchedPanel) && Exists(missions) && missions->get_LimitGoals() && Exists(self->FinalRenderer))
    {
        self->FinalRenderer->set_enabled(true);
        QE::Transform* target = self->FinalRenderer->get_transform();
        // Tweens left on this transform, for example from an earlier run, are ended first so that
        // two do not change its scale together.
        TweenManager::KillAllTweensWithTarget(target);
        TweenManager::To(target, 1.0f, TweenConfig::New()->Scale(0.5f, true)->SetEaseType(EaseType(31)));
        PlaySound(self->FinishSound);
    }
    // Reached at the end of each completed fill, whether or not the final renderer was shown. A
    // fill that is stopped early does not get here.
    if (SocialService* social = SocialService::get_Instance(); Exists(social))
        social->Authenticate(false);
}
} // namespace

void RevealEffect::Constructor()
{
    FadeDuration = 1.0f;
    StartFill = 0.05f;
    FillDelay = 2.0f;
    FillDuration = 1.5f;
}

mrt::corlib::IEnumerator* RevealEffect::RevealRoutine()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(Reveal(this).Get());
}

mrt::corlib::IEnumerator* RevealEffect::FillRoutine()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(Fill(this).Get());
}

void RevealEffect::Configure(QE::ParticleEmitter* emitterPrefab, SoundAsset* fillSound, float fillDelay,
                             float fillDuration)
{
    // Emitters are compared by name, since the one in use is a copy and not the prefab. With no
    // emitter or no prefab they count as different.
    const bool same = Exists(FillEmitter) && Exists(emitterPrefab) &&
                      TextEquals(FillEmitter->get_name(), emitterPrefab->get_name());
    if (!same)
    {
        if (Exists(FillEmitter))
            QE::Object::Destroy(FillEmitter->get_gameObject());
        // Cleared before the prefab is looked at, so passing no prefab leaves the effect without a
        // fill emitter.
        FillEmitter = nullptr;
        if (Exists(emitterPrefab))
        {
            QE::Transform* own = get_transform();
            auto* copy = static_cast<QE::ParticleEmitter*>(QE::Object::Instantiate(emitterPrefab));
            QE::Transform* placed = copy->get_transform();
            // The copy becomes a sibling of this object with the same local pose, not a child of
            // it.
            placed->set_parent(own->get_parent());
            placed->set_localPosition(own->get_localPosition());
            placed->set_localRotation(own->get_localRotation());
            // The copy must carry the prefab's exact name, or the comparison above would replace
            // it on the next call.
            copy->get_gameObject()->set_name(emitterPrefab->get_name());
            copy->set_emit(false);
            FillEmitter = copy;
        }
    }
    FillSound = fillSound;
    FillDelay = fillDelay;
    FillDuration = fillDuration;
}

void RevealEffect::Begin()
{
    // SetEnabled switches only the renderer, so the cover's object has to be made active here
    // before the coroutine shows it.
    if (Exists(FadeRenderer))
        FadeRenderer->get_gameObject()->SetActive(true);
    StartCoroutine(RevealRoutine());
}

void RevealEffect::Replay()
{
    // Ignored until the first fade has finished. Done stays true afterwards, so the fill can be
    // replayed repeatedly, each time without the cover or the go signal.
    if (!Done)
        return;
    // Ends a fill that is still running, so two of them do not write the same material value.
    StopAllCoroutines();
    Reset();
    StartCoroutine(FillRoutine());
}

// Puts the fill back to its first picture: full white, at StartFill, with the emitter and the
// later renderers off. The fade renderer is left alone, since Reveal handles it.
void RevealEffect::Reset()
{
    SetEnabled(FillRenderer, true);
    if (QE::Material* material = SharedMaterial(FillRenderer))
    {
        material->SetColor(ColorProperty(), QE::Color(1.0f, 1.0f, 1.0f, 1.0f));
        material->SetFloat(FillProperty(), StartFill);
    }
    SetEmitting(FillEmitter, false);
    SetEnabled(FinalRenderer, false);
    SetEnabled(ExtraRenderer, false);
}

void RevealEffect::Stop()
{
    StopAllCoroutines();
    SetEnabled(FadeRenderer, false);
    SetEnabled(FillRenderer, false);
    // A coroutine stopped between switching an emitter on and off would leave it running, so both
    // are switched off here.
    SetEmitting(BurstEmitter, false);
    SetEmitting(FillEmitter, false);
}

// Writes the starting values back into the shared materials, which would otherwise keep the last
// fill and alpha reached. Unlike Reset, it does not change which renderers are enabled.
void RevealEffect::RestoreMaterials()
{
    if (QE::Material* material = SharedMaterial(FillRenderer))
    {
        material->SetColor(ColorProperty(), QE::Color(1.0f, 1.0f, 1.0f, 1.0f));
        material->SetFloat(FillProperty(), StartFill);
    }
    SetFadeAlpha(FadeRenderer, 1.0f);
}

void RevealEffect::Show() { get_gameObject()->SetActive(true); }

MRT_CLASS(RevealEffect, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RevealEffect")
{
    // For the two flags that belong to a single run and are not saved with the component.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("FadeRenderer", &RevealEffect::FadeRenderer);
    c.Field("BurstEmitter", &RevealEffect::BurstEmitter);
    c.Field("FillRenderer", &RevealEffect::FillRenderer);
    c.Field("FinalRenderer", &RevealEffect::FinalRenderer);
    c.Field("ExtraRenderer", &RevealEffect::ExtraRenderer);
    c.Field("FinishSound", &RevealEffect::FinishSound);
    c.Field("FadeDuration", &RevealEffect::FadeDuration);
    c.Field("StartFill", &RevealEffect::StartFill);
    c.Field("WatchedPanel", &RevealEffect::WatchedPanel);
    c.Field("GoSignal", &RevealEffect::GoSignal, kState);
    c.Field("Done", &RevealEffect::Done, kState);
    c.Field("FillDelay", &RevealEffect::FillDelay);
    c.Field("FillDuration", &RevealEffect::FillDuration);
    c.Field("FillEmitter", &RevealEffect::FillEmitter);
    c.Field("FillSound", &RevealEffect::FillSound);
    c.Method<&RevealEffect::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RevealEffect::Configure>("Configure");
    c.Method<&RevealEffect::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RevealEffect::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&RevealEffect::Begin>("Begin");
    c.Method<&RevealEffect::Go>("Go");
    c.Method<&RevealEffect::Replay>("Replay");
    c.Method<&RevealEffect::Reset>("Reset");
    c.Method<&RevealEffect::Stop>("Stop");
    c.Method<&RevealEffect::RestoreMaterials>("RestoreMaterials");
    c.Method<&RevealEffect::get_Done>("get_Done", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RevealEffect::Show>("Show");
    c.Method<&RevealEffect::RevealRoutine>("RevealRoutine");
    c.Method<&RevealEffect::FillRoutine>("FillRoutine");
}
} // namespace Game
