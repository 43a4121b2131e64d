// The deferred paths on the recording device: their opaque order, the
// stencil layout and light-layer bits, the targets each path makes and
// clears, the objects they hand back to the forward loop, and the state of
// each light pass for lights made here.
#include "RenderLoopSupport.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/DeferredRenderLoops.h"
#include "render/camera/GraphicsSettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/ObjectLighting.h"
#include "core/math/ColorSpace.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "render/lighting/ShadowCulling.h"
#include "render/textures/Texture2D.h"
#include "render/mesh/Mesh.h"
#include "files/BuiltinResources.h"
#include "scene/ClassIDs.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <algorithm>
#include <cstring>

namespace
{
using namespace renderlooptest;
using Quarn::Material;

// Gives a neutral starting object: the fields are zeroed, then the ones with a meaningful default
// are set. Two of these compare equal, so a case that changes one field shows the effect of that
// field alone.
RenderObject BaseObject()
{
    RenderObject object;
    memset(static_cast<void*>(&object), 0, sizeof(object));
    object.queue = 2000;
    object.sortingKey = 0x80008000u;
    object.lightmapIndices = 0xFFFFFFFFu;
    return object;
}

// Each row changes two equal objects and names the one expected first in each of the two orders.
// The comparator is asked in both directions, so a row of -1 demands that neither object is less
// than the other.
TEST(DeferredSortTest, OpaqueOrderComparesFieldByField)
{
    struct Case
    {
        const char* what;
        void (*change)(RenderObject& a, RenderObject& b);
        // 0: a first, 1: b first, -1: neither (equal), for the legacy order
        // and for the deferred-shading order.
        int legacyFirst;
        int shadingFirst;
    };
    // The values are picked so that a wrong comparison flips the result. Queue -3 comes before
    // 2000 only when compared as signed, while lightmaps 0xFFFF0000 come after 4 only when
    // compared as unsigned. Distances are negative, so -1 is nearer than -9 and goes first,
    // whereas the order key puts the larger value, 2, first.
    const Case cases[] = {
        {"sorting key", [](RenderObject& a, RenderObject& b) { a.sortingKey = 2; b.sortingKey = 1; }, 1, 1},
        {"queue", [](RenderObject& a, RenderObject& b) { a.queue = -3; b.queue = 2000; }, 0, 0},
        {"lightmaps unsigned",
         [](RenderObject& a, RenderObject& b) { a.lightmapIndices = 0xFFFF0000u; b.lightmapIndices = 4; }, 1, 1},
        {"order key larger first", [](RenderObject& a, RenderObject& b) { a.rendererOrderKey = 1; b.rendererOrderKey = 2; },
         1, 1},
        {"nearer first", [](RenderObject& a, RenderObject& b) { a.sortDistance = -9; b.sortDistance = -1; }, 1, 1},
        {"distance sorting order only in the legacy order",
         [](RenderObject& a, RenderObject& b) { a.distanceSortingOrder = 1; b.distanceSortingOrder = 2; }, 1, -1},
        {"lightmaps before distance",
         [](RenderObject& a, RenderObject& b) {
             // The two fields disagree here: a has the smaller lightmap value, 4 against 5, but is
             // farther away, -9 against -1. It is still expected first, which shows that distance
             // only decides between equal lightmaps.
             a.lightmapIndices = 4; b.lightmapIndices = 5;
             a.sortDistance = -9; b.sortDistance = -1;
         },
         0, 0},
        {"equal", [](RenderObject&, RenderObject&) {}, -1, -1},
    };
    for (const Case& c : cases)
    {
        RenderObject a = BaseObject(), b = BaseObject();
        c.change(a, b);
        // The first flag turns on distance grouping and the second selects the legacy order. Both
        // comparators run here without grouping, so the only row where they differ is the distance
        // sorting order.
        const DeferredOpaqueLess legacy{false, true};
        const DeferredOpaqueLess shading{false, false};
        EXPECT_EQ(legacy(a, b), c.legacyFirst == 0) << c.what;
        EXPECT_EQ(legacy(b, a), c.legacyFirst == 1) << c.what;
        EXPECT_EQ(shading(a, b), c.shadingFirst == 0) << c.what;
        EXPECT_EQ(shading(b, a), c.shadingFirst == 1) << c.what;
    }

    // With grouping the top byte of the distance comes before the
    // lightmaps: -1 has the smaller bit pattern.
    RenderObject near = BaseObject(), far = BaseObject();
    // As float bits -1 is 0xBF800000 and -1000 is 0xC47A0000, so their top bytes are 0xBF and 0xC4
    // and the near object wins in spite of its larger lightmap value. Without grouping the
    // lightmaps, 9 against 1, are compared first and the far object wins.
    near.sortDistance = -1.0f;
    near.lightmapIndices = 9;
    far.sortDistance = -1000.0f;
    far.lightmapIndices = 1;
    EXPECT_TRUE((DeferredOpaqueLess{true, true})(near, far));
    EXPECT_FALSE((DeferredOpaqueLess{false, true})(near, far));

    // The capability flag matters only in sort mode 0, where setting it turns grouping off. Mode 1
    // groups although the flag is set, and mode 2 does not group although it is clear.
    struct GroupCase
    {
        int sortMode;
        bool skip;
        bool grouping;
    } groups[] = {{0, false, true}, {0, true, false}, {1, true, true}, {2, false, false}};
    ScopedGraphicsCaps caps;
    for (const GroupCase& c : groups)
    {
        caps->skipDistanceGrouping = c.skip;
        EXPECT_EQ(UseDeferredDistanceGrouping(c.sortMode), c.grouping) << c.sortMode << " " << c.skip;
    }
}

// Builds the layer bits from sets of light culling masks and reads them back from both sides: the
// bit an object of a layer writes, and the union of bits a light has to test.
TEST(DeferredStencilTest, LightLayerBitsGoToTheFirstFourExcludedLayers)
{
    LightLayerStencilBits bits;
    // Full masks, and masks of 0 that take no part, exclude nothing.
    const uint32_t full[] = {0xFFFFFFFFu, 0u, 0xFFFFFFFFu};
    // If the mask of 0 took part, it would leave out every one of the 32 layers. The expected
    // excluded set of 0 shows that it is skipped before the masks are combined.
    bits.Build(full, 3);
    EXPECT_EQ(bits.excludedLayers, 0u);
    EXPECT_EQ(bits.excludedCount, 0);
    EXPECT_EQ(bits.GetLightStencilMask(0xFFFFFFFFu), 0);
    for (int layer = 0; layer < 32; ++layer)
        EXPECT_EQ(bits.GetLayerStencilValue(layer), 0) << layer;
    // A null array is valid with a count of 0, and the result of the earlier build must not linger
    // in the object.
    bits.Build(nullptr, 0);
    EXPECT_EQ(bits.excludedLayers, 0u);

    // Two lights leave out layers 2, 5, 9 and 30, 31 between them.
    const uint32_t masks[] = {~((1u << 2) | (1u << 9) | (1u << 31)), ~((1u << 5) | (1u << 30))};
    bits.Build(masks, 2);
    // The count includes layers beyond the fourth, so it can be larger than the number of layers
    // that own a stencil bit.
    EXPECT_EQ(bits.excludedCount, 5);
    // Bits are handed out from the highest down as the layer number rises: layers 2, 5, 9 and 30
    // get 8, 4, 2 and 1. The order of the lights has no part in it, since layer 5 comes from the
    // second light and still gets its bit before layer 9 of the first.
    EXPECT_EQ(bits.GetLayerStencilValue(2), 8);
    EXPECT_EQ(bits.GetLayerStencilValue(5), 4);
    EXPECT_EQ(bits.GetLayerStencilValue(9), 2);
    EXPECT_EQ(bits.GetLayerStencilValue(30), 1);
    // The fifth excluded layer is not stencil-culled.
    EXPECT_EQ(bits.GetLayerStencilValue(31), 0);
    EXPECT_EQ(bits.GetLayerStencilValue(0), 0);
    // A light's mask joins the bits of the layers it leaves out. The first light leaves out 2, 9
    // and 31, which gives 8 | 2 = 10, because layer 31 has no bit to add. The second leaves out 5
    // and 30, which gives 4 | 1 = 5.
    EXPECT_EQ(bits.GetLightStencilMask(masks[0]), 8 | 2);
    EXPECT_EQ(bits.GetLightStencilMask(masks[1]), 4 | 1);
}

// The stencil value is a sum of independent bits: 128 for any drawn geometry, 64 when the object
// has neither a lightmap nor probes, 32 when it lies beyond the shadow distance, and the layer's
// bit at the bottom. Indices 0xFFFF and 0xFFFE both count as having no lightmap, while 0xFFFD
// counts as having one.
TEST(DeferredStencilTest, GeometryStencilValues)
{
    struct Case
    {
        uint32_t lightmap;
        bool probes, beyond;
        int layerBit;
        int value;
    } cases[] = {
        {0xFFFF, false, false, 0, 128 + 64}, {0xFFFE, false, false, 0, 128 + 64},
        {0xFFFD, false, false, 0, 128},      {0xFFFF, true, false, 0, 128},
        {0, false, true, 0, 128 + 32},       {0xFFFF, false, true, 4, 128 + 64 + 32 + 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDeferredStencilValue(c.lightmap, c.probes, c.beyond, c.layerBit), c.value)
            << c.lightmap << " " << c.probes << " " << c.beyond << " " << c.layerBit;

    // Beyond the shadow distance: the view depth less the bounds' reach.
    Matrix4x4f worldToCamera;
    // With an identity matrix the bounds reach 2 units along the view axis. Depth 12 less 2 is 10,
    // which equals the shadow distance and is not beyond it; 12.5 less 2 is 10.5, which is. The
    // comparison is therefore strict.
    worldToCamera.SetIdentity();
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 2));
    EXPECT_FALSE(IsBeyondShadowDistance(10.0f, 12.0f, bounds, worldToCamera));
    EXPECT_TRUE(IsBeyondShadowDistance(10.0f, 12.5f, bounds, worldToCamera));
}

// Only the height of the screen rectangle chooses between the spheres: 0.26 takes the finer one,
// while 0.25 takes the coarse one even at width 0.9, so the limit itself belongs to the coarse
// side. The flag in the second argument forces a rectangle on a point light, and a directional
// light gets one without it.
TEST(DeferredLightShapeTest, ShapesByTypeAndScreenHeight)
{
    EXPECT_EQ(ChooseDeferredLightShape(kLightPoint, false, Rectf(0, 0, 0.1f, 0.26f)), kLightShapeIcosphere);
    EXPECT_EQ(ChooseDeferredLightShape(kLightPoint, false, Rectf(0, 0, 0.9f, 0.25f)), kLightShapeIcosahedron);
    EXPECT_EQ(ChooseDeferredLightShape(kLightPoint, true, Rectf(0, 0, 1, 1)), kLightShapeRect);
    EXPECT_EQ(ChooseDeferredLightShape(kLightSpot, false, Rectf(0, 0, 1, 1)), kLightShapePyramid);
    EXPECT_EQ(ChooseDeferredLightShape(kLightDirectional, false, Rectf(0, 0, 1, 1)), kLightShapeRect);
}

// A camera on a deferred path with the light shaders of both paths.
class DeferredLoopTest : public RenderLoopTest
{
protected:
    // The base class goes first because its device and capabilities are what the lines below
    // adjust. The capabilities are switched on generously so that neither deferred path falls back
    // for want of a feature, and single tests then take one away.
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.hasDeferredLighting = true;
        caps.hasDeferredShading = true;
        caps.maxMRTs = 4;
        caps.hasMixedBitDepthMRT = true;
        caps.hasBlendSrcDstColor = true;
        caps.maxRenderTextureSize = 4096;
        // Every format is reported as supported, so the choice of a format depends on the path
        // alone until a test clears an entry.
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        RenderTexture::SetEnabled(true);
        if (GetRenderBufferManagerPtr() == nullptr)
            CreateRenderBufferManager();
        CreateLightManager();
        // The deferred loops are cleaned up here as well as in TearDown, so that nothing they hold
        // from an earlier test is mixed with the settings and shaders installed next.
        CleanupDeferredRenderLoops();
        m_Settings = Produce<GraphicsSettings>();
        SetManagerInTable(kGraphicsSettingsSlot, m_Settings);
        // Pass 0 blends DstColor Zero, pass 1 One One: the recorded blend
        // tells which pass a light used.
        m_LightShader = MakeShader("Shader \"T/DeferredLight\" { SubShader { " +
                                   PassWith("Blend DstColor Zero") + PassWith("Blend One One") + " } }");
        // Both paths share one light shader, so the same recorded blend identifies the pass in
        // either of them: pass 0 is logged as "blend 2 0" and pass 1 as "blend 1 1".
        m_Settings->GetLegacyDeferred().m_Shader = PPtr<Shader>(m_LightShader->GetInstanceID());
        m_Settings->GetDeferred().m_Shader = PPtr<Shader>(m_LightShader->GetInstanceID());
        // This material has both legacy passes, so an object using it appears twice in the log of
        // a legacy frame, once for the base pass and once for the final pass.
        m_PrePass = MakeMaterial(MakeShader(
            "Shader \"T/PrePass\" { SubShader { " + PassWith("Tags { \"LightMode\"=\"PrePassBase\" }") +
            PassWith("Tags { \"LightMode\"=\"PrePassFinal\" }") + " } }"));
        m_Deferred = MakeMaterial(MakeShader("Shader \"T/Deferred\" { SubShader { " +
                                             PassWith("Tags { \"LightMode\"=\"Deferred\" }") + " } }"));
        // Neither deferred path finds a pass of its own in this material, so objects using it are
        // handed back to the forward loop.
        m_Forward = MakeMaterial(MakeUnlitShader("T/Unlit"));
    }
    // Undoes SetUp roughly in reverse. The lights go first, while the managers they were added to
    // still exist, and the base class goes last because the steps in between still use what it set
    // up.
    void TearDown() override
    {
        m_Lights.clear();
        CleanupDeferredRenderLoops();
        // The lights' marking passes draw with the process-wide default
        // material; it goes with the test.
        Material* defaultMaterial = Material::GetDefaultMaterial();
        // The pointer was taken before this call because the class gives up its reference here.
        // The class is initialised again for the next test, and only then is the old object
        // destroyed.
        Material::CleanupClass();
        Material::InitializeClass();
        DestroySingleObject(defaultMaterial);
        SetManagerInTable(kGraphicsSettingsSlot, nullptr);
        // The pooled buffers are released before their manager is destroyed, and the check allows
        // for a test that ended without a manager.
        if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
            buffers->Cleanup();
        DestroyRenderBufferManager();
        RenderLoopTest::TearDown();
    }

    // Sets the path on the camera itself; tests pass the same path again when they render, and the
    // two have to agree.
    Camera& MakeDeferredCamera(int path, uint32_t clearFlags = Camera::kClearSolidColor)
    {
        Camera& camera = MakeCamera();
        camera.SetRenderingPath(path);
        camera.SetClearFlags(clearFlags);
        return camera;
    }
    // Renders with the detail log on: clears, states and draws in order.
    std::vector<std::string> RenderDeferred(Camera& camera, CullResults& results, int path)
    {
        // The fixture's draw list doubles as the device's detail log, so clears, state changes and
        // the renderers' own draw entries land in one sequence. That is what lets the tests ask
        // which state was set before a given draw.
        draws.clear();
        m_LoopDevice->detail = &draws;
        Render(camera, results, path);
        // Logging is turned off again before returning, so later work on the device adds nothing
        // to the list. The caller gets a copy, because the next call clears the member.
        m_LoopDevice->detail = nullptr;
        return draws;
    }
    // Reads a target the last frame left on the camera's render loop, or null when the path made
    // none. The slots used here are 5 and 6 for separate depth, 7 for normals, 8 for the light
    // buffer and 10 to 13 for the G-buffer. Read them before ReleaseBuiltinTargets, which empties
    // them.
    RenderTexture* Slot(Camera& camera, int slot) { return camera.GetRenderLoop().GetBuiltinTarget(slot); }
    // A null target becomes the text "none", so a comparison with an expected name fails with a
    // readable message and does not dereference null.
    static std::string NameOf(RenderTexture* texture) { return texture != nullptr ? texture->GetName() : "none"; }
    static bool Has(const std::vector<std::string>& log, const std::string& entry)
    {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    // Returns the position of the first exact match, or log.size() when there is none. An entry
    // that was not found would thus count as later than everything else, so tests assert its
    // presence before they compare positions.
    static size_t IndexOf(const std::vector<std::string>& log, const std::string& entry)
    {
        return size_t(std::find(log.begin(), log.end(), entry) - log.begin());
    }
    // A light of the light manager and its active record.
    ActiveLight& AddLight(CullResults& results, int type, uint32_t cullingMask = 0xFFFFFFFFu)
    {
        // The vector holds pointers and not the lights themselves, so a light keeps its address
        // when more are added. The active record stores that raw address, which means m_Lights may
        // only be cleared when no cull result using it will be rendered again.
        m_Lights.push_back(std::make_unique<Light>());
        Light& light = *m_Lights.back();
        light.m_Type = type;
        light.m_CullingMask = cullingMask;
        // The position and the matrix have to agree: moving by -5 along z takes the light at z = 5
        // to the origin of its own space. Both are set before Precalc, which works from the
        // light's fields.
        light.m_WorldPosition = Vector3f(0, 0, 5);
        light.m_WorldToLight.SetTranslate(Vector3f(0, 0, -5));
        light.m_Range = 2.0f;
        light.Precalc();
        light.AddToManager();
        ActiveLight& active = results.activeLights.Add();
        active.light = &light;
        // The active record carries its own copies of the type and the mask, so changing the light
        // afterwards does not change them.
        active.type = type;
        active.visible = true;
        active.cullingMask = cullingMask;
        // The rectangle is given as position and size, so it covers the middle half of the screen.
        // Its height of 0.5 is above the quarter at which a point light changes its sphere.
        active.screenRect = Rectf(0.25f, 0.25f, 0.5f, 0.5f);
        return active;
    }
    // Makes a command buffer named after its event whose only content is a command code that does
    // not exist. Running it makes the buffer complain in the log, and that complaint is how
    // RanEvents learns that the event was reached.
    void AddEventBuffer(Camera& camera, int event)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        buffer->SetName(("event" + std::to_string(event)).c_str());
        const uint32_t unknown = 99;
        buffer->GetCommands().assign(reinterpret_cast<const uint8_t*>(&unknown),
                                     reinterpret_cast<const uint8_t*>(&unknown) + 4);
        camera.GetCommandBuffers().GetList(event).push_back(buffer);
    }
    // Turns the logged complaints back into event names in the order they ran. Adding 4 skips the
    // text " in ", so a report ending in " in event7" gives "event7". Tests that compare this list
    // call ClearLogOutputOnceSet before they render.
    std::vector<std::string> RanEvents()
    {
        std::vector<std::string> events;
        for (const std::string& report : Reports())
        {
            const size_t at = report.find(" in event");
            if (report.find("RenderingCommandBuffer") != std::string::npos && at != std::string::npos)
                events.push_back(report.substr(at + 4));
        }
        return events;
    }
    // Setting the flag only asks for HDR. The camera decides while its matrices are set up, so
    // that step is run here and its outcome asserted. The assertion leaves only this helper, and
    // the calling test carries on after it.
    void UseHDR(Camera& camera)
    {
        camera.SetHDR(true);
        GetRenderManager().SetCurrentCamera(&camera);
        camera.SetupMatrices(GetGlobalShaderProperties(), camera.GetRenderMatrices(), 0);
        ASSERT_TRUE(camera.GetUsingHDR());
    }
    // Returns -1 for a property that was never set, which differs from the values the tests
    // expect, 0, 1 and 128.
    float GlobalFloat(const char* name)
    {
        FastPropertyName property;
        property.Init(name);
        const Lumaform::PropertySheet::FloatMap& floats = GetGlobalShaderProperties().GetSheet().GetFloats();
        const auto found = floats.find(property);
        return found != floats.end() ? found->second : -1.0f;
    }

    // The raw pointers below refer to objects made in SetUp. Only the lights are owned here, and
    // they must outlive the active records that point to them.
    GraphicsSettings* m_Settings = nullptr;
    Shader* m_LightShader = nullptr;
    Material* m_PrePass = nullptr;
    Material* m_Deferred = nullptr;
    Material* m_Forward = nullptr;
    std::vector<std::unique_ptr<Light>> m_Lights;
};

// With nothing to draw, the legacy path must still go through its stages, because command buffers
// attached to the events rely on them. The events from 4 to 9 are expected once each and in order.
TEST_F(DeferredLoopTest, LegacyEmptyListStillRunsEveryPassAndClearsItsTargets)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathPrePass);
    for (int event = 4; event <= 9; ++event)
        AddEventBuffer(camera, event);
    CullResults results;
    ClearLogOutputOnceSet();
    const std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathPrePass);
    EXPECT_EQ(RanEvents(), (std::vector<std::string>{"event4", "event5", "event6", "event7", "event8", "event9"}));
    EXPECT_EQ(NameOf(Slot(camera, 7)), "Deferred NormalsSpec");
    EXPECT_EQ(NameOf(Slot(camera, 8)), "Fake Light Buffer");
    // Normals, depth and stencil cleared; the fake light buffer white.
    EXPECT_TRUE(Has(log, "clear 7 0 Deferred NormalsSpec"));
    // A clear entry holds the flags, the colour value and the target. The flags add 1 for colour,
    // 2 for depth and 4 for stencil, so "clear 7 0" wipes all three to black and "clear 1 1" makes
    // only the colour white.
    EXPECT_TRUE(Has(log, "clear 1 1 Fake Light Buffer"));
    // The fake buffer is a small texture of fixed width, enough for a shader that reads one
    // uniform colour from it.
    EXPECT_EQ(Slot(camera, 8)->GetDataWidth(), 16);
    // OpenGL ES 3 copies the depth into a texture of its own.
    EXPECT_EQ(NameOf(Slot(camera, 5)), "Deferred Depth");
    // Slot 6 belongs to renderers that draw the base depth in a pass of its own, which this one
    // does not do.
    EXPECT_EQ(Slot(camera, 6), nullptr);
}

// Objects whose shader has no pre-pass must not vanish from a legacy frame. They skip the base and
// final passes and are drawn once by the forward loop.
TEST_F(DeferredLoopTest, LegacyObjectsWithoutItsPassesAreDrawnForward)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathPrePass);
    LogRenderer& a = MakeRenderer("a", {m_Forward});
    LogRenderer& b = MakeRenderer("b", {m_Forward});
    CullResults results;
    AddNode(results, a, Vector3f(0, 0, 5));
    AddNode(results, b, Vector3f(0, 0, 6));
    const std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathPrePass);
    // Both drawn once, by the forward loop, after the light buffer.
    ASSERT_TRUE(Has(log, "draw a 0"));
    ASSERT_TRUE(Has(log, "draw b 0"));
    // The presence of both entries was asserted above. Without that, a draw that never happened
    // would get the position log.size() and pass this comparison.
    EXPECT_GT(IndexOf(log, "draw a 0"), IndexOf(log, "clear 1 1 Fake Light Buffer"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw a 0"), 1);
    // The scene has no light, so the fake buffer is used although there are objects to draw.
    EXPECT_EQ(NameOf(Slot(camera, 8)), "Fake Light Buffer");

    // Under HDR the fake light buffer is black.
    UseHDR(camera);
    const std::vector<std::string> hdr = RenderDeferred(camera, results, Camera::kRenderPathPrePass);
    EXPECT_TRUE(Has(hdr, "clear 1 0 Fake Light Buffer"));
}

// Runs the same scene on three renderers, because the way depth becomes readable depends on the
// device: Metal keeps it with the normals target, OpenGL ES 2 draws it into slot 6 and OpenGL ES 3
// copies it into slot 5.
TEST_F(DeferredLoopTest, LegacyDepthTargetsByRenderer)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathPrePass);
    LogRenderer& a = MakeRenderer("a", {m_PrePass});
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool baseDepth, depthCopy;
        const char* depthTarget;
    } cases[] = {{kGfxRendererMetal, false, false, "Deferred NormalsSpec"},
                 {kGfxRendererOpenGLES20, true, false, "Deferred BasePassDepth"},
                 {kGfxRendererOpenGLES3x, false, true, "Deferred Depth"}};
    for (const Case& c : cases)
    {
        m_LoopDevice->SetRendererType(c.renderer);
        CullResults results;
        AddNode(results, a, Vector3f(0, 0, 5));
        RenderDeferred(camera, results, Camera::kRenderPathPrePass);
        EXPECT_EQ(Slot(camera, 6) != nullptr, c.baseDepth) << c.renderer;
        EXPECT_EQ(Slot(camera, 5) != nullptr, c.depthCopy) << c.renderer;
        // The depth output: the normals target (with the camera's depth) on
        // Metal, else the texture of its own.
        const RenderLoop& loop = camera.GetRenderLoop();
        EXPECT_EQ(NameOf(loop.GetDeferredDepthTarget()), c.depthTarget) << c.renderer;
        EXPECT_EQ(loop.GetDeferredSeparateDepthTexture(), c.baseDepth || c.depthCopy) << c.renderer;
        // Without the release a slot filled for one renderer would still be filled for the next
        // one and spoil its null check.
        camera.GetRenderLoop().ReleaseBuiltinTargets();
    }
    // Puts back the renderer type the fixture works with, which the other tests' expectations
    // about the depth copy depend on.
    m_LoopDevice->SetRendererType(kGfxRendererOpenGLES3x);
}

// Four objects differ in one property each, so their base-pass stencil values can be compared bit
// by bit. The camera clears nothing itself, which shows what the path clears on its own account.
TEST_F(DeferredLoopTest, LegacyClearsAndStencilValues)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathPrePass, Camera::kClearNothing);
    camera.SetClearStencilAfterLighting(true);
    // Layers 3 and 4 are left out by a light: they get stencil bits 3 and 2.
    CullResults results;
    // The light is not visible, so it is not drawn and the fake light buffer is used. Its culling
    // mask still takes part in handing out the layer bits: layer 3 gets 8 and layer 4 gets 4.
    AddLight(results, kLightPoint, ~((1u << 3) | (1u << 4))).visible = false;
    LogRenderer& plain = MakeRenderer("plain", {m_PrePass});
    LogRenderer& mapped = MakeRenderer("mapped", {m_PrePass});
    mapped.SetLightmapIndices(0, 0xFFFF);
    LogRenderer& far = MakeRenderer("far", {m_PrePass});
    LogRenderer& layered = MakeRenderer("layered", {m_PrePass});
    layered.layer = 4;
    // The objects at depths 5 to 7 are well inside this distance and the one at 200 is well
    // outside it, so only that one gets the bit for lying beyond the shadows.
    m_Quality->SetShadowDistance(50.0f);
    AddNode(results, plain, Vector3f(0, 0, 5));
    AddNode(results, mapped, Vector3f(0, 0, 6));
    AddNode(results, far, Vector3f(0, 0, 200));
    AddNode(results, layered, Vector3f(0, 0, 7));
    // Keeps the object at depth 200 in front of the far plane.
    camera.SetFar(1000.0f);
    const std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathPrePass);
    // Clear flags "nothing": only the normals' colour is cleared.
    EXPECT_TRUE(Has(log, "clear 1 0 Deferred NormalsSpec"));
    EXPECT_FALSE(Has(log, "clear 7 0 Deferred NormalsSpec"));
    // Walks back from the first draw with that name to the nearest stencil entry, which is the
    // state the draw used. The first match is the base-pass draw, since the final pass comes
    // later. The loop tests and then decrements, so the unsigned index stops at 0 without
    // wrapping, and an empty string means no state was found.
    auto stencilBefore = [&](const std::string& draw) {
        const size_t at = IndexOf(log, draw);
        for (size_t i = at; i-- > 0;)
            if (log[i].rfind("stencil ", 0) == 0)
                return log[i];
        return std::string();
    };
    // The plain object writes 128 + 64 = 192. The lightmapped one loses 64 and writes 128, the far
    // one adds 32 for 224, and the one on layer 4 adds its layer bit for 196. The write mask 239
    // is 255 less 16, so the bit the light passes use for marking is left alone.
    EXPECT_EQ(stencilBefore("draw plain 0"), "stencil 192 on 1 func 8 read 255 write 239 ops 200");
    EXPECT_EQ(stencilBefore("draw mapped 0"), "stencil 128 on 1 func 8 read 255 write 239 ops 200");
    EXPECT_EQ(stencilBefore("draw far 0"), "stencil 224 on 1 func 8 read 255 write 239 ops 200");
    EXPECT_EQ(stencilBefore("draw layered 0"), "stencil 196 on 1 func 8 read 255 write 239 ops 200");
    // The stencil is cleared between the light pass and the final pass.
    const size_t stencilClear = IndexOf(log, "clear 4 0 Fake Light Buffer");
    // The assertion has to come first, because the position of a missing entry is log.size(),
    // which would satisfy the comparison after it.
    ASSERT_LT(stencilClear, log.size());
    EXPECT_GT(stencilClear, IndexOf(log, "clear 1 1 Fake Light Buffer"));
    size_t lastBase = 0;
    for (size_t i = 0; i < stencilClear; ++i)
        if (log[i].rfind("draw ", 0) == 0)
            lastBase = i;
    EXPECT_LT(lastBase, stencilClear);
    // Each object is drawn by the base and the final pass.
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw plain 0"), 2);
}

// Compares one scene with and without the deferred light shader. Object a can be drawn either way
// and must appear exactly once in both frames, so the G-buffer in slot 10 is what tells which path
// drew it.
TEST_F(DeferredLoopTest, ShadingWithoutItsShaderDrawsEverythingForward)
{
    // An object with a deferred and a forward pass is drawn by the deferred
    // path while its shader exists, else by the forward loop.
    Material* both = MakeMaterial(MakeShader("Shader \"T/Both\" { SubShader { " +
                                             PassWith("Tags { \"LightMode\"=\"Deferred\" }") +
                                             PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") + " } }"));
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathDeferred);
    LogRenderer& a = MakeRenderer("a", {both});
    LogRenderer& b = MakeRenderer("b", {m_Forward});
    CullResults results;
    AddNode(results, a, Vector3f(0, 0, 5));
    AddNode(results, b, Vector3f(0, 0, 6));
    std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathDeferred);
    EXPECT_EQ(NameOf(Slot(camera, 10)), "Deferred GBuffer");
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw a 0"), 1);
    EXPECT_TRUE(Has(log, "draw b 0"));
    // Empties the slots, so the null expected in slot 10 below describes the second frame and is
    // not hidden by a target of the first.
    camera.GetRenderLoop().ReleaseBuiltinTargets();

    // An empty reference is enough to make the whole deferred shading path give way to the forward
    // loop.
    m_Settings->GetDeferred().m_Shader = PPtr<Shader>();
    log = RenderDeferred(camera, results, Camera::kRenderPathDeferred);
    EXPECT_EQ(Slot(camera, 10), nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw a 0"), 1);
    EXPECT_TRUE(Has(log, "draw b 0"));
}

// Covers the arrangement without HDR, where lighting is gathered in a G-buffer target and a final
// pass brings it to the camera. The events on either side of that pass are watched, and the scene
// has one object of each kind.
TEST_F(DeferredLoopTest, ShadingTargetsAndFinalPass)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathDeferred);
    for (int event : {8, 9})
        AddEventBuffer(camera, event);
    LogRenderer& a = MakeRenderer("a", {m_Deferred});
    LogRenderer& b = MakeRenderer("b", {m_Forward});
    CullResults results;
    AddNode(results, a, Vector3f(0, 0, 5));
    AddNode(results, b, Vector3f(0, 0, 6));
    AddLight(results, kLightDirectional);

    // Without HDR: four targets, the wide format for the last two, lights
    // multiplied into target 3, and the final pass reading it.
    GetGraphicsCaps().supportsRenderTextureFormat[8] = true;
    ClearLogOutputOnceSet();
    std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathDeferred);
    for (int slot = 10; slot <= 13; ++slot)
        ASSERT_EQ(NameOf(Slot(camera, slot)), "Deferred GBuffer") << slot;
    // The first target stays ARGB32 while slots 12 and 13 follow the support for format 8, so the
    // two kinds of target are told apart by their format.
    EXPECT_EQ(Slot(camera, 10)->GetColorFormat(), RenderTexture::kFormatARGB32);
    EXPECT_EQ(Slot(camera, 12)->GetColorFormat(), 8);
    EXPECT_EQ(Slot(camera, 13)->GetColorFormat(), 8);
    EXPECT_EQ(m_LightShader != nullptr, true);
    FastPropertyName src, dst, lightBuffer;
    src.Init("_SrcBlend");
    dst.Init("_DstBlend");
    lightBuffer.Init("_LightBuffer");
    Material* lightMaterial = GetDeferredShadingLightMaterial();
    ASSERT_NE(lightMaterial, nullptr);
    // The factors 2 and 0 are DstColor and Zero, the same pair that pass 0 of the light shader is
    // logged with: the light is multiplied by what the target already holds.
    EXPECT_EQ(lightMaterial->GetFloat(src), 2.0f);
    EXPECT_EQ(lightMaterial->GetFloat(dst), 0.0f);
    // This is the 128 that every geometry stencil value contains, so a shader can tell drawn
    // pixels from the background by that bit.
    EXPECT_EQ(GlobalFloat("_StencilNonBackground"), 128.0f);
    const Lumaform::PropertySheet::TexEnvEntry* bound =
        GetGlobalShaderProperties().GetSheet().FindTexEnvEntry(lightBuffer);
    ASSERT_NE(bound, nullptr);
    // The texture is compared by its ID, which proves that the property refers to the target in
    // slot 13 itself and not to another texture of the same name.
    EXPECT_EQ(bound->texEnv->textureID, Slot(camera, 13)->GetTextureID().m_ID);
    EXPECT_EQ(RanEvents(), (std::vector<std::string>{"event8", "event9"}));
    EXPECT_TRUE(Has(log, "draw a 0"));
    EXPECT_TRUE(Has(log, "draw b 0"));
    // The final pass is a blit with pass 1 (One One) between the events.
    const size_t blits = m_LoopDevice->immediateDraws.size();
    EXPECT_GE(blits, 1u);
    // The targets must go before the format support changes, so that the next frame makes new ones
    // in the format it then chooses.
    camera.GetRenderLoop().ReleaseBuiltinTargets();

    // Without the wide format, the last two are ARGB32.
    GetGraphicsCaps().supportsRenderTextureFormat[8] = false;
    RenderDeferred(camera, results, Camera::kRenderPathDeferred);
    EXPECT_EQ(Slot(camera, 12)->GetColorFormat(), RenderTexture::kFormatARGB32);
    EXPECT_EQ(Slot(camera, 13)->GetColorFormat(), RenderTexture::kFormatARGB32);
    camera.GetRenderLoop().ReleaseBuiltinTargets();
}

// Under HDR the lights can be added straight into the camera's own target, so the path needs
// neither a fourth G-buffer target nor a final pass. The test checks both omissions and the
// additive blend.
TEST_F(DeferredLoopTest, ShadingUnderHDRAddsLightsIntoTheCameraTarget)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathDeferred);
    RenderTexture* target = DescribeRenderTexture(Produce<RenderTexture>(), 64, 32);
    m_Assets.push_back(target);
    // The log identifies targets by name, so this name is what makes the camera's own clear
    // recognisable below.
    target->SetName("camera target");
    camera.SetTargetTexture(target);
    for (int event : {8, 9})
        AddEventBuffer(camera, event);
    LogRenderer& a = MakeRenderer("a", {m_Deferred});
    CullResults results;
    AddNode(results, a, Vector3f(0, 0, 5));
    AddLight(results, kLightDirectional);
    // Called after the target texture is set, because the camera settles whether it uses HDR with
    // its target in place.
    UseHDR(camera);
    ClearLogOutputOnceSet();
    // The device's list of immediate draws keeps growing, so only the difference from this count
    // belongs to the frame.
    const size_t blitsBefore = m_LoopDevice->immediateDraws.size();
    const std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathDeferred);
    // Three temporary targets; the camera target is the fourth.
    for (int slot = 10; slot <= 12; ++slot)
        EXPECT_EQ(NameOf(Slot(camera, slot)), "Deferred GBuffer") << slot;
    EXPECT_EQ(Slot(camera, 13), nullptr);
    // The camera target's colour is cleared by its clear flags first.
    const size_t targetClear = IndexOf(log, "clear 1 0 camera target");
    // The lighting is added to whatever the target contains, so the clear has to happen, and has
    // to come before the first geometry. A missing clear is caught here, before the positions are
    // compared.
    ASSERT_LT(targetClear, log.size());
    EXPECT_LT(targetClear, IndexOf(log, "draw a 0"));
    Material* lightMaterial = GetDeferredShadingLightMaterial();
    ASSERT_NE(lightMaterial, nullptr);
    FastPropertyName src, dst;
    src.Init("_SrcBlend");
    dst.Init("_DstBlend");
    // Factors 1 and 1 add the light to the target, in contrast to the 2 and 0 expected without
    // HDR.
    EXPECT_EQ(lightMaterial->GetFloat(src), 1.0f);
    EXPECT_EQ(lightMaterial->GetFloat(dst), 1.0f);
    // Events 8 and 9 with no final pass between: only the light's quad drawn.
    EXPECT_EQ(RanEvents(), (std::vector<std::string>{"event8", "event9"}));
    EXPECT_EQ(m_LoopDevice->immediateDraws.size() - blitsBefore, 1u);
}

// With clear flags of nothing, the depth already in the camera's target has to survive the
// deferred frame, although the G-buffer's colour still needs a clear.
TEST_F(DeferredLoopTest, ShadingClearFlagsNothingKeepsTheCameraDepth)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathDeferred, Camera::kClearNothing);
    LogRenderer& a = MakeRenderer("a", {m_Deferred});
    CullResults results;
    AddNode(results, a, Vector3f(0, 0, 5));
    const std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathDeferred);
    EXPECT_TRUE(Has(log, "clear 1 0 Deferred GBuffer"));
    // Goes through the whole log and accepts a clear only with flags 1 or 4, colour alone or
    // stencil alone. Any value containing 2 would wipe depth and fails. The space after the digit
    // keeps longer numbers from matching.
    for (const std::string& entry : log)
        EXPECT_TRUE(entry.rfind("clear ", 0) != 0 || entry.rfind("clear 1 ", 0) == 0 || entry.rfind("clear 4 ", 0) == 0)
            << entry;
}

// The light pass's states, read from the log after the light's keyword
// set-up: marking pass (when any), then the lighting pass.
TEST_F(DeferredLoopTest, LightPassStates)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathPrePass);
    LogRenderer& a = MakeRenderer("a", {m_PrePass});
    struct Case
    {
        const char* what;
        int type;
        bool nearPlane, farPlane;
        uint32_t mask;
        std::vector<std::string> expected;
        bool quad;
    };
    // Layer 1 is then the only layer left out by any light, so it gets the first bit, 8.
    const uint32_t allButLayer1 = ~(1u << 1);
    // Marking uses stencil bit 16, and write mask 16 confines both passes to it. Lighting then
    // wants 128 + 16 = 144. With a left-out layer the marking reference is 192 + 8 = 200 and the
    // read mask 144 + 8 = 152: a marked pixel of another layer holds 208, and 208 & 152 = 144
    // passes, while layer 1 would hold 216, and 216 & 152 = 152 fails. Without marking only bit
    // 128 is tested.
    const Case cases[] = {
        {"point light between the planes, full masks: marking with Always", kLightPoint, false, false, 0xFFFFFFFFu,
         {"blend 1 0 mask 0", "cull 0", "ztest 4 zwrite 0", "stencil 192 on 1 func 8 read 255 write 16 ops 005",
          "blend 1 0 mask 15", "blend 2 0 mask 15", "ztest 4 zwrite 1", "cull 2", "stencil 144 on 1 func 3 read 144 write 16 ops 111", "cull 2",
          "ztest 4 zwrite 0"},
         false},
        // The lighting pass keeps reference 128 and reads the light's layer bits too, so
        // pixels of a left-out layer fail.
        {"a light leaving out a layer: marking with NotEqual against its bit", kLightPoint, false, false,
         allButLayer1,
         {"blend 1 0 mask 0", "cull 0", "ztest 4 zwrite 0", "stencil 200 on 1 func 6 read 255 write 16 ops 005",
          "blend 1 0 mask 15", "blend 2 0 mask 15", "ztest 4 zwrite 1", "cull 2", "stencil 144 on 1 func 3 read 152 write 16 ops 111", "cull 2",
          "ztest 4 zwrite 0"},
         false},
        {"enclosing the camera: no marking, front faces, Greater", kLightPoint, true, false, 0xFFFFFFFFu,
         {"blend 2 0 mask 15", "ztest 4 zwrite 1", "cull 2", "stencil 128 on 1 func 3 read 128 write 255 ops 000", "cull 1", "ztest 5 zwrite 0"},
         false},
        {"crossing both planes: a screen quad", kLightPoint, true, true, 0xFFFFFFFFu,
         {"blend 2 0 mask 15", "ztest 4 zwrite 1", "cull 2", "stencil 128 on 1 func 3 read 128 write 255 ops 000", "cull 2", "ztest 4 zwrite 0"},
         true},
    };
    for (const Case& c : cases)
    {
        // The lights of the previous case can go now, because the cull results that pointed to
        // them ended with that round of the loop.
        m_Lights.clear();
        CullResults results;
        AddNode(results, a, Vector3f(0, 0, 5));
        ActiveLight& light = AddLight(results, c.type, c.mask);
        // Whether the light crosses the near or the far plane is normally found by culling.
        // Setting the flags by hand selects the branch without having to place a light to suit it.
        light.crossesNearPlane = c.nearPlane;
        light.crossesFarPlane = c.farPlane;
        const size_t quadsBefore = m_LoopDevice->immediateDraws.size();
        const std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathPrePass);
        camera.GetRenderLoop().ReleaseBuiltinTargets();
        // From the light buffer's clear to the final pass's clear, without
        // the disabled stencil state that passes set for themselves.
        const size_t from = IndexOf(log, "clear 1 1 Light Buffer");
        // The comparison is with the whole entry, so "Fake Light Buffer" does not match. Finding
        // this clear also proves that the light was accepted for drawing.
        ASSERT_LT(from, log.size()) << c.what;
        // Collects the states in order up to the next clear, and the comparison is exact. An
        // added, dropped or reordered state change therefore fails the case, including one that
        // repeats the state already set.
        std::vector<std::string> states;
        for (size_t i = from + 1; i < log.size() && log[i].rfind("clear ", 0) != 0; ++i)
            if (log[i] != "stencil 0 on 0 func 8 read 255 write 255 ops 000")
                states.push_back(log[i]);
        EXPECT_EQ(states, c.expected) << c.what;
        // Without volume meshes every light covers its screen rectangle,
        // whose view rays the shader reads as a quad's.
        EXPECT_EQ(GlobalFloat("_LightAsQuad"), 1.0f) << c.what;
        EXPECT_GE(m_LoopDevice->immediateDraws.size() - quadsBefore, 1u) << c.what;
    }
}

// The start colour and the blend have to match. Multiplying needs a white buffer, since a black
// one would stay black, and adding needs a black one, since white would remain in the sum. Each
// frame therefore checks the clear and the blend together, and that the other blend is absent.
TEST_F(DeferredLoopTest, LegacyLightBufferAndPassFollowHDR)
{
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathPrePass);
    LogRenderer& a = MakeRenderer("a", {m_PrePass});
    CullResults results;
    AddNode(results, a, Vector3f(0, 0, 5));
    AddLight(results, kLightDirectional);
    std::vector<std::string> log = RenderDeferred(camera, results, Camera::kRenderPathPrePass);
    EXPECT_EQ(NameOf(Slot(camera, 8)), "Light Buffer");
    EXPECT_TRUE(Has(log, "clear 1 1 Light Buffer"));
    EXPECT_TRUE(Has(log, "blend 2 0 mask 15"));
    EXPECT_FALSE(Has(log, "blend 1 1 mask 15"));
    // The buffer of the first frame is released, so the HDR frame makes its own.
    camera.GetRenderLoop().ReleaseBuiltinTargets();

    UseHDR(camera);
    log = RenderDeferred(camera, results, Camera::kRenderPathPrePass);
    EXPECT_TRUE(Has(log, "clear 1 0 Light Buffer"));
    EXPECT_TRUE(Has(log, "blend 1 1 mask 15"));
    EXPECT_FALSE(Has(log, "blend 2 0 mask 15"));
    camera.GetRenderLoop().ReleaseBuiltinTargets();
}
// A light's cookie reaches the light material; the frame's shadow fade
// comes from the camera's shadow distance (close fit: the camera position
// with type 0, the fade of a sphere of that radius).
TEST_F(DeferredLoopTest, LightCookiesAndTheFrameShadowFade)
{
    // Renders one directional light with a cookie and then reads the results from two places: the
    // cookie from the light material's properties and the shadow values from the device's built-in
    // parameters.
    Camera& camera = MakeDeferredCamera(Camera::kRenderPathPrePass);
    LogRenderer& a = MakeRenderer("a", {m_PrePass});
    CullResults results;
    AddNode(results, a, Vector3f(0, 0, 5));
    ActiveLight& active = AddLight(results, kLightDirectional);
    Texture2D* cookie = Produce<Texture2D>();
    m_Assets.push_back(cookie);
    active.light->SetCookie(cookie);
    // The quality settings are exposed as const, so the cast changes the current level in place.
    // This must happen before rendering, because the frame's fade is worked out from these two
    // values.
    const_cast<QualitySetting&>(m_Quality->GetCurrent()).shadowProjection = 0;
    const_cast<QualitySetting&>(m_Quality->GetCurrent()).shadowDistance = 40.0f;
    RenderDeferred(camera, results, Camera::kRenderPathPrePass);
    // The material is fetched after the frame, when the light pass has already written the light's
    // properties into it.
    Quarn::Material* material = GetLegacyDeferredLightMaterial();
    ASSERT_NE(material, nullptr);
    FastPropertyName lightTexture;
    lightTexture.Init("_LightTexture0");
    ASSERT_NE(material->GetProperties(), nullptr);
    const auto* entry = material->GetProperties()->FindTexEnvEntry(lightTexture);
    ASSERT_TRUE(entry != nullptr && entry->texEnv != nullptr);
    EXPECT_EQ(entry->texEnv->textureID, int64_t(cookie->GetTextureID().m_ID));
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const Vector3f position = camera.GetPosition();
    EXPECT_EQ(values.GetVectorParam(LookupBuiltinVector("quarn_ShadowFadeCenterAndType")),
              Vector4f(position.x, position.y, position.z, 0.0f));
    // The expected fade comes from the same function, called with the distance of 40 set above.
    // Only y, z and w are taken from it; the first component is one minus the light's shadow
    // strength.
    Vector4f fade;
    CalculateShadowFadeParams(camera, fade, 1.0f, 40.0f, 40.0f);
    EXPECT_EQ(values.GetVectorParam(LookupBuiltinVector("_LightShadowData")),
              Vector4f(1.0f - active.light->m_ShadowStrength, fade.y, fade.z, fade.w));
    camera.GetRenderLoop().ReleaseBuiltinTargets();
}

// Light-volume meshes in the built-in table (triangle counts 2, 1 and 3 tell
// them apart): a point light higher than a quarter of the viewport takes
// the finer sphere, one at a quarter the coarse one, a spot light the pyramid.
int g_VolumeMeshIDs[3] = {};
// The built-in table takes a plain function, which cannot capture anything, so the mesh IDs reach
// it through the global array. Local IDs 10211 to 10213 map to entries 0 to 2, and any other ID
// gets a number derived from it that does not belong to these meshes.
int VolumeMeshInstanceID(const std::string&, int64_t localID)
{
    if (localID >= 10211 && localID <= 10213)
        return g_VolumeMeshIDs[localID - 10211];
    return int(0x3FFF0000 + localID);
}

TEST_F(DeferredLoopTest, LightVolumesByTypeAndScreenHeight)
{
    // The check at the end reads the index counts of the recorded draws, and they are kept only
    // while buffers are recorded.
    m_LoopDevice->recordBuffers = true;
    const int triangles[3] = {2, 1, 3};
    for (int i = 0; i < 3; ++i)
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResetToDefaults();
        dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
        dynamic_array<Vector2f> none(kMemTempAlloc);
        dynamic_array<Vector4f> tangents(kMemTempAlloc);
        dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
        // The shape of the triangle does not matter, only that the mesh is valid. The same three
        // vertices are indexed 2, 1 or 3 times over, which gives index counts of 6, 3 and 9.
        for (int v = 0; v < 3; ++v)
        {
            positions.push_back(Vector3f(float(v), float(v % 2), 1));
            normals.push_back(Vector3f(0, 0, 1));
        }
        mesh->SetVertexArrays(positions, none, none, tangents, normals, colors);
        std::vector<uint32_t> indices;
        for (int t = 0; t < triangles[i]; ++t)
            indices.insert(indices.end(), {0u, 1u, 2u});
        ASSERT_TRUE(mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0));
        g_VolumeMeshIDs[i] = mesh->GetInstanceID();
    }
    GetBuiltinResourceTable().RegisterBuiltinResources(&VolumeMeshInstanceID);
    // Has to follow the registration, so that the volumes are looked up again in the table just
    // filled and nothing found earlier is kept.
    ResetLightVolumeMeshes();

    Camera& camera = MakeDeferredCamera(Camera::kRenderPathPrePass);
    LogRenderer& a = MakeRenderer("a", {m_PrePass});
    struct Case
    {
        int type;
        float height;
        uint32_t indexCount;
    } cases[] = {{kLightPoint, 0.26f, 6}, {kLightPoint, 0.25f, 3}, {kLightSpot, 0.9f, 9}};
    for (const Case& c : cases)
    {
        m_Lights.clear();
        CullResults results;
        AddNode(results, a, Vector3f(0, 0, 5));
        // Only the height varies between the two point lights, 0.26 against 0.25, so the different
        // sphere can come from nothing else.
        AddLight(results, c.type).screenRect = Rectf(0.1f, 0.1f, 0.3f, c.height);
        m_LoopDevice->draws.clear();
        RenderDeferred(camera, results, Camera::kRenderPathPrePass);
        camera.GetRenderLoop().ReleaseBuiltinTargets();
        // The lighting pass draws the volume (the marking pass too, where the
        // default material has a pass to draw with); no other volume is drawn.
        int volumeDraws = 0, otherDraws = 0;
        // The filter keeps draws whose first range has 3, 6 or 9 indices, the sizes of the three
        // volumes. Those with the expected count go into one counter and the rest into the other,
        // so a light drawn with the wrong volume shows up even if the right one is drawn too.
        for (const RecordedDraw& draw : m_LoopDevice->draws)
            if (!draw.ranges.empty() && draw.ranges[0].indexCount % 3 == 0 && draw.ranges[0].indexCount <= 9)
                ++(draw.ranges[0].indexCount == c.indexCount ? volumeDraws : otherDraws);
        EXPECT_GE(volumeDraws, 1) << c.type << " " << c.height;
        // A volume reaches the shader's view rays through its vertices.
        EXPECT_EQ(GlobalFloat("_LightAsQuad"), 0.0f) << c.type << " " << c.height;
        EXPECT_EQ(otherDraws, 0) << c.type << " " << c.height;
    }
    GetBuiltinResourceTable().UnloadAllResources();
    // Back to the table of a process that never built it: later tests find
    // no built-in resources and are not told about each missing one.
    GetBuiltinResourceTable() = BuiltinResourceTable();
    ResetLightVolumeMeshes();
}
} // namespace

// Each object has to be drawn twice, once for its colour and once for the depth-normals texture.
// The second draw uses a replacement shader found by name, which is why the test installs a script
// mapper with two hidden shaders.
TEST_F(DeferredLoopTest, ForwardLeftoversAndTransparentsJoinTheDepthNormalsTexture)
{
    // Both paths: a forward-only opaque object is drawn by the forward loop
    // and then into the path's depth-normals texture; so is a transparent
    // object after the transparent part.
    ScriptMapper* mapper = Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerInTable(kScriptMapperSlot, mapper);
    mapper->GetShaders().Add(PPtr<Shader>(MakeShader("Shader \"Hidden/Camera-DepthNormalTexture\" { SubShader { "
                                                     "Tags { \"RenderType\"=\"Opaque\" } " +
                                                     PassWith("") + " } }")),
                             "Hidden/Camera-DepthNormalTexture");
    mapper->GetShaders().Add(PPtr<Shader>(MakeShader("Shader \"Hidden/Internal-CombineDepthNormals\" { SubShader { " +
                                                     PassWith("") + " } }")),
                             "Hidden/Internal-CombineDepthNormals");
    // The shaders were added straight to the mapper's list, so the index by name has to be rebuilt
    // before a lookup can find them.
    mapper->GetShaders().RebuildNameIndex();
    Material* opaque = MakeMaterial(MakeUnlitShader("T/Opaque", "Tags { \"RenderType\"=\"Opaque\" }"));
    // The transparent material is still tagged as RenderType Opaque. The replacement shader has a
    // subshader for that tag only, so with another tag the object would not be drawn into the
    // texture.
    Material* clear = MakeMaterial(MakeUnlitShader("T/Clear", "Tags { \"RenderType\"=\"Opaque\" \"Queue\"=\"Transparent\" }"));

    for (int path : {Camera::kRenderPathPrePass, Camera::kRenderPathDeferred})
    {
        SCOPED_TRACE(path);
        Camera& camera = MakeDeferredCamera(path);
        // Mode 2 asks for the depth-normals texture, whose existence is asserted after the frame.
        camera.SetDepthTextureMode(2);
        LogRenderer& solid = MakeRenderer("solid", {opaque});
        LogRenderer& glass = MakeRenderer("glass", {clear});
        CullResults results;
        AddNode(results, solid, Vector3f(0, 0, 5));
        AddNode(results, glass, Vector3f(0, 0, 4));
        const std::vector<std::string> log = RenderDeferred(camera, results, path);
        ASSERT_NE(camera.GetRenderLoop().GetDeferredDepthNormals(), nullptr);
        // One of the two draws is the forward loop's and the other goes into the depth-normals
        // texture. Neither material has a deferred pass that could add a third.
        EXPECT_EQ(std::count(log.begin(), log.end(), "draw solid 0"), 2);
        EXPECT_EQ(std::count(log.begin(), log.end(), "draw glass 0"), 2);
        // The transparent object's second draw comes after the opaque one's.
        const size_t lastSolid = log.rend() - std::find(log.rbegin(), log.rend(), "draw solid 0") - 1;
        const size_t lastGlass = log.rend() - std::find(log.rbegin(), log.rend(), "draw glass 0") - 1;
        EXPECT_LT(lastSolid, lastGlass);
        camera.GetRenderLoop().ReleaseBuiltinTargets();
    }
    // The manager table outlives the test, so the entry is cleared and does not point to a mapper
    // that is gone.
    SetManagerInTable(kScriptMapperSlot, nullptr);
}

namespace
{
// Keeps the object SH on the device (the seven packed vectors) at each draw.
class SHRecordingRenderer : public LogRenderer
{
public:
    using LogRenderer::LogRenderer;
    // The base class draws first, then the values are read while the device still holds those of
    // this object. Every call adds one entry, so an object drawn in several passes has each of
    // them checked.
    void Render(int subsetIndex, const ChannelAssigns& channels) override
    {
        LogRenderer::Render(subsetIndex, channels);
        // The order has to match that of PackedSH, because the two lists are compared element by
        // element.
        static const char* const names[7] = {"quarn_SHAr", "quarn_SHAg", "quarn_SHAb", "quarn_SHBr",
                                             "quarn_SHBg", "quarn_SHBb", "quarn_SHC"};
        std::vector<Vector4f> sh;
        for (const char* name : names)
            sh.push_back(GetGfxDevice().GetBuiltinParamValues().GetVectorParam(LookupBuiltinVector(name)));
        drawnWith.push_back(sh);
    }
    std::vector<std::vector<Vector4f>> drawnWith;
};

// The seven vectors the shaders get for 27 coefficients.
std::vector<Vector4f> PackedSH(const float* sh)
{
    // The coefficients are stored channel by channel, nine for red, then green, then blue.
    auto L = [sh](int channel, int k) { return sh[channel * 9 + k]; };
    std::vector<Vector4f> packed;
    // The first three vectors hold the linear terms and the constant. Coefficient 6 belongs to a
    // term of the form 3z² - 1, so its -1 part is taken off the constant here and its 3z² part
    // appears in the next three vectors. With red coefficients 1 to 9 this gives (4, 2, 3, 1 - 7 =
    // -6), then (5, 6, 21, 8).
    for (int c = 0; c < 3; ++c)
        packed.push_back(Vector4f(L(c, 3), L(c, 1), L(c, 2), L(c, 0) - L(c, 6)));
    for (int c = 0; c < 3; ++c)
        packed.push_back(Vector4f(L(c, 4), L(c, 5), 3.0f * L(c, 6), L(c, 7)));
    // The last coefficient of each channel is gathered into one shared vector, with 1 filling the
    // fourth place.
    packed.push_back(Vector4f(L(0, 8), L(1, 8), L(2, 8), 1.0f));
    return packed;
}
} // namespace

TEST_F(DeferredLoopTest, AProbeLitRendererDrawsWithTheProbeSHOnEveryPath)
{
    // One probe cell around the object: four probes with coefficients of
    // their own, the object's bounds centre at weight 1/4 from each.
    LightmapSettings* lightmaps = Produce<LightmapSettings>();
    SetManagerInTable(kLightmapSettingsSlot, lightmaps);
    LightProbes* probes = LightProbes::Create();
    Track(probes);
    lightmaps->m_LightProbes = PPtr<Object>(probes->GetInstanceID());
    // The object will stand at (0, 0, -3), which is (1, 1, 1) away from this corner. The other
    // three probes lie 4 units along each axis, so the point lies well inside the cell.
    const Vector3f corner(-1, -1, -4);
    probes->m_Positions = {corner + Vector3f(4, 0, 0), corner + Vector3f(0, 4, 0), corner + Vector3f(0, 0, 4), corner};
    ProbeTetrahedron cell = {};
    // The order of the indices matters: the matrix works on the offset from the last probe, the
    // corner. It turns (1, 1, 1) into 0.25 for each of the first three, and the fourth weight is
    // the remainder, 1 - 0.75 = 0.25.
    const int indices[4] = {0, 1, 2, 3};
    std::copy(indices, indices + 4, cell.indices);
    const float matrix[9] = {0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 0.25f};
    std::copy(matrix, matrix + 9, cell.matrix);
    probes->m_Tetrahedra = {cell};
    probes->m_BakedCoefficients.resize(4);
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 27; ++k)
        {
            // Every probe and coefficient gets a value of its own, so a mixed-up index changes the
            // result. With weights of a quarter the sum is 0.25 * (1 + 2 + 3 + 4) * 0.01 * (k +
            // 1), which is 0.025 for the first coefficient and 0.05 for the second.
            probes->m_BakedCoefficients[size_t(p)].sh[k] = 0.01f * float((p + 1) * (k + 1));
            expected.sh[k] += 0.25f * probes->m_BakedCoefficients[size_t(p)].sh[k];
        }
    // The conversion is applied to the blended result and not to the single probes, and the
    // expected values have to follow that order.
    if (GetActiveColorSpace() != 1)
        expected.LinearToGammaSpace();
    // An ambient of its own, which the probes replace.
    RenderSettings* settings = Produce<RenderSettings>();
    settings->ResetToDefaults();
    SetManagerInTable(kRenderSettingsSlot, settings);
    float ambient[27];
    settings->GetAmbientProbe(ambient);
    // If the ambient happened to equal the probe result, the comparison below could not tell which
    // of the two was used, so the test stops here.
    ASSERT_NE(PackedSH(ambient), PackedSH(expected.sh));

    // Passes for the forward base, vertex-lit and deferred drawing; and a
    // vertex-lit pass alone, which the forward path draws as its fallback.
    Material* material = MakeMaterial(MakeShader(
        "Shader \"T/AllPaths\" { SubShader { " + PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") +
        PassWith("Tags { \"LightMode\"=\"Vertex\" }") + PassWith("Tags { \"LightMode\"=\"Deferred\" }") + " } }"));
    Material* vertexOnly = MakeMaterial(
        MakeShader("Shader \"T/VertexOnly\" { SubShader { " + PassWith("Tags { \"LightMode\"=\"Vertex\" }") + " } }"));
    // The forward path appears twice, because its base pass and its vertex-lit fallback are
    // separate ways to draw an object and each has to set up the probe values.
    const struct
    {
        int path;
        Material* material;
    } cases[] = {{Camera::kRenderPathForward, material},
                 {Camera::kRenderPathForward, vertexOnly},
                 {Camera::kRenderPathVertexLit, material},
                 {Camera::kRenderPathDeferred, material}};
    for (const auto& c : cases)
    {
        const int path = c.path;
        SCOPED_TRACE(std::to_string(path) + " " + c.material->GetShader()->GetName());
        Camera& camera = MakeDeferredCamera(path);
        // The renderer lives on the stack and is declared before the cull results that refer to
        // it, so it is destroyed after them. It starts every case with an empty record.
        SHRecordingRenderer renderer(draws, "lit");
        renderer.materials.push_back(PPtr<Material>(c.material->GetInstanceID()));
        renderer.SetLightProbeUsage(1);
        CullResults results;
        AddNode(results, renderer, Vector3f(0, 0, -3));
        Render(camera, results, path);
        // Without this the loop below would check nothing and pass when the object was never
        // drawn.
        ASSERT_FALSE(renderer.drawnWith.empty());
        for (const std::vector<Vector4f>& sh : renderer.drawnWith)
            EXPECT_EQ(sh, PackedSH(expected.sh));
        // The renderer also remembers the cell it was found in, and the only cell has index 0.
        EXPECT_EQ(renderer.GetLightProbeCellIndex(), 0);
        camera.GetRenderLoop().ReleaseBuiltinTargets();
    }
    // Takes both settings objects out of the manager table, so later tests do not pick up this
    // ambient or these probes.
    SetManagerInTable(kRenderSettingsSlot, nullptr);
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
}
