/*
 * Runs a camera's real render loop against a device and renderers that write down what they are
 * asked to do, so a test can compare plain strings and values. A test builds shaders, materials
 * and renderers through the fixture, puts nodes into a CullResults by hand and calls Render, which
 * makes the camera current and starts the loop. Draws from the renderers made by the fixture end
 * up in one shared list, in call order across renderers, while the device keeps its own records of
 * lights, scissor rectangles, scale offsets and, on request, clears and render states. Most device
 * overrides also forward to TargetDevice, so its own handling still happens. The shaders load only
 * because the platform tag set in SetUp matches the one written into the pass text.
 */
#pragma once
// A camera with render loops on a recording device: shaders built from
// Lumaform text (their programs load as test programs), materials, and
// renderers that record their draws into one log, for CullResults filled by
// the test.
#include "TargetDevice.h"
#include "CameraTestSupport.h"
#include "core/math/ColorSpace.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "gfx/device/DynamicBatching.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace renderlooptest
{
// A vertex and a fragment program that load as test programs.
inline std::string PassWith(const std::string& body)
{
    // The body goes ahead of the programs, so it can hold tags or render state, and an empty body
    // is fine. "gles " keeps its trailing space because SetUp registers the platform tag with that
    // same space.
    return "Pass { " + body +
           R"( Program "vp" { SubProgram "gles " { "v" } } Program "fp" { SubProgram "gles " { "f" } } })";
}

// The recording device with a remembered sRGB-write state.
class LoopDevice : public TargetDevice
{
public:
    void SetSRGBWrite(bool enable) override { srgbWrite = enable; }
    // The last fixed-function ambient colour.
    void SetAmbient(const ColorRGBAf& color) override { ambient = color; }
    ColorRGBAf ambient = ColorRGBAf(0, 0, 0, 0);
    // Called before each recorded draw, with the device state of that draw.
    std::function<void()> onDraw;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override
    {
        // The hook runs before the base call, so it sees the state the draw is about to use; an
        // empty std::function would throw when called, hence the test.
        if (onDraw)
            onDraw();
        TargetDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }
    // With a detail log, clears (flags, red, the active texture's name) and
    // render states are written there with their values too.
    std::vector<std::string>* detail = nullptr;
    static std::string ActiveName()
    {
        // With no active render texture the name is "back", so clears of the back buffer can be
        // told from clears of a texture.
        RenderTexture* active = RenderTexture::GetActive();
        return active != nullptr ? active->GetName() : "back";
    }
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        TargetDevice::Clear(flags, color, depth, stencil);
        // Red is cut to a whole number: 1.0 logs as 1, but 0.25 and 0.75 both log as 0, so clear
        // colours should differ by whole values in red to be distinguishable here. The detail
        // pointer may be aimed at the fixture's draws, which puts clears, states and draws into
        // one sequence.
        if (detail != nullptr)
            detail->push_back("clear " + std::to_string(flags) + " " + std::to_string(int(color.r)) + " " +
                              ActiveName());
    }
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        TargetDevice::SetBlendState(state, alphaRef);
        // A null state still reaches the base class but leaves no entry, since there are no values
        // to read. Source blend 1, destination blend 0 and write mask 15 give "blend 1 0 mask 15";
        // alphaRef isn't logged.
        if (detail != nullptr && state != nullptr)
            detail->push_back("blend " + std::to_string(state->sourceState.srcBlend) + " " +
                              std::to_string(state->sourceState.dstBlend) + " mask " +
                              std::to_string(state->sourceState.renderTargetWriteMask));
    }
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        TargetDevice::SetStencilState(state, ref);
        if (detail != nullptr && state != nullptr)
        {
            const GfxStencilState& s = state->sourceState;
            // Only the front-face function and operations are written. The three operations follow
            // each other without spaces, in the order pass, fail, depth fail: 2, 0 and 1 read as
            // "ops 201".
            detail->push_back("stencil " + std::to_string(ref) + " on " + std::to_string(s.stencilEnable) + " func " +
                              std::to_string(s.stencilFuncFront) + " read " + std::to_string(s.readMask) +
                              " write " + std::to_string(s.writeMask) + " ops " +
                              std::to_string(s.stencilPassOpFront) + std::to_string(s.stencilFailOpFront) +
                              std::to_string(s.stencilZFailOpFront));
        }
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        TargetDevice::SetRasterState(state);
        if (detail != nullptr && state != nullptr)
            detail->push_back("cull " + std::to_string(state->sourceState.cullMode));
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        TargetDevice::SetDepthState(state);
        if (detail != nullptr && state != nullptr)
            detail->push_back("ztest " + std::to_string(state->sourceState.depthFunc) + " zwrite " +
                              std::to_string(state->sourceState.depthWrite));
    }
    // One state object per distinct description, as real devices keep them
    // (a pass's states stay what they were made from).
    template<class D, class S>
    static const D* Keep(std::deque<D>& kept, const S& description)
    {
        // The descriptions are compared as raw bytes, padding included, so a state is shared only
        // when the whole structure is identical.
        for (const D& state : kept)
            if (memcmp(&state.sourceState, &description, sizeof(S)) == 0)
                return &state;
        // A deque leaves existing elements in place when it grows at the end, so the pointers
        // already handed out stay valid; a vector could move the states and leave those pointers
        // dangling. Nothing is removed, so a state lives as long as the device.
        kept.push_back(D{description});
        return &kept.back();
    }
    const DeviceBlendState* CreateBlendState(const GfxBlendState& s) override { return Keep(m_Blends, s); }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& s) override { return Keep(m_Depths, s); }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& s) override { return Keep(m_Stencils, s); }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& s) override { return Keep(m_Rasters, s); }
    std::deque<DeviceBlendState> m_Blends;
    std::deque<DeviceDepthState> m_Depths;
    std::deque<DeviceStencilState> m_Stencils;
    std::deque<DeviceRasterState> m_Rasters;
    // Answers as the device of another renderer.
    void SetRendererType(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    // Answers with the last value given to SetSRGBWrite, which is what LogRenderer samples while
    // drawing.
    bool GetSRGBWrite() override { return srgbWrite; }
    bool srgbWrite = false;
    // Fixed-function lights and scissor rectangles, in call order.
    struct LightCall
    {
        int index;              // the slot; for DisableLights the first slot turned off, as -1 - index
        GfxVertexLight light;
    };
    // SetLight and DisableLights both append here, so their relative order can be checked.
    std::vector<LightCall> lightCalls;
    void SetLight(int light, const GfxVertexLight& data) override
    {
        TargetDevice::SetLight(light, data);
        lightCalls.push_back(LightCall{light, data});
    }
    std::vector<std::string> scissorCalls;
    bool scissorEnabled = false;
    RectInt scissorRect;
    void SetScissorRect(const RectInt& rect) override
    {
        // The scissor state is held entirely in this class and nothing is forwarded;
        // IsScissorEnabled and GetScissorRect answer from these fields.
        scissorEnabled = true;
        scissorRect = rect;
        scissorCalls.push_back("scissor " + std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
                               std::to_string(rect.width) + " " + std::to_string(rect.height));
    }
    void DisableScissor() override
    {
        // The rectangle is left as it was, so GetScissorRect still returns the last one after the
        // scissor is turned off.
        scissorEnabled = false;
        scissorCalls.push_back("no scissor");
    }
    bool IsScissorEnabled() const override { return scissorEnabled; }
    RectInt GetScissorRect() const override { return scissorRect; }
    void DisableLights(int firstLight) override
    {
        calls.push_back("DisableLights " + std::to_string(firstLight));
        // Subtracting from -1 keeps slot 0 distinct from a SetLight on slot 0: DisableLights(0) is
        // stored as -1 and DisableLights(3) as -4. The light data of such an entry is just a
        // default value.
        lightCalls.push_back(LightCall{-1 - firstLight, GfxVertexLight()});
        TargetDevice::DisableLights(firstLight);
    }
    void SetScaleOffsetVector(const Vector4f& scaleOffset) override
    {
        scaleOffsets.push_back(scaleOffset);
        TargetDevice::SetScaleOffsetVector(scaleOffset);
    }
    std::vector<Vector4f> scaleOffsets;
    // What a read-back answers (refused without a hook).
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override
    {
        // Counted before the hook is consulted, so refused read-backs are included.
        ++captures;
        return capture ? capture(x, y, width, height, rgba32) : false;
    }
    std::function<bool(int, int, int, int, uint8_t*)> capture;
    int captures = 0;
};

// A renderer that records its draws ("draw <name> <subset>", "multi <name>
// <count>") and, at each draw, the device's sRGB-write state.
class LogRenderer : public BaseRenderer
{
public:
    // Fills in by hand the base fields the render loop may read, because UpdateTransformInfo does
    // nothing here. Only the address of the log is kept, so the log must outlive the renderer's
    // last draw.
    LogRenderer(std::vector<std::string>& log, std::string name, bool batches = false, int kind = kRendererMesh)
        : BaseRenderer(kind), m_Log(&log), m_Name(std::move(name)), m_Batches(batches)
    {
        m_WorldMatrix.SetIdentity();
        m_TransformType = 0;
        m_LightmapIndex = 0xFFFF;
        m_LightmapIndexDynamic = 0xFFFF;
        m_LightmapTilingOffset = Vector4f(1, 1, 0, 0);
        m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
        m_CastShadows = 1;
        m_ReceiveShadows = true;
        m_ReflectionProbeUsage = 0;
        m_SortingKey = 0x80008000u;
        m_LightProbeUsage = 0;
        m_LightProbeCellIndex = -1;
    }
    void Render(int subsetIndex, const ChannelAssigns&) override
    {
        m_Log->push_back("draw " + m_Name + " " + std::to_string(subsetIndex));
        // Overwritten by each Render call, so it holds the state of the latest one only;
        // RenderMultiple leaves it alone. Without a device it becomes false instead of asking for
        // one.
        srgbAtDraw = IsGfxDevice() && GetGfxDevice().GetSRGBWrite();
    }
    bool CanDynamicBatch() const override { return m_Batches; }
    void RenderMultiple(const RenderNodeRun& run, const ChannelAssigns&) override
    {
        // The entry lists the names in run order rather than a count: a run of renderers a and b
        // gives "multi a b". The cast requires every renderer in the run to be a LogRenderer.
        std::string names;
        for (int i = 0; i < run.count; ++i)
            names += " " + static_cast<const LogRenderer*>(run.instances[i].renderer)->m_Name;
        m_Log->push_back("multi" + names);
    }
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return int(materials.size()); }
    // The index is not checked, so it must be below GetMaterialCount.
    PPtr<Quarn::Material> GetMaterial(int index) const override { return materials[size_t(index)]; }
    void UpdateTransformInfo() override {}

    void SetLightmapIndices(uint16_t staticIndex, uint16_t dynamicIndex)
    {
        m_LightmapIndex = staticIndex;
        m_LightmapIndexDynamic = dynamicIndex;
    }

    std::vector<PPtr<Quarn::Material>> materials;
    bool srgbAtDraw = false;
    int layer = 0;

private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
    bool m_Batches;
};

// Keeps what its Make functions create in three lists, which TearDown empties or destroys, so a
// test doesn't delete these objects itself.
class RenderLoopTest : public scenetest::SceneTest
{
protected:
    // The device is created inside m_Device's initializer; the assignment there keeps a pointer of
    // the derived type, through which tests reach the hooks and records.
    RenderLoopTest() : m_Device(m_LoopDevice = QuarnNew<LoopDevice>(kMemGfxDevice)) {}

    void SetUp() override
    {
        SceneTest::SetUp();
        StartCameraClasses();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
        m_Quality = Produce<QualitySettings>();
        m_Quality->ResetToDefaults();
        // Code that looks the quality settings up through the manager table finds these defaults;
        // TearDown empties the slot again.
        SetManagerInTable(kQualitySettingsSlot, m_Quality);
        m_LoopDevice->programCreation = RecordingGfxDevice::kCreateSupported;
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasFixedFunction = false;
        caps.gles.platformTagCount = 1;
        // Must equal the tag in PassWith character for character, trailing space included.
        caps.gles.platformTags[0] = "gles ";
        Shader::ClearPendingShaderQueues();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        // The renderers go first, as they point into the draws list and refer to the materials
        // destroyed below.
        m_Renderers.clear();
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        for (Object* object : m_Assets)
        {
            // Forget takes the object's pointer, so it has to come before the destruction.
            Forget(object);
            DestroySingleObject(object);
        }
        CleanupShaders();
        Shader::ClearPendingShaderQueues();
        SetManagerInTable(kQualitySettingsSlot, nullptr);
        DestroyRenderManager();
        SceneTest::TearDown();
        m_Log.reset();
    }

    Camera& MakeCamera(const char* name = "cam")
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        // Index 1 is the Camera because the components are listed with Transform first. The game
        // object owns it, so the reference is good until TearDown.
        return *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
    }
    // A shader of the Lumaform text (it must load).
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = Produce<Shader>();
        // Registered before loading, so a shader whose text fails to load is still destroyed in
        // TearDown. The failure is reported, yet the shader is returned and the test goes on.
        m_Assets.push_back(shader);
        EXPECT_TRUE(shader->SetScriptText(text)) << text;
        return shader;
    }
    Shader* MakeUnlitShader(const std::string& name, const std::string& subShaderTags = "")
    {
        return MakeShader("Shader \"" + name + "\" { SubShader { " + subShaderTags + " " + PassWith("") + " } }");
    }
    // Lists an unlit "Hidden/BlitCopy" in a new script mapper, so that blits
    // find their copy material (whose pass binds its programs).
    void ProvideBlitCopyShader()
    {
        m_LoopDevice->takesMainThreadShaders = true;
        ScriptMapper* mapper = Produce<ScriptMapper>();
        m_Assets.push_back(mapper);
        SetManagerInTable(kScriptMapperSlot, mapper);
        mapper->GetShaders().Add(PPtr<Shader>(MakeUnlitShader("Hidden/BlitCopy")), "Hidden/BlitCopy");
        // Rebuilt after the Add so that the index covers the new entry.
        mapper->GetShaders().RebuildNameIndex();
    }
    // Destroys the copy material made on first use and drops the mapper.
    void ForgetBlitCopyShader()
    {
        // A test that called ProvideBlitCopyShader should call this before it ends: TearDown
        // destroys the mapper as an asset but touches neither its slot nor the copy material.
        if (Quarn::Material* copy = GetBlitCopyMaterial())
        {
            Forget(copy);
            DestroySingleObject(copy);
        }
        ForgetBlitCopyMaterial();
        SetManagerInTable(kScriptMapperSlot, nullptr);
    }
    Quarn::Material* MakeMaterial(Shader* shader, int customQueue = -1)
    {
        Quarn::Material* material = Quarn::Material::CreateMaterial(shader, 0);
        m_Assets.push_back(material);
        material->SetCustomRenderQueue(customQueue);
        return material;
    }
    LogRenderer& MakeRenderer(const std::string& name, std::initializer_list<Quarn::Material*> materials,
                              bool batches = false)
    {
        m_Renderers.push_back(std::make_unique<LogRenderer>(draws, name, batches));
        LogRenderer& renderer = *m_Renderers.back();
        // A null material becomes a reference with ID 0 and still takes up a subset: {a, nullptr}
        // gives a material count of 2 with the second one empty.
        for (Quarn::Material* material : materials)
            renderer.materials.push_back(PPtr<Quarn::Material>(material != nullptr ? material->GetInstanceID() : 0));
        return renderer;
    }
    // A visible node of the renderer with bounds around the point.
    static void AddNode(CullResults& results, LogRenderer& renderer, const Vector3f& center, float lodFade = 0.0f)
    {
        RenderNode node;
        node.worldMatrix.SetIdentity();
        // Only the world bounds move to the given point; the matrix stays identity and the local
        // bounds stay at the origin. A centre of (0, 0, 5) therefore affects code that uses the
        // bounds, not code that uses the matrix.
        node.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        // A plain pointer, so the renderer has to live as long as the results are in use.
        node.renderer = &renderer;
        node.lodFade = lodFade;
        results.nodes.push_back(node);
    }
    // The camera's render loop over the nodes.
    void Render(Camera& camera, CullResults& results, int path = Camera::kRenderPathForward)
    {
        // The test has filled the nodes itself, so the results are marked as culled by hand before
        // the loop gets them.
        results.isCulled = true;
        GetRenderManager().SetCurrentCamera(&camera);
        DoRenderLoop(camera.GetRenderLoop(), path, results, &camera.GetShadowMapCache(), false);
    }
    std::vector<std::string> Reports()
    {
        std::vector<std::string> messages = TakeMessages(*m_Log);
        return messages;
    }

    // Must stay declared before m_Device. Members are initialized in declaration order, so the
    // nullptr here is set first and m_Device's initializer then stores the device; the other way
    // round, nullptr would overwrite it.
    LoopDevice* m_LoopDevice = nullptr;
    ScopedTargetDevice m_Device;
    QualitySettings* m_Quality = nullptr;
    std::vector<Quarn::GameObject*> m_GameObjects;
    std::vector<Object*> m_Assets;
    // Held through unique_ptr so that the references returned by MakeRenderer and the pointers in
    // nodes survive growth of the vector.
    std::vector<std::unique_ptr<LogRenderer>> m_Renderers;
    std::unique_ptr<LogCapture> m_Log;
    std::vector<std::string> draws;
};
} // namespace renderlooptest
