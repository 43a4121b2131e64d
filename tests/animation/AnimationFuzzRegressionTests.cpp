#include "AnimationFuzzEntry.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include <string>
#include <vector>

namespace
{
class AnimationFuzzRegression : public scenetest::SceneTest
{
};
} // namespace

// The animation fuzz entry over fixed inputs: a full clip and a component,
// in both byte orders, through every reader, with damaged and cut copies.
TEST_F(AnimationFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> seeds;
    for (bool component : {false, true})
        for (bool swapped : {false, true})
        {
            const std::string bytes = AnimationFuzzWriteSeed(component, swapped);
            for (int reader : {0, 2})
                seeds.push_back(char((component ? 1 : 0) | ((reader | (swapped ? 1 : 0)) << 1)) + bytes);
        }
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(1, '\1')};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed.substr(1), 0, 1, 16, 0x5A, seed.substr(0, 1));
    for (const std::string& input : inputs)
        EXPECT_EQ(AnimationFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("animation", seeds);
}
