// The legacy effects fuzz entry over fixed inputs: the effect scene in both
// byte orders, with and without type trees, damaged copies of it and
// garbage. Each must load or be refused, run its frames and be destroyed
// without fault; the undamaged scene really emits.
#include "LegacyEffectsFuzzEntry.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "LegacyParticleTestSupport.h"
#include "ParticleFuzzDrawing.h"
#include "files/FileSystem.h"
#include "serialize/PersistentManager.h"
#include "tests/support/FuzzSeeds.h"
#include <string>

namespace
{
class LegacyEffectsFuzzRegression : public particletest::LegacyParticleTest
{
protected:
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        DestroyFileSystem();
        LegacyParticleTest::TearDown();
    }
};

TEST_F(LegacyEffectsFuzzRegression, WrittenAndDamagedEffectScenesRunClean)
{
    // The undamaged scene: both effects join the walk and emit.
    const std::vector<uint8_t> scene = LegacyEffectsWriteScene(false, true);
    const std::vector<int> ids = SceneFuzzLoadAndAwake(scene.data(), scene.size());
    ASSERT_FALSE(ids.empty());
    Frame(0.1);
    int emitters = 0;
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->IsDerivedFromClassID(ClassID::ParticleEmitter))
        {
            ++emitters;
            EXPECT_GT(static_cast<ParticleEmitter*>(object)->GetParticleCount(), 0) << object->GetClassName();
        }
    EXPECT_EQ(emitters, 2);
    EXPECT_EQ(DrawLoadedParticleRenderers(ids), 2) << "each effect's renderer draws its particles";
    SceneFuzzMessageAndDestroy(ids);
    EXPECT_TRUE(GetLegacyEmitterList().IsEmpty());

    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(64, '\0')};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = LegacyEffectsWriteScene(big, trees);
            AppendWithDamagedCopies(inputs, std::string(file.begin(), file.end()), 0, 11, 64, char(0xA5));
        }
    for (const std::string& input : inputs)
        LegacyEffectsFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    EXPECT_TRUE(GetLegacyEmitterList().IsEmpty());
    WriteFuzzSeeds("effects-seed", inputs);
}
} // namespace
