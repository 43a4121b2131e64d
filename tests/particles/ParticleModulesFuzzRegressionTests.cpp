// The particle modules fuzz entry over fixed inputs: each module's stored
// form in both byte orders, through the streamed and the safe readers, with
// damaged and cut copies, and garbage. Each must read and drive its module
// without fault.
#include "ParticleModulesFuzzEntry.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include "serialize/SafeReadVisitor.h"
#include <string>
#include <vector>

namespace
{
class ParticleModulesFuzzRegression : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        RegisterBuiltinTypeConverters();
    }
    void TearDown() override
    {
        ClearTypeConverters();
        SceneTest::TearDown();
    }
};
} // namespace

TEST_F(ParticleModulesFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> seeds;
    for (int module = 0; module < 4; ++module)
        for (bool swapped : {false, true})
        {
            const std::string bytes = ParticleModulesWriteSeed(module, swapped);
            for (int reader : {0, 2})
                seeds.push_back(std::string(1, char(module | ((reader | (swapped ? 1 : 0)) << 2))) + bytes);
        }
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(1, '\3'), std::string(200, '\xFF'), std::string(200, '\x7F')};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed.substr(1), 0, 1, 16, 0x5A, seed.substr(0, 1));
    // A burst count far above the four stored bursts.
    std::string bursts = ParticleModulesWriteSeed(2, false);
    bursts[bursts.size() - 4] = char(0xFF);
    inputs.push_back(std::string(1, char(2)) + bursts);
    for (const std::string& input : inputs)
        EXPECT_EQ(ParticleModulesFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("particle_modules", seeds);
}
