// Depth textures: which renderers and materials the depth pass and the
// depth-normals replacement pass draw, and the depth-normals texture of a
// camera with its command-buffer events.
#include "RenderLoopSupport.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/DepthTextures.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"

namespace
{
using namespace renderlooptest;
using Quarn::Material;

// Each test builds shaders from text, puts renderers into a CullResults and runs one pass over
// them; the pass is then judged by the "draw <name> <n>" lines that the renderers leave in draws.
// That vector keeps growing until a test clears it, so a second pass in one test needs a clear
// first.
class DepthTextureTest : public RenderLoopTest
{
protected:
    // A shader with an unlit pass and a shadow-caster pass.
    Shader* MakeCasterShader(const std::string& name, const std::string& subShaderTags = "")
    {
        // The tags go in front of both passes and so belong to the subshader, which is where the
        // replacement pass looks for "RenderType"; "LightMode" belongs to the second pass alone.
        return MakeShader("Shader \"" + name + "\" { SubShader { " + subShaderTags + " " + PassWith("") + " " +
                          PassWith("Tags { \"LightMode\"=\"ShadowCaster\" }") + " } }");
    }
    // The depth-normals shader: one subshader for "Opaque" materials.
    Shader* MakeDepthNormalsShader()
    {
        // A material whose "RenderType" has another value, or which has none, finds no subshader
        // here and is left out of the pass.
        return MakeShader("Shader \"Hidden/Camera-DepthNormalTexture\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } " +
                          PassWith("") + " } }");
    }
    // One render object per node, each at its sort distance.
    static void MakeObjects(const CullResults& results, std::initializer_list<float> distances, RenderObjectList& list)
    {
        // Distances are matched to nodes by position, so there may not be more distances than
        // nodes. Each object keeps the address of its node: add all nodes before calling this, and
        // keep the results alive as long as the list.
        size_t i = 0;
        for (float distance : distances)
        {
            const RenderNode& node = results.nodes[i++];
            RenderObject& object = AddRenderObject(list);
            object.node = &node;
            object.material = node.renderer->GetMaterial(0).Dereference();
            object.materialIndex = 0;
            object.sortDistance = distance;
            // The same key for every object, so that it cannot decide the order and only distance
            // and material are left to do so.
            object.sortingKey = 0x80008000u;
        }
    }
    void Draw(CullResults& results, Camera& camera, bool depth, Shader* replacement = nullptr)
    {
        // The render functions below take no camera argument, so the current camera has to be set
        // before they run.
        GetRenderManager().SetCurrentCamera(&camera);
        GlobalShaderProperties& state = GetGlobalShaderProperties();
        // The replacement shader is used only when depth is false; the depth pass works with the
        // shadow-caster passes of the materials' own shaders.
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
    // The one renderer that meets every condition. Each of the others fails a single one: the 3000
    // queue, the missing caster pass, the shadows-only mode or the null material.
    LogRenderer& opaque = MakeRenderer("opaque", {MakeMaterial(caster)});
    LogRenderer& transparent = MakeRenderer("transparent", {MakeMaterial(caster, 3000)});
    LogRenderer& noCaster = MakeRenderer("nocaster", {MakeMaterial(unlit)});
    LogRenderer& shadowsOnly = MakeRenderer("shadowsonly", {MakeMaterial(caster)});
    // Mode 3 is shadows-only. The depth pass leaves such a renderer out although its material has
    // a caster pass; the depth-normals pass draws it, as a later test shows.
    shadowsOnly.SetCastShadows(3);
    LogRenderer& empty = MakeRenderer("empty", {nullptr});
    CullResults results;
    for (LogRenderer* renderer : {&opaque, &transparent, &noCaster, &shadowsOnly, &empty})
        AddNode(results, *renderer, Vector3f(0, 0, 5));
    Draw(results, camera, true);
    EXPECT_EQ(draws, std::vector<std::string>{"draw opaque 0"});
}

// From a render-object list: the same choice of materials, nearer objects
// first within one material.
TEST_F(DepthTextureTest, RenderObjectListsChooseAsTheNodesDo)
{
    Camera& camera = MakeCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    // This shader has both the caster pass and the "Opaque" tag, so one list serves both passes.
    // Far and near share the material, which leaves distance as the only difference between them.
    Material* caster = MakeMaterial(MakeCasterShader("T/Caster", "Tags { \"RenderType\"=\"Opaque\" }"));
    LogRenderer& far = MakeRenderer("far", {caster});
    LogRenderer& near = MakeRenderer("near", {caster});
    // Left out of both passes for different reasons: the depth pass rejects the 3000 queue, the
    // replacement pass the missing "RenderType".
    LogRenderer& transparent = MakeRenderer("transparent", {MakeMaterial(MakeCasterShader("T/Clear"), 3000)});
    LogRenderer& untagged = MakeRenderer("untagged", {MakeMaterial(MakeUnlitShader("T/Unlit"))});
    CullResults results;
    for (LogRenderer* renderer : {&far, &near, &transparent, &untagged})
        AddNode(results, *renderer, Vector3f(0, 0, 5));
    RenderObjectList objects(kMemTempAlloc);
    // Sort distances are larger for nearer objects (negated view depths).
    MakeObjects(results, {-8.0f, -2.0f, -1.0f, -1.0f}, objects);
    GlobalShaderProperties& state = GetGlobalShaderProperties();

    // Far was added first at -8 and near second at -2, so the expected order comes from sorting
    // and not from the list. The two objects at -1 are nearer still, but neither is drawn.
    RenderDepthTextureFromObjects(objects.data(), objects.size(), nullptr, -1, state);
    EXPECT_EQ(draws, (std::vector<std::string>{"draw near 0", "draw far 0"}));
    draws.clear();
    RenderReplacementFromObjects(objects.data(), objects.size(), MakeDepthNormalsShader(), "RenderType", state);
    EXPECT_EQ(draws, (std::vector<std::string>{"draw near 0", "draw far 0"}));
}

// The objects a deferred path left over: "caster" has a shadow-caster pass
// and no type, "typed" is "Opaque" without a caster pass, so the depth pass
// draws only the first and the depth-normals pass only the second.
TEST_F(DepthTextureTest, LeftoversAfterDeferredAreAddedToTheTexturesTheCameraAsksFor)
{
    Camera& camera = MakeCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    LogRenderer& caster = MakeRenderer("caster", {MakeMaterial(MakeCasterShader("T/Caster"))});
    LogRenderer& typed =
        MakeRenderer("typed", {MakeMaterial(MakeUnlitShader("T/Typed", "Tags { \"RenderType\"=\"Opaque\" }"))});
    CullResults results;
    AddNode(results, caster, Vector3f(0, 0, 5));
    AddNode(results, typed, Vector3f(0, 0, 5));
    RenderObjectList objects(kMemTempAlloc);
    MakeObjects(results, {-5.0f, -5.0f}, objects);
    RenderTexture* depth = Produce<RenderTexture>();
    RenderTexture* depthNormals = Produce<RenderTexture>();
    m_Assets.push_back(depth);
    m_Assets.push_back(depthNormals);
    ScriptMapper* mapper = Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    // The depth-normals shader is looked up by name through this slot, which is why emptying it at
    // the end of the test stops that draw.
    SetManagerInTable(kScriptMapperSlot, mapper);
    mapper->GetShaders().Add(PPtr<Shader>(MakeDepthNormalsShader()), "Hidden/Camera-DepthNormalTexture");
    mapper->GetShaders().RebuildNameIndex();
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by all users of the device, so the value is put back at the end. The
    // checks in between are EXPECTs, which do not leave the function early.
    const bool savedDepthTextures = caps.hasDepthTextures;

    struct Case
    {
        const char* what;
        // The texture mode is a set of bits: 1 asks for depth, 2 for depth normals and 3 for both.
        int mode;
        bool depthTextures, skipDepth, withDepth, withDepthNormals, withObjects;
        std::vector<std::string> drawn;
    };
    const std::vector<std::string> both = {"draw caster 0", "draw typed 0"};
    // Every row after the first changes one input of the "both" row, so a failure points at that
    // input. Skipping depth, or a device without depth textures, costs only the depth draw. A null
    // depth texture costs both draws, even though the depth-normals texture is present and asked
    // for.
    const Case cases[] = {
        {"both", 3, true, false, true, true, true, both},
        {"depth skipped", 3, true, true, true, true, true, {"draw typed 0"}},
        {"depth only asked", 1, true, false, true, true, true, {"draw caster 0"}},
        {"depth normals only asked", 2, true, false, true, true, true, {"draw typed 0"}},
        {"no device depth textures", 3, false, false, true, true, true, {"draw typed 0"}},
        {"no depth-normals texture", 3, true, false, true, false, true, {"draw caster 0"}},
        {"no depth texture", 3, true, false, false, true, true, {}},
        {"no objects", 3, true, false, true, true, false, {}},
    };
    for (const Case& c : cases)
    {
        // Mode, caps and draws are set afresh for each row, so no row depends on the one before
        // it.
        camera.SetDepthTextureMode(c.mode);
        caps.hasDepthTextures = c.depthTextures;
        draws.clear();
        RenderDepthTexturesAfterDeferred(camera, c.withDepth ? depth : nullptr,
                                         c.withDepthNormals ? depthNormals : nullptr, objects.data(),
                                         c.withObjects ? objects.size() : 0, nullptr, -1, false, c.skipDepth, 0,
                                         GetGlobalShaderProperties());
        EXPECT_EQ(draws, c.drawn) << c.what;
    }

    // Without the shader nothing is added to the depth-normals texture.
    SetManagerInTable(kScriptMapperSlot, nullptr);
    // The objects and textures are those of the "both" row. A missing shader drops "typed" but
    // does not stop the depth draw.
    camera.SetDepthTextureMode(3);
    caps.hasDepthTextures = true;
    draws.clear();
    RenderDepthTexturesAfterDeferred(camera, depth, depthNormals, objects.data(), objects.size(), nullptr, -1, true,
                                     false, 0, GetGlobalShaderProperties());
    EXPECT_EQ(draws, std::vector<std::string>{"draw caster 0"});
    caps.hasDepthTextures = savedDepthTextures;
    RenderTexture::SetActive(nullptr);
}

TEST_F(DepthTextureTest, TheDepthNormalsPassChoosesSubShadersByRenderType)
{
    Camera& camera = MakeCamera();
    Shader* depthNormals = MakeDepthNormalsShader();
    Material* opaqueMaterial = MakeMaterial(MakeUnlitShader("T/Opaque", "Tags { \"RenderType\"=\"Opaque\" }"));
    Material* otherMaterial = MakeMaterial(MakeUnlitShader("T/Other", "Tags { \"RenderType\"=\"Transparent\" }"));
    Material* untagged = MakeMaterial(MakeUnlitShader("T/Untagged"));
    LogRenderer& opaque = MakeRenderer("opaque", {opaqueMaterial});
    // It shares the material with "opaque", so only the shadow mode could make the pass treat the
    // two differently.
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
    // The order key has eight bits, 19 to 26. The nine-bit 0x1FF ends as 0xFF and does not spill
    // into the subshader at bit 27.
    EXPECT_EQ(MakeDepthDrawSortKey(0, 0x1FF, 0.0f, 0), 0xFFu << 19);
    // Depth gives the top ten bits of its float pattern, placed at bits 9 to 18. -2.0f is
    // 0xC0000000, which gives 768; -8.0f is 0xC1000000, which gives 772, so in ascending order the
    // nearer object comes first. Ten bits are coarse: -2.5f also gives 768.
    EXPECT_EQ(MakeDepthDrawSortKey(0, 0, -2.0f, 0), ((0xC0000000u >> 22) & 0x3FFu) << 9);
    // The material has five bits, 4 to 8, right below depth: 0x3F ends as 0x1F. It therefore only
    // separates draws whose depth bits are equal.
    EXPECT_EQ(MakeDepthDrawSortKey(0, 0, 0.0f, 0x3F), 0x1Fu << 4);
}

TEST_F(DepthTextureTest, ACameraMakesItsDepthNormalsTextureOnlyWithTheShader)
{
    // The manager must exist before SetupRender, since the camera's depth textures come from its
    // pool.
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
        // No command has this number, so running the buffer logs a report. That report is how the
        // test sees that an event was fired.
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
            // The offset of 4 skips " in ", so a report ending in " in event2" yields "event2".
            // Everything up to the end of the report is kept, and the names stay in the order of
            // the log.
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
    // From here the shader can be found. Camera, nodes and buffers are unchanged, so the different
    // result of the second SetupRender comes from the shader alone.
    SetManagerInTable(kScriptMapperSlot, mapper);
    mapper->GetShaders().Add(PPtr<Shader>(depthNormals), "Hidden/Camera-DepthNormalTexture");
    mapper->GetShaders().RebuildNameIndex();
    camera.SetupRender(results);
    EXPECT_NE(camera.GetDepthNormalsTexture(), nullptr);
    EXPECT_EQ(events(), (std::vector<std::string>{"event2", "event3"}));
    // Nothing was drawn by the first SetupRender, so this single line belongs to the second
    // without a clear in between.
    EXPECT_EQ(draws, std::vector<std::string>{"draw opaque 0"});
    // The order matters: the camera gives its textures back first, then the pool is emptied, and
    // only then is the manager destroyed.
    camera.ReleaseDepthTextures();
    SetManagerInTable(kScriptMapperSlot, nullptr);
    // The pool keeps the released textures until it is cleaned up.
    GetRenderBufferManager().Cleanup();
    DestroyRenderBufferManager();
}
} // namespace
