#include "AnimatorConstantsFuzzEntry.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include <string>
#include <vector>

namespace
{
class AnimatorConstantsFuzzRegression : public scenetest::SceneTest
{
};
} // namespace

// The constants fuzz entry over fixed inputs: the full avatar and controller
// in both byte orders, through every reader, with both partners, and damaged
// and cut copies of each.
TEST_F(AnimatorConstantsFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> seeds;
    for (bool controller : {false, true})
        for (bool swapped : {false, true})
        {
            const std::string bytes = AnimatorConstantsFuzzWriteSeed(controller, swapped);
            for (int reader : {0, 2})
                for (int partner : {0, 8})
                    seeds.push_back(char((controller ? 1 : 0) | ((reader | (swapped ? 1 : 0)) << 1) | partner) + bytes);
        }
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(1, '\1')};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed.substr(1), 0, 4, 8, 0x5A, seed.substr(0, 1));
    for (const std::string& input : inputs)
        EXPECT_EQ(AnimatorConstantsFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("animator_constants", seeds);
}
