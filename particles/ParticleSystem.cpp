// The particle system component's life cycle: its serialized form, creation and
// destruction, the list of active systems, loading, play, stop, clear and
// simulate, prewarm, culling, and the simulation matrices. The frame update is
// in ParticleSystemUpdate.cpp, sub-emitters in ParticleSystemSubEmitters.cpp,
// the step in ParticleSystemStep.cpp and the bounds in ParticleSystemBounds.cpp.
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemInternal.h"
#include "core/log/LogOutput.h"
#include "particles/ClampVelocityModule.h"
#include "particles/CollisionModule.h"
#include "particles/ColorBySpeedModule.h"
#include "particles/ColorModule.h"
#include "particles/ExternalForcesModule.h"
#include "particles/ForceModule.h"
#include "particles/ParticleSystemRenderer.h"
#include "particles/RotationBySpeedModule.h"
#include "particles/RotationModule.h"
#include "particles/SizeBySpeedModule.h"
#include "particles/SizeModule.h"
#include "particles/SubEmitters.h"
#include "particles/SubModule.h"
#include "particles/UVModule.h"
#include "particles/VelocityModule.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(ParticleSystem)

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    m_State->Transfer(transfer);
    // Clamped in every form; a write has already stored the values as they
    // were and clamps only the object.
    m_State->CheckConsistency();
    // Each module runs its own clamps at the end of its transfer.
    transfer.Transfer(m_InitialModule, "InitialModule");
    // The strings are the keys of the stored data, so renaming one would cut existing data off
    // from its module.
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    transfer.Transfer(*m_SubModule, "SubModule");
    if (transfer.IsReading())
    {
        // The analytic path is decided anew from what was read; AfterLoad
        // accepts it again.
        m_RunState->supportsProcedural = ComputeSupportsProcedural();
        // CanUseProcedural needs support and no invalidation, so the analytic path stays off
        // between the read and AfterLoad.
        m_RunState->proceduralInvalidated = true;
    }
}

namespace
{
// Created on first use and deleted in CleanupClass. Code that may run after the cleanup tests it
// for null.
ActiveParticleSystems* s_ActiveSystems = nullptr;
uint32_t s_SeedCounter = 4919;

// The cast relies on InitializeClass registering both handlers for the ParticleSystem class only.
void MeshModifiedHandler(Object* receiver, int, MessageData&) { static_cast<ParticleSystem*>(receiver)->OnMeshModified(); }
void MeshDeletedHandler(Object* receiver, int, MessageData&) { static_cast<ParticleSystem*>(receiver)->OnMeshDeleted(); }
} // namespace

uint32_t GetSeedCounterNext()
{
    // Incremented before it is returned, so the first seed after a start or reset is 4920. The
    // count wraps to 0 after 2^32 - 1.
    return ++s_SeedCounter;
}

void ResetSeedCounter()
{
    // Must match the initial value of s_SeedCounter, or a reset would not repeat the sequence of a
    // fresh start.
    s_SeedCounter = 4919;
}

void ParticleSystemState::CheckConsistency()
{
    // The lower limit matters beyond looks: the prewarm code takes remainders by this length, and
    // a length of 0 would turn them into NaN.
    lengthInSec = std::clamp(lengthInSec, 0.1f, 100000.0f);
    startDelay = std::max(startDelay, 0.0f);
    speed = std::max(speed, 0.0f);
}

ActiveParticleSystems::ActiveParticleSystems() : systems(kMemDynamicArray)
{
    systems.reserve(32);
}

ActiveParticleSystems& GetActiveParticleSystems()
{
    if (s_ActiveSystems == nullptr)
        s_ActiveSystems = new ActiveParticleSystems();
    return *s_ActiveSystems;
}

void ParticleSystem::InitializeClass()
{
    // Called for its side effect, so that the list exists before the first system needs it.
    GetActiveParticleSystems();
    RegisterMessageCallback(ClassID::ParticleSystem, kDidDeleteMesh, &MeshDeletedHandler, 0);
    RegisterMessageCallback(ClassID::ParticleSystem, kDidModifyMesh, &MeshModifiedHandler, 0);
}

void ParticleSystem::ReleaseBeforeDelete()
{
    // The mesh link is cut while the shape module is still whole, ahead of the base class's
    // release.
    m_ShapeModule.UnlinkMesh();
    Super::ReleaseBeforeDelete();
}

void ParticleSystem::CleanupClass()
{
    delete s_ActiveSystems;
    // The null pointer tells RemoveFromActiveList and SyncJobs that there is no list, so a system
    // destroyed later does not touch freed memory.
    s_ActiveSystems = nullptr;
}

ParticleSystem::ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode)
    : Quarn::Component(label, mode)
{
    // Built in field order; a failure part-way frees what was made.
    std::unique_ptr<ParticleSystemState> state(new ParticleSystemState());
    std::unique_ptr<ParticleSystemRunState> runState(new ParticleSystemRunState());
    std::unique_ptr<SizeModule> size(new SizeModule());
    std::unique_ptr<RotationModule> rotation(new RotationModule());
    std::unique_ptr<ColorModule> color(new ColorModule());
    std::unique_ptr<UVModule> uv(new UVModule());
    std::unique_ptr<VelocityModule> velocity(new VelocityModule());
    std::unique_ptr<ForceModule> force(new ForceModule());
    std::unique_ptr<ExternalForcesModule> external(new ExternalForcesModule());
    std::unique_ptr<ClampVelocityModule> clamp(new ClampVelocityModule());
    std::unique_ptr<SizeBySpeedModule> sizeBySpeed(new SizeBySpeedModule());
    std::unique_ptr<RotationBySpeedModule> rotationBySpeed(new RotationBySpeedModule());
    std::unique_ptr<ColorBySpeedModule> colorBySpeed(new ColorBySpeedModule());
    std::unique_ptr<CollisionModule> collision(new CollisionModule());
    std::unique_ptr<SubModule> sub(new SubModule());
    std::unique_ptr<SubEmitterRunState> subEmitters(new SubEmitterRunState());
    // From here on nothing can throw, as release only hands over a pointer. Plain pointer members
    // assigned earlier would leak on a failure, because the destructor does not run for an object
    // whose constructor threw.
    m_State = state.release();
    m_RunState = runState.release();
    m_SizeModule = size.release();
    m_RotationModule = rotation.release();
    m_ColorModule = color.release();
    m_UVModule = uv.release();
    m_VelocityModule = velocity.release();
    m_ForceModule = force.release();
    m_ExternalForcesModule = external.release();
    m_ClampVelocityModule = clamp.release();
    m_SizeBySpeedModule = sizeBySpeed.release();
    m_RotationBySpeedModule = rotationBySpeed.release();
    m_ColorBySpeedModule = colorBySpeed.release();
    m_CollisionModule = collision.release();
    m_SubModule = sub.release();
    m_SubEmitters = subEmitters.release();
    // A second pointer to the object that the destructor deletes through m_SubEmitters; the run
    // state only borrows it.
    m_RunState->subEmitters = m_SubEmitters;
}

ParticleSystem::~ParticleSystem()
{
    // Comes first, since SyncJobs calls into every listed system and must not find one that is
    // being torn down.
    RemoveFromActiveList();
    delete m_RunState;
    delete m_State;
    delete m_SizeModule;
    delete m_RotationModule;
    delete m_ColorModule;
    delete m_UVModule;
    delete m_VelocityModule;
    delete m_ForceModule;
    delete m_ExternalForcesModule;
    delete m_ClampVelocityModule;
    delete m_SizeBySpeedModule;
    delete m_RotationBySpeedModule;
    delete m_ColorBySpeedModule;
    delete m_CollisionModule;
    delete m_SubModule;
    delete m_SubEmitters;
}

void ParticleSystem::AddToActiveList()
{
    // An index of -1 means not listed. Any other value makes the call a no-op, so a system is
    // never in the list twice.
    if (m_ActiveListIndex != -1)
        return;
    ActiveParticleSystems& list = GetActiveParticleSystems();
    m_ActiveListIndex = int32_t(list.systems.size());
    list.systems.push_back(this);
}

void ParticleSystem::RemoveFromActiveList()
{
    if (m_ActiveListIndex == -1 || s_ActiveSystems == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = s_ActiveSystems->systems;
    const size_t index = size_t(m_ActiveListIndex);
    m_ActiveListIndex = -1;
    // The last entry fills the gap, which takes constant time but does not keep the order.
    // Removing A from A, B, C leaves C, B, and C's stored index becomes 0. When the system is
    // itself the last entry, the pop is enough.
    ParticleSystem* last = systems.back();
    systems.pop_back();
    if (last != this)
    {
        systems[index] = last;
        last->m_ActiveListIndex = int32_t(index);
    }
}

void ParticleSystem::SyncJobs()
{
    if (s_ActiveSystems == nullptr || !s_ActiveSystems->updateInFlight)
        return;
    // The jobs have to be done before FinishUpdate works on their results.
    SyncFence(s_ActiveSystems->otherJobsFence);
    if (GetTimeManager().GetDeltaTime() < 0.0001f)
        return;
    // The list is walked in place, so nothing called from here may add or remove systems.
    for (ParticleSystem* system : s_ActiveSystems->systems)
        system->FinishUpdate();
    s_ActiveSystems->updateInFlight = false;
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(gameObject->QueryComponentByClass(ClassID::ParticleSystemRenderer));
}

int ParticleSystem::GetRenderMode() const
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    // Without a renderer the result is -1, so callers can compare modes without a null test of
    // their own.
    return renderer != nullptr ? renderer->m_RenderMode : -1;
}

void ParticleSystem::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    m_InitialModule.AfterLoad(*this, *m_State);
    m_ShapeModule.AfterLoad(*this, *m_State);
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    // Load mode 0 and inactive objects get only the module steps above: no matrices, no playback
    // and no place in the list.
    if (gameObject == nullptr || loadMode == 0 || !gameObject->IsActiveInHierarchy())
        return;
    if (Transform* transform = gameObject->GetTransformPtr())
    {
        // Set before Play, because a prewarm simulates at once and needs current matrices. The
        // transform's scale is left out.
        m_RunState->localToWorld = transform->GetLocalToWorldMatrixNoScale();
        m_RunState->localToWorld.InvertAffine(m_RunState->worldToLocal);
    }
    // Settings may also have been made in code rather than read: whether
    // they allow the analytic path is taken from what they are now.
    m_RunState->supportsProcedural = ComputeSupportsProcedural();
    // Cleared before Play as well, since its prewarm asks CanUseProcedural which path to take.
    m_RunState->proceduralInvalidated = false;
    if (IsInPlayMode() && m_State->playOnAwake && loadMode != 16)
        Play(true);
    // Also lists a system that holds particles without playing. After a Play that has already
    // listed it, the call does nothing.
    if (m_Particles.array_size() != 0 || m_RunState->playing)
        AddToActiveList();
}

void ParticleSystem::ResetUsingContext()
{
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    // An existing renderer is left as it is, so repeated resets don't add a second one or touch
    // its materials.
    if (gameObject == nullptr || gameObject->QueryComponentByClass(ClassID::ParticleSystemRenderer) != nullptr)
        return;
    std::string error;
    Quarn::Component* added = AddComponentResolvingRequirements(*gameObject, ClassID::ParticleSystemRenderer, nullptr, error);
    if (!error.empty())
    {
        LogOutput(error.c_str(), 0, "", __LINE__, 4, 0, 0);
        return;
    }
    if (ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(added))
    {
        // A slot has to exist before its material can be set; existing additional slots are kept.
        if (renderer->GetMaterialCount() < 1)
            renderer->SetMaterialCount(1);
        renderer->SetMaterialID(0, 0);
    }
}

void ParticleSystem::Deactivate(Quarn::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Waits for running update jobs, which may still be using the particle arrays that Clear
    // empties.
    SyncJobs();
    m_RunState->needRestart = true;
    // Must be set before Clear, which ends playback and leaves the active list only when emission
    // has stopped. The restart flag makes the next Play begin from time 0.
    m_RunState->stopEmitting = true;
    Clear(false);
    RemoveFromActiveList();
}

void ParticleSystem::Play(bool allowPrewarm)
{
    if (!ParticleSystemInternal::IsActiveInHierarchy(*this))
        return;
    ParticleSystemRunState& rs = *m_RunState;
    // A sub-emitter is only marked as playing and listed. Start delay, prewarm and the reset of
    // time are skipped, and its restart flag stays set.
    if (rs.isSubEmitter)
    {
        if (!rs.playing)
        {
            rs.playing = true;
            rs.needRestart = true;
        }
        AddToActiveList();
        return;
    }
    rs.stopEmitting = false;
    rs.playing = true;
    if (rs.needRestart)
    {
        // Prewarm takes the place of the start delay. When it is set but not allowed, neither
        // happens: Simulate passes false because Prewarm calls Simulate, and the two would
        // otherwise call each other without end.
        if (!m_State->prewarm)
            rs.delayRemaining = m_State->startDelay;
        else if (allowPrewarm)
            Prewarm();
        // Set again because a prewarm goes through Simulate, which leaves playing false.
        rs.playing = true;
        // The prewarm has moved the time as well, so the visible run is put back to 0 whichever
        // way it began.
        rs.time = 0.0f;
        rs.loopCount = 0;
        rs.proceduralInvalidated = false;
        rs.pendingTime = 0.0f;
        rs.emission = EmissionTiming();
        // The restart is done: a further Play continues where the system is.
        rs.needRestart = false;
    }
    // A system still culled goes straight back to that state with a fresh cull time, and Uncull
    // later makes up for the time that passed.
    if (rs.culled && CanUseProcedural())
    {
        Cull();
        return;
    }
    AddToActiveList();
}

void ParticleSystem::Prewarm()
{
    // At time 0 the window lies wholly before the start, so the system appears as if it had been
    // looping for one lifetime already.
    if (m_State->looping && m_State->prewarm)
        Simulate(true, 0.0f);
}

void ParticleSystem::Clear(bool refreshBounds)
{
    m_Particles.array_resize(0);
    m_StagingParticles.array_resize(0);
    // Staged particles and pending emissions go too, or they would turn up in the system after the
    // clear.
    m_RunState->pendingEmissions.clear();
    // A system that still emits stays playing and listed while empty; a stopped one has nothing
    // left to do.
    if (m_RunState->stopEmitting)
    {
        m_RunState->playing = false;
        RemoveFromActiveList();
    }
    if (refreshBounds)
    {
        UpdateBounds(m_Particles);
        FinishUpdate();
    }
}

void ParticleSystem::Simulate(bool restart, float t)
{
    ParticleSystemRunState& rs = *m_RunState;
    if (restart)
    {
        // Seeds are reset before Play and Update, so that no particle of the new run is drawn from
        // the old sequence.
        m_InitialModule.ResetSeed(*m_State);
        m_ShapeModule.ResetSeed(*m_State);
        rs.needRestart = true;
        rs.stopEmitting = true;
        Clear(true);
        // With the restart flag set above, this resets the time and the delay.
        // ComputePrewarmWindow then sets its own start time, so it has to come afterwards.
        Play(false);
        if (rs.delayRemaining > 0.0f)
        {
            // The delay uses up the time first. With 2 s of delay and t = 5, d is -3, the delay
            // ends and 3 s remain; with t = 1, 1 s of delay is left and t becomes 0.
            const float d = rs.delayRemaining - t;
            rs.delayRemaining = std::max(d, 0.0f);
            t = d > 0.0f ? 0.0f : -d;
        }
        float length = 0.0f;
        // No window means the effect is over by t or the values are too large. The system is left
        // empty, stopped and due for a restart.
        if (!ComputePrewarmWindow(t, length))
        {
            rs.needRestart = true;
            rs.stopEmitting = true;
            Clear(true);
            return;
        }
        Update(true, CanUseProcedural(), 0, length);
    }
    else
    {
        rs.playing = true;
        // A continued step starts from the particles already there, so the analytic path is not
        // used.
        Update(true, false, 0, t);
    }
    // The system now holds the simulated state but is off the list and not playing. With the
    // restart flag clear, a following Play continues from here.
    rs.playing = false;
    rs.needRestart = false;
    RemoveFromActiveList();
}

float ParticleSystem::ChainLifetime(float parentLife, std::vector<const ParticleSystem*>& visited) const
{
    // Each system's longest chain below it. Every system is visited once, so
    // sub-emitters that name each other in a loop end the search.
    visited.push_back(this);
    float best = parentLife;
    // parentLife already includes this system's own lifetime, so without sub-emitters it is the
    // answer.
    if (!m_SubModule->enabled)
        return best;
    const PPtr<ParticleSystem>* children[] = {&m_SubModule->subEmitterBirth, &m_SubModule->subEmitterBirth1,
                                              &m_SubModule->subEmitterCollision, &m_SubModule->subEmitterCollision1,
                                              &m_SubModule->subEmitterDeath, &m_SubModule->subEmitterDeath1};
    for (const PPtr<ParticleSystem>* child : children)
    {
        // An unset reference yields null and is skipped, as is a system already visited.
        ParticleSystem* system = child->DereferenceChecked();
        if (system == nullptr || std::find(visited.begin(), visited.end(), system) != visited.end())
            continue;
        const float childLife = system->m_InitialModule.startLifetime.FindMinMax().second;
        // Lifetimes add up along the chain, as a child can be born when its parent dies. With 5 s,
        // 2 s for the child and 1 s for the grandchild the result is 8 s.
        best = std::max(best, system->ChainLifetime(childLife + parentLife, visited));
    }
    return best;
}

// Finds the shortest stretch to simulate so that the state at t is right: particles born more than
// one maximum lifetime earlier are dead by then. With t = 10, a step of 0.25, a lifetime of 3 and
// a duration of 5, the length is 3, f is 7 and the start time within the cycle is 2.
bool ParticleSystem::ComputePrewarmWindow(float t, float& simulationLength)
{
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    const float dt = GetTimeManager().GetFixedDeltaTime();
    float maxLife = m_InitialModule.startLifetime.FindMinMax().second;
    // A single run of 5 s with 3 s particles is empty after 8 s, so for t = 9 there is nothing to
    // simulate.
    if (!state.looping && maxLife + state.lengthInSec < t)
        return false;
    if (m_SubModule->enabled)
    {
        std::vector<const ParticleSystem*> visited;
        maxLife = std::max(maxLife, ChainLifetime(maxLife, visited));
    }

    const float r = std::fmod(t, dt);
    float length = r + maxLife;
    float f = t - maxLife - r;
    float s = 0.0f;
    float w = 0.0f;
    float sign = 1.0f;
    // Without prewarm nothing exists before time 0, so the window can't be longer than t.
    if (!state.prewarm)
        length = std::min(length, t);
    // A negative f means the window starts before time 0, which counts only for prewarm; otherwise
    // s stays 0.
    if (state.prewarm || f >= 0.0f)
    {
        sign = f >= 0.0f ? 1.0f : -1.0f;
        w = std::fabs(f);
        // The cycle time of the window's start: f moved into [0, length) by
        // whole cycles (a remainder, as repeated additions stop moving a
        // large f in float precision).
        if (f < 0.0f)
        {
            f = std::fmod(f, state.lengthInSec);
            // fmod keeps the sign of its first argument, so a negative remainder is lifted by one
            // cycle. With t = 0, a lifetime of 3 and a duration of 5, f goes from -3 to 2, and 3 s
            // of simulation end exactly on the cycle boundary.
            if (f < 0.0f)
                f += state.lengthInSec;
        }
        s = f;
    }
    rs.time = std::fmod(s, state.lengthInSec);
    // If adding a step no longer changes the float, the loop below would never end. Near 16777216
    // neighbouring floats are 2 apart, so a step of 0.02 is lost. The negated form also refuses
    // NaN.
    if (!(s + dt > s) || !((w + s) + dt > (w + s)))
    {
        LogOutput("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.", 0, "",
                  __LINE__, 1, GetInstanceID(), 0);
        // rs.time has been written by now, but Simulate flags a restart on this result and the
        // next Play resets it.
        return false;
    }
    EmissionTiming timing;
    if ((w + s) > s + 0.0001f && m_EmissionModule.enabled)
    {
        // Runs only the emission timing and discards the counts; what matters is the phase left in
        // timing. The 0.0001 keeps rounding in u from adding one more step.
        for (float u = s; u + 0.0001f < w + s; u += dt)
        {
            int total = 0, spread = 0;
            m_EmissionModule.ComputeEmission(timing, total, spread, Vector3f(0, 0, 0), std::fmod(u, state.lengthInSec),
                                             std::fmod(u + dt, state.lengthInSec), dt, state.lengthInSec);
        }
    }
    // For a window before time 0 the phase is counted backwards, so 0.3 becomes 0.7.
    rs.emission.phase = (sign > 0.0f ? timing.phase : 1.0f - timing.phase) + 0.0001f;
    simulationLength = length;
    return true;
}

bool ParticleSystem::CanUseProcedural() const
{
    if (GetRenderMode() == ParticleSystemRenderer::kRenderStretched)
        return false;
    // The first flag says what the settings allow, the second that a value was changed during the
    // run.
    return m_RunState->supportsProcedural && !m_RunState->proceduralInvalidated;
}

bool ParticleSystem::ComputeSupportsProcedural() const
{
    // The modules tested here rule the analytic path out just by being enabled. Rotation, velocity
    // and force below do so only when their curves do not pass FitsIntegrated or the force is
    // random per frame.
    bool base = m_State->moveWithTransform && m_InitialModule.startLifetime.minMaxState <= kMinMaxCurve &&
                m_EmissionModule.m_Type != EmissionModule::kEmissionDistance && !m_ExternalForcesModule->enabled &&
                !m_ClampVelocityModule->enabled && !m_RotationBySpeedModule->enabled && !m_CollisionModule->enabled &&
                !m_SubModule->enabled;
    if (m_RotationModule->enabled)
        base = base && m_RotationModule->curve.FitsIntegrated();
    if (m_VelocityModule->enabled)
        base = base && m_VelocityModule->x.FitsIntegrated() && m_VelocityModule->y.FitsIntegrated() && m_VelocityModule->z.FitsIntegrated();
    if (m_ForceModule->enabled)
        base = base && m_ForceModule->x.FitsIntegrated() && m_ForceModule->y.FitsIntegrated() && m_ForceModule->z.FitsIntegrated() &&
               !m_ForceModule->randomizePerFrame;
    return base;
}

void ParticleSystem::Cull()
{
    if (!IsInPlayMode())
        return;
    m_RunState->culled = true;
    // Playing stays true here unless emission had stopped, and Uncull uses that to tell whether
    // there is a run to resume.
    Clear(false);
    // Uncull measures the hidden time from this moment.
    m_RunState->cullTime = GetTimeManager().GetCurTime();
    RemoveFromActiveList();
}

void ParticleSystem::BecomeInvisible()
{
    ParticleSystemRenderer* renderer = GetRenderer();
    // Only systems on the analytic path are culled, as Uncull has to rebuild their state from the
    // elapsed time; others keep simulating unseen.
    if (renderer != nullptr && renderer->GetSceneHandle() != -1 && !m_RunState->culled && CanUseProcedural())
        Cull();
}

void ParticleSystem::Uncull()
{
    ParticleSystemRunState& rs = *m_RunState;
    if (!rs.culled)
        return;
    // Cleared ahead of the tests and of Play, which would cull the system again if it were still
    // set.
    rs.culled = false;
    if (rs.stopEmitting || !rs.playing || !IsInPlayMode() || !CanUseProcedural())
        return;
    const double elapsed = GetTimeManager().GetCurTime() - rs.cullTime;
    // A one-shot system whose run and last lifetime have passed while hidden ends here. With 5 s,
    // a lifetime of 3, time 2 and 7 s hidden, 9 exceeds 8.
    if (!m_State->looping && elapsed + rs.time > m_State->lengthInSec + m_InitialModule.startLifetime.scalar)
    {
        rs.needRestart = true;
        rs.stopEmitting = true;
        Clear(true);
        return;
    }
    // The total age since the start, summed in double: 3 loops of 5 s, time 2 and 4 s hidden give
    // 21 s.
    Simulate(true, float(elapsed + double(rs.loopCount) * m_State->lengthInSec + rs.time));
    // Simulate has left the system stopped with no restart due, so this resumes from the simulated
    // state.
    Play(true);
}

void ParticleSystem::SetEmissionEnabled(bool enabled)
{
    m_EmissionModule.enabled = enabled;
    // Particles already out came from the old setting, so the analytic path stays off until a
    // restart in Play or a load clears the flag.
    m_RunState->proceduralInvalidated = true;
}

void ParticleSystem::SetStartLifetime(float value)
{
    m_RunState->proceduralInvalidated = true;
    m_InitialModule.startLifetime.scalar = value;
    // The curve keeps data derived from the scalar, which has to be rebuilt after the value
    // changes.
    m_InitialModule.startLifetime.RebuildCache();
}

void ParticleSystem::GetUVModuleFrameSettings(int& tilesX, int& tilesY) const
{
    // With the module off the whole texture counts as a single tile.
    tilesX = 1;
    tilesY = 1;
    if (m_UVModule->enabled)
        m_UVModule->GetNumTiles(tilesX, tilesY);
}

bool ParticleSystem::GetMatrices(bool simulationInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& matrix)
{
    // When both are in one space the matrix is the identity, and false tells the caller that no
    // conversion is needed.
    if (simulationInWorld == valuesInWorld)
    {
        matrix.SetIdentity();
        return false;
    }
    // The matrix takes values into simulation space: local values go to world for a world
    // simulation, and world values to local otherwise.
    if (simulationInWorld)
        matrix = localToWorld;
    else
        localToWorld.InvertAffine(matrix);
    return true;
}

bool ParticleSystem::GetMatrixPair(bool simulationInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& matrix, Matrix4x4f& inverse)
{
    const bool differ = GetMatrices(simulationInWorld, valuesInWorld, localToWorld, matrix);
    // The inverse leads from simulation space back to the space of the values.
    if (differ)
        matrix.InvertAffine(inverse);
    else
        inverse.SetIdentity();
    return differ;
}
