// Sub-emitters: the snapshots of a system's sub-emitters taken before its
// step, the events the step raises at birth, collision and death, and the
// emission into the sub-emitters that those events trigger.
#include "particles/ParticleSystem.h"
#include "particles/SubEmitters.h"
#include "particles/SubModule.h"
#include "core/math/Rotation.h"
#include "scene/GameObject.h"
#include "scene/TimeManager.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Moves emission from a parent system to its sub-emitters in stages. Settings of each resolved
// sub-emitter are first copied into snapshots, so that a step can work out how many particles an
// event yields without reading the other system. TriggerSubEmitter then turns a birth, collision
// or death into an event, which is emitted at once into staging or queued in the parent.
// ProcessSubEmitterEvents later drains the queue and lets the target start the particles. A kind
// and an index name the target throughout, so snapshots and GetEmitters must list the emitters in
// the same order.
int SubModule::GetEmitters(int kind, ParticleSystem* out[2]) const
{
    const PPtr<ParticleSystem>* slots[kSubEmitterKindCount][2] = {
        {&subEmitterBirth, &subEmitterBirth1}, {&subEmitterCollision, &subEmitterCollision1}, {&subEmitterDeath, &subEmitterDeath1}};
    if (kind < 0 || kind >= kSubEmitterKindCount)
        return 0;
    int count = 0;
    // Unset slots are skipped, so the result is compact: with the first slot empty, the second
    // emitter gets index 0. Entries of out past the returned count are not written.
    for (const PPtr<ParticleSystem>* slot : slots[kind])
        if (ParticleSystem* system = slot->DereferenceChecked())
            out[count++] = system;
    return count;
}

// Appends to the snapshot lists without clearing them, so they must be empty on entry; otherwise a
// snapshot's position would no longer match its index from GetEmitters.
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
            // The largest float stands for an endless cycle: a finite age then passes the test
            // against cycleLength.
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

// Adds up the particle count over the substeps of dt, so a particle counts once for each substep.
// With 10 live particles, no emission and dt 0.06 there are two steps of 0.03, giving 10 + 10,
// plus 5, plus the final 10, which is 35.
int ParticleSystem::EstimateEmissionCount(float dt)
{
    const ParticleSystemState& state = *m_State;
    const ParticleSystemRunState& rs = *m_RunState;
    const float step = dt <= 0.03f ? dt : dt / std::ceil(dt / 0.03f);
    int64_t n = int64_t(m_Particles.array_size());
    // The negated comparison also catches a NaN step, which would otherwise reach the loop.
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
            // The end can wrap to before t0, so the length is passed on its own instead of being
            // taken from the difference.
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
    // The sum is kept in 64 bits and capped at 1048576 before it is narrowed to int.
    return int(std::min<int64_t>(sum + 5 + n, 1 << 20));
}

void ParticleSystem::TriggerSubEmitter(EmissionTiming& timing, SubEmitterSnapshot& snapshot, const ParticleSystemState& state,
                                       ParticleSystemRunState& rs, const ParticleBuffer& buffer, int kind, int index, size_t particle,
                                       float time, float step, float cycleLength)
{
    SubEmitterRunState* sub = rs.subEmitters;
    if (sub != nullptr)
    {
        // The budget is charged before the emission is computed, so a trigger that yields no
        // particles uses it up too.
        if (sub->triggerBudget <= 0)
            return;
        --sub->triggerBudget;
    }
    Vector3f position = buffer.position[particle];
    Vector3f velocity = buffer.velocity[particle] + buffer.animatedVelocity[particle];
    if (state.moveWithTransform)
    {
        // Events carry world space values, because the receiving system may simulate in a
        // different space; EmitFromEvent converts them to its own.
        position = rs.localToWorld.MultiplyPoint3(position);
        velocity = rs.localToWorld.MultiplyVector3(velocity);
    }
    int total = 0, spread = 0;
    // The window is cut at the end of the cycle: with a cycle of 1, time 0.98 and step 0.04 it
    // ends at 1, not 1.02.
    snapshot.emission.ComputeEmission(timing, total, spread, velocity, time, std::min(cycleLength, time + step), step, cycleLength);
    if (total <= 0)
        return;
    const SubEmitterEvent event{timing.interval, timing.phase, position, velocity, kind, index, total, spread, step, time, 0.0f};
    if (!rs.queueSubEmitterEvents)
    {
        // Its age is 0: there is nothing to catch up.
        int64_t noCatchUp = 0;
        snapshot.system->EmitFromEvent(event, true, noCatchUp);
        return;
    }
    // Events beyond the capacity are dropped.
    if (sub != nullptr && sub->events.size() < sub->eventCapacity)
        sub->events.push_back(event);
}

// Runs on the sub-emitter itself: it orients a matrix along the event's velocity, grows the chosen
// buffer within the cap, starts the new particles and then steps them through the event's age.
void ParticleSystem::EmitFromEvent(const SubEmitterEvent& event, bool intoStaging, int64_t& catchUpBudget)
{
    if (event.total <= 0)
        return;
    const ParticleSystemState& state = *m_State;
    ParticleSystemRunState& rs = *m_RunState;
    const float speed = Magnitude(event.velocity);
    const Vector3f direction = speed > 0.00001f ? event.velocity * (1.0f / speed) : Vector3f(0, 0, 0);
    // The up hint turns with the direction to avoid being parallel to an axis: (0, 0, 1) gets up
    // (0, 1, 0), and (0, 1, 0) gets up (0, 0, 1). Where no rotation can be built, identity is
    // used.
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
    // Staged particles join the live ones at the next merge: together they
    // stay within the maximum.
    size_t cap = LiveParticleCap();
    // The inner minimum keeps the unsigned subtraction from wrapping when the live particles
    // already exceed the cap. With a cap of 100, 90 live, 4 staged and 20 requested, the cap
    // becomes 10 and 6 particles are added.
    if (intoStaging)
        cap -= std::min(cap, m_Particles.array_size());
    const size_t count = std::min(cap, old + size_t(std::max(event.total, 0)));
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
            // Playing with emission stopped is the state EndUpdateAll looks for when it retires a
            // system whose particles are gone.
            rs.stopEmitting = true;
            AddToActiveList();
        }
    }
    const float fixedStep = GetTimeManager().GetFixedDeltaTime();
    if (!(fixedStep > 0.0001f))
        return;
    // The whole fixed steps of the age (a non-finite age has none), each
    // paid from the budget by the new particles still alive.
    const double wholeSteps = std::floor(double(event.age) / double(fixedStep));
    if (!(wholeSteps >= 0.0))
        return;
    // Clamped while still a double, since converting a value too large for int64_t is undefined.
    int64_t steps = wholeSteps < double(kMaxCatchUpParticleSteps) ? int64_t(wholeSteps) : kMaxCatchUpParticleSteps;
    // Ages of ordinary frames count their steps by repeated subtraction in
    // float, as they always have (it can differ by one at a whole multiple).
    if (steps <= 4096)
    {
        steps = 0;
        // An age of 0.05 with a step of 0.02 gives two steps; the remaining 0.01 is not simulated.
        for (float age = event.age; age >= fixedStep; age -= fixedStep)
            ++steps;
    }
    for (int64_t n = 0; n < steps; ++n)
    {
        // Counted anew each round because particles can die during catch-up, and the minimum
        // guards the subtraction if the buffer has shrunk below first.
        const size_t alive = buffer.array_size() - std::min(first, buffer.array_size());
        if (alive == 0 || catchUpBudget < int64_t(alive))
            break;
        catchUpBudget -= int64_t(alive);
        SimulateParticles(buffer, first, fixedStep);
    }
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
    // One budget is shared by all events of this call, so early events can use up what later ones
    // would need; those particles then start without their full catch-up.
    int64_t catchUpBudget = kMaxCatchUpParticleSteps;
    for (const SubEmitterEvent& event : sub.events)
    {
        // The emitters are resolved again here and may be fewer than when the event was queued, so
        // its index is checked against the current count.
        if (event.kind < 0 || event.kind >= kSubEmitterKindCount || event.index < 0 || event.index >= counts[event.kind])
            continue;
        if (ParticleSystem* target = systems[event.kind][event.index])
            target->EmitFromEvent(event, false, catchUpBudget);
    }
    sub.events.clear();
}

void ParticleSystem::UpdateBirthSubEmitters(ParticleBuffer& buffer, size_t first, size_t end, float dt, bool atBirth)
{
    std::vector<SubEmitterSnapshot>& births = m_SubEmitters->snapshots[kSubEmitterBirth];
    for (size_t k = 0; k < births.size() && k < size_t(buffer.emitAccumulatorCount); ++k)
    {
        SubEmitterSnapshot& snapshot = births[k];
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
            // Stored even when no event was raised, so the phase carries over to the particle's
            // next step.
            buffer.emitAccumulator[k][j] = timing.phase;
        }
    }
}

void TriggerCollisionSubEmitters(const ParticleSystemState& state, ParticleSystemRunState& runState, ParticleBuffer& particles, size_t i)
{
    if (runState.subEmitters == nullptr)
        return;
    std::vector<SubEmitterSnapshot>& snapshots = runState.subEmitters->snapshots[kSubEmitterCollision];
    for (size_t k = 0; k < snapshots.size(); ++k)
    {
        // Fresh timing for each hit carries nothing over from earlier ones; the window runs from 0
        // to 0.0001 of a one-second cycle.
        EmissionTiming timing;
        ParticleSystem::TriggerSubEmitter(timing, snapshots[k], state, runState, particles, kSubEmitterCollision, int(k), i, 0.0f, 1e-4f, 1.0f);
    }
}
