/*
 * Feeds arbitrary bytes through the life of a scene with particle systems, and builds a valid
 * scene from which such inputs can start. The single-input entry does its set-up once per process,
 * then hands the bytes to the run function, which loads, steps, simulates, draws and destroys.
 * Between those stages the loaded objects are passed on as instance IDs, not pointers. The virtual
 * clock is shared by all inputs and only moves forward.
 */
#include "ParticleSystemFuzzEntry.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "core/threads/JobScheduler.h"
#include "particles/ClampVelocityModule.h"
#include "particles/CollisionModule.h"
#include "particles/ColorBySpeedModule.h"
#include "particles/ColorModule.h"
#include "particles/ExternalForcesModule.h"
#include "particles/ForceModule.h"
#include "particles/ParticleSystem.h"
#include "ParticleFuzzDrawing.h"
#include "particles/RotationBySpeedModule.h"
#include "particles/RotationModule.h"
#include "particles/SizeBySpeedModule.h"
#include "particles/SizeModule.h"
#include "particles/SubModule.h"
#include "particles/UVModule.h"
#include "particles/VelocityModule.h"
#include "render/mesh/Mesh.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"

namespace
{
// Never reset between inputs: each run adds 0.60005 s. Here only ParticleSystemFuzzOne installs it
// as the realtime clock, so direct callers of ParticleSystemFuzzRun keep whatever clock they set.
double s_ParticleFuzzClock = 0.0;
double ParticleFuzzClock() { return s_ParticleFuzzClock; }
} // namespace

int ParticleSystemFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    static bool initialized = false;
    if (!initialized)
    {
        initialized = true;
        ParticleSystem::InitializeClass();
        TimeManager::SetRealtimeClock(&ParticleFuzzClock);
        // ParticleSystemFuzzRun fetches the time manager for its frames, so this slot must be
        // filled before the first run.
        SetManagerInTable(kTimeManagerSlot, ProduceObject(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        CreateJobScheduler(1);
    }
    ParticleSystemFuzzRun(data, size);
    // The result is 0 for every input, including one that yields no objects.
    return 0;
}

void ParticleSystemFuzzRun(const uint8_t* data, size_t size)
{
    const std::vector<int> instanceIDs = SceneFuzzLoadAndAwake(data, size);
    TimeManager& time = GetTimeManager();
    // Uneven frames: from a clock of 0 they end at 0.1, 0.4, 0.40005 and 0.60005 s, so a nearly
    // empty frame follows a long one.
    for (double step : {0.1, 0.3, 0.00005, 0.2})
    {
        s_ParticleFuzzClock += step;
        time.Update();
        // Jobs may be working on the systems until EndUpdateAll returns, so nothing may touch them
        // between the two calls.
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    for (int instanceID : instanceIDs)
    {
        Object* object = FindObjectInInstanceIDMap(instanceID);
        // The IDs also cover other classes, such as meshes and renderers, so both checks must pass
        // before the cast.
        if (object != nullptr && object->IsDerivedFromClassID(ClassID::ParticleSystem))
        {
            ParticleSystem& system = *static_cast<ParticleSystem*>(object);
            system.Simulate(true, 0.5f);
            system.Update(false, false, 8, 0.05f);
        }
    }
    DrawLoadedParticleRenderers(instanceIDs);
    // Comes last because drawing still needs the live objects; the IDs must not be used
    // afterwards.
    SceneFuzzMessageAndDestroy(instanceIDs);
}

std::vector<uint8_t> ParticleSystemWriteScene(bool bigEndian, bool typeTrees)
{
    SceneFuzzObjects objects;
    Quarn::GameObject* fx = objects.MakeGameObject("Fx");
    Mesh* mesh = static_cast<Mesh*>(objects.Make(ClassID::Mesh));
    const Vector3f vertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(vertices, 4);
    mesh->SetTriangles(triangles, 6, 0, kPrimitiveTriangles);
    ParticleSystem* system = static_cast<ParticleSystem*>(objects.Make(ClassID::ParticleSystem));
    // The regression test finds these settings by their bytes (length 1, not looping, not moving
    // with the transform) and expects a single match, then damages bytes at fixed offsets after
    // it. Changing these values or the layout of the scene can break that test.
    system->GetState().looping = false;
    system->GetState().lengthInSec = 1.0f;
    system->GetState().moveWithTransform = false;
    system->GetEmissionModule().rate.scalar = 50.0f;
    // At 50 particles a second living 0.4 s, about 20 are alive at once, far below the maximum of
    // 200.
    system->GetInitialModule().startLifetime.scalar = 0.4f;
    system->GetInitialModule().maxNumParticles = 200;
    system->GetShapeModule().type = ShapeModule::kShapeMesh;
    system->GetShapeModule().m_Mesh = PPtr<Mesh>(mesh);
    system->GetSizeModule().curve.scalar = 0.5f;
    system->GetRotationModule().curve.scalar = 0.75f;
    system->GetUVModule().frameOverTime.scalar = 0.125f;
    system->GetVelocityModule().x.scalar = 4.0f;
    system->GetForceModule().y.scalar = -2.0f;
    system->GetClampVelocityModule().x.scalar = 6.0f;
    system->GetSizeBySpeedModule().range = Vector2f(1.0f, 2.0f);
    system->GetRotationBySpeedModule().range = Vector2f(0.5f, 4.0f);
    system->GetColorBySpeedModule().range = Vector2f(0.25f, 3.0f);
    CollisionModule& collision = system->GetCollisionModule();
    collision.bounce = 0.5f;
    collision.collisionMessages = true;
    collision.plane0 = PPtr<Transform>(fx->GetTransformPtr());
    fx->AppendComponent(*system);
    ParticleSystemRenderer* meshes = static_cast<ParticleSystemRenderer*>(objects.Make(ClassID::ParticleSystemRenderer));
    meshes->m_RenderMode = ParticleSystemRenderer::kRenderMesh;
    meshes->m_SortMode = ParticleSystemRenderer::kSortByDepth;
    meshes->m_Mesh[0] = PPtr<Mesh>(mesh);
    // Slot 1 stays unset between two filled ones; after loading, the regression test expects
    // cached mesh 1 to equal cached mesh 0.
    meshes->m_Mesh[2] = PPtr<Mesh>(mesh);
    fx->AppendComponent(*meshes);

    Quarn::GameObject* sparks = objects.MakeGameObject("Sparks");
    // Made after the first system because the regression test takes the first loaded system as the
    // main one and the second as its sub-emitter.
    ParticleSystem* sub = static_cast<ParticleSystem*>(objects.Make(ClassID::ParticleSystem));
    sub->GetEmissionModule().rate.scalar = 50.0f;
    sparks->AppendComponent(*sub);
    ParticleSystemRenderer* stretched = static_cast<ParticleSystemRenderer*>(objects.Make(ClassID::ParticleSystemRenderer));
    stretched->m_RenderMode = ParticleSystemRenderer::kRenderStretched;
    stretched->m_SortMode = ParticleSystemRenderer::kSortOldestOnTop;
    sparks->AppendComponent(*stretched);
    // The second plane has to wait until this object exists; the reference still points into the
    // first system.
    collision.plane1 = PPtr<Transform>(sparks->GetTransformPtr());
    SubModule& subModule = system->GetSubModule();
    for (PPtr<ParticleSystem>* slot : {&subModule.subEmitterBirth, &subModule.subEmitterBirth1, &subModule.subEmitterCollision,
                                       &subModule.subEmitterCollision1, &subModule.subEmitterDeath, &subModule.subEmitterDeath1})
        *slot = PPtr<ParticleSystem>(sub);
    for (ParticleSystemModule* module :
         std::initializer_list<ParticleSystemModule*>{&system->GetSizeModule(), &system->GetRotationModule(), &system->GetColorModule(),
                                                      &system->GetUVModule(), &system->GetVelocityModule(), &system->GetForceModule(),
                                                      &system->GetExternalForcesModule(), &system->GetClampVelocityModule(),
                                                      &system->GetSizeBySpeedModule(), &system->GetRotationBySpeedModule(),
                                                      &system->GetColorBySpeedModule(), &collision, &subModule})
        module->enabled = true;
    fx->SetActive(true);
    sparks->SetActive(true);
    return SceneFuzzWriteObjects(objects.made, bigEndian, typeTrees);
}
