#pragma once
// The title screen's staged reveal of the slope. When it starts it covers the
// scene with an opaque fade renderer and bursts its emitter once; on the go
// signal the fade clears, then, once the game is at the title and after a
// delay, a material "fill" runs from its resting value to full with an
// emitter burst and a sound, and at the end an optional highlight shows (when
// the mission manager limits its goals) and a quiet sign-in is tried. A world
// hands it its fill emitter, sound and timings.
#include "game/frontend/menus/MenuPanel.h"
#include "platform/runtime/MrtCoroutine.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
struct SoundAsset;

struct RevealEffect : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Renderer* FadeRenderer;
    QuarnEngine::ParticleEmitter* BurstEmitter;
    QuarnEngine::Renderer* FillRenderer;
    QuarnEngine::Renderer* FinalRenderer;
    QuarnEngine::Renderer* ExtraRenderer;
    SoundAsset* FinishSound;
    float FadeDuration;
    float StartFill;
    MenuPanel* WatchedPanel;
    bool GoSignal;
    bool Done;
    float FillDelay;
    float FillDuration;
    QuarnEngine::ParticleEmitter* FillEmitter;
    SoundAsset* FillSound;

    void Constructor();
    // Keeps a fill emitter made from a prefab of the same name; otherwise
    // replaces it by a stopped copy of the prefab beside the effect (none
    // without a prefab). Then takes the sound and the two timings.
    void Configure(QuarnEngine::ParticleEmitter* emitterPrefab, SoundAsset* fillSound, float fillDelay,
                   float fillDuration);
    // The reveal starts with the component.
    void Start() { Begin(); }
    void OnDestroy() { RestoreMaterials(); }
    void Begin();
    void Go() { GoSignal = true; }
    // Once the reveal is done: the fill again from its resting state.
    void Replay();
    // The fill's resting state: the fill renderer on at its start value, the
    // fill emitter stopped, the final and extra renderers off.
    void Reset();
    void Stop();
    // The shared materials' resting values.
    void RestoreMaterials();
    bool get_Done() { return Done; }
    void Show();

    mrt::corlib::IEnumerator* RevealRoutine();
    mrt::corlib::IEnumerator* FillRoutine();
};
} // namespace Game
