// The GI albedo render on the device: a quad whose material's shader has a
// "META" pass of a known colour is drawn into the albedo target; the texels
// it covers hold that colour, the others stay empty, and the post-processed
// albedo arrives at half the size. The default diffuse shader's own meta
// pass, and the default material for materials without one.
#include "LitSceneSupport.h"
#include "ShaderFileSupport.h"
#include "tests/render/lighting/gi/GIFileTestSupport.h"
#include "TextureDrawTest.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "platform/enlighten/GeoCore.h"
#include "render/camera/RenderBufferManager.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "render/lighting/gi/GIFiles.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include "scene/ManagerContext.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/gi/GIAlbedo.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/LineRenderer.h"
#include "render/mesh/Renderer.h"
#include "core/log/LogOutput.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/textures/Image.h"
#include "render/textures/Texture2D.h"
#include "render/textures/TextureFormat.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "tests/render/camera/CameraTestSupport.h"
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace gimetapasstest
{
using Quarn::Material;

const char* const kMetaShader =
    "Shader \"Test/Meta\" { SubShader {\n"
    " Pass { Tags { \"LightMode\"=\"Meta\" }\n"
    "  Program \"vp\" { SubProgram \"gles3 \" {\n"
    "\"!!GLES3\n#version 300 es\n#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\nin highp vec4 _glesVertex;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\nprecision mediump float;\n"
    "out lowp vec4 _glesFragData;\nvoid main() { _glesFragData = vec4(0.8, 0.4, 0.2, 1.0); }\n#endif\n\"\n"
    "  } }\n"
    "  Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n"
    " } } }\n";

// A runtime manager that is the module's current one while it lives; the
// module's own manager, when there is one, is put back after.
struct CurrentRuntimeManager
{
    EnlightenRuntimeManager runtime{2};
    EnlightenRuntimeManager* previous = GetEnlightenRuntimeManager();
    CurrentRuntimeManager() { SetEnlightenRuntimeManager(&runtime); }
    ~CurrentRuntimeManager()
    {
        runtime.Clear();
        SetEnlightenRuntimeManager(previous);
    }
};

class GIMetaPassDrawTest : public EngineObjectsOnGLESTest
{
protected:
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            for (Quarn::GameObject* gameObject : m_GameObjects)
                DestroyObjectWithChecks(gameObject, true);
            m_GameObjects.clear();
            if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
                buffers->Cleanup();
            DestroyRenderBufferManager();
        }
        if (m_GeoAllocatorSet)
            Geo::SetMemoryAllocator(nullptr);
        EngineObjectsOnGLESTest::TearDown();
    }
    void StartDevice()
    {
        StartCameraClasses();
        CreateDevice(kGfxLevelES3);
        if (GetRenderBufferManagerPtr() == nullptr)
            CreateRenderBufferManager();
    }
    // The device, the memory file system the GI folders are written to and
    // the GI kit's allocator, which the tear-down takes back.
    void StartDeviceOnMemoryFiles()
    {
        StartDevice();
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
        GetFileSystem()->MountMemoryFileSystem();
        Geo::SetMemoryAllocator(&m_GeoAllocator);
        m_GeoAllocatorSet = true;
    }
    // A material of the test shader, whose meta pass gives (0.8, 0.4, 0.2).
    Material* MakeMetaMaterial()
    {
        Shader* shader = Produce<Shader>();
        shader->SetScriptText(kMetaShader);
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        return material;
    }
    // A game object drawing the quad, with the renderer's default slots.
    MeshRenderer& AddQuadRenderer(const char* name, Mesh& quad)
    {
        Quarn::GameObject& gameObject =
            CreateGameObjectWithComponents(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_GameObjects.push_back(&gameObject);
        gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(quad.GetInstanceID()));
        return *gameObject.QueryComponent<MeshRenderer>();
    }
    // A system of 2 x 2 output texels and a 64 x 32 albedo (its core, normal
    // texture and chart map) written into the GI folder, and mapped to the
    // renderer in new lightmap settings, alone in an atlas of 8; the settings'
    // scene mapping.
    EnlightenSceneMapping& WriteAndMapSystem(const std::string& folder, const Hash128& guid, const Hash128& data, int renderer,
                           const Hash128& atlasHash)
    {
        auto write = [&](const char* extension, auto writer) {
            ASSERT_TRUE(gitest::WriteGIFile(folder, data, extension, writer));
        };
        Enlighten::RadSystemCore core;
        std::memset(static_cast<void*>(&core), 0, sizeof core);
        std::memcpy(core.m_Header, guid.hashData.bytes, 16);
        const int32_t fields[6] = {8, int32_t(Enlighten::kCoreSignature), 2, 2, 64, 32};
        std::memcpy(core.m_Header + 16, fields, sizeof fields);
        std::vector<float> texels;
        for (int i = 0; i < 4; ++i)
            texels.insert(texels.end(), {0, 0, 0, 0, 1, 0});
        core.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(texels.size() * 4), texels.data()};
        write("rsc.neo", [&](Geo::IGeoStream& s) {
            Enlighten::WriteDataFile(s, Enlighten::kDataKindRadSystemCore, core.m_Header, core.kHeaderSize,
                                     core.m_Blocks, core.kBlockCount);
        });
        const int32_t normals[6] = {2, 2, 0, 0, 0, 0};
        write("rnt", [&](Geo::IGeoStream& s) { s.Write(normals, 4, 6); });
        const int32_t chart[2] = {0, 0};
        write("ecm", [&](Geo::IGeoStream& s) { s.Write(chart, 4, 2); });

        LightmapSettings* settings = Produce<LightmapSettings>();
        settings->ResetToDefaults();
        SetManagerInTable(kLightmapSettingsSlot, settings);
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(renderer);
        record.systemId = 0;
        mapping.m_Renderers.push_back(record);
        EnlightenSystemInformation system;
        system.rendererSize = 1;
        system.atlasIndex = 0;
        system.inputSystemHash = guid;
        system.radiositySystemHash = data;
        mapping.m_Systems.push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 8;
        atlas.atlasHash = atlasHash;
        mapping.m_SystemAtlases.push_back(atlas);
        mapping.BuildRendererLookup();
        return mapping;
    }
    std::vector<Quarn::GameObject*> m_GameObjects;
    Geo::AnsiAllocator m_GeoAllocator;
    bool m_GeoAllocatorSet = false;
};

TEST_F(GIMetaPassDrawTest, TheCoveredTexelsHoldTheMetaPassColour)
{
    if (IsSkipped())
        return;
    StartDevice();
    Material* material = MakeMetaMaterial();
    ASSERT_TRUE(material->GetShader()->IsSupported());
    ASSERT_EQ(FindMetaPass(material), 0);
    Mesh* quad = Produce<Mesh>();
    FillLitSceneQuad(*quad);
    MeshRenderer& renderer = AddQuadRenderer("Quad", *quad);
    renderer.SetMaterialCount(1);
    renderer.SetMaterialID(0, material->GetInstanceID());
    UpdateAllRenderers();
    ASSERT_NE(renderer.GetCachedMesh(), nullptr);

    // The quad spans (-0.4, 0.4) in x and y: in the unit square of the
    // albedo target it covers the lower left 0.4 x 0.4.
    const std::vector<GIRendererRecord> records = {
        GIRendererRecord{renderer.GetInstanceID(), Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)}};
    const int size = 16;
    Image image(size, size, kTexFormatARGB32);
    ASSERT_TRUE(RenderGIMetaPass(0, size, size, records, kGIRenderAlbedo, image));
    const uint8_t* covered = image.GetRowPtr(2) + 2 * 4;
    EXPECT_NEAR(covered[0], 204, 2);
    EXPECT_NEAR(covered[1], 102, 2);
    EXPECT_NEAR(covered[2], 51, 2);
    EXPECT_EQ(covered[3], 255);
    const uint8_t* empty = image.GetRowPtr(12) + 12 * 4;
    EXPECT_EQ(empty[3], 0);

    // Albedo at 16 x 16, delivered at 8 x 8; a renderer that is not listed
    // draws nothing.
    std::vector<uint8_t> albedo(8 * 8 * 4, 0xEE);
    ASSERT_TRUE(RenderGIAlbedo(size, size, records, albedo.data(), 1, 1, kGIRenderAlbedo, true, nullptr));
    EXPECT_NEAR(albedo[(1 * 8 + 1) * 4], 204, 2);
    EXPECT_EQ(albedo[(1 * 8 + 1) * 4 + 3], 255);
    EXPECT_EQ(albedo[(7 * 8 + 7) * 4 + 3], 0);
    ASSERT_TRUE(RenderGIAlbedo(size, size, {}, albedo.data(), 1, 1, kGIRenderAlbedo, true, nullptr));
    EXPECT_EQ(albedo[(1 * 8 + 1) * 4 + 3], 0);
    // Emission draws only materials the filter passes: this one has no
    // emissive flags.
    ASSERT_TRUE(RenderGIEmission(size, size, records, albedo.data(), 1, 1, kGIRenderRealtimeEmission, true, nullptr));
    EXPECT_EQ(albedo[(1 * 8 + 1) * 4 + 3], 0);
}

// The default diffuse shader's meta pass: the quad is placed by its texture
// coordinates (0.1 to 0.9) and quarn_DynamicLightmapST (half size, offset
// 0.25), not by its positions, and its covered texels of the albedo buffer
// hold the texture times the colour, raised to 1 / the albedo boost and kept
// at or below 0.97.
TEST_F(GIMetaPassDrawTest, ADiffuseMaterialsMetaPassGivesItsTextureTimesColourAtItsLightmapPlace)
{
    if (IsSkipped())
        return;
    StartDevice();
    LightmapSettings* settings = Produce<LightmapSettings>();
    settings->ResetToDefaults();
    SetManagerInTable(kLightmapSettingsSlot, settings);
    Shader* shader = Produce<Shader>();
    shader->SetScriptText(ReadShaderFile("Diffuse.shader"));
    ASSERT_TRUE(shader->IsSupported());
    Mesh* quad = Produce<Mesh>();
    FillLitSceneQuad(*quad);
    MeshRenderer& renderer = AddQuadRenderer("Quad", *quad);
    const std::vector<GIRendererRecord> records = {
        GIRendererRecord{renderer.GetInstanceID(), Vector4f(0.5f, 0.5f, 0.25f, 0.25f), Vector4f(1, 1, 0, 0)}};

    struct Case
    {
        float color[3];
        uint8_t texel;
        float boost;
    } cases[] = {
        {{0.8f, 0.6f, 0.4f}, 255, 1.0f},   // the colour itself
        {{1.0f, 0.5f, 0.25f}, 128, 1.0f},  // colour times texture
        {{1.0f, 1.0f, 0.25f}, 64, 2.0f},   // the square root for a boost of 2
        {{1.0f, 1.0f, 1.0f}, 255, 1.0f},   // white is kept at 0.97
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.color[0] + c.color[1] * 10 + c.boost * 100 + c.texel);
        settings->m_GISettings.m_AlbedoBoost = c.boost;
        Texture2D* texture = Produce<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
        std::memset(texture->GetTexData()->GetData(), c.texel, 2 * 2 * 4);
        texture->UploadTexture(true);
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        material->SetColor(Property("_Color"), Quarn::QuarnSavedColor{c.color[0], c.color[1], c.color[2], 1.0f});
        material->SetTexture(Property("_MainTex"), texture);
        renderer.SetMaterialCount(1);
        renderer.SetMaterialID(0, material->GetInstanceID());
        UpdateAllRenderers();
        ASSERT_GE(FindMetaPass(material), 0);

        // Rendered at 16 x 16, the quad covers texels 5 to 10 each way;
        // delivered at 8 x 8, texels 3 and 4 are inside it, 0 is outside.
        std::vector<uint8_t> albedo(8 * 8 * 4, 0xEE);
        ASSERT_TRUE(RenderGIAlbedo(16, 16, records, albedo.data(), 1, 1, kGIRenderAlbedo, true, nullptr));
        for (int texel : {3 * 8 + 3, 4 * 8 + 4, 3 * 8 + 4})
        {
            const uint8_t* covered = &albedo[size_t(texel) * 4];
            for (int channel = 0; channel < 3; ++channel)
            {
                const float value = std::min(0.97f, std::pow(c.color[channel] * float(c.texel) / 255.0f, 1.0f / c.boost));
                EXPECT_NEAR(covered[channel], value * 255.0f, 2.0f) << "texel " << texel << " channel " << channel;
            }
            EXPECT_EQ(covered[3], 255);
        }
        EXPECT_EQ(albedo[3], 0);
        EXPECT_EQ(albedo[(7 * 8 + 7) * 4 + 3], 0);
    }
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
}

std::string s_ConsoleText;
int KeepConsoleText(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    s_ConsoleText += text;
    return 0;
}

// A material without a meta pass, and a material slot that names nothing,
// are drawn with the default material: the "Standard" shader's material,
// whose meta pass gives its colour. When the default material's shader has
// no meta pass either (here: it is gone), the console says so and nothing is
// drawn.
TEST_F(GIMetaPassDrawTest, MaterialsWithoutAMetaPassDrawWithTheDefaultMaterial)
{
    if (IsSkipped())
        return;
    StartDevice();
    ScriptMapper* mapper = Produce<ScriptMapper>();
    SetManagerInTable(kScriptMapperSlot, mapper);
    std::string standardText = kMetaShader;
    standardText.replace(standardText.find("Test/Meta"), 9, "Standard");
    Shader* standard = Produce<Shader>();
    standard->SetScriptText(standardText);
    ASSERT_TRUE(standard->IsSupported());
    mapper->GetShaders().Add(PPtr<Shader>(standard), "Standard");
    Shader* unlit = Produce<Shader>();
    unlit->SetScriptText(ReadShaderFile("Unlit-Texture.shader"));
    ASSERT_TRUE(unlit->IsSupported());
    Material* plain = Material::CreateMaterial(unlit, 0);
    m_Objects.push_back(plain);
    ASSERT_EQ(FindMetaPass(plain), -1);
    Mesh* quad = Produce<Mesh>();
    FillLitSceneQuad(*quad);
    MeshRenderer& renderer = AddQuadRenderer("Quad", *quad);
    UpdateAllRenderers();
    const std::vector<GIRendererRecord> records = {
        GIRendererRecord{renderer.GetInstanceID(), Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)}};
    const int size = 16;
    Image image(size, size, kTexFormatARGB32);
    SetConsoleOutputHook(KeepConsoleText);
    for (int slot : {0, 1})
    {
        SCOPED_TRACE(slot == 0 ? "a material without a meta pass" : "a slot that names no material");
        s_ConsoleText.clear();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialID(0, slot == 0 ? plain->GetInstanceID() : 0);
        ASSERT_TRUE(RenderGIMetaPass(0, size, size, records, kGIRenderAlbedo, image));
        const uint8_t* covered = image.GetRowPtr(2) + 2 * 4;
        EXPECT_NEAR(covered[0], 204, 2);
        EXPECT_NEAR(covered[1], 102, 2);
        EXPECT_NEAR(covered[2], 51, 2);
        EXPECT_EQ(covered[3], 255);
        EXPECT_EQ(image.GetRowPtr(12)[12 * 4 + 3], 0);
        EXPECT_EQ(s_ConsoleText, "");
    }
    Material* made = Material::GetStandardMaterial();
    ASSERT_NE(made, nullptr);
    m_Objects.push_back(made);
    EXPECT_EQ(made->GetShader(), standard);

    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), standard));
    DestroySingleObject(standard);
    s_ConsoleText.clear();
    renderer.SetMaterialID(0, plain->GetInstanceID());
    ASSERT_TRUE(RenderGIMetaPass(0, size, size, records, kGIRenderAlbedo, image));
    EXPECT_EQ(image.GetRowPtr(2)[2 * 4 + 3], 0);
    EXPECT_NE(s_ConsoleText.find("GI: material does not have Meta pass, and could not find default material. Object "
                                 "will not be affecting GI.\n"),
              std::string::npos)
        << s_ConsoleText;
    SetConsoleOutputHook(nullptr);
    SetManagerInTable(kScriptMapperSlot, nullptr);
}

// A system of the scene whose albedo texture is 64 x 32, with the quad as its
// renderer: the scene load renders it at 128 x 64 and delivers 64 x 32 texels
// into the system's albedo buffer, and queues the upload; without emission
// the emission buffer is all zero.
TEST_F(GIMetaPassDrawTest, ASceneLoadRendersTheSystemsAlbedoAtTwiceItsSize)
{
    if (IsSkipped())
        return;
    StartDeviceOnMemoryFiles();
    Material* material = MakeMetaMaterial();
    Mesh* quad = Produce<Mesh>();
    FillLitSceneQuad(*quad);
    MeshRenderer& renderer = AddQuadRenderer("Quad", *quad);
    renderer.SetMaterialCount(1);
    renderer.SetMaterialID(0, material->GetInstanceID());
    UpdateAllRenderers();

    const std::string folder = "mem:/GI/Albedo";
    const Hash128 guid(0x51, 1), data(0x3f, 1);
    WriteAndMapSystem(folder, guid, data, renderer.GetInstanceID(), Hash128(0xA7, 0));
    {
        CurrentRuntimeManager current;
        EnlightenRuntimeManager& runtime = current.runtime;
        runtime.LoadSceneGIData(folder, nullptr);
        RadiosityData* loaded = runtime.GetDataStore().FindSystemData(data);
        ASSERT_NE(loaded, nullptr);
        const uint8_t* albedo = loaded->GetAlbedoTextureData();
        ASSERT_NE(albedo, nullptr);
        // The quad covers the lower left 0.4 of the unit square: texels up to
        // about 25 x 12 of 64 x 32.
        const uint8_t* covered = albedo + (5 * 64 + 5) * 4;
        EXPECT_NEAR(covered[0], 204, 2);
        EXPECT_NEAR(covered[1], 102, 2);
        EXPECT_EQ(covered[3], 255);
        EXPECT_EQ(albedo[(30 * 64 + 60) * 4 + 3], 0);
        EXPECT_FALSE(runtime.GetPendingAlbedoUploads().empty());
        // The same scene again: nothing is reloaded, the albedo is rendered
        // and queued again.
        runtime.Update();
        EXPECT_TRUE(runtime.GetPendingAlbedoUploads().empty());
        runtime.LoadSceneGIData(folder, nullptr);
        EXPECT_EQ(runtime.GetDataStore().FindSystemData(data), loaded);
        EXPECT_EQ(runtime.GetPendingAlbedoUploads().size(), 1u);
        ASSERT_TRUE(runtime.RenderSystemAlbedoAndEmission(guid, false, false));
        const uint8_t* emission = loaded->GetEmissiveTextureData();
        EXPECT_EQ(std::count(emission, emission + 64 * 32 * 4, uint8_t(0)), 64 * 32 * 4);
    }
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
}
// The emission of a loaded system follows its materials' lightmap flags and
// the baked-lightmaps switch (baked emissive materials count only while baked
// lightmaps are off; flag 4 never counts), and a renderer without materials
// or one that is not a mesh renderer draws nothing into albedo or emission.
TEST_F(GIMetaPassDrawTest, TheSystemsEmissionFollowsTheLightmapFlagsAndTheBakedSwitch)
{
    if (IsSkipped())
        return;
    StartDeviceOnMemoryFiles();
    Material* material = MakeMetaMaterial();
    Mesh* quad = Produce<Mesh>();
    FillLitSceneQuad(*quad);
    auto quadRenderer = [&](const char* name, Material* with) -> MeshRenderer& {
        MeshRenderer& renderer = AddQuadRenderer(name, *quad);
        // A new renderer has one empty slot; without a material it has none.
        renderer.SetMaterialCount(with != nullptr ? 1 : 0);
        if (with != nullptr)
            renderer.SetMaterialID(0, with->GetInstanceID());
        return renderer;
    };
    MeshRenderer& lit = quadRenderer("Quad", material);
    MeshRenderer& bare = quadRenderer("Bare", nullptr);
    // A slot whose material does not resolve draws with the "Standard"
    // material, here a Meta pass of another colour.
    MeshRenderer& unresolved = quadRenderer("Unresolved", nullptr);
    unresolved.SetMaterialCount(1);
    unresolved.SetMaterialID(0, quad->GetInstanceID());
    ScriptMapper* mapper = Produce<ScriptMapper>();
    SetManagerInTable(kScriptMapperSlot, mapper);
    std::string standardText = kMetaShader;
    standardText.replace(standardText.find("Test/Meta"), 9, "Standard");
    standardText.replace(standardText.find("0.8, 0.4, 0.2"), 13, "0.2, 0.8, 0.2");
    Shader* standard = Produce<Shader>();
    standard->SetScriptText(standardText);
    mapper->GetShaders().Add(PPtr<Shader>(standard), "Standard");
    mapper->GetShaders().RebuildNameIndex();
    Quarn::GameObject& lineObject = CreateGameObjectWithComponents("Line", "Transform", "LineRenderer", nullptr);
    m_GameObjects.push_back(&lineObject);
    LineRenderer& line = *lineObject.QueryComponent<LineRenderer>();
    line.SetMaterialCount(1);
    line.SetMaterialID(0, material->GetInstanceID());
    UpdateAllRenderers();

    // The scene "mem:/Emission.scene" keeps its GI data in "mem:/GI/Emission".
    const std::string folder = "mem:/GI/Emission";
    const Hash128 guid(0x52, 1), data(0x3e, 1);
    EnlightenSceneMapping& mapping = WriteAndMapSystem(folder, guid, data, lit.GetInstanceID(), Hash128(0xA7, 1));
    {
        CurrentRuntimeManager current;
        EnlightenRuntimeManager& runtime = current.runtime;
        runtime.OnSceneLoaded("mem:/Emission.scene");
        RadiosityData* loaded = runtime.GetDataStore().FindSystemData(data);
        ASSERT_NE(loaded, nullptr);
        const uint8_t* albedo = loaded->GetAlbedoTextureData();
        const uint8_t* emission = loaded->GetEmissiveTextureData();
        ASSERT_TRUE(albedo != nullptr && emission != nullptr);
        const size_t covered = (5 * 64 + 5) * 4;
        const size_t bytes = 64 * 32 * 4;

        struct Case
        {
            uint32_t lightmapFlags;
            bool bakedLightmaps;
            bool emits;
        };
        const Case cases[] = {
            {1, true, true},   {1, false, true},   {2, true, false}, {2, false, true}, {3, true, true},
            {5, false, false}, {6, false, false}, {4, false, false}, {0, false, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "flags " << c.lightmapFlags << ", baked " << c.bakedLightmaps);
            material->SetLightmapFlags(c.lightmapFlags);
            GetGISettings()->m_EnableBakedLightmaps = c.bakedLightmaps;
            ASSERT_TRUE(runtime.RenderSystemAlbedo(guid));
            EXPECT_EQ(albedo[covered + 3], 255);
            EXPECT_EQ(emission[covered + 3], c.emits ? 255 : 0);
            if (c.emits)
                EXPECT_NEAR(emission[covered], 204, 2);
            else
                EXPECT_EQ(std::count(emission, emission + bytes, uint8_t(0)), std::ptrdiff_t(bytes));
        }

        // The mesh renderer without materials and the line renderer with the
        // emissive material leave both buffers empty, while an unresolved
        // material slot draws the "Standard" material's albedo.
        material->SetLightmapFlags(1);
        GetGISettings()->m_EnableBakedLightmaps = false;
        mapping.m_Renderers[0].renderer = PPtr<Object>(unresolved.GetInstanceID());
        mapping.BuildRendererLookup();
        ASSERT_TRUE(runtime.RenderSystemAlbedo(guid));
        EXPECT_NEAR(albedo[covered], 51, 2);
        EXPECT_NEAR(albedo[covered + 1], 204, 2);
        EXPECT_EQ(albedo[covered + 3], 255);
        for (const Renderer* renderer : {static_cast<const Renderer*>(&bare), static_cast<const Renderer*>(&line)})
        {
            SCOPED_TRACE(renderer->GetName());
            mapping.m_Renderers[0].renderer = PPtr<Object>(renderer->GetInstanceID());
            mapping.BuildRendererLookup();
            ASSERT_TRUE(runtime.RenderSystemAlbedo(guid));
            EXPECT_EQ(std::count(albedo, albedo + bytes, uint8_t(0)), std::ptrdiff_t(bytes));
            EXPECT_EQ(std::count(emission, emission + bytes, uint8_t(0)), std::ptrdiff_t(bytes));
        }
    }
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
    SetManagerInTable(kScriptMapperSlot, nullptr);
}
} // namespace gimetapasstest
