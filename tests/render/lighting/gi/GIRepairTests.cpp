// Scene GI data through the runtime manager: a GI folder in a memory file
// system is loaded on scene load, the repairs bring the kit in step with it,
// and the kit's output reaches the atlas textures and the dynamic lightmaps.
#include "core/log/LogOutput.h"
#include "GIFileTestSupport.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "platform/enlighten/EnlightenTesting.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/ObjectLighting.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/gi/AtlasedSystem.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "render/lighting/gi/GICommands.h"
#include "render/lighting/gi/GIFiles.h"
#include "render/lighting/gi/GISceneManager.h"
#include "render/lighting/gi/HLRTManager.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include "render/textures/Image.h"
#include "render/textures/Texture2D.h"
#include "render/mesh/Renderer.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/PPtr.h"
#include "tests/scene/SceneTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
using namespace Enlighten::Testing;

// The scene path and the folder have to agree: a load derives "GI/Test" beside the scene file from
// "Test.scene", and the helpers write their files there.
const std::string kRepairScene = "mem:/Levels/Test.scene";
const std::string kRepairFolder = "mem:/Levels/GI/Test";

// What WriteSystem puts on disk for one system. The defaults make a complete system that the
// runtime accepts: resolution 8 matches it, while 16 is refused. The output of 4 x 2 gives eight
// texels, small enough to check by hand.
struct SystemFiles
{
    int environmentResolution = 8;
    int outputWidth = 4, outputHeight = 2;
    bool core = true, workspace = true;
};

// Gives each test an empty memory file system, fresh managers and its own runtime manager. A test
// writes files, maps systems in the lightmap settings, loads the scene and then compares the kit's
// worker with the runtime's records. The update manager does not exist until a load or
// EnsureUpdateManager makes it.
class GIRepairTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        CleanupGIModule();
        CreateFileSystem();
        GetFileSystem()->MountMemoryFileSystem();
        // Set before the runtime manager exists, so that the kit's allocations and their release
        // go through the same allocator.
        Geo::SetMemoryAllocator(&m_Allocator);
        CreateGISceneManager();
        m_Lightmap = Produce<LightmapSettings>();
        m_Lightmap->ResetToDefaults();
        SetManagerInTable(kLightmapSettingsSlot, m_Lightmap);
        m_Render = Produce<RenderSettings>();
        m_Render->ResetToDefaults();
        // The flat ambient is the light source the tests rely on. Its sky colour is nonzero, so a
        // solved texel or probe differs from the zero it started with.
        m_Render->m_AmbientMode = kAmbientFlat;
        m_Render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
        SetManagerInTable(kRenderSettingsSlot, m_Render);
        m_Runtime = std::make_unique<EnlightenRuntimeManager>(4);
        SetEnlightenRuntimeManager(m_Runtime.get());
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        // The global pointer is withdrawn before the runtime is destroyed, so nothing can reach a
        // dead manager through it. The runtime goes while the settings managers, the kit's
        // allocator and the file system are still there for its cleanup. A test that has already
        // reset the runtime itself does no harm here.
        SetEnlightenRuntimeManager(nullptr);
        m_Runtime.reset();
        SetManagerInTable(kLightmapSettingsSlot, nullptr);
        SetManagerInTable(kRenderSettingsSlot, nullptr);
        DestroyGISceneManager();
        Geo::SetMemoryAllocator(nullptr);
        DestroyFileSystem();
        SceneTest::TearDown();
    }

    // A failed ASSERT returns from this helper but not from its caller, so the test is marked as
    // failed and still runs on.
    template<class Writer>
    void WriteFile(const Hash128& key, const std::string& extension, Writer writer)
    {
        ASSERT_TRUE(gitest::WriteGIFile(kRepairFolder, key, extension, writer));
    }
    void WriteInts(const Hash128& key, const std::string& extension, std::vector<int32_t> values)
    {
        // The values go out as bare 4-byte integers with no header in front; any size fields are
        // part of the list the caller passes.
        WriteFile(key, extension, [&values](Geo::IGeoStream& s) { s.Write(values.data(), 4, values.size()); });
    }
    // The core's header fields and block 0: every output texel faces +y.
    static void FillHeader(uint8_t* header, const Hash128& guid, int environmentResolution)
    {
        std::memcpy(header, guid.hashData.bytes, 16);
        // The GUID fills bytes 0 to 15, the resolution goes to byte 16 and the signature to byte
        // 20. The fields that depend on the kind of data start at byte 24, which is why the
        // callers write there.
        const int32_t fields[2] = {environmentResolution, int32_t(Enlighten::kCoreSignature)};
        std::memcpy(header + 16, fields, sizeof fields);
    }
    // A system of data hash `data` whose kit GUID is `guid`, with a normal
    // texture of its output size (each texel 0xAABBCC00 + index).
    void WriteSystem(const Hash128& data, const Hash128& guid, const SystemFiles& files = SystemFiles())
    {
        if (files.workspace)
        {
            Enlighten::InputWorkspace workspace;
            // The workspace carries nothing but the GUID; all its other header bytes and blocks
            // stay zero.
            std::memset(static_cast<void*>(&workspace), 0, sizeof workspace);
            std::memcpy(workspace.m_Header, guid.hashData.bytes, 16);
            WriteFile(data, "iws.neo", [&](Geo::IGeoStream& s) { Enlighten::WriteInputWorkspace(s, workspace); });
        }
        if (files.core)
        {
            Enlighten::RadSystemCore core;
            // Zeroed as raw bytes first, so that the blocks not set below are written as empty
            // ones with null data.
            std::memset(static_cast<void*>(&core), 0, sizeof core);
            FillHeader(core.m_Header, guid, files.environmentResolution);
            // The output size is stored twice in a row, in header bytes 24 to 39.
            const int32_t sizes[4] = {files.outputWidth, files.outputHeight, files.outputWidth, files.outputHeight};
            std::memcpy(core.m_Header + 24, sizes, sizeof sizes);
            std::vector<float> texels;
            for (int i = 0; i < files.outputWidth * files.outputHeight; ++i)
                texels.insert(texels.end(), {0, 0, 0, 0, 1, 0});
            // Six floats a texel make 8 * 6 * 4 = 192 bytes for the default 4 x 2. The block just
            // points into texels, so the vector has to live until WriteDataFile returns.
            core.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(texels.size() * 4), texels.data()};
            WriteFile(data, "rsc.neo", [&](Geo::IGeoStream& s) {
                Enlighten::WriteDataFile(s, Enlighten::kDataKindRadSystemCore, core.m_Header, core.kHeaderSize,
                                         core.m_Blocks, core.kBlockCount);
            });
        }
        // Width and height come first, then one pixel a texel: ten integers for 4 x 2, the last of
        // them 0xAABBCC07. The distinct values let a test tell which texel was copied where.
        std::vector<int32_t> normals = {files.outputWidth, files.outputHeight};
        for (int i = 0; i < files.outputWidth * files.outputHeight; ++i)
            normals.push_back(int32_t(0xAABBCC00u + uint32_t(i)));
        WriteInts(data, "rnt", normals);
        // The chart map has twice the output's size in both directions, so 4 x 2 becomes 8 x 4 and
        // four entries a texel. With the two size fields that makes 34 integers, and each entry is
        // 1.
        std::vector<int32_t> chart = {files.outputWidth * 2, files.outputHeight * 2};
        chart.resize(chart.size() + size_t(files.outputWidth * files.outputHeight * 4), 1);
        WriteInts(data, "ecm", chart);
    }
    // A probe set of data hash `hash` whose kit GUID is `guid`, of `count` probes at the origin.
    void WriteProbeSet(const Hash128& hash, const Hash128& guid, int32_t count)
    {
        Enlighten::RadProbeSetCore core;
        std::memset(static_cast<void*>(&core), 0, sizeof core);
        FillHeader(core.m_Header, guid, 8);
        // The probe count is the first field after the common header.
        std::memcpy(core.m_Header + 24, &count, 4);
        std::vector<float> positions(size_t(count) * 3, 0.0f);
        // Three floats a probe, so two probes take 24 bytes. As with the core, the block borrows
        // the vector's memory until the file is written.
        core.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(positions.size() * 4), positions.data()};
        WriteFile(hash, "rpc.neo", [&](Geo::IGeoStream& s) { Enlighten::WriteRadProbeSetCore(s, core); });
    }
    // Light probes made in code, named by the lightmap settings' reference.
    LightProbes* SceneLightProbes(int probeCount, std::vector<ProbeSetIndex> sets)
    {
        // The caller has to destroy the returned object. Its position count matters even though
        // the positions are left unset, because the runtime sizes the probe output by it.
        LightProbes* probes = LightProbes::Create();
        probes->m_Positions.resize(size_t(probeCount));
        probes->m_ProbeSets = std::move(sets);
        m_Lightmap->m_LightProbes = PPtr<Object>(probes->GetInstanceID());
        return probes;
    }
    // One system of the scene mapping in atlas `atlas` (made when new).
    void MapSystem(const Hash128& guid, const Hash128& data, int atlas, int x = 0, int y = 0, int atlasSize = 16)
    {
        EnlightenSceneMapping& mapping = m_Lightmap->GetEnlightenSceneMapping();
        EnlightenSystemInformation system;
        system.atlasIndex = atlas;
        system.atlasOffsetX = x;
        system.atlasOffsetY = y;
        system.inputSystemHash = guid;
        system.radiositySystemHash = data;
        mapping.m_Systems.push_back(system);
        // A record is added when the index is past the end, so atlases must be numbered from 0
        // without gaps: a first call with atlas 2 would put its record at index 0. For an atlas
        // that exists already, atlasSize is ignored.
        if (size_t(atlas) >= mapping.m_SystemAtlases.size())
        {
            EnlightenSystemAtlasInformation record;
            record.atlasSize = atlasSize;
            // AtlasTexture and AtlasRecord build the same hash from the atlas index to find the
            // runtime's record, so the three places must change together.
            record.atlasHash = Hash128(0xA7, uint64_t(atlas));
            // The system was pushed just above, so its index is the size minus one.
            record.firstSystemId = int(mapping.m_Systems.size() - 1);
            mapping.m_SystemAtlases.push_back(record);
        }
    }
    // One engine frame. The flush afterwards makes the queued commands take effect, so a test can
    // read the worker's state at once. Without an update manager there is nothing to flush.
    void Frame()
    {
        GISceneManager::Update();
        if (HLRTManager* manager = m_Runtime->GetUpdateManager())
            manager->FlushCommands();
    }
    // Needs an update manager: call it after a scene load or EnsureUpdateManager, not after Clear
    // alone.
    Enlighten::CpuWorker& Worker() { return *m_Runtime->GetUpdateManager()->GetWorker(); }
    // Lists the systems by the GUID the kit knows them by, not by the data hash that names their
    // files. No update manager counts as no systems.
    std::vector<Hash128> KitSystems()
    {
        std::vector<Hash128> out;
        if (m_Runtime->GetUpdateManager() == nullptr)
            return out;
        for (const ObjectInfo& info : GetSystems(Worker()))
            out.push_back(ToHash128(info.m_Guid));
        return out;
    }
    // Indices 0 and 1 are the two light textures and 2 is the normal texture. Null means either
    // that the runtime has no record for the atlas or that the texture has been destroyed, so a
    // test that needs the difference asks AtlasRecord as well.
    Texture2D* AtlasTexture(int atlas, int index)
    {
        auto& records = m_Runtime->GetAtlasTextures();
        const auto it = records.find(Hash128(0xA7, uint64_t(atlas)));
        return it == records.end() ? nullptr : PPtr<Texture2D>(it->second->textures[index]).DereferenceChecked();
    }
    GIAtlasTextures* AtlasRecord(int atlas)
    {
        auto& records = m_Runtime->GetAtlasTextures();
        const auto it = records.find(Hash128(0xA7, uint64_t(atlas)));
        return it == records.end() ? nullptr : it->second;
    }
    static uint32_t Pixel(Texture2D& texture, int x, int y)
    {
        ImageReference image;
        EXPECT_TRUE(texture.GetImageReference(image, 0, 0));
        uint32_t value = 0;
        // Copied byte by byte because the image is plain memory; the value compares directly with
        // the integers that WriteSystem stored.
        std::memcpy(&value, image.GetRowPtr(y) + x * 4, 4);
        return value;
    }

    Geo::AnsiAllocator m_Allocator;
    LightmapSettings* m_Lightmap = nullptr;
    RenderSettings* m_Render = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Runtime;
    // The GUID is the system's name inside the kit, while the data hash names its files and its
    // entry in the data store. They differ on purpose here, so a lookup by the wrong one fails.
    const Hash128 kGuid = Hash128(0x51, 0x1);
    const Hash128 kData = Hash128(0x3f, 0x2);
};

TEST_F(GIRepairTest, ASceneLoadBringsTheSystemsSolutionIntoItsAtlas)
{
    WriteSystem(kData, kGuid);
    // At (4, 8) a 4 x 2 system covers columns 4 to 7 and rows 8 and 9 of the 16 x 16 atlas.
    MapSystem(kGuid, kData, 0, 4, 8);
    GISceneManager::NotifySceneLoaded(kRepairScene);
    ASSERT_NE(m_Runtime->GetUpdateManager(), nullptr);
    EXPECT_EQ(KitSystems(), std::vector<Hash128>{kGuid});

    ASSERT_EQ(m_Lightmap->GetDynamicLightmapEntries().size(), 1u);
    Texture2D* rgbm = AtlasTexture(0, 0);
    Texture2D* rgbm1 = AtlasTexture(0, 1);
    Texture2D* normals = AtlasTexture(0, 2);
    ASSERT_TRUE(rgbm != nullptr && rgbm1 != nullptr && normals != nullptr);
    const DynamicLightmapEntry& entry = m_Lightmap->GetDynamicLightmapEntries()[0];
    // The settings' entry must name the runtime's own textures in the order light, directionality,
    // normal, or renderers would sample the wrong one.
    EXPECT_EQ(entry.lightmap, rgbm->GetTextureID());
    EXPECT_EQ(entry.directionality, rgbm1->GetTextureID());
    EXPECT_EQ(entry.normal, normals->GetTextureID());
    EXPECT_EQ(rgbm->GetDataWidth(), 16);
    // This lookup goes by the data hash, unlike the kit's own, which goes by the GUID.
    EXPECT_EQ(m_Runtime->GetSystemOutputTexture(kData, 0), rgbm);
    // A renderer of dynamic lightmap 0 draws with DYNAMICLIGHTMAP_ON.
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    SetupRendererLightmaps(m_Lightmap, 0xFFFF, 0, state);
    EXPECT_TRUE(state.keywords.IsEnabled(kKeywordDynamicLightmapOn));
    // The normal texture is copied to the system's rectangle at (4, 8).
    EXPECT_EQ(Pixel(*normals, 4, 8), 0xAABBCC00u);
    // (7, 9) is column 3, row 1 of the system, which is texel 1 * 4 + 3 = 7. Column 8 is the first
    // one past its right edge and stays zero.
    EXPECT_EQ(Pixel(*normals, 7, 9), 0xAABBCC07u);
    EXPECT_EQ(Pixel(*normals, 8, 9), 0u);

    // The solution of the flat ambient arrives within a bounded number of
    // frames, inside the system's rectangle only.
    for (int frame = 0; frame < 400 && Pixel(*rgbm, 4, 8) == 0; ++frame)
    {
        // The kit solves on a thread of its own, so the test has to poll. The second check skips
        // the sleep once the value is there; a solution that does not come ends the loop after 400
        // frames, and the expectation below fails.
        Frame();
        if (Pixel(*rgbm, 4, 8) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(Pixel(*rgbm, 4, 8), 0u);
    EXPECT_NE(Pixel(*rgbm, 7, 9), 0u);
    // The nearest texels outside: the column left of the rectangle and the row after its last one.
    // A wrong offset or row pitch would spill into them.
    EXPECT_EQ(Pixel(*rgbm, 3, 8), 0u);
    EXPECT_EQ(Pixel(*rgbm, 4, 10), 0u);
    EXPECT_FALSE(AtlasRecord(0)->dirty[0]) << "uploaded after the kit's update";
    // This test has no graphics device: albedo is not rendered (tried when
    // the system was added and for the loaded scene), nothing is queued.
    EXPECT_EQ(scenetest::CountLog("Error: Global Illumination requires a graphics device to render albedo."), 2);
    EXPECT_TRUE(m_Runtime->GetPendingAlbedoUploads().empty());
}

TEST_F(GIRepairTest, LoadingTheSameSceneAgainOrWithRealtimeOffReloadsNothing)
{
    WriteSystem(kData, kGuid);
    MapSystem(kGuid, kData, 0);
    GISceneManager::NotifySceneLoaded(kRepairScene);
    Frame();
    // Drops the commands of the first load, so the counts below belong to the second one.
    ClearCommandLog(Worker());
    HLRTManager* manager = m_Runtime->GetUpdateManager();

    GISceneManager::NotifySceneLoaded(kRepairScene);
    // The same pointer shows that the manager was kept and not rebuilt for the same scene.
    EXPECT_EQ(m_Runtime->GetUpdateManager(), manager);
    EXPECT_EQ(KitSystems(), std::vector<Hash128>{kGuid});
    Frame();
    const std::vector<std::string> log = GetCommandLog(Worker());
    EXPECT_EQ(std::count(log.begin(), log.end(), "AddSystemCommand"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "UpdateEnvironmentCommand"), 1) << "the environment goes again";

    // Another scene with real-time lightmaps off keeps what is loaded.
    GetGISettings()->m_EnableRealtimeLightmaps = false;
    // The mapping now lists no system, yet with real-time lightmaps off the load leaves both the
    // data store and the kit as they were.
    m_Lightmap->GetEnlightenSceneMapping().m_Systems.clear();
    m_Lightmap->GetEnlightenSceneMapping().m_SystemAtlases.clear();
    GISceneManager::NotifySceneLoaded(kRepairScene);
    EXPECT_TRUE(m_Runtime->GetDataStore().LoadedSystems().Contains(kData));
    EXPECT_EQ(KitSystems(), std::vector<Hash128>{kGuid});
}

// Which files are missing decides whether the system is added.
TEST_F(GIRepairTest, MissingFilesAreReportedAndOnlyTheCoreDataIsNeeded)
{
    struct Case
    {
        bool core, workspace;
        const char* file;
        bool added;
    };
    // Without the core the system cannot be added. Without the workspace the loss is reported in
    // the same way, but the system still reaches the kit.
    for (const Case& c : {Case{false, true, "rsc.neo", false}, Case{true, false, "iws.neo", true}})
    {
        SCOPED_TRACE(c.file);
        // Takes out what the case before has loaded, so that KitSystems counts this case alone.
        m_Runtime->Clear();
        m_Lightmap->GetEnlightenSceneMapping().m_Systems.clear();
        m_Lightmap->GetEnlightenSceneMapping().m_SystemAtlases.clear();
        SystemFiles files;
        files.core = c.core;
        files.workspace = c.workspace;
        // Each case has its own data hash, 8 without the core and 7 without the workspace. The
        // files of the case before are still in the folder, and under a shared hash they would
        // fill the gap this case is about.
        const Hash128 data(0x3f, c.core ? 7 : 8);
        WriteSystem(data, kGuid, files);
        MapSystem(kGuid, data, 0);
        scenetest::ClearLog();
        GISceneManager::NotifySceneLoaded(kRepairScene);
        EXPECT_EQ(scenetest::CountLog("Failed opening GI file: '" + GetGIFileName(data, c.file) + "'.\n"), 1);
        // This message follows the one about the file and names the whole data hash; it comes even
        // when the system is still added.
        EXPECT_EQ(scenetest::CountLog("Failed loading system data for hash: 0x" + Hash128ToString(data)), 1);
        EXPECT_EQ(KitSystems().size(), c.added ? 1u : 0u);
    }
}

TEST_F(GIRepairTest, ACoreOfAnotherEnvironmentResolutionIsRefused)
{
    SystemFiles files;
    files.environmentResolution = 16;
    WriteSystem(kData, kGuid, files);
    MapSystem(kGuid, kData, 0);
    GISceneManager::NotifySceneLoaded(kRepairScene);
    // The refusal is reported twice: once with its reason for the system, and once for the repair
    // as a whole.
    EXPECT_EQ(scenetest::CountLog("Error adding system: Environment resolution is not matching."), 1);
    EXPECT_EQ(scenetest::CountLog("EnlightenRuntimeManager::RepairSystemState - Failed to update GI systems."), 1);
    EXPECT_TRUE(KitSystems().empty());

    // Probe sets and cube maps of resolution 16 are refused likewise.
    LightProbes probes;
    probes.m_Positions.resize(2);
    ProbeSetIndex set;
    set.hash = Hash128(0x77, 1);
    set.size = 2;
    probes.m_ProbeSets.push_back(set);
    Enlighten::RadProbeSetCore probeCore;
    std::memset(static_cast<void*>(&probeCore), 0, sizeof probeCore);
    // Built by hand because WriteProbeSet writes resolution 8, the one that is accepted.
    FillHeader(probeCore.m_Header, Hash128(0x78, 1), 16);
    const int32_t count = 2;
    std::memcpy(probeCore.m_Header + 24, &count, 4);
    float positions[6] = {};
    probeCore.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(sizeof positions), positions};
    WriteFile(set.hash, "rpc.neo", [&](Geo::IGeoStream& s) { Enlighten::WriteRadProbeSetCore(s, probeCore); });
    // The probes are passed in directly here, so the reference in the lightmap settings plays no
    // part.
    m_Runtime->LoadSceneGIData(kRepairFolder, &probes);
    EXPECT_EQ(scenetest::CountLog("Error adding probe set: Environment resolution is not matching."), 1);
    EXPECT_TRUE(GetProbeSets(Worker()).empty());
    // The output is sized by the two probe positions, whether or not the set that would fill it is
    // accepted.
    EXPECT_EQ(m_Runtime->GetProbeOutput().size(), 2u);

    // Allocated through the kit's allocator and then handed to the data store, so the test does
    // not free it.
    auto* cubeCore = static_cast<Enlighten::RadCubeMapCore*>(Geo::AllocAligned(sizeof(Enlighten::RadCubeMapCore), 16, "test"));
    std::memset(static_cast<void*>(cubeCore), 0, sizeof *cubeCore);
    FillHeader(cubeCore->m_Header, Hash128(0x79, 1), 16);
    const int32_t face = 4;
    std::memcpy(cubeCore->m_Header + 24, &face, 4);
    m_Runtime->GetDataStore().CubeMapData()[Hash128(0x7a, 1)] = cubeCore;
    // A cube map needs both entries: its data under the hash, and a key with the same hash among
    // the wanted ones.
    m_Runtime->GetDataStore().WantedCubeMaps().Add(GICubeMapKey{Hash128(0x7a, 1), 3});
    m_Runtime->UpdateCubeMaps();
    EXPECT_EQ(scenetest::CountLog("Error adding cube map: Environment resolution is not matching."), 1);
    EXPECT_TRUE(GetCubeMaps(Worker()).empty());
}

// A refusal of the kit leaves the object out and the next frame tries again.
TEST_F(GIRepairTest, RefusedAdditionsAreReportedAndRetriedNextFrame)
{
    WriteSystem(kData, kGuid);
    MapSystem(kGuid, kData, 0);
    // Made ahead of the load, because the refusal must be in force before the first system is
    // added.
    ASSERT_NE(m_Runtime->EnsureUpdateManager(), nullptr);
    SetRefuseAdditions(Worker(), true);
    GISceneManager::NotifySceneLoaded(kRepairScene);
    EXPECT_EQ(scenetest::CountLog("Error adding system: Failed to add system to manager."), 1);
    EXPECT_TRUE(KitSystems().empty());
    // Either outcome is fine right after the load: no record at all, or one that nobody refers to.
    // The emptiness check comes first so that AtlasRecord is not dereferenced when there is none.
    EXPECT_TRUE(m_Runtime->GetAtlasTextures().empty() ||
                AtlasRecord(0)->referenceCount.load() == 0) << "the refused system gave its references back";
    Frame();
    // The log is not cleared in between: one message comes from the load and one from this frame's
    // retry.
    EXPECT_EQ(scenetest::CountLog("Error adding system: Failed to add system to manager."), 2);
    EXPECT_TRUE(m_Runtime->GetAtlasTextures().empty()) << "an idle record is released by the update";
    SetRefuseAdditions(Worker(), false);
    // Nothing is loaded again here; the data kept in the store is enough for the next repair to
    // add the system.
    Frame();
    EXPECT_EQ(KitSystems(), std::vector<Hash128>{kGuid});
}

TEST_F(GIRepairTest, ProbeSetsNeedLightProbesThatListThemAndRoomInTheOutput)
{
    WriteSystem(kData, kGuid);
    MapSystem(kGuid, kData, 0);
    GISceneManager::NotifySceneLoaded(kRepairScene);
    EXPECT_TRUE(m_Runtime->GetDataStore().CommittedProbeSets().empty()) << "no light probes: no probe sets";
    EXPECT_TRUE(m_Runtime->GetProbeOutput().empty());

    LightProbes probes;
    probes.m_Positions.resize(3);
    // The fields are hash, offset and size. The first set fills outputs 0 and 1 of three; the
    // second would need outputs 2 and 3.
    ProbeSetIndex fits{Hash128(0x61, 1), 0, 2}, overflows{Hash128(0x62, 1), 2, 2};
    probes.m_ProbeSets = {fits, overflows};
    WriteProbeSet(fits.hash, Hash128(0x71, 1), 2);
    WriteProbeSet(overflows.hash, Hash128(0x72, 1), 2);
    scenetest::ClearLog();
    m_Runtime->LoadSceneGIData(kRepairFolder, &probes);
    EXPECT_EQ(m_Runtime->GetProbeOutput().size(), 3u);
    // A set that does not fit leaves the other one in place, and the kit lists it by its GUID, not
    // by the hash of its file.
    ASSERT_EQ(GetProbeSets(Worker()).size(), 1u);
    EXPECT_EQ(ToHash128(GetProbeSets(Worker())[0].m_Guid), Hash128(0x71, 1));
    EXPECT_EQ(scenetest::CountLog("Error adding probe set: Failed to allocate probe set."), 1)
        << "two probes from offset 2 would run past the output of 3";

    // A wanted probe set the light probes do not list stops the repair.
    const Hash128 unlisted(0x63, 1);
    WriteProbeSet(unlisted, Hash128(0x73, 1), 1);
    ASSERT_TRUE(m_Runtime->GetDataStore().LoadProbeSetData(kRepairFolder, unlisted));
    // Loading alone is not enough: the set has to be committed before the repair treats it as
    // wanted.
    m_Runtime->GetDataStore().CommitLoadedProbeSets();
    EXPECT_EQ(m_Runtime->RepairProbeSetState(&probes), 0);
    EXPECT_EQ(GetProbeSets(Worker()).size(), 1u);
}

// The scene's light probes come from the lightmap settings' reference: a
// scene load loads and adds the probe sets they list, and the kit's solution
// reaches the probes through the probe output.
TEST_F(GIRepairTest, ASceneLoadBringsTheLightProbesProbeSetsIntoTheKit)
{
    WriteSystem(kData, kGuid);
    MapSystem(kGuid, kData, 0);
    const Hash128 listed(0x61, 1), listedGuid(0x71, 1);
    WriteProbeSet(listed, listedGuid, 2);
    // Offset 1 and size 2 leave record 0 out on purpose, so that a set written without its offset
    // would show.
    LightProbes* probes = SceneLightProbes(3, {ProbeSetIndex{listed, 1, 2}});
    ASSERT_EQ(GetLightProbes(), probes);
    GISceneManager::NotifySceneLoaded(kRepairScene);
    EXPECT_TRUE(m_Runtime->GetDataStore().CommittedProbeSets().Contains(listed));
    // The load only queues the additions; the flush lets the worker take them before its list is
    // read.
    m_Runtime->GetUpdateManager()->FlushCommands();
    ASSERT_EQ(GetProbeSets(Worker()).size(), 1u);
    EXPECT_EQ(ToHash128(GetProbeSets(Worker())[0].m_Guid), listedGuid);
    ASSERT_EQ(m_Runtime->GetProbeOutput().size(), 3u);
    // The probes read straight from the runtime's output array and keep no copy. Their pointer
    // therefore has to change whenever that array is replaced.
    EXPECT_EQ(probes->GetRealtimeCoefficients(), m_Runtime->GetProbeOutput().data()->coefficients);

    // The flat ambient arrives in records 1 and 2 (the set's offset and
    // count) within a bounded number of frames; record 0 stays zero.
    const dynamic_array<GIProbeOutput>& output = m_Runtime->GetProbeOutput();
    // Waits for record 2, the last one the set fills, with the same polling as for the atlas.
    for (int frame = 0; frame < 400 && output[2].coefficients[0] == 0.0f; ++frame)
    {
        Frame();
        if (output[2].coefficients[0] == 0.0f)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(output[1].coefficients[0], 0.0f);
    EXPECT_GT(output[2].coefficients[0], 0.0f);
    // Twelve coefficients a record, and in record 0 each of them is still zero.
    EXPECT_EQ(std::count(std::begin(output[0].coefficients), std::end(output[0].coefficients), 0.0f), 12);
    SphericalHarmonicsL2 sh;
    ASSERT_TRUE(m_Lightmap->GetProbeSH(1, sh));
    EXPECT_GT(sh.Get(0, 0), 0.0f) << "the probes add the real-time output";

    // A wanted probe set the probes do not list stops each frame's
    // probe-set repair without changes, until the probes list it.
    const Hash128 unlisted(0x63, 1), unlistedGuid(0x73, 1);
    WriteProbeSet(unlisted, unlistedGuid, 1);
    ASSERT_TRUE(m_Runtime->GetDataStore().LoadProbeSetData(kRepairFolder, unlisted));
    m_Runtime->GetDataStore().CommitLoadedProbeSets();
    // Cleared so that the two frames below are judged by their own commands.
    ClearCommandLog(Worker());
    Frame();
    Frame();
    std::vector<std::string> log = GetCommandLog(Worker());
    // No removal either: the set already in the kit is neither dropped nor added a second time
    // while the repair is stopped.
    EXPECT_EQ(std::count(log.begin(), log.end(), "AddProbeSetCommand"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "RemoveProbeSetCommand"), 0);
    ASSERT_EQ(GetProbeSets(Worker()).size(), 1u);
    probes->m_ProbeSets.push_back(ProbeSetIndex{unlisted, 0, 1});
    // The list was changed directly, so the lookup built from it has to be rebuilt before the new
    // entry can be found.
    probes->RebuildProbeSetMap();
    Frame();
    EXPECT_EQ(GetProbeSets(Worker()).size(), 2u);

    // A reference to another object names no light probes.
    m_Lightmap->m_LightProbes = PPtr<Object>(m_Render->GetInstanceID());
    EXPECT_EQ(GetLightProbes(), nullptr);
    EXPECT_FALSE(m_Lightmap->HasLightProbes());

    // Without light probes the reload loads no probe set, the kit keeps
    // none and the probe output keeps its size.
    m_Lightmap->m_LightProbes = PPtr<Object>();
    GISceneManager::NotifySceneLoaded(kRepairScene);
    Frame();
    EXPECT_TRUE(m_Runtime->GetDataStore().CommittedProbeSets().empty());
    EXPECT_TRUE(GetProbeSets(Worker()).empty());
    EXPECT_EQ(m_Runtime->GetProbeOutput().size(), 3u);
    EXPECT_EQ(KitSystems(), std::vector<Hash128>{kGuid});

    // Other probes of another count get a new output; the first probes give
    // back the old one before it is freed.
    LightProbes* larger = SceneLightProbes(5, {ProbeSetIndex{listed, 3, 2}});
    GISceneManager::NotifySceneLoaded(kRepairScene);
    ASSERT_EQ(m_Runtime->GetProbeOutput().size(), 5u);
    EXPECT_EQ(larger->GetRealtimeCoefficients(), m_Runtime->GetProbeOutput().data()->coefficients);
    // Left in place, this pointer would lead into the freed array of three records.
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    m_Runtime->GetUpdateManager()->FlushCommands();
    EXPECT_EQ(GetProbeSets(Worker()).size(), 1u);
    // The reference goes before the objects it could name are destroyed.
    m_Lightmap->m_LightProbes = PPtr<Object>();
    DestroySingleObject(probes);
    DestroySingleObject(larger);
}

TEST_F(GIRepairTest, ACubeMapOfARepeatedGuidReplacesTheOldOne)
{
    ASSERT_NE(m_Runtime->EnsureUpdateManager(), nullptr);
    const Hash128 guid(0x81, 1);
    // Both cores carry the same GUID but sit under different keys in the data store, so the clash
    // shows up in the kit and not in the store.
    auto addCore = [&](const Hash128& key) {
        auto* core = static_cast<Enlighten::RadCubeMapCore*>(
            Geo::AllocAligned(sizeof(Enlighten::RadCubeMapCore), 16, "test"));
        std::memset(static_cast<void*>(core), 0, sizeof *core);
        FillHeader(core->m_Header, guid, 8);
        const int32_t face = 4;
        std::memcpy(core->m_Header + 24, &face, 4);
        m_Runtime->GetDataStore().CubeMapData()[key] = core;
        m_Runtime->GetDataStore().WantedCubeMaps().Add(GICubeMapKey{key, 1});
    };
    addCore(Hash128(0x91, 1));
    m_Runtime->UpdateCubeMaps();
    ASSERT_EQ(GetCubeMaps(Worker()).size(), 1u);
    addCore(Hash128(0x92, 1));
    m_Runtime->UpdateCubeMaps();
    char text[64];
    // The expected text comes from the kit's own GUID formatting, so the test does not depend on
    // how it looks.
    Geo::GeoGuidToString(ToGeoGuid(guid), text, sizeof text);
    EXPECT_EQ(scenetest::CountLog(std::string("EnlightenRuntimeManager: Cube map already present, removing Guid: ") +
                                  text + "\n"),
              1);
    // One is left: the old cube map was removed before the new one was added.
    EXPECT_EQ(GetCubeMaps(Worker()).size(), 1u);

    // Without data the cube map is refused and tried again.
    m_Runtime->GetDataStore().WantedCubeMaps().Add(GICubeMapKey{Hash128(0x93, 1), 1});
    m_Runtime->UpdateCubeMaps();
    m_Runtime->UpdateCubeMaps();
    EXPECT_EQ(scenetest::CountLog("Error adding cubeMap: No precomputed data present."), 2);
    EXPECT_EQ(scenetest::CountLog("EnlightenRuntimeManager::UpdateCubeMaps - Failed to update cube maps."), 2);
}

// Output addresses, shared records and the dirty marks, without the kit's
// update thread running (no frame is run).
TEST_F(GIRepairTest, AtlasRecordsAndOutputAddresses)
{
    const Hash128 other(0x52, 1), otherData(0x3e, 1);
    WriteSystem(kData, kGuid);
    WriteSystem(otherData, other);
    // The first call fixes the atlas at 256; the second leaves atlasSize at its default of 16,
    // which has no effect as the record exists by then.
    MapSystem(kGuid, kData, 0, 16, 32, 256);
    MapSystem(other, otherData, 0, 0, 0);
    GISceneManager::NotifySceneLoaded(kRepairScene);
    ASSERT_EQ(KitSystems().size(), 2u);
    GIAtlasTextures* record = AtlasRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(m_Runtime->GetAtlasTextures().size(), 1u);
    EXPECT_EQ(record->referenceCount.load(), 4) << "outputs 0 and 1 of both systems";

    Texture2D* texture0 = AtlasTexture(0, 0);
    ASSERT_NE(texture0, nullptr);
    ImageReference pixels;
    ASSERT_TRUE(texture0->GetImageReference(pixels, 0, 0));
    GIAtlasTextures* given = nullptr;
    // The arguments after the GUID are the output, its width and its height. On success the record
    // is handed back with one more reference, which the caller owes.
    uint8_t* first = static_cast<uint8_t*>(GetAtlasOutputPointer(m_Runtime.get(), kGuid, 3, 4, 2, &given));
    EXPECT_EQ(given, record);
    // A row of the 256 wide atlas takes 256 * 4 = 1024 bytes, so (16, 32) lies 32768 + 64 = 32832
    // bytes into the image.
    EXPECT_EQ(first, pixels.GetImageData() + 32 * 1024 + 16 * 4) << "output 3 writes into texture 0";
    EXPECT_EQ(GetAtlasRowPitch(kGuid), 1024);
    EXPECT_EQ(record->referenceCount.load(), 5);

    // Output 1 again copies the normal texture again and counts again.
    Texture2D* normals = AtlasTexture(0, 2);
    ASSERT_NE(normals, nullptr);
    ImageReference normalPixels;
    ASSERT_TRUE(normals->GetImageReference(normalPixels, 0, 0));
    // Wipes the system's first normal texel and its dirty mark, so that a second copy can be seen.
    std::memset(normalPixels.GetRowPtr(32) + 16 * 4, 0, 4);
    record->dirty[2] = false;
    EXPECT_NE(GetAtlasOutputPointer(m_Runtime.get(), kGuid, 1, 4, 2, &given), nullptr);
    EXPECT_EQ(Pixel(*normals, 16, 32), 0xAABBCC00u);
    EXPECT_TRUE(record->dirty[2]);
    EXPECT_EQ(record->referenceCount.load(), 6);
    // Gives back the two references taken by the calls above. With them left over, the count would
    // not return to zero and the textures would outlive both systems.
    record->referenceCount.fetch_sub(2);

    // A rectangle outside the atlas gets no address and no reference.
    EXPECT_EQ(GetAtlasOutputPointer(m_Runtime.get(), kGuid, 0, 241, 2, &given), nullptr);
    EXPECT_EQ(given, nullptr);
    EXPECT_EQ(record->referenceCount.load(), 4);

    // Committing: output 3 marks texture 0, output 1 texture 1, never texture 2.
    auto* system = static_cast<AtlasedSystem*>(Worker().FindSystem(ToGeoGuid(kGuid)));
    ASSERT_NE(system, nullptr);
    // The load and the calls above may have set marks, so they are cleared to show just what the
    // commit does.
    std::fill(std::begin(record->dirty), std::end(record->dirty), false);
    system->SetOutputUpdated(3, 1);
    system->SetOutputUpdated(1, 1);
    system->CommitOutputs();
    EXPECT_TRUE(record->dirty[0]);
    EXPECT_TRUE(record->dirty[1]);
    EXPECT_FALSE(record->dirty[2]);

    scenetest::ClearLog();
    // Four references are still held, so the call refuses, reports it and leaves the textures
    // alone.
    EXPECT_FALSE(EnlightenRuntimeManager::DestroyAtlasTextures(*record));
    EXPECT_EQ(scenetest::CountLog("Attempting to release atlas texture that is in use. Cannot release texture."), 1);
    EXPECT_NE(AtlasTexture(0, 0), nullptr);

    // One system leaves: the textures stay; both leave: the next update
    // destroys them.
    const int32_t textureID = record->textures[0];
    // Taking the hash out of the loaded systems is enough: the repairs of the next frames remove
    // the system from the kit, and its two references go with it. The texture ID was saved above
    // because the record will be gone at the end.
    m_Runtime->GetDataStore().LoadedSystems().EraseKey(kData);
    Frame();
    Frame();
    ASSERT_NE(AtlasRecord(0), nullptr);
    EXPECT_EQ(AtlasRecord(0)->referenceCount.load(), 2);
    m_Runtime->GetDataStore().LoadedSystems().EraseKey(otherData);
    // Several frames, because removing the system and releasing the idle record can fall into
    // different updates.
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(AtlasRecord(0), nullptr);
    // The ID resolves to nothing, so the texture itself is gone and not just the record that named
    // it.
    EXPECT_EQ(PPtr<Texture2D>(textureID).DereferenceChecked(), nullptr);
}

TEST_F(GIRepairTest, ClearAndDestructionReleaseTheRecords)
{
    WriteSystem(kData, kGuid);
    MapSystem(kGuid, kData, 0);
    GISceneManager::NotifySceneLoaded(kRepairScene);
    ASSERT_NE(AtlasRecord(0), nullptr);
    const int32_t textureID = AtlasRecord(0)->textures[0];
    m_Runtime->Clear();
    EXPECT_TRUE(m_Runtime->GetAtlasTextures().empty());
    EXPECT_EQ(PPtr<Texture2D>(textureID).DereferenceChecked(), nullptr);
    // No such message means that the systems gave their references back before the textures were
    // destroyed.
    EXPECT_EQ(scenetest::CountLog("Attempting to release atlas texture that is in use. Cannot release texture."), 0);

    // A load after Clear has to build everything anew, which gives the destructor below live
    // records to release.
    GISceneManager::NotifySceneLoaded(kRepairScene);
    ASSERT_NE(AtlasRecord(0), nullptr);
    const int32_t again = AtlasRecord(0)->textures[0];
    // Withdrawn first, in the same order as in TearDown, which then finds the runtime already
    // empty.
    SetEnlightenRuntimeManager(nullptr);
    m_Runtime.reset();
    EXPECT_EQ(PPtr<Texture2D>(again).DereferenceChecked(), nullptr);
    EXPECT_EQ(scenetest::CountLog("Attempting to release atlas texture that is in use. Cannot release texture."), 0);
}

TEST_F(GIRepairTest, SetEmissiveWritesTheRenderersEmissionTexelsAndQueuesTheUpload)
{
    WriteSystem(kData, kGuid);
    const Hash128 instance(0xC1, 0xC2);
    {
        // Albedo texels 0 and 5 of the 4 x 2 system belong to the instance.
        Enlighten::TextureAlbedoWorkspaceMaterialData workspace;
        std::memset(static_cast<void*>(&workspace), 0, sizeof workspace);
        std::memcpy(workspace.m_Header, kGuid.hashData.bytes, 16);
        // The table is a 4-byte count followed by 16 bytes an instance hash, so one instance takes
        // 20 bytes.
        std::vector<uint8_t> table(4 + 16);
        const int32_t one = 1;
        std::memcpy(table.data(), &one, 4);
        std::memcpy(table.data() + 4, instance.hashData.bytes, 16);
        // The map is width and height, then a 2-byte index into the table for each texel: 8 + 8 *
        // 2 = 24 bytes. Texels left at 0xFFFF belong to no instance in the table.
        std::vector<uint8_t> map(8 + 8 * 2, 0xFF);
        const int32_t size[2] = {4, 2};
        std::memcpy(map.data(), size, 8);
        map[8] = map[9] = 0;
        // Texel 5 starts at byte 8 + 5 * 2 = 18, and index 0 is the table's one instance.
        map[8 + 10] = map[8 + 11] = 0;
        workspace.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(table.size()), table.data()};
        workspace.m_Blocks[1] = Enlighten::DataBlock{0, 0, int32_t(map.size()), map.data()};
        WriteFile(kData, "taw", [&](Geo::IGeoStream& s) { Enlighten::WriteTextureAlbedoWorkspace(s, workspace); });
    }
    MapSystem(kGuid, kData, 0);
    Quarn::GameObject& gameObject = CreateGameObjectWithComponents("Lit", "Transform", "MeshRenderer", nullptr);
    Renderer& renderer = *gameObject.QueryComponent<Renderer>();
    EnlightenSceneMapping& mapping = m_Lightmap->GetEnlightenSceneMapping();
    EnlightenRendererInformation record;
    record.renderer = PPtr<Object>(renderer.GetInstanceID());
    record.systemId = 0;
    // The instance hash ties the renderer to its texels: SetEmissive can find them because the
    // same hash stands in the workspace's table.
    record.instanceHash = instance;
    mapping.m_Renderers.push_back(record);
    mapping.m_Systems[0].rendererSize = 1;
    // Built after the renderer record and the system's renderer count are both in place, since
    // SetEmissive finds the renderer through the mapping.
    mapping.BuildRendererLookup();
    GISceneManager::NotifySceneLoaded(kRepairScene);
    Frame();
    RadiosityData* data = m_Runtime->GetDataStore().FindSystemData(kData);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->albedoWorkspace, nullptr);

    ASSERT_TRUE(m_Runtime->SetEmissive(&renderer, ColorRGBAf(1, 0.5f, 0, 1)));
    // Four bytes a texel, red first, so texel 5 starts at byte 20. The colour has red but no blue,
    // which tells the channels apart.
    const uint8_t* emission = data->GetEmissiveTextureData();
    EXPECT_GT(emission[0], 0);
    EXPECT_EQ(emission[2], 0);
    EXPECT_GT(emission[5 * 4], 0);
    EXPECT_EQ(emission[1 * 4], 0) << "another instance's texel";
    // SetEmissive changes the texture in memory and queues the system; the kit does not get the
    // data until the next frame.
    EXPECT_EQ(m_Runtime->GetPendingAlbedoUploads().size(), 1u);
    Frame();
    Enlighten::SystemAlbedoData sent;
    ASSERT_TRUE(GetSystemAlbedoData(Worker(), ToGeoGuid(kGuid), sent));
    EXPECT_TRUE(m_Runtime->GetPendingAlbedoUploads().empty());

    // A renderer the mapping does not list changes nothing.
    Quarn::GameObject& other = CreateGameObjectWithComponents("Other", "Transform", "MeshRenderer", nullptr);
    EXPECT_FALSE(m_Runtime->SetEmissive(other.QueryComponent<Renderer>(), ColorRGBAf(1, 1, 1, 1)));
    DestroyObjectWithChecks(&other, true);
    DestroyObjectWithChecks(&gameObject, true);
}
} // namespace
