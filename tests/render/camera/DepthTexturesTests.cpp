// Depth textures: which renderers and materials the depth pass and the
// depth-normals replacement pass draw, and the depth-normals texture of a
// camera with its command-buffer events.
#include "RenderLoopSupport.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/DepthTextures.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"

namespace
{
using namespace renderlooptest;
using Quarn::Material;

class DepthTextureTest : public RenderLoopTest
{
protected:
    // A shader with an unlit pass and a shadow-caster pass.
    Shader* MakeCasterShader(const std::string& name, const std::string& subShaderTags = "")
    {
        return MakeShader("Shader \"" + name + "\" { SubShader { " + subShaderTags + " " + PassWith("") + " " +
                          PassWith("Tags { \"LightMode\"=\"ShadowCaster\" }") + " } }");
    }
    // The depth-normals shader: one subshader for "Opaque" materials.
    Shader* MakeDepthNormalsShader()
    {
        return MakeShader("Shader \"Hidden/Camera-DepthNormalTexture\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } " +
                          PassWith("") + " } }");
    }
    void Draw(CullResults& results, Camera& camera, bool depth, Shader* replacement = nullptr)
    {
        GetRenderManager().SetCurrentCamera(&camera);
        GlobalShaderProperties& state = GetGlobalShaderProperties();
        if (depth)
            RenderDepthTextureFromNodes(results.nodes.data(), results.nodes.size(), nullptr, -1, state);
        else
            RenderReplacementFromNodes(results.nodes.data(), results.nodes.size(), replacement, "RenderType", state);
    }
};

TEST_F(DepthTextureTest, TheDepthPassDrawsOpaqueShadowCastersOnly)
{
    Camera& camera = MakeCamera();
    Shader* caster = MakeCasterShader("T/Caster");
    Shader* unlit = MakeUnlitShader("T/Unlit");
    LogRenderer& opaque = MakeRenderer("opaque", {MakeMaterial(caster)});
    LogRenderer& transparent = MakeRenderer("transparent", {MakeMaterial(caster, 3000)});
    LogRenderer& noCaster = MakeRenderer("nocaster", {MakeMaterial(unlit)});
    LogRenderer& shadowsOnly = MakeRenderer("shadowsonly", {MakeMaterial(caster)});
    shadowsOnly.SetCastShadows(3);
    LogRenderer& empty = MakeRenderer("empty", {nullptr});
    CullResults results;
    for (LogRenderer* renderer : {&opaque, &transparent, &noCaster, &shadowsOnly, &empty})
        AddNode(results, *renderer, Vector3f(0, 0, 5));
    Draw(results, camera, true);
    EXPECT_EQ(draws, std::vector<std::string>{"draw opaque 0"});
}

TEST_F(DepthTextureTest, TheDepthNormalsPassChoosesSubShadersByRenderType)
{
    Camera& camera = MakeCamera();
    Shader* depthNormals = MakeDepthNormalsShader();
    Material* opaqueMaterial = MakeMaterial(MakeUnlitShader("T/Opaque", "Tags { \"RenderType\"=\"Opaque\" }"));
    Material* otherMaterial = MakeMaterial(MakeUnlitShader("T/Other", "Tags { \"RenderType\"=\"Transparent\" }"));
    Material* untagged = MakeMaterial(MakeUnlitShader("T/Untagged"));
    LogRenderer& opaque = MakeRenderer("opaque", {opaqueMaterial});
    LogRenderer& shadowsOnly = MakeRenderer("shadowsonly", {opaqueMaterial});
    shadowsOnly.SetCastShadows(3);
    LogRenderer& other = MakeRenderer("other", {otherMaterial});
    LogRenderer& none = MakeRenderer("untagged", {untagged});
    CullResults results;
    for (LogRenderer* renderer : {&opaque, &shadowsOnly, &other, &none})
        AddNode(results, *renderer, Vector3f(0, 0, 5));
    Draw(results, camera, false, depthNormals);
    // Shadows-only renderers are drawn here; materials without a matching
    // value are not.
    EXPECT_EQ(draws, (std::vector<std::string>{"draw opaque 0", "draw shadowsonly 0"}));

    // The sort key orders by subshader, then order key, depth and material.
    EXPECT_EQ(MakeDepthDrawSortKey(1, 0, 0.0f, 0), 1u << 27);
    EXPECT_EQ(MakeDepthDrawSortKey(0, 0x1FF, 0.0f, 0), 0xFFu << 19);
    EXPECT_EQ(MakeDepthDrawSortKey(0, 0, -2.0f, 0), ((0xC0000000u >> 22) & 0x3FFu) << 9);
    EXPECT_EQ(MakeDepthDrawSortKey(0, 0, 0.0f, 0x3F), 0x1Fu << 4);
}

TEST_F(DepthTextureTest, ACameraMakesItsDepthNormalsTextureOnlyWithTheShader)
{
    CreateRenderBufferManager();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasScreenSpaceShadowCollection = false;
    caps.supportsRenderTextureFormat[kRenderTextureFormatDepth] = true;
    Camera& camera = MakeCamera();
    camera.SetRenderingPath(Camera::kRenderPathForward);
    camera.SetDepthTextureMode(2);
    for (int event : {2, 3})
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        buffer->SetName(("event" + std::to_string(event)).c_str());
        const uint32_t unknown = 99;
        buffer->GetCommands().assign(reinterpret_cast<const uint8_t*>(&unknown),
                                     reinterpret_cast<const uint8_t*>(&unknown) + 4);
        camera.GetCommandBuffers().GetList(event).push_back(buffer);
    }
    Material* opaqueMaterial = MakeMaterial(MakeUnlitShader("T/Opaque", "Tags { \"RenderType\"=\"Opaque\" }"));
    LogRenderer& opaque = MakeRenderer("opaque", {opaqueMaterial});
    CullResults results;
    AddNode(results, opaque, Vector3f(0, 0, 5));
    GetRenderManager().SetCurrentCamera(&camera);

    auto events = [this]() {
        std::vector<std::string> names;
        for (const std::string& report : Reports())
        {
            const size_t at = report.find(" in event");
            if (report.find("RenderingCommandBuffer") != std::string::npos && at != std::string::npos)
                names.push_back(report.substr(at + 4));
        }
        return names;
    };

    // Without the shader: no texture, no events, nothing drawn.
    ClearLogOutputOnceSet();
    camera.SetupRender(results);
    EXPECT_EQ(camera.GetDepthNormalsTexture(), nullptr);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(draws.empty());

    Shader* depthNormals = MakeDepthNormalsShader();
    ScriptMapper* mapper = Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerInTable(kScriptMapperSlot, mapper);
    mapper->GetShaders().Add(PPtr<Shader>(depthNormals), "Hidden/Camera-DepthNormalTexture");
    mapper->GetShaders().RebuildNameIndex();
    camera.SetupRender(results);
    EXPECT_NE(camera.GetDepthNormalsTexture(), nullptr);
    EXPECT_EQ(events(), (std::vector<std::string>{"event2", "event3"}));
    EXPECT_EQ(draws, std::vector<std::string>{"draw opaque 0"});
    camera.ReleaseDepthTextures();
    SetManagerInTable(kScriptMapperSlot, nullptr);
    DestroyRenderBufferManager();
}
} // namespace
