/*
 * Exercises three parts of the device layer: the capability record, render plugin events and the
 * shader warm-up triangle. The capability tests fill in a GraphicsCaps by hand, run the adjusting
 * or checking function on it and compare the flags or the message text. The plugin and warm-up
 * tests go through a ScopedRecordingDevice, whose counters and call lists show what the code asked
 * of the device. Registered plugins outlive a single call, so the plugin test clears the registry
 * at both ends.
 */
#include "GfxTestHelpers.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderPlugins.h"

TEST(GraphicsCaps, ConstructorDefaults)
{
    GraphicsCaps caps;
    EXPECT_EQ(caps.shaderCapsLevel, 20);
    EXPECT_EQ(caps.requiredVertexChannels, 4u);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxCombinedTextureUnits, 8);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxMRTs, 1);
    EXPECT_TRUE(caps.hasNativeShadowMapsAlt);
    EXPECT_TRUE(caps.isDesktopGL);
    EXPECT_FALSE(caps.hasRenderTextures);
    EXPECT_TRUE(caps.rendererString.empty());
    // Formats 0 to 21 start as supported and 22 upwards as unsupported, so a format inserted
    // before index 22 shifts this boundary.
    for (int i = 0; i < kTextureFormatCount; ++i)
        EXPECT_EQ(caps.supportsTextureFormat[i], i <= 21) << i;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        EXPECT_EQ(caps.supportsRenderTextureFormat[i], i == 7 || i == 9) << i;
        EXPECT_FALSE(caps.supportsRandomWriteFormat[i]);
    }
    EXPECT_EQ(caps.reservedTable[0], 0xFF);
    EXPECT_EQ(caps.reservedTable[187], 0xFF);
    EXPECT_EQ(caps.gles.deviceLevel, 0);
    EXPECT_EQ(caps.gles.maxSamples, 1);
}

TEST(GraphicsCaps, DeferredLightingNeedsLevelTexturesAndMemory)
{
    // Start from a record in which everything except level and memory already allows deferred
    // lighting, so those two alone decide the rows below.
    GraphicsCaps caps;
    caps.hasRenderTextures = true;
    caps.supportsRenderTextureFormat[kRenderTextureFormatDepth] = true;
    caps.hasDepthStencilTextures = true;
    caps.hasPackedDepthStencilAlt = true;
    caps.hasDeferredShading = true;

    // 449 and 450 sit on either side of the memory limit. A memory size of 0 passes although it is
    // below 450, so it must not be treated as a small card.
    const struct { int level; int memory; bool expected; } cases[] = {
        {25, 4096, false}, {30, 449, false}, {30, 450, true}, {30, 0, true}, {50, 4096, true},
    };
    // The same record is adjusted again for each row, so the result must be computed afresh and
    // not carried over from the row before.
    for (const auto& c : cases)
    {
        caps.shaderCapsLevel = c.level;
        AdjustGraphicsCaps(caps, c.memory);
        EXPECT_EQ(caps.hasDeferredLighting, c.expected) << c.level << " " << c.memory;
        EXPECT_FALSE(caps.hasDeferredShading);
    }
    // Level 30 with 4096 passed on its own terms above, and the last row left the flag true. Only
    // the missing packed depth-stencil support can turn it false here.
    caps.shaderCapsLevel = 30;
    caps.hasPackedDepthStencilAlt = false;
    AdjustGraphicsCaps(caps, 4096);
    EXPECT_FALSE(caps.hasDeferredLighting);
}

TEST(GraphicsCaps, RequirementMessages)
{
    ScopedRecordingDevice device;
    GraphicsCaps caps;
    caps.rendererString = "TestGPU";
    // The level selects the version that is demanded: under the ES 3 renderer, level 2 asks for
    // 3.0, level 3 for 3.1, and level 5 accepts 3.1. Major and minor are compared as a pair, so
    // 2.9 fails against 3.0. Version 0.0 gets its own wording without a number, and an empty
    // string means the requirements are met.
    const struct { GfxDeviceRenderer renderer; int level, major, minor; const char* message; } cases[] = {
        {kGfxRendererOpenGLES3x, 2, 3, 0, ""},
        {kGfxRendererOpenGLES3x, 2, 2, 9, "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 2.9"},
        {kGfxRendererOpenGLES3x, 2, 0, 0, "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES20, 1, 2, 0, ""},
        {kGfxRendererOpenGLES20, 1, 1, 9, "OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLES3x, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 5, 3, 1, ""},
        {kGfxRendererOpenGLCore, 7, 3, 1, "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 7, 3, 2, ""},
        {kGfxRendererMetal, 0, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        // The check takes only the caps, so the renderer has to be set on the current device
        // before the call.
        device->SetRendererForTest(c.renderer);
        caps.gles.deviceLevel = c.level;
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        EXPECT_EQ(CheckGraphicsRequirements(caps), c.message) << c.renderer << " level " << c.level;
    }
}

namespace
{
// Plugin callbacks are plain functions that receive just an event id, so they reach the test's
// state through these globals.
std::vector<std::string> gPluginEvents;
RecordingGfxDevice* gPluginDevice = nullptr;

void PluginA(int id)
{
    // The invalidate count is read during the callback, which records how much state the device
    // had already invalidated when the plugin ran.
    gPluginEvents.push_back("A" + std::to_string(id) + " after " + std::to_string(gPluginDevice->invalidateCount));
}
void PluginB(int id) { gPluginEvents.push_back("B" + std::to_string(id)); }
int Definitions(void** out)
{
    // Static, because the caller still holds the pointer after the function has returned.
    static int table[3];
    *out = table;
    return 3;
}
}  // namespace

TEST(RenderPlugins, EventsRunBetweenBeginAndEndOnTheRenderingDevice)
{
    InitializeMemoryLabelIDs();
    RenderPlugins::Clear();
    InsertPluginEvent(1);   // no device, no plugins: nothing

    ScopedRecordingDevice device;
    gPluginDevice = device.device;
    gPluginEvents.clear();
    device->InsertPluginEvent(5);
    // With no plugin registered the event leaves the device's state alone, so nothing is
    // invalidated.
    EXPECT_EQ(device->invalidateCount, 0);

    RenderPluginEntry a;
    a.eventCallback = &PluginA;
    RenderPluginEntry none;   // no callbacks at all
    RenderPluginEntry b;
    b.eventCallback = &PluginB;
    b.effectDefinitionsCallback = &Definitions;
    RenderPlugins::Register(a);
    RenderPlugins::Register(none);
    RenderPlugins::Register(b);
    EXPECT_EQ(RenderPlugins::GetCount(), 3);

    device->InsertPluginEvent(7);
    // Callbacks run in registration order, and the entry without callbacks is passed over. "after
    // 1" means one invalidation came before the first plugin; the other three of the final 4 come
    // after it has recorded its event.
    const std::vector<std::string> expected = {"A7 after 1", "B7"};
    EXPECT_EQ(gPluginEvents, expected);
    EXPECT_EQ(device->invalidateCount, 4);

    void* definitions = nullptr;
    EXPECT_EQ(RenderPlugins::InvokeCallback(2, &definitions), 3);
    EXPECT_NE(definitions, nullptr);
    // Entry 0 exists but has no definitions callback, while 3 and -1 are outside the three
    // entries. Both situations return 0.
    EXPECT_EQ(RenderPlugins::InvokeCallback(0, &definitions), 0);
    EXPECT_EQ(RenderPlugins::InvokeCallback(3, &definitions), 0);
    EXPECT_EQ(RenderPlugins::InvokeCallback(-1, &definitions), 0);
    RenderPlugins::Clear();
    EXPECT_EQ(RenderPlugins::GetCount(), 0);
}

TEST(ShaderWarmup, WarmupTriangleIsAZeroedStripChunk)
{
    EXPECT_EQ(CreateWarmupTriangle(), nullptr);   // no device
    {
        // The inner scope ends this device before the recording device below is created.
        ScopedRecordingDevice device(kGfxRendererNull);
        EXPECT_EQ(CreateWarmupTriangle(), nullptr);
        EXPECT_EQ(device->dynamicVBOsCreated, 0);
    }
    ScopedRecordingDevice device;
    DynamicVBO* vbo = CreateWarmupTriangle();
    ASSERT_NE(vbo, nullptr);
    ASSERT_EQ(vbo, device->lastDynamicVBO);
    // Three vertices of 60 bytes give the 180 bytes checked below. The chunk is released with the
    // full vertex count of 3.
    const std::vector<std::string> calls = {"GetChunk 60 3 0 1", "ReleaseChunk 3 0"};
    EXPECT_EQ(device->lastDynamicVBO->calls, calls);
    ASSERT_EQ(device->lastDynamicVBO->vertices.size(), 180u);
    for (uint8_t byte : device->lastDynamicVBO->vertices)
        EXPECT_EQ(byte, 0);

    // A refused chunk request has to come back as null, not as a buffer without valid contents.
    device->lastDynamicVBO->failRequests = true;
    EXPECT_EQ(CreateWarmupTriangle(), nullptr);
}
