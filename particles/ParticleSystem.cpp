#include "particles/ParticleSystem.h"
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
#include "core/math/Rotation.h"
#include "particles/UVModule.h"
#include "particles/VelocityModule.h"
#include "render/camera/QualitySettings.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <limits>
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
        m_RunState->proceduralInvalidated = true;
    }
}

namespace
{
ActiveParticleSystems* s_ActiveSystems = nullptr;
uint32_t s_SeedCounter = 4919;
ParticleModuleTraceFunction s_Trace = nullptr;
void* s_TraceUser = nullptr;

void MeshModifiedHandler(Object* receiver, int, MessageData&) { static_cast<ParticleSystem*>(receiver)->OnMeshModified(); }
void MeshDeletedHandler(Object* receiver, int, MessageData&) { static_cast<ParticleSystem*>(receiver)->OnMeshDeleted(); }

inline void Trace(const char* operation)
{
    if (s_Trace != nullptr)
        s_Trace(s_TraceUser, operation);
}

bool IsActiveInHierarchy(const Quarn::Component& component)
{
    const Quarn::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

Matrix4x4f EmitterMatrix(const ParticleSystemState& state, const ParticleSystemRunState& runState)
{
    Matrix4x4f m;
    if (state.moveWithTransform)
        m.SetIdentity();
    else
        m = runState.localToWorld;
    return m;
}
} // namespace

void SetParticleModuleTrace(ParticleModuleTraceFunction function, void* user)
{
    s_Trace = function;
    s_TraceUser = user;
}

void ParticleRenderData::element_swap(size_t a, size_t b)
{
    std::swap(colors[a], colors[b]);
    std::swap(sizes[a], sizes[b]);
    if (frames != nullptr)
        std::swap(frames[a], frames[b]);
}

uint32_t GetSeedCounterNext()
{
    return ++s_SeedCounter;
}

void ResetSeedCounter()
{
    s_SeedCounter = 4919;
}

void ParticleSystemState::CheckConsistency()
{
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
    GetActiveParticleSystems();
    RegisterMessageCallback(ClassID::ParticleSystem, kDidDeleteMesh, &MeshDeletedHandler, 0);
    RegisterMessageCallback(ClassID::ParticleSystem, kDidModifyMesh, &MeshModifiedHandler, 0);
}

void ParticleSystem::ReleaseBeforeDelete()
{
    m_ShapeModule.UnlinkMesh();
    Super::ReleaseBeforeDelete();
}

void ParticleSystem::CleanupClass()
{
    delete s_ActiveSystems;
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
    m_RunState->subEmitters = m_SubEmitters;
}

ParticleSystem::~ParticleSystem()
{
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
    SyncFence(s_ActiveSystems->otherJobsFence);
    if (GetTimeManager().GetDeltaTime() < 0.0001f)
        return;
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
    return renderer != nullptr ? renderer->m_RenderMode : -1;
}

void ParticleSystem::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    m_InitialModule.AfterLoad(*this, *m_State);
    m_ShapeModule.AfterLoad(*this, *m_State);
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || loadMode == 0 || !gameObject->IsActiveInHierarchy())
        return;
    if (Transform* transform = gameObject->GetTransformPtr())
    {
        m_RunState->localToWorld = transform->GetLocalToWorldMatrixNoScale();
        m_RunState->localToWorld.InvertAffine(m_RunState->worldToLocal);
    }
    // Settings may also have been made in code rather than read: whether
    // they allow the analytic path is taken from what they are now.
    m_RunState->supportsProcedural = ComputeSupportsProcedural();
    m_RunState->proceduralInvalidated = false;
    if (IsInPlayMode() && m_State->playOnAwake && loadMode != 16)
        Play(true);
    if (m_Particles.array_size() != 0 || m_RunState->playing)
        AddToActiveList();
}

void ParticleSystem::ResetUsingContext()
{
    Quarn::GameObject* gameObject = GetGameObjectPtr();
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
        if (renderer->GetMaterialCount() < 1)
            renderer->SetMaterialCount(1);
        renderer->SetMaterialID(0, 0);
    }
}

void ParticleSystem::Deactivate(Quarn::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    SyncJobs();
    m_RunState->needRestart = true;
    m_RunState->stopEmitting = true;
    Clear(false);
    RemoveFromActiveList();
}

void ParticleSystem::Play(bool allowPrewarm)
{
    if (!IsActiveInHierarchy(*this))
        return;
    ParticleSystemRunState& rs = *m_RunState;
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
        if (!m_State->prewarm)
            rs.delayRemaining = m_State->startDelay;
        else if (allowPrewarm)
            Prewarm();
        rs.playing = true;
        rs.time = 0.0f;
        rs.loopCount = 0;
        rs.proceduralInvalidated = false;
        rs.pendingTime = 0.0f;
        rs.emission = EmissionTiming();
        // The restart is done: a further Play continues where the system is.
        rs.needRestart = false;
    }
    if (rs.culled && CanUseProcedural())
    {
        Cull();
        return;
    }
    AddToActiveList();
}

void ParticleSystem::Prewarm()
{
    if (m_State->looping && m_State->prewarm)
        Simulate(true, 0.0f);
}

void ParticleSystem::Clear(bool refreshBounds)
{
    m_Particles.array_resize(0);
    m_StagingParticles.array_resize(0);
    m_RunState->pendingEmissions.clear();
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
        m_InitialModule.ResetSeed(*m_State);
        m_ShapeModule.ResetSeed(*m_State);
        rs.needRestart = true;
        rs.stopEmitting = true;
        Clear(true);
        Play(false);
        if (rs.delayRemaining > 0.0f)
        {
            const float d = rs.delayRemaining - t;
            rs.delayRemaining = std::max(d, 0.0f);
            t = d > 0.0f ? 0.0f : -d;
        }
        float length = 0.0f;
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
        Update(true, false, 0, t);
    }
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
    if (!m_SubModule->enabled)
        return best;
    const PPtr<ParticleSystem>* children[] = {&m_SubModule->subEmitterBirth, &m_SubModule->subEmitterBirth1,
                                              &m_SubModule->subEmitterCollision, &m_SubModule->subEmitterCollision1,
                                              &m_SubModule->subEmitterDeath, &m_SubModule->subEmitterDeath1};
    for (const PPtr<ParticleSystem>* child : children)
    {
        ParticleSystem* system = child->DereferenceChecked();
        if (system == nullptr || std::find(visited.begin(), visited.end(), system) != visited.end())
            continue;
        const float childLife = system->m_InitialModule.startLifetime.FindMinMax().second;
        best = std::max(best, system->ChainLifetime(childLife + parentLife, visited));
    }
    return best;
}

bool ParticleSystem::ComputePrewarmWindow(float t, float& simulationLength)
{
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    const float dt = GetTimeManager().GetFixedDeltaTime();
    float maxLife = m_InitialModule.startLifetime.FindMinMax().second;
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
    if (!state.prewarm)
        length = std::min(length, t);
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
            if (f < 0.0f)
                f += state.lengthInSec;
        }
        s = f;
    }
    rs.time = std::fmod(s, state.lengthInSec);
    if (!(s + dt > s) || !((w + s) + dt > (w + s)))
    {
        LogOutput("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.", 0, "",
                  __LINE__, 1, GetInstanceID(), 0);
        return false;
    }
    EmissionTiming timing;
    if ((w + s) > s + 0.0001f && m_EmissionModule.enabled)
    {
        for (float u = s; u + 0.0001f < w + s; u += dt)
        {
            int total = 0, spread = 0;
            m_EmissionModule.ComputeEmission(timing, total, spread, Vector3f(0, 0, 0), std::fmod(u, state.lengthInSec),
                                             std::fmod(u + dt, state.lengthInSec), dt, state.lengthInSec);
        }
    }
    rs.emission.phase = (sign > 0.0f ? timing.phase : 1.0f - timing.phase) + 0.0001f;
    simulationLength = length;
    return true;
}

bool ParticleSystem::CanUseProcedural() const
{
    if (GetRenderMode() == ParticleSystemRenderer::kRenderStretched)
        return false;
    return m_RunState->supportsProcedural && !m_RunState->proceduralInvalidated;
}

bool ParticleSystem::ComputeSupportsProcedural() const
{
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
    Clear(false);
    m_RunState->cullTime = GetTimeManager().GetCurTime();
    RemoveFromActiveList();
}

void ParticleSystem::BecomeInvisible()
{
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetSceneHandle() != -1 && !m_RunState->culled && CanUseProcedural())
        Cull();
}

void ParticleSystem::Uncull()
{
    ParticleSystemRunState& rs = *m_RunState;
    if (!rs.culled)
        return;
    rs.culled = false;
    if (rs.stopEmitting || !rs.playing || !IsInPlayMode() || !CanUseProcedural())
        return;
    const double elapsed = GetTimeManager().GetCurTime() - rs.cullTime;
    if (!m_State->looping && elapsed + rs.time > m_State->lengthInSec + m_InitialModule.startLifetime.scalar)
    {
        rs.needRestart = true;
        rs.stopEmitting = true;
        Clear(true);
        return;
    }
    Simulate(true, float(elapsed + double(rs.loopCount) * m_State->lengthInSec + rs.time));
    Play(true);
}

void ParticleSystem::SetEmissionEnabled(bool enabled)
{
    m_EmissionModule.enabled = enabled;
    m_RunState->proceduralInvalidated = true;
}

void ParticleSystem::SetStartLifetime(float value)
{
    m_RunState->proceduralInvalidated = true;
    m_InitialModule.startLifetime.scalar = value;
    m_InitialModule.startLifetime.RebuildCache();
}

void ParticleSystem::GetUVModuleFrameSettings(int& tilesX, int& tilesY) const
{
    tilesX = 1;
    tilesY = 1;
    if (m_UVModule->enabled)
        m_UVModule->GetNumTiles(tilesX, tilesY);
}

bool ParticleSystem::GetMatrices(bool simulationInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& matrix)
{
    if (simulationInWorld == valuesInWorld)
    {
        matrix.SetIdentity();
        return false;
    }
    if (simulationInWorld)
        matrix = localToWorld;
    else
        localToWorld.InvertAffine(matrix);
    return true;
}

bool ParticleSystem::GetMatrixPair(bool simulationInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& matrix, Matrix4x4f& inverse)
{
    const bool differ = GetMatrices(simulationInWorld, valuesInWorld, localToWorld, matrix);
    if (differ)
        matrix.InvertAffine(inverse);
    else
        inverse.SetIdentity();
    return differ;
}

void ParticleSystem::UpdateJob(void* data)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(data);
    ParticleSystemStep(system, system.m_Particles, false, false, system.m_RayBudget, system.m_UpdateDeltaTime);
}

bool ParticleSystem::UsesWorldCollision() const
{
    return IsActiveInHierarchy(*this) && m_CollisionModule->enabled && m_CollisionModule->type == 1 &&
           m_CollisionRestCountdown == 0;
}

void ParticleSystem::DistributeRayBudget()
{
    dynamic_array<ParticleSystem*>& systems = GetActiveParticleSystems().systems;
    int budgeted = 0;
    for (ParticleSystem* system : systems)
    {
        const int32_t quality = system->m_CollisionModule->quality;
        if (quality != system->m_LastCollisionQuality)
        {
            system->m_CollisionRestPeriod = system->m_CollisionRestCountdown = quality == 2 ? 4 : 0;
            system->m_LastCollisionQuality = quality;
        }
        system->m_RayBudget = 0;
        if (system->UsesWorldCollision())
        {
            if (quality >= 1)
                ++budgeted;
            else
                system->m_RayBudget = system->GetParticleCount();
        }
    }
    if (budgeted >= 1)
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        int total = quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
        const int share = std::max(total / budgeted, 0);
        for (ParticleSystem* system : systems)
            if (system->m_CollisionModule->quality >= 1 && system->UsesWorldCollision())
            {
                system->m_RayBudget = std::min(share, system->GetParticleCount());
                total = std::max(total - system->m_RayBudget, 0);
            }
        // What shares left unused goes to the systems in list order.
        for (ParticleSystem* system : systems)
            if (system->m_CollisionModule->quality >= 1 && system->UsesWorldCollision())
            {
                const int extra = std::min(system->GetParticleCount() - system->m_RayBudget, total);
                system->m_RayBudget += extra;
                total -= extra;
            }
    }
    for (ParticleSystem* system : systems)
    {
        if (system->m_CollisionRestCountdown != 0)
            --system->m_CollisionRestCountdown;
        else
            system->m_CollisionRestCountdown = system->m_CollisionRestPeriod;
    }
}

void ParticleSystem::BeginUpdateAll()
{
    const float dt = GetTimeManager().GetDeltaTime();
    if (dt < 0.0001f)
        return;
    ActiveParticleSystems& list = GetActiveParticleSystems();
    for (size_t i = 0; i < list.systems.size();)
    {
        ParticleSystem* system = list.systems[i];
        if (!IsActiveInHierarchy(*system))
        {
            // The last system moves into this slot and is examined next.
            system->RemoveFromActiveList();
            continue;
        }
        system->m_RunState->queueSubEmitterEvents = true;
        system->PrepareUpdate(false, dt);
        ++i;
    }
    list.updateInFlight = true;
    DistributeRayBudget();

    enum { kStackJobs = 124 };
    const size_t count = list.systems.size();
    JobArrayEntry stackJobs[2][kStackJobs];
    dynamic_array<JobArrayEntry> heapJobs(kMemTempAlloc);
    JobArrayEntry* collisionJobs = stackJobs[0];
    JobArrayEntry* otherJobs = stackJobs[1];
    if (count > kStackJobs)
    {
        heapJobs.resize_uninitialized(count * 2);
        collisionJobs = heapJobs.data();
        otherJobs = heapJobs.data() + count;
    }
    int collisionCount = 0, otherCount = 0;
    for (ParticleSystem* system : list.systems)
    {
        system->m_UpdateDeltaTime = dt;
        const JobArrayEntry entry{&ParticleSystem::UpdateJob, system};
        if (system->m_CollisionModule->enabled)
            collisionJobs[collisionCount++] = entry;
        else
            otherJobs[otherCount++] = entry;
    }
    ScheduleJobsFromArray(list.collisionJobsFence, collisionJobs, collisionCount, JobFence(), 1);
    ScheduleJobsFromArray(list.otherJobsFence, otherJobs, otherCount, JobFence(), 0);
    // Systems with collision may read physics through the raycast interface:
    // they finish before the main thread goes on.
    SyncFence(list.collisionJobsFence);
}

void ParticleSystem::SendCollisionMessages(const dynamic_array<CollisionEvent>& events)
{
    const int selfID = GetInstanceID();
    bool first = true;
    int32_t previousBody = 0;
    for (const CollisionEvent& event : events)
    {
        if (!first && event.bodyID == previousBody)
            continue;
        first = false;
        previousBody = event.bodyID;
        Object* body = FindObjectInInstanceIDMap(event.bodyID);
        if (body == nullptr || !body->IsDerivedFromClassID(ClassID::Component))
            continue;
        Quarn::GameObject* other = static_cast<Quarn::Component*>(body)->GetGameObjectPtr();
        // A script may destroy either side in its handler.
        ParticleSystem* self = PPtr<ParticleSystem>(selfID).DereferenceChecked();
        Quarn::GameObject* own = self != nullptr ? self->GetGameObjectPtr() : nullptr;
        if (other == nullptr || own == nullptr)
            continue;
        const int otherID = other->GetInstanceID(), ownID = own->GetInstanceID();
        MessageData toSelf = MessageData::ObjectPointer(ClassID::GameObject, other);
        own->DeliverMessage(kOnParticleCollision, toSelf);
        other = PPtr<Quarn::GameObject>(otherID).DereferenceChecked();
        own = PPtr<Quarn::GameObject>(ownID).DereferenceChecked();
        if (other == nullptr || own == nullptr)
            continue;
        MessageData toOther = MessageData::ObjectPointer(ClassID::GameObject, own);
        other->DeliverMessage(kOnParticleCollision, toOther);
    }
}

void ParticleSystem::EndUpdateAll()
{
    SyncJobs();
    ActiveParticleSystems& list = GetActiveParticleSystems();
    // Messages run scripts, which may change the list: walk a copy by ID.
    std::vector<int> senders;
    for (ParticleSystem* system : list.systems)
        if (IsActiveInHierarchy(*system) && system->m_CollisionModule->enabled && system->m_CollisionModule->collisionMessages)
            senders.push_back(system->GetInstanceID());
    for (int id : senders)
        if (ParticleSystem* system = PPtr<ParticleSystem>(id).DereferenceChecked())
        {
            // The filled list stays intact until the next swap.
            const dynamic_array<CollisionEvent>& filled = system->m_Particles.collisionEvents.SwapCurrent();
            system->SendCollisionMessages(filled);
        }
    for (size_t i = 0; i < list.systems.size();)
    {
        ParticleSystem* system = list.systems[i];
        ParticleSystemRunState& rs = *system->m_RunState;
        if (system->GetParticleCount() == 0 && rs.playing && rs.stopEmitting)
        {
            rs.playing = false;
            system->RemoveFromActiveList();
            continue;
        }
        ++i;
    }
}

// --- sub-emitters ---

int SubModule::GetEmitters(int kind, ParticleSystem* out[2]) const
{
    const PPtr<ParticleSystem>* slots[kSubEmitterKindCount][2] = {
        {&subEmitterBirth, &subEmitterBirth1}, {&subEmitterCollision, &subEmitterCollision1}, {&subEmitterDeath, &subEmitterDeath1}};
    if (kind < 0 || kind >= kSubEmitterKindCount)
        return 0;
    int count = 0;
    for (const PPtr<ParticleSystem>* slot : slots[kind])
        if (ParticleSystem* system = slot->DereferenceChecked())
            out[count++] = system;
    return count;
}

int ParticleSystem::TakeSubEmitterSnapshots()
{
    if (!m_SubModule->enabled)
        return 0;
    int total = 0;
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        ParticleSystem* systems[2];
        const int count = m_SubModule->GetEmitters(kind, systems);
        for (int k = 0; k < count; ++k)
        {
            ParticleSystem& sub = *systems[k];
            SubEmitterSnapshot snapshot;
            snapshot.emission = sub.m_EmissionModule;
            snapshot.startLifetime = sub.m_InitialModule.startLifetime.scalar;
            snapshot.startDelay = sub.m_State->startDelay;
            snapshot.cycleLength = sub.m_State->looping ? 3.4028235e38f : sub.m_State->lengthInSec;
            snapshot.system = &sub;
            m_SubEmitters->snapshots[kind].push_back(snapshot);
            // It emits only through events while it is a sub-emitter.
            sub.m_RunState->stopEmitting = true;
            sub.m_RunState->proceduralInvalidated = true;
            sub.m_RunState->isSubEmitter = true;
            ++total;
        }
    }
    return total;
}

int ParticleSystem::EstimateEmissionCount(float dt)
{
    const ParticleSystemState& state = *m_State;
    const ParticleSystemRunState& rs = *m_RunState;
    const float step = dt <= 0.03f ? dt : dt / std::ceil(dt / 0.03f);
    int64_t n = int64_t(m_Particles.array_size());
    if (!(step > 0.0f) || step > dt)
        return int(std::min<int64_t>(n + 5, 1 << 20));
    EmissionTiming timing;
    int64_t sum = 0;
    float t0 = rs.time, remaining = dt;
    for (int guard = 0; guard < 4096; ++guard)
    {
        remaining -= step;
        const float t1 = t0 + (dt - remaining);
        float end, length;
        if (state.looping)
        {
            end = std::fmod(t1, state.lengthInSec);
            length = step;
        }
        else
        {
            end = std::min(state.lengthInSec, t1);
            length = end - t0;
        }
        if (m_EmissionModule.enabled)
        {
            int total = 0, spread = 0;
            m_EmissionModule.ComputeEmission(timing, total, spread, rs.emitterVelocity, t0, end, length, state.lengthInSec);
            n += total;
        }
        sum += n;
        t0 = end;
        if (remaining < step)
            break;
    }
    return int(std::min<int64_t>(sum + 5 + n, 1 << 20));
}

void ParticleSystem::TriggerSubEmitter(EmissionTiming& timing, const SubEmitterSnapshot& snapshot, const ParticleSystemState& state,
                                       ParticleSystemRunState& rs, const ParticleBuffer& buffer, int kind, int index, size_t particle,
                                       float time, float step, float cycleLength)
{
    Vector3f position = buffer.position[particle];
    Vector3f velocity = buffer.velocity[particle] + buffer.animatedVelocity[particle];
    if (state.moveWithTransform)
    {
        position = rs.localToWorld.MultiplyPoint3(position);
        velocity = rs.localToWorld.MultiplyVector3(velocity);
    }
    int total = 0, spread = 0;
    EmissionModule emission = snapshot.emission;
    emission.ComputeEmission(timing, total, spread, velocity, time, std::min(cycleLength, time + step), step, cycleLength);
    if (total <= 0)
        return;
    const SubEmitterEvent event{timing.interval, timing.phase, position, velocity, kind, index, total, spread, step, time, 0.0f};
    if (!rs.queueSubEmitterEvents)
    {
        snapshot.system->EmitFromEvent(event, true);
        return;
    }
    SubEmitterRunState& sub = *rs.subEmitters;
    if (sub.events.size() < sub.eventCapacity)
        sub.events.push_back(event);
}

void ParticleSystem::EmitFromEvent(const SubEmitterEvent& event, bool intoStaging)
{
    if (event.total <= 0)
        return;
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    const float speed = Magnitude(event.velocity);
    const Vector3f direction = speed > 0.00001f ? event.velocity * (1.0f / speed) : Vector3f(0, 0, 0);
    const float t = std::fabs(direction.z);
    Matrix3x3f rotation;
    if (!LookRotationToMatrix(direction, Vector3f(0.0f, t, 1.0f - t), rotation))
        rotation.SetIdentity();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            matrix.m_Data[4 * c + r] = rotation.m_Data[3 * c + r];
    matrix.m_Data[12] = event.position.x;
    matrix.m_Data[13] = event.position.y;
    matrix.m_Data[14] = event.position.z;
    Vector3f velocity = event.velocity;
    if (state.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices4x4(&rs.worldToLocal, &matrix, &local);
        matrix = local;
        velocity = rs.worldToLocal.MultiplyVector3(velocity);
    }
    float time = event.time;
    if (state.looping)
        time = std::fmod(time, state.lengthInSec);
    ParticleBuffer& buffer = intoStaging ? m_StagingParticles : m_Particles;
    const size_t old = buffer.array_size();
    const size_t cap = size_t(std::max(m_InitialModule.maxNumParticles, 0));
    const size_t count = std::min(cap, old + size_t(event.total));
    buffer.array_resize(count);
    const size_t first = std::min(count, old);
    EmissionTiming timing{event.interval, event.phase};
    StartParticles(timing, matrix, buffer, first, event.spread, velocity, event.step, time, 0);
    if (first == 0)
    {
        // An empty sub-emitter starts playing with its first event.
        Quarn::GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        {
            rs.playing = true;
            rs.stopEmitting = true;
            AddToActiveList();
        }
    }
    const float fixedStep = GetTimeManager().GetFixedDeltaTime();
    if (fixedStep > 0.0001f)
        for (float age = event.age; age >= fixedStep; age -= fixedStep)
            SimulateParticles(buffer, first, fixedStep);
}

void ParticleSystem::ProcessSubEmitterEvents()
{
    SubEmitterRunState& sub = *m_SubEmitters;
    if (sub.events.empty())
        return;
    ParticleSystem* systems[kSubEmitterKindCount][2] = {};
    int counts[kSubEmitterKindCount] = {};
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
        counts[kind] = m_SubModule->GetEmitters(kind, systems[kind]);
    for (const SubEmitterEvent& event : sub.events)
    {
        if (event.kind < 0 || event.kind >= kSubEmitterKindCount || event.index < 0 || event.index >= counts[event.kind])
            continue;
        if (ParticleSystem* target = systems[event.kind][event.index])
            target->EmitFromEvent(event, false);
    }
    sub.events.clear();
}

void ParticleSystem::UpdateBirthSubEmitters(ParticleBuffer& buffer, size_t first, size_t end, float dt, bool atBirth)
{
    const std::vector<SubEmitterSnapshot>& births = m_SubEmitters->snapshots[kSubEmitterBirth];
    for (size_t k = 0; k < births.size() && k < size_t(buffer.emitAccumulatorCount); ++k)
    {
        const SubEmitterSnapshot& snapshot = births[k];
        for (size_t j = first; j < end; ++j)
        {
            // The age at the start of the step, counted from the start delay.
            // The step is added back to the remaining life before the
            // subtraction so that a particle born at the step's start gets
            // exactly 0 (and its cycle's first burst); one born within the
            // step is at age 0 by definition.
            const float age = (atBirth ? 0.0f : std::max(0.0f, buffer.startLifetime[j] - (buffer.lifetime[j] + dt))) - snapshot.startDelay;
            if (!(age >= 0.0f && age < snapshot.cycleLength))
                continue;
            EmissionTiming timing{0.0f, buffer.emitAccumulator[k][j]};
            TriggerSubEmitter(timing, snapshot, *m_State, *m_RunState, buffer, kSubEmitterBirth, int(k), j, age, dt, snapshot.cycleLength);
            buffer.emitAccumulator[k][j] = timing.phase;
        }
    }
}

void TriggerCollisionSubEmitters(const ParticleSystemState& state, ParticleSystemRunState& runState, ParticleBuffer& particles, size_t i)
{
    if (runState.subEmitters == nullptr)
        return;
    const std::vector<SubEmitterSnapshot>& snapshots = runState.subEmitters->snapshots[kSubEmitterCollision];
    for (size_t k = 0; k < snapshots.size(); ++k)
    {
        EmissionTiming timing;
        ParticleSystem::TriggerSubEmitter(timing, snapshots[k], state, runState, particles, kSubEmitterCollision, int(k), i, 0.0f, 1e-4f, 1.0f);
    }
}

// --- the update ---

void ParticleSystem::Update(bool fixedStep, bool procedural, int64_t rayBudget, float dt)
{
    m_RunState->queueSubEmitterEvents = false;
    PrepareUpdate(fixedStep, dt);
    Step(m_Particles, fixedStep, procedural, rayBudget, dt);
    FinishUpdate();
}

void ParticleSystem::PrepareUpdate(bool fixedStep, float dt)
{
    (void)fixedStep;
    ParticleSystemRunState& rs = *m_RunState;
    const Vector3f oldPosition = rs.localToWorld.GetPosition();
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr)
    {
        rs.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        rs.localToWorld.InvertAffine(rs.worldToLocal);
        rs.emitterScale = transform->GetWorldScaleLossy();
    }
    if (rs.playing && dt > 0.0001f)
    {
        if (m_State->moveWithTransform)
            rs.emitterVelocity = Vector3f(0, 0, 0);
        else
            rs.emitterVelocity = (rs.localToWorld.GetPosition() - oldPosition) * (1.0f / dt);
    }
    MergeStaging();
    if (GetRenderMode() == ParticleSystemRenderer::kRenderMesh)
    {
        m_Particles.AddRotationAxes();
        m_StagingParticles.AddRotationAxes();
    }
    if (m_RotationModule->enabled || m_RotationBySpeedModule->enabled)
    {
        m_Particles.AddAngularVelocity();
        m_StagingParticles.AddAngularVelocity();
    }
    if (m_ExternalForcesModule->enabled)
        ExternalForcesModule::CollectWindZones(rs);
    if (m_CollisionModule->enabled)
        m_CollisionModule->PreparePlanes(*m_State, rs);
    m_SubEmitters->Clear();
    if (const int snapshots = TakeSubEmitterSnapshots())
    {
        const size_t births = m_SubEmitters->snapshots[kSubEmitterBirth].size();
        if (births != 0)
        {
            m_Particles.AddEmitAccumulators(int(births));
            m_StagingParticles.AddEmitAccumulators(int(births));
        }
        const int64_t estimate = int64_t(EstimateEmissionCount(dt)) * snapshots;
        m_SubEmitters->eventCapacity = size_t(std::clamp<int64_t>(estimate, 0, 1024));
        m_SubEmitters->events.reserve(m_SubEmitters->eventCapacity);
    }
}

void ParticleSystem::MergeStaging()
{
    const size_t n = m_StagingParticles.array_size();
    if (n == 0)
        return;
    const size_t old = m_Particles.array_size();
    m_Particles.array_resize(old + n);
    ParticleBuffer::CopyRange(m_Particles, m_StagingParticles, old, m_Particles.hasRotationAxes, m_Particles.emitAccumulatorCount > 0);
    m_StagingParticles.array_resize(0);
}

void ParticleSystem::FinishUpdate()
{
    ExternalForcesModule::ReleaseWindZones(*m_RunState);
    CollisionModule::FreePlanes(*m_RunState);
    ProcessSubEmitterEvents();
    for (std::vector<SubEmitterSnapshot>& snapshots : m_SubEmitters->snapshots)
        snapshots.clear();
    MergeStaging();
    if (ParticleSystemRenderer* renderer = GetRenderer())
        renderer->TakeParticleBounds(*this);
}

void ParticleSystemStep(ParticleSystem& system, ParticleBuffer& buffer, bool fixedStep, bool procedural, int64_t rayBudget, float dt)
{
    system.Step(buffer, fixedStep, procedural, rayBudget, dt);
}

void ParticleSystem::Step(ParticleBuffer& buffer, bool fixedStep, bool procedural, int64_t rayBudget, float dt)
{
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    rs.rayBudget = rayBudget;
    const float scaled = std::max(state.speed, 0.0f) * dt;
    float step;
    if (fixedStep)
        step = GetTimeManager().GetFixedDeltaTime();
    else if (scaled <= 0.03f)
        step = scaled;
    else
        step = scaled / std::ceil(scaled / 0.03f);
    // A non-finite stored speed or step simulates nothing.
    if (!(step >= 0.00001f) || !std::isfinite(scaled))
        return;
    if (rs.playing)
    {
        rs.pendingTime += scaled;
        if (m_EmissionModule.m_Type == EmissionModule::kEmissionDistance && !rs.stopEmitting)
        {
            float end = rs.pendingTime + rs.time;
            end = state.looping ? std::fmod(end, state.lengthInSec) : std::min(state.lengthInSec, end);
            int total = 0, spread = 0;
            if (m_EmissionModule.enabled)
                m_EmissionModule.ComputeEmission(rs.emission, total, spread, rs.emitterVelocity, rs.time, end, scaled, state.lengthInSec);
            Emit(buffer, spread, total, end, scaled, 0);
        }
        UpdateTimeSteps(buffer, 0, procedural, step);
        if (procedural)
            EmitPendingProcedural(buffer);
    }
    UpdateBounds(buffer);
}

void ParticleSystem::UpdateTimeSteps(ParticleBuffer& buffer, size_t from, bool procedural, float step)
{
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    if (rs.delayRemaining > 0.0f)
    {
        const float d = rs.delayRemaining - rs.pendingTime;
        rs.delayRemaining = std::max(d, 0.0f);
        rs.pendingTime = d > 0.0f ? 0.0f : -d;
    }
    if (rs.pendingTime < step)
        return;
    // A stored speed can make one update ask for billions of sub-steps, which
    // float time could not even count down: time beyond the cap is dropped.
    const float kMaxSubSteps = 100000.0f;
    if (!(rs.pendingTime / step <= kMaxSubSteps))
        rs.pendingTime = step * kMaxSubSteps;
    const int k = int(rs.pendingTime / step) - 1;
    for (int n = 0; rs.pendingTime >= step; ++n)
    {
        const float before = rs.time;
        rs.AdvanceTime(step, state.lengthInSec, state.looping);
        const float after = rs.time;
        if (!state.looping && after >= state.lengthInSec)
        {
            rs.needRestart = true;
            rs.stopEmitting = true;
        }
        for (SubEmitterEvent& event : m_SubEmitters->events)
            event.age += step;
        if (procedural)
        {
            for (PendingEmission& e : rs.pendingEmissions)
                e.age += step;
        }
        else
        {
            SimulateParticles(buffer, from, step);
        }
        if (m_EmissionModule.m_Type != EmissionModule::kEmissionDistance && !rs.stopEmitting)
        {
            int total = 0, spread = 0;
            if (m_EmissionModule.enabled)
                m_EmissionModule.ComputeEmission(rs.emission, total, spread, rs.emitterVelocity, before, after, step, state.lengthInSec);
            if (procedural)
                QueueEmission(spread, total, after, step);
            else
                Emit(buffer, spread, total, after, step, k - n);
        }
        rs.pendingTime -= step;
        MergeStaging();
        // The wind acts by the system's box: keep it current between steps.
        if (!procedural && rs.pendingTime >= step && m_ExternalForcesModule->enabled)
            UpdateBounds(buffer);
    }
}

void ParticleSystem::SimulateParticles(ParticleBuffer& buffer, size_t from, float dt)
{
    size_t count = buffer.array_size();
    UpdateModulesRange(buffer, from, count, dt);

    for (size_t i = from; i < count;)
    {
        buffer.lifetime[i] -= dt;
        if (buffer.lifetime[i] < 0.0f)
            buffer.KillParticle(*m_State, *m_RunState, i, count);
        else
            ++i;
    }
    buffer.array_resize(count);
    for (size_t i = from; i < count; ++i)
    {
        const Vector3f v = buffer.velocity[i] + buffer.animatedVelocity[i];
        buffer.position[i] += v * dt;
    }
    if (!m_SubEmitters->snapshots[kSubEmitterBirth].empty())
        UpdateBirthSubEmitters(buffer, from, count, dt, false);
    if (buffer.hasAngularVelocity)
    {
        for (size_t i = from; i < count; ++i)
            buffer.rotation[i] += buffer.angularVelocity[i] * dt;
    }
    if (m_CollisionModule->enabled)
    {
        Trace("CollisionModule::Update");
        m_CollisionModule->Update(*m_State, *m_RunState, buffer, from, dt);
    }
}

void ParticleSystem::UpdateModulesRange(ParticleBuffer& buffer, size_t first, size_t end, float dt)
{
    const ParticleSystemState& state = *m_State;
    const ParticleSystemRunState& rs = *m_RunState;
    Trace("InitialModule::Update");
    m_InitialModule.Update(state, rs, buffer, first, end, dt);
    if (m_RotationModule->enabled)
    {
        Trace("RotationModule::Update");
        m_RotationModule->Update(buffer, first, end);
    }
    if (m_VelocityModule->enabled)
    {
        Trace("VelocityModule::Update");
        m_VelocityModule->Update(state, rs, buffer, first, end);
    }
    if (m_ForceModule->enabled)
    {
        Trace("ForceModule::Update");
        m_ForceModule->Update(state, rs, buffer, first, end, dt);
    }
    if (m_ExternalForcesModule->enabled)
    {
        Trace("ExternalForcesModule::Update");
        m_ExternalForcesModule->Update(state, rs, buffer, first, end, dt);
    }
    if (m_ClampVelocityModule->enabled)
    {
        Trace("ClampVelocityModule::Update");
        m_ClampVelocityModule->Update(state, rs, buffer, first, end);
    }
    if (m_RotationBySpeedModule->enabled)
    {
        Trace("RotationBySpeedModule::Update");
        m_RotationBySpeedModule->Update(buffer, first, end);
    }
}

void ParticleSystem::PrepareRenderData(const ParticleBuffer& buffer, ParticleRenderData& output, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
    {
        output.colors[i] = buffer.color[i];
        output.sizes[i] = buffer.size[i];
    }
    if (m_ColorModule->enabled)
    {
        Trace("ColorModule::Update");
        m_ColorModule->Update(buffer, output.colors, from, to);
    }
    if (m_ColorBySpeedModule->enabled)
    {
        Trace("ColorBySpeedModule::Update");
        m_ColorBySpeedModule->Update(buffer, output.colors, from, to);
    }
    if (m_SizeModule->enabled)
    {
        Trace("SizeModule::Update");
        m_SizeModule->Update(buffer, output.sizes, from, to);
    }
    if (m_SizeBySpeedModule->enabled)
    {
        Trace("SizeBySpeedModule::Update");
        m_SizeBySpeedModule->Update(buffer, output.sizes, from, to);
    }
    if (m_UVModule->enabled)
    {
        if (output.frames == nullptr)
        {
            // Never shorter than the range written below.
            output.frameStorage.resize_initialized(std::max(output.capacity, to), 0.0f);
            output.frames = output.frameStorage.data();
        }
        Trace("UVModule::ComputeSheetPositions");
        m_UVModule->ComputeSheetPositions(buffer, output.frames, from, to);
    }
    else if (output.frames != nullptr)
    {
        for (size_t i = from; i < to; ++i)
            output.frames[i] = 0.0f;
    }
}

void ParticleSystem::Emit(ParticleBuffer& buffer, int spread, int total, float time, float step, int extraSteps)
{
    if (total <= 0)
        return;
    const size_t old = buffer.array_size();
    const size_t cap = size_t(std::max(m_InitialModule.maxNumParticles, 0));
    const size_t count = std::min(cap, old + size_t(total));
    buffer.array_resize(count);
    const size_t first = std::min(count, old);
    const Matrix4x4f matrix = EmitterMatrix(*m_State, *m_RunState);
    StartParticles(m_RunState->emission, matrix, buffer, first, spread, m_RunState->emitterVelocity, step, time, extraSteps);
}

void ParticleSystem::StartParticles(EmissionTiming& timing, const Matrix4x4f& matrix, ParticleBuffer& buffer, size_t first, int spread,
                                    const Vector3f& emitterVelocity, float step, float time, int extraSteps)
{
    const ParticleSystemState& state = *m_State;
    const ParticleSystemRunState& rs = *m_RunState;
    size_t count = buffer.array_size();
    if (first >= count)
        return;
    Trace("InitialModule::Start");
    m_InitialModule.InitializeParticles(state, buffer, matrix, first, time);
    if (m_ShapeModule.enabled)
    {
        Trace("ShapeModule::Start");
        m_ShapeModule.Start(state, rs, buffer, matrix, first);
    }

    const float u = time / state.lengthInSec;
    const Vector3f inherited = emitterVelocity * m_InitialModule.inheritVelocity;
    for (size_t i = first; i < count; ++i)
    {
        const float r = ParticleRandom(buffer.randomSeed[i], kParticleRandomStartSpeed);
        buffer.velocity[i] *= m_InitialModule.startSpeed.Evaluate(u, r);
        buffer.velocity[i] += inherited;
    }

    // Sub-frame placement: the rate-driven particles are spread over the
    // step, as if emitted during it.
    for (size_t i = first; i < count;)
    {
        const size_t k = i - first;
        float o = 0.0f;
        if (int64_t(k) < int64_t(spread))
            o = std::clamp((float(k) + timing.phase) * timing.interval, 0.0f, 1.0f);
        const float m = o * step;
        UpdateModulesRange(buffer, i, i + 1, m);
        buffer.position[i] -= emitterVelocity * ((o + float(extraSteps)) * step);
        buffer.lifetime[i] -= m;
        if (buffer.lifetime[i] < 0.0f)
        {
            buffer.KillParticle(state, *m_RunState, i, count);
            continue;
        }
        buffer.position[i] += (buffer.velocity[i] + buffer.animatedVelocity[i]) * (o * step);
        if (buffer.hasAngularVelocity)
            buffer.rotation[i] += o * buffer.angularVelocity[i] * step;
        // A particle born partway through the step runs the birth triggers
        // for the part of the step after its birth.
        if (!m_SubEmitters->snapshots[kSubEmitterBirth].empty())
            UpdateBirthSubEmitters(buffer, i, i + 1, m, true);
        ++i;
    }
    buffer.array_resize(count);
}

void ParticleSystem::QueueEmission(int spread, int total, float time, float step)
{
    ParticleSystemRunState& rs = *m_RunState;
    int64_t sum = 0;
    for (const PendingEmission& e : rs.pendingEmissions)
        sum += e.count;
    const int64_t limit = std::min<int64_t>(m_InitialModule.maxNumParticles, int64_t(total) + sum);
    // Nothing when the queue is at (or, after the cap was lowered, above) the cap.
    if (limit <= sum)
        return;
    PendingEmission e;
    e.time = time;
    e.age = 0.0f;
    e.phase = rs.emission.phase;
    e.intervalTimesDt = rs.emission.interval * step;
    e.count = int32_t(limit - sum);
    e.spread = spread;
    rs.pendingEmissions.push_back(e);
}

void ParticleSystem::EmitPendingProcedural(ParticleBuffer& buffer)
{
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    buffer.array_resize(0);
    const Matrix4x4f matrix = EmitterMatrix(state, rs);
    for (size_t j = 0; j < rs.pendingEmissions.size();)
    {
        const PendingEmission e = rs.pendingEmissions[j];
        const size_t first = buffer.array_size();
        m_InitialModule.InitializeFromPendingEmission(state, rs, buffer, e);
        const size_t count = buffer.array_size();
        if (count == first)
        {
            rs.pendingEmissions[j] = rs.pendingEmissions.back();
            rs.pendingEmissions.pop_back();
            continue;
        }
        if (m_ShapeModule.enabled)
            m_ShapeModule.Start(state, rs, buffer, matrix, first);
        const Vector3f g = m_InitialModule.GetGravity(state, rs);
        const float u = e.time / state.lengthInSec;
        for (size_t i = first; i < count; ++i)
        {
            const int64_t k = int64_t(i - first);
            const float r = ParticleRandom(buffer.randomSeed[i], kParticleRandomStartSpeed);
            buffer.velocity[i] *= m_InitialModule.startSpeed.Evaluate(u, r);
            const float t = e.age + (k < e.spread ? (float(k) + e.phase) * e.intervalTimesDt : 0.0f);
            buffer.position[i] += buffer.velocity[i] * t + g * (0.5f * t * t);
            buffer.velocity[i] += g * t;
        }
        ++j;
    }
    if (m_RotationModule->enabled && buffer.hasAngularVelocity)
        m_RotationModule->IntegrateProcedural(buffer);
    if (m_VelocityModule->enabled)
        m_VelocityModule->UpdateProcedural(state, rs, buffer);
    if (m_ForceModule->enabled)
        m_ForceModule->IntegrateProcedural(state, rs, buffer);
}

void ParticleSystem::UpdateBounds(const ParticleBuffer& buffer)
{
    ParticleSystemRunState& rs = *m_RunState;
    const size_t count = buffer.array_size();
    if (count == 0)
    {
        rs.boundsMin = rs.boundsMax = Vector3f(0, 0, 0);
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    auto grow = [&](const Vector3f& p) {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    };
    if (CanUseProcedural())
    {
        const float lmax = m_InitialModule.startLifetime.FindMinMax().second;
        const std::pair<float, float> speed = m_InitialModule.startSpeed.FindMinMax();
        lo = hi = Vector3f(0, 0, 0);
        grow(Vector3f(0, 0, lmax * speed.first));
        grow(Vector3f(0, 0, lmax * speed.second));
        if (m_ShapeModule.enabled)
            m_ShapeModule.CalculateBounds(lo, hi, rs.emitterScale, lmax * speed.first, lmax * speed.second);
        const Vector3f h = m_InitialModule.GetGravity(*m_State, rs) * (0.5f * lmax * lmax);
        hi += Vector3f(std::max(h.x, 0.0f), std::max(h.y, 0.0f), std::max(h.z, 0.0f));
        lo += Vector3f(std::min(h.x, 0.0f), std::min(h.y, 0.0f), std::min(h.z, 0.0f));
        Vector3f offsetMin, offsetMax;
        if (m_VelocityModule->enabled)
        {
            m_VelocityModule->CalculateBounds(offsetMin, offsetMax, rs.localToWorld, lmax);
            lo += offsetMin;
            hi += offsetMax;
        }
        if (m_ForceModule->enabled)
        {
            m_ForceModule->CalculateBounds(offsetMin, offsetMax, rs.localToWorld, lmax);
            lo += offsetMin;
            hi += offsetMax;
        }
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            grow(buffer.position[i]);
        const ParticleSystemRenderer* renderer = GetRenderer();
        if (renderer != nullptr && renderer->m_RenderMode == ParticleSystemRenderer::kRenderStretched)
        {
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f v = buffer.velocity[i] + buffer.animatedVelocity[i];
                const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
                if (squared > 0.00001f)
                {
                    const float scale = renderer->m_VelocityScale + renderer->m_LengthScale * buffer.size[i] / std::sqrt(squared);
                    grow(buffer.position[i] - buffer.velocity[i] * scale);
                }
            }
        }
    }
    float p = m_InitialModule.startSize.FindMinMax().second * 0.71f;
    if (m_SizeModule->enabled)
        p *= m_SizeModule->curve.FindMinMax().second;
    if (m_SizeBySpeedModule->enabled)
        p *= m_SizeBySpeedModule->curve.FindMinMax().second;
    p = std::max(p, 0.0f);
    rs.boundsMin = lo - Vector3f(p, p, p);
    rs.boundsMax = hi + Vector3f(p, p, p);
}
