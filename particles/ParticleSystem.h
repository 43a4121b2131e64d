#pragma once
#include "core/threads/JobScheduler.h"
#include "particles/EmissionModule.h"
#include "particles/InitialModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystemState.h"
#include "particles/ShapeModule.h"
#include "scene/Component.h"
#include <cstdint>
#include <vector>

class SizeModule;
class RotationModule;
class ColorModule;
class UVModule;
class VelocityModule;
class ForceModule;
class ExternalForcesModule;
class ClampVelocityModule;
class SizeBySpeedModule;
class RotationBySpeedModule;
class ColorBySpeedModule;
class CollisionModule;
class SubModule;
class ParticleSystemRenderer;
struct SubEmitterSnapshot;
struct SubEmitterEvent;
struct SubEmitterRunState;

// What the renderer draws of a range of particles: colours and sizes after
// the colour and size modules, and, with the texture-sheet module, the sheet
// positions. colors and sizes point at the caller's arrays of capacity
// entries; frames too, or, when PrepareRenderData had to make them, into
// frameStorage.
struct ParticleRenderData
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* frames = nullptr;
    size_t capacity = 0;
    dynamic_array<float> frameStorage;

    ParticleRenderData() : frameStorage(kMemDynamicArray) {}
    ParticleRenderData(const ParticleRenderData&) = delete;
    ParticleRenderData& operator=(const ParticleRenderData&) = delete;
    // Exchanges entries a and b of the colours, sizes and frames (sorting).
    void element_swap(size_t a, size_t b);
};

// The module operations of an update in the order they are called, for a
// test to follow; null (the default) traces nothing.
typedef void (*ParticleModuleTraceFunction)(void* user, const char* operation);
void SetParticleModuleTrace(ParticleModuleTraceFunction function, void* user);

// The component that emits, simulates and owns the particles of one effect:
// its settings, its run state, the live particles and a staging buffer for
// particles emitted into it from outside its update, and sixteen modules
// (three embedded, thirteen optional ones allocated with it).
//
// Everything here runs on the main thread, except ParticleSystemStep, which
// may run on a worker job and then touches only this system.
class ParticleSystem : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(ParticleSystem, Quarn::Component)
public:
    QUARN_DECLARE_OBJECT_TRANSFERS
    // The stored form: the component, the eight state fields (no node of
    // their own), then the sixteen modules, each a node named by its class.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    // Class hooks run by the class registry: the list of systems to update.
    static void InitializeClass();
    static void CleanupClass();

    // Seeds the modules; with an active game object (and mode not 0) takes
    // the transform, plays on awake (mode 16 excepted) and joins the list.
    void AfterLoad(int loadMode) override;
    // Leaves the emission mesh's list of users.
    void ReleaseBeforeDelete() override;
    // The emission mesh changed: its data is rebuilt; it is deleted: it is
    // no longer read.
    void OnMeshModified() { m_ShapeModule.BuildMeshData(); }
    void OnMeshDeleted() { m_ShapeModule.ClearMesh(); }
    // Adds a ParticleSystemRenderer when the game object has none.
    void ResetUsingContext() override;
    // Waits for the jobs, clears and stops the system, leaves the list.
    void Deactivate(Quarn::DeactivateOperation operation) override;

    void Play(bool allowPrewarm = true);
    // Drops all particles and pending emissions; a system that stopped
    // emitting stops playing. With refreshBounds the bounds are recomputed
    // and handed on.
    void Clear(bool refreshBounds = true);
    // Simulates t seconds in fixed steps, from a restart when restart is set.
    void Simulate(bool restart, float t);
    void Cull();
    void Uncull();
    void BecomeInvisible();

    int GetParticleCount() const { return int(m_Particles.array_size()); }
    void SetEmissionEnabled(bool enabled);
    float GetStartSpeed() const { return m_InitialModule.startSpeed.scalar; }
    float GetStartLifetime() const { return m_InitialModule.startLifetime.scalar; }
    void SetStartLifetime(float value);

    // The settings allow the analytic path and nothing has changed them
    // since loading; never with a stretched renderer.
    bool CanUseProcedural() const;
    // Whether the settings allow the analytic path at all (after every read).
    bool ComputeSupportsProcedural() const;

    // Finishes the particle jobs of the frame still running (nothing while no
    // frame update is in flight).
    static void SyncJobs();
    // The frame's particle update around the main thread's LateUpdate:
    // BeginUpdateAll prepares every listed system, shares out the ray budget
    // and runs one job per system (the systems with collision are waited for
    // at once); EndUpdateAll finishes them and drops the systems that are done.
    static void BeginUpdateAll();
    static void EndUpdateAll();
    // Each listed system's share of the world-collision raycasts this frame.
    static void DistributeRayBudget();
    // Game object active, collision enabled in world mode and not resting.
    bool UsesWorldCollision() const;
    // ParticleSystemStep over the main buffer with the system's budget and step.
    static void UpdateJob(void* system);
    int32_t GetRayBudget() const { return m_RayBudget; }
    // Sub-emitters. The snapshots of the sub-emitters' emission settings
    // (each sub-emitter stops emitting by itself); answers their number.
    int TakeSubEmitterSnapshots();
    // An upper estimate of the particles one update of dt emits.
    int EstimateEmissionCount(float dt);
    // The emission of one trigger at particle of buffer: at once into the
    // sub-emitter's staging buffer on the main thread, queued during a job.
    static void TriggerSubEmitter(EmissionTiming& timing, SubEmitterSnapshot& snapshot, const ParticleSystemState& state,
                                  ParticleSystemRunState& runState, const ParticleBuffer& buffer, int kind, int index, size_t particle,
                                  float time, float step, float cycleLength);
    // Emits an event's particles into this system, caught up by its age in
    // whole fixed steps. Each step simulates the event's new particles once;
    // catchUpBudget is what the caller allows in particle steps (particles
    // times steps) and is lowered by what the catch-up uses. The catch-up
    // ends early once the new particles are all gone.
    void EmitFromEvent(const SubEmitterEvent& event, bool intoStaging, int64_t& catchUpBudget);
    // The catch-up of one update's queued events together: a damaged
    // system (a stored speed that runs its update for hours of sub-steps, a
    // huge lifetime) cannot make the performing of its events stall a frame;
    // events beyond it are emitted at the age the budget leaves them.
    static constexpr int64_t kMaxCatchUpParticleSteps = int64_t(1) << 20;
    // The particle steps (particles times sub-steps, a sub-step counting at
    // least one) of one update's simulation: a system of the most particles
    // (100,000) over a frame of 0.1 s uses a tenth of it.
    static constexpr int64_t kMaxParticleStepsPerUpdate = int64_t(1) << 22;
    // Performs the queued events (main thread, after the update).
    void ProcessSubEmitterEvents();
    // The birth sub-emitters of the particles [first, end) over a step of dt.
    // atBirth: the particles were born within the step and have lived dt of it.
    void UpdateBirthSubEmitters(ParticleBuffer& buffer, size_t first, size_t end, float dt, bool atBirth);
    const SubEmitterRunState& GetSubEmitterRunState() const { return *m_SubEmitters; }

    // One "OnParticleCollision" pair per hit body of the events (sorted by
    // body): to this system's game object with the body's, then back.
    void SendCollisionMessages(const dynamic_array<CollisionEvent>& events);

    // One update on the main thread: preparation, the step over the live
    // particles, the finish.
    void Update(bool fixedStep, bool procedural, int64_t rayBudget, float dt);
    void PrepareUpdate(bool fixedStep, float dt);
    void FinishUpdate();

    // The simulation of one frame over buffer; see ParticleSystemStep.
    void Step(ParticleBuffer& buffer, bool fixedStep, bool procedural, int64_t rayBudget, float dt);

    // Accessors.
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    ParticleSystemRunState& GetRunState() { return *m_RunState; }
    const ParticleSystemRunState& GetRunState() const { return *m_RunState; }
    ParticleBuffer& GetParticles() { return m_Particles; }
    const ParticleBuffer& GetParticles() const { return m_Particles; }
    ParticleBuffer& GetStagingParticles() { return m_StagingParticles; }
    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    int GetActiveListIndex() const { return m_ActiveListIndex; }
    float GetUpdateDeltaTime() const { return m_UpdateDeltaTime; }
    void SetUpdateDeltaTime(float dt) { m_UpdateDeltaTime = dt; }

    void AddToActiveList();
    void RemoveFromActiveList();

    // Tiles of the texture sheet: 1 × 1 unless the UV module is enabled.
    void GetUVModuleFrameSettings(int& tilesX, int& tilesY) const;
    // The matrix that brings values of a module (world or local) into the
    // simulation space, and true; identity and false when both agree.
    static bool GetMatrices(bool simulationInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& matrix);
    // The same matrix and its inverse.
    static bool GetMatrixPair(bool simulationInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& matrix, Matrix4x4f& inverse);

    // The most live particles this system holds: its initial module's cap,
    // never below 0 nor above kMaxLiveParticles.
    size_t LiveParticleCap() const;
    // Emission and simulation steps of the update (over any buffer of this system).
    void Emit(ParticleBuffer& buffer, int spread, int total, float time, float step, int extraSteps);
    void StartParticles(EmissionTiming& timing, const Matrix4x4f& matrix, ParticleBuffer& buffer, size_t first, int spread, const Vector3f& emitterVelocity, float step, float time, int extraSteps);
    void SimulateParticles(ParticleBuffer& buffer, size_t from, float dt);
    // The update operations of the modules over [first, end), in their fixed order.
    void UpdateModulesRange(ParticleBuffer& buffer, size_t first, size_t end, float dt);
    // Colours and sizes of the particles [from, to) into output, through the
    // colour, size and texture-sheet modules.
    void PrepareRenderData(const ParticleBuffer& buffer, ParticleRenderData& output, size_t from, size_t to);
    void UpdateTimeSteps(ParticleBuffer& buffer, size_t from, bool procedural, float step);
    void QueueEmission(int spread, int total, float time, float step);
    void EmitPendingProcedural(ParticleBuffer& buffer);
    void UpdateBounds(const ParticleBuffer& buffer);
    void MergeStaging();
    // The prewarm window for t: false when nothing would survive or float
    // precision cannot step it; sets time and emissionPhase.
    bool ComputePrewarmWindow(float t, float& simulationLength);

private:
    void Prewarm();
    ParticleSystemRenderer* GetRenderer() const;
    int GetRenderMode() const;
    // The longest lifetime of this system with its sub-emitter chains.
    float ChainLifetime(float parentLife, std::vector<const ParticleSystem*>& visited) const;

    ParticleBuffer m_Particles;
    ParticleBuffer m_StagingParticles;
    ParticleSystemState* m_State;
    ParticleSystemRunState* m_RunState;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    SubModule* m_SubModule;
    SubEmitterRunState* m_SubEmitters;
    float m_UpdateDeltaTime = 1.0f;
    int32_t m_LastCollisionQuality = 0;
    int32_t m_CollisionRestPeriod = 0;
    int32_t m_CollisionRestCountdown = 0;
    int32_t m_RayBudget = 0;
    int32_t m_ActiveListIndex = -1;
};

// The simulation of one frame of a system over one of its buffers: sub-steps
// of at most 0.03 s (or the fixed step), start delay, emission, ageing and
// death, bounds. Safe on a job: it touches only this system.
void ParticleSystemStep(ParticleSystem& system, ParticleBuffer& buffer, bool fixedStep, bool procedural, int64_t rayBudget, float dt);

// The process-wide list of systems to update, with the fences of the frame's jobs.
struct ActiveParticleSystems
{
    dynamic_array<ParticleSystem*> systems;
    JobFence collisionJobsFence;
    JobFence otherJobsFence;
    bool updateInFlight = false;

    ActiveParticleSystems();
};
// The list (created on first use when the class initialisation has not run).
ActiveParticleSystems& GetActiveParticleSystems();
