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
    for (const std::string& input : inputs)
        ParticleSystemFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    EXPECT_TRUE(GetActiveParticleSystems().systems.empty());
    WriteFuzzSeeds("particle_system", inputs);
}
} // namespace
