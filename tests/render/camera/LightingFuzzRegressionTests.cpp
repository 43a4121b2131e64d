// The lighting fuzz entry over fixed inputs: the lighting scene in both byte
// orders, with and without type trees, a light image and damaged copies of
// them, probe meshes and garbage. Each must load or be refused, answer its
// queries and be destroyed without fault; the undamaged scene brings its
// settings with the values written.
#include "LightingFuzzEntry.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/RenderSettings.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <string>

using namespace rendertest;

namespace
{
class LightingFuzzRegression : public RenderComponentTest
{
};

TEST_F(LightingFuzzRegression, WrittenAndDamagedLightingInputsRunClean)
{
    const std::vector<uint8_t> scene = LightingWriteScene(false, true);
    const std::vector<int> ids = SceneFuzzLoadAndAwake(scene.data(), scene.size());
    int found = 0;
    for (int id : ids)
    {
        Object* object = FindObjectInInstanceIDMap(id);
        if (object != nullptr && object->GetClassID() == ClassID::RenderSettings)
        {
            ++found;
            const RenderSettings* settings = static_cast<RenderSettings*>(object);
            EXPECT_TRUE(settings->m_Fog);
            EXPECT_EQ(settings->m_LinearFogEnd, 50.0f);
            EXPECT_EQ(settings->m_AmbientMode, kAmbientFlat);
        }
        if (object != nullptr && object->GetClassID() == ClassID::LightmapSettings)
        {
            ++found;
            const LightmapSettings* settings = static_cast<LightmapSettings*>(object);
            EXPECT_EQ(settings->m_Lightmaps.size(), 2u);
            EXPECT_EQ(settings->GetEnlightenSceneMapping().m_Systems.size(), 6u);
            EXPECT_EQ(settings->GetEnlightenSceneMapping().GetRendererLookup().size(), 1u);
        }
    }
    EXPECT_EQ(found, 2);
    SceneFuzzMessageAndDestroy(ids);

    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(64, '\0'), std::string(300, '\xFF')};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = LightingWriteScene(big, trees);
            AppendWithDamagedCopies(inputs, std::string(file.begin(), file.end()), 0, 13, 64, char(0xA5));
        }
    const std::vector<uint8_t> light = LightingWriteLight();
    AppendWithDamagedCopies(inputs, std::string(light.begin(), light.end()), 0, 1, 0, char(0x5A));
    // Probe meshes: four probes, two cells, rays, one probe set, then
    // positions; once with small indices, once with a large one.
    std::string mesh = {char(4), char(2), char(4), char(1)};
    for (int i = 0; i < 400; ++i)
        mesh.push_back(char((i * 37) & 0x7F));
    inputs.push_back(mesh);
    mesh[20] = char(0xFB);
    inputs.push_back(mesh);
    for (const std::string& input : inputs)
        LightingFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    WriteFuzzSeeds("lighting-seed", inputs);
}
} // namespace
