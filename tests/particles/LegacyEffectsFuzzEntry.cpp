/*
 * Turns raw bytes into a short run of the legacy particle code and also writes a scene that can
 * serve as such bytes. LegacyEffectsFuzzOne does the set-up that lasts for the process and hands
 * over to LegacyEffectsFuzzRun, which loads, steps, emits, draws and destroys. Between these
 * stages only instance IDs are carried, not object pointers. Time comes from one file-wide clock
 * that the frame loop moves by hand, so a run does not depend on real time.
 */
#include "LegacyEffectsFuzzEntry.h"
#include "tests/serialize/SceneFuzzEntry.cpp"
#include "particles/EllipsoidParticleEmitter.h"
#include "particles/MeshParticleEmitter.h"
#include "particles/ParticleAnimator.h"
#include "ParticleFuzzDrawing.h"
#include "physics/Rigidbody.h"
#include "render/mesh/Mesh.h"
#include "scene/DelayedCallManager.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"

namespace
{
// Keeps its value from one input to the next: each run adds 0.60005 s in all, so time never steps
// back for the time manager, which outlives the runs.
double s_FuzzClock = 0.0;
double FuzzClock() { return s_FuzzClock; }
} // namespace

int LegacyEffectsFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    // The managers stay in their slots across calls, so they are made on the first call only.
    static bool initialized = false;
    if (!initialized)
    {
        initialized = true;
        // Installed before the time manager is produced, so that the manager never sees another
        // clock.
        TimeManager::SetRealtimeClock(&FuzzClock);
        SetManagerInTable(kTimeManagerSlot, ProduceObject(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(kDelayedCallManagerSlot,
                          ProduceObject(ClassID::DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
    }
    LegacyEffectsFuzzRun(data, size);
    return 0;
}

void LegacyEffectsFuzzRun(const uint8_t* data, size_t size)
{
    const std::vector<int> instanceIDs = SceneFuzzLoadAndAwake(data, size);
    TimeManager& time = GetTimeManager();
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetManagerPtrFromTable(kDelayedCallManagerSlot));
    // The 0.00005 step lies under the 0.0001 s below which a frame skips the emitter walk, so that
    // path runs between normal frames.
    for (double step : {0.1, 0.3, 0.00005, 0.2})
    {
        // The clock must move before Update, or the frame would have no length.
        s_FuzzClock += step;
        time.Update();
        UpdateAllLegacyEmitters();
        if (calls != nullptr)
            calls->Update(-1);
    }
    for (int instanceID : instanceIDs)
    {
        // Looked up afresh because the frames may have destroyed objects, for instance through
        // autodestruct; an ID that is gone gives null and is skipped.
        Object* object = FindObjectInInstanceIDMap(instanceID);
        if (object != nullptr && object->IsDerivedFromClassID(ClassID::ParticleEmitter))
            static_cast<ParticleEmitter*>(object)->EmitFromScript(50);
    }
    DrawLoadedParticleRenderers(instanceIDs);
    SceneFuzzMessageAndDestroy(instanceIDs);
}

std::vector<uint8_t> LegacyEffectsWriteScene(bool bigEndian, bool typeTrees)
{
    SceneFuzzObjects objects;
    auto make = [&](int classID) { return objects.Make(classID); };
    auto gameObject = [&](const char* name) { return objects.MakeGameObject(name); };

    Quarn::GameObject* burst = gameObject("Burst");
    EllipsoidParticleEmitter* ellipsoid = static_cast<EllipsoidParticleEmitter*>(make(ClassID::EllipsoidParticleEmitter));
    ellipsoid->m_OneShot = true;
    // Equal minimum and maximum leave no spread, so the burst is 20 particles.
    ellipsoid->m_MinEmission = ellipsoid->m_MaxEmission = 20.0f;
    ellipsoid->m_MinEnergy = ellipsoid->m_MaxEnergy = 0.25f;
    ellipsoid->m_RndVelocity = Vector3f(1, 2, 3);
    ellipsoid->m_TangentVelocity = Vector3f(1, 1, 1);
    burst->AppendComponent(*ellipsoid);
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(make(ClassID::ParticleAnimator));
    animator->SetAutodestruct(true);
    animator->m_RndForce = Vector3f(1, 1, 1);
    animator->m_SizeGrow = 0.5f;
    burst->AppendComponent(*animator);
    Rigidbody* body = static_cast<Rigidbody*>(make(ClassID::Rigidbody));
    body->SetConstraints(Rigidbody::kFreezeRotation);
    burst->AppendComponent(*body);
    ParticleRenderer* streaks = static_cast<ParticleRenderer*>(make(ClassID::ParticleRenderer));
    streaks->m_StretchParticles = ParticleRenderer::kStretched;
    streaks->m_VelocityScale = 0.5f;
    // Four tiles across and two down give eight frames, with two cycles.
    streaks->m_UVAnimation = UVAnimation{4, 2, 2.0f};
    burst->AppendComponent(*streaks);

    Quarn::GameObject* trail = gameObject("Trail");
    Mesh* mesh = static_cast<Mesh*>(make(ClassID::Mesh));
    const Vector3f vertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Six strip indices form four triangles: 0-0-1 and 2-3-3 repeat an index and have no area,
    // leaving 0-1-2 and 1-2-3.
    const uint16_t strip[6] = {0, 0, 1, 2, 3, 3};
    mesh->SetVertices(vertices, 4);
    mesh->SetTriangles(strip, 6, 0, kPrimitiveTriangleStrip);
    MeshParticleEmitter* meshEmitter = static_cast<MeshParticleEmitter*>(make(ClassID::MeshParticleEmitter));
    meshEmitter->m_InterpolateTriangles = true;
    meshEmitter->m_MinEmission = meshEmitter->m_MaxEmission = 30.0f;
    meshEmitter->m_Mesh = PPtr<Mesh>(mesh);
    trail->AppendComponent(*meshEmitter);
    ParticleRenderer* sorted = static_cast<ParticleRenderer*>(make(ClassID::ParticleRenderer));
    sorted->m_StretchParticles = ParticleRenderer::kSortedBillboard;
    trail->AppendComponent(*sorted);

    // Activated only now, when both objects have all their components.
    burst->SetActive(true);
    trail->SetActive(true);
    return SceneFuzzWriteObjects(objects.made, bigEndian, typeTrees);
}
