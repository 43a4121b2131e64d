// The step of one particle system: the preparation of a frame's update, the
// fixed time steps, emission and the start of new particles, the modules over
// the live particles, the analytic (procedural) path, and the render data of
// the particles drawn. The module trace that tests install is here too.
#include "particles/ParticleSystem.h"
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
#include "particles/UVModule.h"
#include "particles/VelocityModule.h"
#include "scene/GameObject.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// One trace for the whole process, kept without a lock; null means no tracing.
ParticleModuleTraceFunction s_Trace = nullptr;
void* s_TraceUser = nullptr;

// Called just before a module runs, so the receiver sees the modules in their order of execution.
// The procedural rebuild makes no such calls.
inline void Trace(const char* operation)
{
    if (s_Trace != nullptr)
        s_Trace(s_TraceUser, operation);
}

// The matrix that new particles are placed with: identity when they live in the system's local
// space, otherwise the transform without its scale.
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

// Replaces any earlier trace; a null function turns tracing off.
void SetParticleModuleTrace(ParticleModuleTraceFunction function, void* user)
{
    s_Trace = function;
    s_TraceUser = user;
}

// Keeps colors, sizes and frames in step when SortParticles moves particles. Frames exist only
// once the sheet module has needed them.
void ParticleRenderData::element_swap(size_t a, size_t b)
{
    std::swap(colors[a], colors[b]);
    std::swap(sizes[a], sizes[b]);
    if (frames != nullptr)
        std::swap(frames[a], frames[b]);
}

// One whole frame. The wind zones and collision planes gathered in PrepareUpdate are valid during
// Step and released in FinishUpdate, so the three calls have to stay in this order.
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
    // Read before the matrix is replaced below, as the emitter's velocity comes from the
    // difference. Without a transform the matrices stay as they were and the difference is zero.
    const Vector3f oldPosition = rs.localToWorld.GetPosition();
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr)
    {
        rs.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        rs.localToWorld.InvertAffine(rs.worldToLocal);
        rs.emitterScale = transform->GetWorldScaleLossy();
    }
    // A tiny dt would blow up the division, so the last velocity is kept then, as it is while the
    // system is not playing.
    if (rs.playing && dt > 0.0001f)
    {
        // Local particles are carried along by the transform, so they see a resting emitter. In
        // world space, a move of 0.5 in 0.02 s gives 25 units per second.
        if (m_State->moveWithTransform)
            rs.emitterVelocity = Vector3f(0, 0, 0);
        else
            rs.emitterVelocity = (rs.localToWorld.GetPosition() - oldPosition) * (1.0f / dt);
    }
    MergeStaging();
    // Both buffers gain the optional arrays together, because MergeStaging copies staged particles
    // according to what the live buffer has.
    if (GetRenderMode() == ParticleSystemRenderer::kRenderMesh)
    {
        m_Particles.AddRotationAxes();
        m_StagingParticles.AddRotationAxes();
    }
    // Either rotation module needs the angular velocity array; its presence is also what makes
    // SimulateParticles turn the particles.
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
            // One accumulator per birth snapshot, so that each particle can carry its own emission
            // remainder for each of them.
            m_Particles.AddEmitAccumulators(int(births));
            m_StagingParticles.AddEmitAccumulators(int(births));
        }
        // Sizes the event list: 50 expected particles and 2 snapshots give 100, while 600 and 2
        // stop at 1024. The product is taken in 64 bits so that it cannot overflow.
        const int64_t estimate = int64_t(EstimateEmissionCount(dt)) * snapshots;
        m_SubEmitters->eventCapacity = size_t(std::clamp<int64_t>(estimate, 0, 1024));
        m_SubEmitters->events.reserve(m_SubEmitters->eventCapacity);
    }
}

void ParticleSystem::MergeStaging()
{
    // The staged particles join the live ones up to the system's maximum;
    // the rest are dropped, as any emission beyond the maximum is.
    const size_t old = m_Particles.array_size();
    const size_t cap = LiveParticleCap();
    // The comparison guards the unsigned subtraction, since the live count can exceed a cap that
    // was lowered. With cap 1000, 990 live and 25 staged, 10 join and 15 are dropped.
    const size_t n = std::min(m_StagingParticles.array_size(), old < cap ? cap - old : 0);
    if (n == 0)
    {
        // Emptied even when none fit, or the refused particles would come back in a later merge.
        m_StagingParticles.array_resize(0);
        return;
    }
    m_StagingParticles.array_resize(n);
    // The live buffer grows first, since the copy writes into the slots from old on.
    m_Particles.array_resize(old + n);
    ParticleBuffer::CopyRange(m_Particles, m_StagingParticles, old, m_Particles.hasRotationAxes, m_Particles.emitAccumulatorCount > 0);
    m_StagingParticles.array_resize(0);
}

// Closes what PrepareUpdate opened. Events are processed while the snapshots still exist, and
// staged particles are merged before the renderer takes its bounds.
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

// Lets code outside the class step a buffer other than the system's own. It only forwards, so the
// per-frame state is whatever the last PrepareUpdate left.
void ParticleSystemStep(ParticleSystem& system, ParticleBuffer& buffer, bool fixedStep, bool procedural, int64_t rayBudget, float dt)
{
    system.Step(buffer, fixedStep, procedural, rayBudget, dt);
}

void ParticleSystem::Step(ParticleBuffer& buffer, bool fixedStep, bool procedural, int64_t rayBudget, float dt)
{
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    rs.rayBudget = rayBudget;
    // A negative speed counts as 0, so time never runs backwards.
    const float scaled = std::max(state.speed, 0.0f) * dt;
    // A variable frame is cut into equal sub-steps of at most 0.03: a scaled time of 0.1 gives 4
    // steps of 0.025. With a fixed step, the remainder waits in pendingTime for the next update.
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
    // A system that is not playing simulates nothing but still has its bounds refreshed below.
    if (rs.playing)
    {
        rs.pendingTime += scaled;
        // Distance emission runs once over the whole update rather than in each sub-step;
        // UpdateTimeSteps leaves this type out for that reason.
        if (m_EmissionModule.m_Type == EmissionModule::kEmissionDistance && !rs.stopEmitting)
        {
            float end = rs.pendingTime + rs.time;
            // The cycle time at the end of the update. With length 5, time 4.9 and 0.3 pending, a
            // looping system ends at 0.2 and another stops at 5.
            end = state.looping ? std::fmod(end, state.lengthInSec) : std::min(state.lengthInSec, end);
            int total = 0, spread = 0;
            if (m_EmissionModule.enabled)
                m_EmissionModule.ComputeEmission(rs.emission, total, spread, rs.emitterVelocity, rs.time, end, scaled, state.lengthInSec);
            Emit(buffer, spread, total, end, scaled, 0);
        }
        UpdateTimeSteps(buffer, 0, procedural, step);
        // Comes after the sub-steps, which on this path only aged the queue; the particles are
        // computed once, from the final ages.
        if (procedural)
            EmitPendingProcedural(buffer);
    }
    UpdateBounds(buffer);
}

void ParticleSystem::UpdateTimeSteps(ParticleBuffer& buffer, size_t from, bool procedural, float step)
{
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    // The start delay uses up pending time first. A delay of 0.01 with 0.03 pending ends the delay
    // and leaves 0.02 to simulate; a longer delay takes all of it.
    if (rs.delayRemaining > 0.0f)
    {
        const float d = rs.delayRemaining - rs.pendingTime;
        rs.delayRemaining = std::max(d, 0.0f);
        rs.pendingTime = d > 0.0f ? 0.0f : -d;
    }
    // Less than one step stays pending and adds up over the following updates.
    if (rs.pendingTime < step)
        return;
    // A stored speed can make one update ask for billions of sub-steps, which
    // float time could not even count down: time beyond the cap is dropped.
    const float kMaxSubSteps = 100000.0f;
    // Written as a negation so that a NaN or infinite quotient is caught as well.
    if (!(rs.pendingTime / step <= kMaxSubSteps))
        rs.pendingTime = step * kMaxSubSteps;
    // One less than the number of steps, so k - n is how many still follow step n. Of 4 steps the
    // first passes 3 and the last 0, which StartParticles uses to place particles along the
    // emitter's path.
    const int k = int(rs.pendingTime / step) - 1;
    // Each sub-step is paid from the update's budget by the particles it
    // simulates (at least one): a full system at the cap of sub-steps would
    // be ten billion particle steps in one update. Time beyond the budget is
    // dropped like time beyond the cap.
    int64_t budget = kMaxParticleStepsPerUpdate;
    for (int n = 0; rs.pendingTime >= step; ++n)
    {
        // The procedural path pays per queue entry, not per particle. The inner minimum keeps the
        // unsigned difference from wrapping when from lies past the end.
        const size_t live = procedural ? rs.pendingEmissions.size() : buffer.array_size() - std::min(from, buffer.array_size());
        const int64_t cost = std::max<int64_t>(int64_t(live), 1);
        if (budget < cost)
        {
            rs.pendingTime = 0.0f;
            break;
        }
        budget -= cost;
        // Both ends of the step go to ComputeEmission. After a wrap the end is the smaller one:
        // 4.99 plus 0.02 in a cycle of 5 gives 0.01.
        const float before = rs.time;
        rs.AdvanceTime(step, state.lengthInSec, state.looping);
        const float after = rs.time;
        // Set before the emission below, so the step that reaches the end of the cycle no longer
        // emits.
        if (!state.looping && after >= state.lengthInSec)
        {
            rs.needRestart = true;
            rs.stopEmitting = true;
        }
        // Events queued in earlier sub-steps grow older with the simulation, so each one knows how
        // long ago it happened when it is processed.
        for (SubEmitterEvent& event : m_SubEmitters->events)
            event.age += step;
        if (procedural)
        {
            for (PendingEmission& e : rs.pendingEmissions)
                e.age += step;
        }
        else
        {
            // Existing particles move before new ones are added. A new particle gets its own part
            // of the step in StartParticles and would otherwise be moved twice.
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
        // Particles staged during this step join after its simulation, so the next sub-step is the
        // first to move them.
        MergeStaging();
        // The wind acts by the system's box: keep it current between steps.
        if (!procedural && rs.pendingTime >= step && m_ExternalForcesModule->enabled)
            UpdateBounds(buffer);
    }
}

// Advances the particles from index from on by one sub-step: modules, aging, movement, birth
// triggers, rotation, then collision. The movement uses the velocities the modules have just
// written.
void ParticleSystem::SimulateParticles(ParticleBuffer& buffer, size_t from, float dt)
{
    size_t count = buffer.array_size();
    UpdateModulesRange(buffer, from, count, dt);

    // After a kill the index stays, because the slot may now hold another particle that has not
    // been aged yet. A lifetime of exactly 0 survives the step.
    for (size_t i = from; i < count;)
    {
        buffer.lifetime[i] -= dt;
        if (buffer.lifetime[i] < 0.0f)
            buffer.KillParticle(*m_State, *m_RunState, i, count);
        else
            ++i;
    }
    // Cuts off the dead tail before the remaining passes run over the buffer.
    buffer.array_resize(count);
    for (size_t i = from; i < count; ++i)
    {
        // The animated velocity is added only for the move and never stored into velocity, so it
        // does not build up from step to step.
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
    // Collision comes last, so that it tests the positions after the full move.
    if (m_CollisionModule->enabled)
    {
        Trace("CollisionModule::Update");
        m_CollisionModule->Update(*m_State, *m_RunState, buffer, from, dt);
    }
}

// Runs the modules over particles first to end, end excluded, for the whole buffer in a sub-step
// or for a single new particle. The order matters: clamping follows velocity and forces so that it
// limits their result, and rotation by speed follows clamping so that it sees the limited speed.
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

// Fills the render data for particles from to to, end excluded. The modules change these copies,
// not the particle's stored color and size, so their effects do not pile up over the frames. The
// by-speed modules work on what the lifetime modules left.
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
        // Allocated when the sheet module first needs it, as other systems can do without the
        // array.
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
        // An array left from when the module was enabled would still hold old frames; zero puts
        // the range back on the first one.
        for (size_t i = from; i < to; ++i)
            output.frames[i] = 0.0f;
    }
}

// A negative maximum counts as 0. Emit, QueueEmission and MergeStaging all take their limit from
// here.
size_t ParticleSystem::LiveParticleCap() const
{
    return size_t(std::clamp<int32_t>(m_InitialModule.maxNumParticles, 0, kMaxLiveParticles));
}

void ParticleSystem::Emit(ParticleBuffer& buffer, int spread, int total, float time, float step, int extraSteps)
{
    if (total <= 0)
        return;
    const size_t old = buffer.array_size();
    // With a cap of 100, 95 live and 10 wanted, the buffer grows to 100 and 5 start. If the cap
    // has dropped to 80, the buffer is cut to 80.
    const size_t count = std::min(LiveParticleCap(), old + size_t(total));
    buffer.array_resize(count);
    // Equals count when the buffer was cut, in which case StartParticles finds nothing to start.
    const size_t first = std::min(count, old);
    const Matrix4x4f matrix = EmitterMatrix(*m_State, *m_RunState);
    StartParticles(m_RunState->emission, matrix, buffer, first, spread, m_RunState->emitterVelocity, step, time, extraSteps);
}

// Sets up the particles from first to the end of the buffer, which Emit has already enlarged.
// Initial values and shape come first, since the start speed multiplies the velocity they leave;
// then each particle catches up on the part of the step since its birth.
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
        // Drawn from the particle's own seed, so EmitPendingProcedural gets the same start speed
        // each time it rebuilds the particle.
        const float r = ParticleRandom(buffer.randomSeed[i], kParticleRandomStartSpeed);
        buffer.velocity[i] *= m_InitialModule.startSpeed.Evaluate(u, r);
        // Added after the multiplication, so the start speed does not scale the inherited part.
        buffer.velocity[i] += inherited;
    }

    // Sub-frame placement: the rate-driven particles are spread over the
    // step, as if emitted during it.
    for (size_t i = first; i < count;)
    {
        const size_t k = i - first;
        float o = 0.0f;
        // The share of the step already lived. With phase 0.5 and interval 0.25, particle 1 gets
        // 0.375, or 0.0075 s of a 0.02 s step. Particles beyond spread keep 0 and are born at the
        // end of the step.
        if (int64_t(k) < int64_t(spread))
            o = std::clamp((float(k) + timing.phase) * timing.interval, 0.0f, 1.0f);
        const float m = o * step;
        UpdateModulesRange(buffer, i, i + 1, m);
        // Moves the particle back to where the emitter was at its birth. With o = 0.5, 3 steps to
        // follow, a step of 0.02 and a speed of 10, that is 0.7 units.
        buffer.position[i] -= emitterVelocity * ((o + float(extraSteps)) * step);
        buffer.lifetime[i] -= m;
        // A very short lifetime can end within the birth step; the next particle is then handled
        // in the same slot.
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
    // The kills above lowered count, so the dead slots are cut off here.
    buffer.array_resize(count);
}

// Stores the emission in place of its particles, which EmitPendingProcedural rebuilds each update.
// With a cap of 100, 95 already queued and 10 wanted, the entry gets 5. A total of 0 adds no
// entry.
void ParticleSystem::QueueEmission(int spread, int total, float time, float step)
{
    ParticleSystemRunState& rs = *m_RunState;
    int64_t sum = 0;
    for (const PendingEmission& e : rs.pendingEmissions)
        sum += e.count;
    const int64_t limit = std::min<int64_t>(int64_t(LiveParticleCap()), int64_t(total) + sum);
    // Nothing when the queue is at (or, after the cap was lowered, above) the cap.
    if (limit <= sum)
        return;
    PendingEmission e;
    e.time = time;
    e.age = 0.0f;
    // Phase and interval are copied because later emissions change the shared timing, while this
    // entry has to place its particles the same way at every rebuild.
    e.phase = rs.emission.phase;
    e.intervalTimesDt = rs.emission.interval * step;
    e.count = int32_t(limit - sum);
    e.spread = spread;
    rs.pendingEmissions.push_back(e);
}

// Discards the buffer's contents and computes every particle from its entry's age, so no state
// carries over from the previous frame except the queue.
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
        // An entry that yields no particles is removed by moving the last one into its place. The
        // index stays so that the moved entry is handled too; the queue's order is not kept.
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
            // The entry's age plus the particle's lead within its birth step. With age 1, phase
            // 0.5 and 0.005 per particle, particle 1 has lived 1.0075 s.
            const float t = e.age + (k < e.spread ? (float(k) + e.phase) * e.intervalTimesDt : 0.0f);
            // Constant acceleration in closed form, so the position has to use the start velocity
            // before gravity is added to it. Velocity 4 and gravity -10 after 1 s give a shift of
            // -1 and a velocity of -6.
            buffer.position[i] += buffer.velocity[i] * t + g * (0.5f * t * t);
            buffer.velocity[i] += g * t;
        }
        ++j;
    }
    // The remaining modules work once over the whole rebuilt buffer, through their closed-form
    // versions rather than the per-step updates.
    if (m_RotationModule->enabled && buffer.hasAngularVelocity)
        m_RotationModule->IntegrateProcedural(buffer);
    if (m_VelocityModule->enabled)
        m_VelocityModule->UpdateProcedural(state, rs, buffer);
    if (m_ForceModule->enabled)
        m_ForceModule->IntegrateProcedural(state, rs, buffer);
}
