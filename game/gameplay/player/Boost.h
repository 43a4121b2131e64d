#pragma once
// The speed boost of a player form. Four levels (stages) each raise the
// body's speed limit, kick the velocity up to a share of that limit and show
// an emitter, a line trail and a sound for a fixed time counted from the
// first ground contact. A charge value, shown through two charge emitters
// and a preview of the next stage, leads up to a level. The form holds its
// boost and drives it; the effects hang under a holder object that turns
// with the motion while charging in the air.
#include "game/gameplay/effects/LineTrail.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/services/SoundAsset.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
struct Boost;
struct Skier;

// One boost level and its effects.
struct BoostStage : mrt::Object
{
    bool Enabled;
    float Duration;
    float LimitBonus;
    // Share of the raised limit the velocity is kicked up to.
    float SpeedShare;
    // Added to the skier's two forward-speed settings.
    float SkierBonus;
    QuarnEngine::ParticleEmitter* EmitterPrefab;
    LineTrail* TrailPrefab;
    SoundAsset* Sound;

    // Run-time state.
    QuarnEngine::ParticleEmitter* Emitter;
    LineTrail* Trail;
    QuarnEngine::AudioSource* StageAudio;
    bool IsPlaying;

    void Constructor();
    // An enabled stage spawns its emitter and trail under the holder.
    void Setup(Boost* owner, QuarnEngine::Transform* holder);
    void Stop();
    // Starts at 1 or more; below, a playing stage fades with the value.
    void SetProgress(float x);
    void Start();
    // Above 0 sets the trail's width and alpha and the sound's volume; at 0
    // or less the stage goes quiet.
    void Update(float x);
};

struct Boost : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::Vector3 HolderOffset;
    QuarnEngine::Vector3 VisualOffset;
    BoostStage* Stage1;
    BoostStage* Stage2;
    BoostStage* Stage3;
    BoostStage* Stage4;
    float LowCharge;
    QuarnEngine::ParticleEmitter* LowChargeEmitterPrefab;
    float HighCharge;
    QuarnEngine::ParticleEmitter* HighChargeEmitterPrefab;
    float TurnRate;

    // Run-time state.
    Skier* skier;
    MotionBody* body;
    QuarnEngine::Transform* Holder;
    float BaseLimit;
    float SkierBase1;
    float SkierBase2;
    QuarnEngine::ParticleEmitter* LowEmitter;
    QuarnEngine::ParticleEmitter* HighEmitter;
    int32_t level;
    BoostStage* Current;
    BoostStage* Next;
    float Timer;
    bool Steering;
    bool engaged;
    QuarnEngine::Vector3 Direction;
    float Charge;

    void Constructor();
    void Awake();
    void OnEnable() { Reset(); }
    void FixedUpdate();
    void Update();

    void SetBody(MotionBody* value);
    void SetSkier(Skier* value);
    void SetCharge(float x);
    // Moves to the level (or the next one when it is not above the current
    // level, up to 3) and starts it; renews the current level otherwise.
    // False when the level has no enabled stage and none is active.
    bool SetLevel(int32_t value);
    bool HasLevel(int32_t value);
    // Stage 1 to 4 when enabled, else none.
    BoostStage* GetStage(int32_t value);
    void Engage() { engaged = true; }

    Skier* get_Skier() { return skier; }
    MotionBody* get_Body() { return body; }
    bool IsActive() const { return Timer > 0.0f; }
    bool IsEmitting();
    bool get_Engaged() const { return engaged; }
    int32_t get_Level() const { return level; }

private:
    void Reset();
    // Starts the current stage: timer, raised limits and the velocity kick.
    void Activate();
    // The body's limit and the skier's settings back to their bases.
    void Restore();
    void ApplySkierBonus(float bonus);
    static void FadeOut(BoostStage* stage);
};
} // namespace Game
