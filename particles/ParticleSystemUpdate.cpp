// The frame update of all active particle systems: the ray budget of world
// collision, the jobs that step each system, and the end of the frame, which
// merges what the jobs did and sends the collision messages.
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemInternal.h"
#include "particles/CollisionModule.h"
#include "render/camera/QualitySettings.h"
#include "scene/GameObject.h"
#include "scene/TimeManager.h"
#include <algorithm>
#include <vector>

// Steps one system on a job thread, using the ray budget and time step that the main thread stored
// in it beforehand. BeginUpdateAll prunes the active list, prepares each system, shares out the
// rays and schedules the jobs, waiting just for systems with collision enabled. The others may run
// on until EndUpdateAll syncs them, so their state must not be touched in between. After that
// sync, collision messages go out and finished systems leave the list.
void ParticleSystem::UpdateJob(void* data)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(data);
    ParticleSystemStep(system, system.m_Particles, false, false, system.m_RayBudget, system.m_UpdateDeltaTime);
}

// The answer depends on the rest countdown, so it can differ from frame to frame for unchanged
// settings.
bool ParticleSystem::UsesWorldCollision() const
{
    return ParticleSystemInternal::IsActiveInHierarchy(*this) && m_CollisionModule->enabled && m_CollisionModule->type == 1 &&
           m_CollisionRestCountdown == 0;
}

// Gives quality 0 systems a ray per particle and divides the global budget among the rest in two
// passes: equal shares first, then the leftovers.
void ParticleSystem::DistributeRayBudget()
{
    dynamic_array<ParticleSystem*>& systems = GetActiveParticleSystems().systems;
    int budgeted = 0;
    for (ParticleSystem* system : systems)
    {
        const int32_t quality = system->m_CollisionModule->quality;
        if (quality != system->m_LastCollisionQuality)
        {
            // Quality 2 starts with a countdown of 4 and returns to 4 after reaching 0, so such a
            // system uses world collision on one frame in five.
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
        // With 100 rays and systems of 10, 50 and 80 particles the share is 33. They take 10, 33
        // and 33, and the 24 left over raise the second to 50 and the third to 40.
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
    // The countdowns move last because UsesWorldCollision reads them in each pass above, and the
    // passes must agree on which systems take part.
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
    // Without a meaningful time step no job is scheduled.
    if (dt < 0.0001f)
        return;
    ActiveParticleSystems& list = GetActiveParticleSystems();
    for (size_t i = 0; i < list.systems.size();)
    {
        ParticleSystem* system = list.systems[i];
        if (!ParticleSystemInternal::IsActiveInHierarchy(*system))
        {
            // The last system moves into this slot and is examined next.
            system->RemoveFromActiveList();
            continue;
        }
        // Set before the jobs start: a step then queues its events in its own system instead of
        // emitting into another one that may be running on a different thread.
        system->m_RunState->queueSubEmitterEvents = true;
        system->PrepareUpdate(false, dt);
        ++i;
    }
    list.updateInFlight = true;
    // Follows the pruning and PrepareUpdate, so that the shares rest on the systems and particle
    // counts the jobs will see.
    DistributeRayBudget();

    enum { kStackJobs = 124 };
    const size_t count = list.systems.size();
    JobArrayEntry stackJobs[2][kStackJobs];
    dynamic_array<JobArrayEntry> heapJobs(kMemTempAlloc);
    JobArrayEntry* collisionJobs = stackJobs[0];
    JobArrayEntry* otherJobs = stackJobs[1];
    if (count > kStackJobs)
    {
        // Either group may hold every system, so each half has room for all: 200 systems need 400
        // entries, the second group starting at 200.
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

// Notifies both game objects of each collision, folding runs of the same body into one message:
// bodies 7, 7, 9, 7 give messages for 7, 9 and 7.
void ParticleSystem::SendCollisionMessages(const dynamic_array<CollisionEvent>& events)
{
    const int selfID = GetInstanceID();
    bool first = true;
    int32_t previousBody = 0;
    for (const CollisionEvent& event : events)
    {
        // The flag lets the first event through even if its body ID equals the initial 0.
        if (!first && event.bodyID == previousBody)
            continue;
        first = false;
        previousBody = event.bodyID;
        Object* body = FindObjectInInstanceIDMap(event.bodyID);
        // The body may be gone since the step recorded it, and the class check must precede the
        // cast to Component.
        if (body == nullptr || !body->IsDerivedFromClassID(ClassID::Component))
            continue;
        Quarn::GameObject* other = static_cast<Quarn::Component*>(body)->GetGameObjectPtr();
        // A script may destroy either side in its handler.
        ParticleSystem* self = PPtr<ParticleSystem>(selfID).DereferenceChecked();
        Quarn::GameObject* own = self != nullptr ? self->GetGameObjectPtr() : nullptr;
        if (other == nullptr || own == nullptr)
            continue;
        // The IDs are taken before the first message because its handler may destroy either
        // object; both pointers are looked up again from them afterwards.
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
    // Has to come first: the jobs still write the particles and collision events read below.
    SyncJobs();
    ActiveParticleSystems& list = GetActiveParticleSystems();
    // Messages run scripts, which may change the list: walk a copy by ID.
    std::vector<int> senders;
    for (ParticleSystem* system : list.systems)
        if (ParticleSystemInternal::IsActiveInHierarchy(*system) && system->m_CollisionModule->enabled && system->m_CollisionModule->collisionMessages)
            senders.push_back(system->GetInstanceID());
    for (int id : senders)
        if (ParticleSystem* system = PPtr<ParticleSystem>(id).DereferenceChecked())
        {
            // The filled list stays intact until the next swap.
            const dynamic_array<CollisionEvent>& filled = system->m_Particles.collisionEvents.SwapCurrent();
            system->SendCollisionMessages(filled);
        }
    // Runs after the messages, so it sees what the scripts left. The index stays put after a
    // removal, as another system may now fill the slot.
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
