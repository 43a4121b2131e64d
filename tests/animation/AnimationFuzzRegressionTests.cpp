#include "AnimationFuzzEntry.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include <cstring>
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
    // A compressed clip, whose readers rebuild the rotation curves from the
    // packed form.
    for (bool swapped : {false, true})
        for (int reader : {0, 2})
            seeds.push_back(char((reader | (swapped ? 1 : 0)) << 1) + AnimationFuzzWriteSeed(false, swapped, true));
    // The Animator through every reader.
    for (bool swapped : {false, true})
        for (int reader : {0, 2})
            seeds.push_back(char(0x10 | ((reader | (swapped ? 1 : 0)) << 1)) + AnimationFuzzWriteAnimatorSeed(swapped));
    // Network state records: one enabling record, one with a non-finite
    // weight and one more than the component has states.
    const float values[] = {0.0f, 1.0f, 0.25f, 0.0f, 0.0f, 9.0f, 0.0f, 1.0f, 2.0f};
    std::string records(sizeof(values), '\0');
    std::memcpy(records.data(), values, sizeof(values));
    records[0] = 1;
    records[12 + 4] = char(0xFF);
    records[12 + 5] = char(0xFF);
    records[12 + 6] = char(0xC0);
    records[12 + 7] = char(0x7F);
    seeds.push_back(char(1 | 8) + records);
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(1, '\1')};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed.substr(1), 0, 1, 16, 0x5A, seed.substr(0, 1));
    for (const std::string& input : inputs)
        EXPECT_EQ(AnimationFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("animation", seeds);
}
