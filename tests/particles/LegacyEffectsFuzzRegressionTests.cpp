// The legacy effects fuzz entry over fixed inputs: the effect scene in both
// byte orders, with and without type trees, damaged copies of it and
// garbage. Each must load or be refused, run its frames and be destroyed
// without fault; the undamaged scene really emits.
#include "LegacyEffectsFuzzEntry.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "LegacyParticleTestSupport.h"
#include "files/FileSystem.h"
#include "serialize/PersistentManager.h"
#include <cstdio>
#include <cstdlib>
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
    SceneFuzzMessageAndDestroy(ids);
    EXPECT_TRUE(GetLegacyEmitterList().IsEmpty());

    std::vector<std::vector<uint8_t>> inputs = {{}, {0x00}, std::vector<uint8_t>(64, 0x00)};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = LegacyEffectsWriteScene(big, trees);
            inputs.push_back(file);
            for (size_t i = 0; i < file.size(); i += (i < 256 ? 11 : 13))
            {
                std::vector<uint8_t> damaged = file;
                damaged[i] ^= uint8_t(0xA5 + i);
                inputs.push_back(damaged);
            }
            for (size_t cut = 0; cut < file.size(); cut += 131)
                inputs.push_back(std::vector<uint8_t>(file.begin(), file.begin() + long(cut)));
        }
    for (const std::vector<uint8_t>& input : inputs)
        LegacyEffectsFuzzRun(input.data(), input.size());
    EXPECT_TRUE(GetLegacyEmitterList().IsEmpty());

    // Seeds for the fuzzer: QUARN_FUZZ_SEED_DIR=<dir> writes the inputs.
    if (const char* dir = std::getenv("QUARN_FUZZ_SEED_DIR"))
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const std::string path = std::string(dir) + "/effects-seed" + std::to_string(i);
            if (FILE* file = std::fopen(path.c_str(), "wb"))
            {
                std::fwrite(inputs[i].data(), 1, inputs[i].size(), file);
                std::fclose(file);
            }
        }
}
} // namespace
