// The renderer fuzz entry over fixed inputs: the renderer scene in both byte
// orders, with and without type trees, damaged copies of it and garbage. Each
// must load or be refused, compute its bounds and be destroyed without
// fault; the undamaged scene hands the filter's mesh to its renderer.
#include "RenderTestSupport.h"
#include "RenderersFuzzEntry.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ShaderTags.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <string>

using namespace rendertest;

namespace
{
class RenderersFuzzRegression : public RenderComponentTest
{
};

TEST_F(RenderersFuzzRegression, WrittenAndDamagedRendererScenesRunClean)
{
    const std::vector<uint8_t> scene = RenderersWriteScene(false, true);
    const std::vector<int> ids = SceneFuzzLoadAndAwake(scene.data(), scene.size());
    ASSERT_FALSE(ids.empty());
    int meshRenderers = 0;
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->GetClassID() == ClassID::MeshRenderer)
        {
            ++meshRenderers;
            MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
            ASSERT_NE(renderer->GetCachedMesh(), nullptr);
            EXPECT_EQ(renderer->GetSubsetIndex(1), 2);
            // The mesh loads with its three sub-meshes; the stored subset
            // index 2 names the third, which reaches up to y 5.
            EXPECT_EQ(renderer->GetCachedMesh()->GetSubMeshCount(), 3);
            EXPECT_EQ(renderer->GetWorldAABB().GetMax().y, 5.0f);
        }
    EXPECT_EQ(meshRenderers, 1);
    int materials = 0;
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->GetClassID() == ClassID::Material)
        {
            ++materials;
            const Quarn::Material* material = static_cast<Quarn::Material*>(object);
            EXPECT_EQ(material->GetShaderKeywords(), "KW_SNOW KW_GLINT");
            EXPECT_EQ(material->GetCustomRenderQueue(), 2450);
            EXPECT_EQ(material->GetTag(ShaderTagNameToID("RenderType")), ShaderTagNameToID("Opaque"));
            EXPECT_EQ(material->GetSavedProperties().m_Floats.size(), 1u);
        }
    EXPECT_EQ(materials, 1);
    SceneFuzzMessageAndDestroy(ids);

    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(64, '\0')};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = RenderersWriteScene(big, trees);
            AppendWithDamagedCopies(inputs, std::string(file.begin(), file.end()), 0, 11, 64, char(0xA5));
        }
    for (const std::string& input : inputs)
        RenderersFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    WriteFuzzSeeds("renderers-seed", inputs);
}
} // namespace
