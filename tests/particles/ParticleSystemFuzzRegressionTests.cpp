// The particle system fuzz entry over fixed inputs: a scene holding two
// systems (every module, a shape mesh, planes and sub-emitter references) in
// both byte orders, with and without type trees, damaged copies of it and
// garbage. Each must load or be refused, run its frames and be destroyed
// without fault; the undamaged scene plays on awake and emits.
#include "ParticleSystemFuzzEntry.h"
#include "ParticleSystemTestSupport.h"
#include "ParticleFuzzDrawing.h"
#include "core/threads/JobScheduler.h"
#include "files/FileSystem.h"
#include "serialize/PersistentManager.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <string>
#include <utility>

namespace
{
class ParticleSystemFuzzRegression : public particletest::ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
        CreateJobScheduler(2);
    }
    void TearDown() override
    {
        ParticleSystem::SyncJobs();
        DestroyJobScheduler();
        CleanupPersistentManager();
        DestroyFileSystem();
        ParticleSystemTest::TearDown();
    }
};

// The written scene as the fuzzer damaged it into a slow unit (7,088 bytes):
// the first system's settings after its length read as a start delay of
// 2.5e27 s, a speed of 1.8e31, a looping, prewarmed system that plays on
// awake and moves with its transform, plus two bytes further on. Each update
// asked for the most sub-steps over its particles with their birth,
// collision and death sub-emitters; it ran for many seconds.
std::string DamagedSpeedScene()
{
    const std::vector<uint8_t> written = ParticleSystemWriteScene(false, false);
    std::string scene(written.begin(), written.end());
    // lengthInSec 1, startDelay 0, speed 1, randomSeed 0, then looping,
    // prewarm, playOnAwake and moveWithTransform.
    const std::string settings("\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x01\x00", 20);
    const size_t at = scene.find(settings);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(scene.find(settings, at + 1), std::string::npos) << "the first system's settings are found once";
    if (at == std::string::npos)
        return scene;
    scene.replace(at + 7, 13, "m_CastShadows");
    for (const auto& [offset, byte] : {std::pair<size_t, char>{5044, char(0xA5)}, {5294, char(0x2E)}})
        if (at + offset < scene.size())
            scene[at + offset] = byte;
    return scene;
}

TEST_F(ParticleSystemFuzzRegression, WrittenAndDamagedSystemScenesRunClean)
{
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            // The undamaged scene: both systems are read whole, play on awake
            // and emit in the frame update.
            const std::vector<uint8_t> scene = ParticleSystemWriteScene(big, trees);
            const std::vector<int> ids = SceneFuzzLoadAndAwake(scene.data(), scene.size());
            ASSERT_FALSE(ids.empty());
            std::vector<ParticleSystem*> systems;
            for (int id : ids)
                if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->IsDerivedFromClassID(ClassID::ParticleSystem))
                    systems.push_back(static_cast<ParticleSystem*>(object));
            ASSERT_EQ(systems.size(), 2u);
            ParticleSystem& main = *systems[0];
            EXPECT_TRUE(main.GetRunState().playing);
            EXPECT_NE(main.GetActiveListIndex(), -1);
            EXPECT_TRUE(main.GetCollisionModule().enabled);
            EXPECT_NE(main.GetShapeModule().GetMeshPtr(), nullptr);
            EXPECT_EQ(main.GetSubModule().subEmitterDeath1.GetInstanceID(), systems[1]->GetInstanceID());
            EXPECT_EQ(main.GetCollisionModule().plane1.GetInstanceID(), systems[1]->GetGameObject().GetTransformPtr()->GetInstanceID());
            AdvanceFrame(*m_Time, 0.1);
            ParticleSystem::BeginUpdateAll();
            ParticleSystem::EndUpdateAll();
            EXPECT_GT(main.GetParticleCount(), 0) << big << trees;
            EXPECT_GT(systems[1]->GetParticleCount(), 0) << big << trees;
            // The renderers keep their stored settings and draw: the first
            // its particles as meshes, the second as stretched quads, alone
            // and as a batch.
            ParticleSystemRenderer* meshes = main.GetGameObject().QueryComponent<ParticleSystemRenderer>();
            ASSERT_NE(meshes, nullptr);
            EXPECT_EQ(meshes->m_RenderMode, ParticleSystemRenderer::kRenderMesh);
            EXPECT_EQ(meshes->m_SortMode, ParticleSystemRenderer::kSortByDepth);
            EXPECT_EQ(meshes->GetCachedMesh(0), main.GetShapeModule().GetMeshPtr());
            EXPECT_EQ(meshes->GetCachedMesh(1), meshes->GetCachedMesh(0));
            EXPECT_EQ(DrawLoadedParticleRenderers(ids), 3) << big << trees;
            SceneFuzzMessageAndDestroy(ids);
        }
    EXPECT_TRUE(GetActiveParticleSystems().systems.empty());

    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(64, '\0')};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = ParticleSystemWriteScene(big, trees);
            AppendWithDamagedCopies(inputs, std::string(file.begin(), file.end()), 0, 13, 64, char(0xA5));
        }
    inputs.push_back(DamagedSpeedScene());
    for (const std::string& input : inputs)
        ParticleSystemFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    EXPECT_TRUE(GetActiveParticleSystems().systems.empty());
    WriteFuzzSeeds("particle_system", inputs);
}
} // namespace
