/*
 * Runs a multithreaded CPU update manager from end to end: cores become systems, probe sets or
 * cube maps, commands give them lights and environments, and the tests read back decoded output or
 * the worker's counters. Until the first Update there is no update thread and commands take effect
 * at once; after it they are queued, and results may be read only behind a FlushCommands. A
 * solution takes two updates to arrive, which SolveAndDeliver wraps up. The fixture keeps the
 * cores and frees them after the manager that used them.
 */
#include "KitTestSupport.h"

using namespace KitTest;
using Enlighten::Testing::GetCommandLog;

namespace
{
class UpdateManagerTest : public KitFixture
{
protected:
    void SetUp() override
    {
        // The allocator has to be in place before the manager is created.
        KitFixture::SetUp();
        // The fixture never deletes the group: the manager releases it, and m_Group dangles from
        // then on.
        m_Group = new TestThreadGroup(2);
        // m_Textures is read here, once, so a derived fixture that wants textures must set it
        // before calling this SetUp.
        m_Manager = Enlighten::CreateMultithreadCpuUpdateManager(Properties(m_Group, m_Textures));
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // Null when creation failed or the test has already released the manager itself. The
        // manager goes before the cores its objects were made from, and the allocator goes last.
        if (m_Manager != nullptr)
            m_Manager->Release();
        for (Enlighten::RadSystemCore* core : m_SystemCores)
            Enlighten::FreeRadSystemCore(core);
        for (Enlighten::RadProbeSetCore* core : m_ProbeCores)
            Enlighten::FreeRadProbeSetCore(core);
        for (Enlighten::RadCubeMapCore* core : m_CubeCores)
            Enlighten::FreeRadCubeMapCore(core);
        KitFixture::TearDown();
    }

    // The core stays with the fixture, while the system passes to the manager once the add is
    // accepted, so callers must not release the returned pointer. When the update thread runs, the
    // add is only queued on return, and HasSystem needs a flush first.
    Enlighten::CpuSystem* AddSystem(const Geo::GeoGuid& guid, std::vector<std::array<float, 3>> normals,
                                    int32_t width = 4, int32_t height = 2)
    {
        m_SystemCores.push_back(MakeSystemCore(guid, width, height, std::move(normals)));
        Enlighten::BaseSystem* system = m_Manager->AllocateSystem(m_SystemCores.back(), nullptr, nullptr, 1);
        EXPECT_NE(system, nullptr);
        EXPECT_TRUE(m_Manager->EnqueueAddSystem(system));
        return static_cast<Enlighten::CpuSystem*>(system);
    }

    // Two steps: the texels are stored under kEnvironment, then the object is pointed at that
    // GUID. The buffer must be of resolution 8, which is ConstantEnvironment's default and what
    // the core makers write in the header.
    void SetEnvironment(const Geo::GeoGuid& object, const std::vector<float>& environment)
    {
        m_Manager->EnqueueUpdateEnvironment(kEnvironment, 8, environment.data());
        Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid> command(
            object, &Enlighten::BaseSystem::SetEnvironmentGuid, kEnvironment);
        m_Manager->GetWorker()->ExecuteCommand(command);
    }

    // Two updates around a flush: the solution asked for in the first is
    // delivered in the second.
    void SolveAndDeliver()
    {
        // Each call adds two to the update count. The last flush matters as much as the first:
        // without it the test would read output and m_Phases while the update thread may still be
        // writing them.
        m_Manager->Update();
        m_Manager->FlushCommands();
        m_Manager->Update();
        m_Manager->FlushCommands();
    }

    // Compares one texel of output 0, four bytes each. The three channels share one multiplier, so
    // the brightest sets the error for all: for 1.2, ceil(61.2) = 62 gives 5 x (62 / 255) / 255 +
    // 0.001, about 0.0058. A null output leaves this helper only, and the calling test goes on.
    static void ExpectOutput(Enlighten::CpuSystem* system, int32_t texel, const float expected[3])
    {
        const uint8_t* out = static_cast<const uint8_t*>(system->GetOutputPointer(0));
        ASSERT_NE(out, nullptr);
        float decoded[3];
        DecodeRgbm(out + 4 * texel, decoded);
        float largest = std::fmax(expected[0], std::fmax(expected[1], expected[2]));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(decoded[c], expected[c], RgbmTolerance(largest)) << "texel " << texel << " channel " << c;
    }

    // Guid(n) fills only the first word, so no test object can share this GUID.
    const Geo::GeoGuid kEnvironment = Geo::GeoGuid{0, 0, 0, 8};
    TestThreadGroup* m_Group = nullptr;
    Enlighten::IGpuTextureAllocator* m_Textures = nullptr;
    Enlighten::MultithreadCpuUpdateManager* m_Manager = nullptr;
    std::vector<Enlighten::RadSystemCore*> m_SystemCores;
    std::vector<Enlighten::RadProbeSetCore*> m_ProbeCores;
    std::vector<Enlighten::RadCubeMapCore*> m_CubeCores;
};

TEST_F(UpdateManagerTest, CommandsTakeEffectAtOnceWhileTheThreadIsStopped)
{
    AddSystem(Guid(1), {{0, 1, 0}});
    EXPECT_TRUE(m_Manager->HasSystem(Guid(1)));
    Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid> command(
        Guid(1), &Enlighten::BaseSystem::SetEnvironmentGuid, kEnvironment);
    m_Manager->GetWorker()->ExecuteCommand(command);
    auto systems = Enlighten::Testing::GetSystems(*m_Manager->GetWorker());
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_EQ(systems[0].m_Environment, kEnvironment);
    EXPECT_EQ(m_Group->m_Starts.load(), 0) << "no update yet, no thread";

    // A GUID the kit does not hold: nothing happens.
    Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid> stray(
        Guid(7), &Enlighten::BaseSystem::SetEnvironmentGuid, Guid(99));
    m_Manager->GetWorker()->ExecuteCommand(stray);
    EXPECT_EQ(Enlighten::Testing::GetSystems(*m_Manager->GetWorker())[0].m_Environment, kEnvironment);
    EXPECT_EQ(Enlighten::Testing::GetSystems(*m_Manager->GetWorker()).size(), 1u);

    // Removal takes the system out of the lookup but keeps the object held; it is let go only by
    // ReleaseHeldObjects.
    m_Manager->EnqueueRemoveSystem(Enlighten::RemoveInfo{Guid(1), 0});
    EXPECT_FALSE(m_Manager->HasSystem(Guid(1)));
    EXPECT_EQ(Enlighten::Testing::GetHeldObjectCount(*m_Manager->GetWorker()), 1u);
    m_Manager->ReleaseHeldObjects();
    EXPECT_EQ(Enlighten::Testing::GetHeldObjectCount(*m_Manager->GetWorker()), 0u);
}

TEST_F(UpdateManagerTest, TheUpdateThreadRunsCommandsInOrderAndFlushWaits)
{
    // This starts the update thread, so the commands that follow are queued instead of run in
    // place.
    m_Manager->Update();
    ASSERT_TRUE(m_Manager->GetWorker()->IsUpdateThreadRunning());
    AddSystem(Guid(2), {{0, 1, 0}});
    m_Manager->EnqueueInvalidateAll();
    m_Manager->FlushCommands();
    EXPECT_TRUE(m_Manager->HasSystem(Guid(2)));
    // The system was added after the first update, so this is the update that solves it.
    m_Manager->Update();
    m_Manager->EnqueueSetUpdateCounter(-1);
    m_Manager->FlushCommands();
    // Every command leaves one entry, the flushes included, in the order they were queued.
    const std::vector<std::string> expected = {"UpdateCommand", "AddSystemCommand", "InvalidateAllCommand",
                                               "FlushCommand", "UpdateCommand", "SetUpdateCounterCommand",
                                               "FlushCommand"};
    EXPECT_EQ(GetCommandLog(*m_Manager->GetWorker()), expected);
    EXPECT_EQ(Enlighten::Testing::GetUpdateCount(*m_Manager->GetWorker()), 2u);
    // Two updates but one start: the group's threads are started with the update thread, not for
    // each solve.
    EXPECT_EQ(m_Group->m_Starts.load(), 1);
    EXPECT_EQ(m_Group->m_Phases.size(), 3u) << "three phases per solve; the first update had nothing to solve";
    EXPECT_EQ(m_Group->m_Phases[0], L"Enlighten Input Lighting");
    EXPECT_EQ(m_Group->m_Phases[1], L"Enlighten Solvers");
    EXPECT_EQ(m_Group->m_Phases[2], L"Enlighten Dynamic Object Interpolation");
    // Release stops the update thread, which stops the group's threads, and
    // releases the group.
    std::atomic<int>* stops = &m_Group->m_Stops;
    (void)stops;
    m_Manager->Release();
    // Keeps TearDown from releasing the manager a second time.
    m_Manager = nullptr;
}

TEST_F(UpdateManagerTest, RefusalSwitches)
{
    Enlighten::CpuWorker& worker = *m_Manager->GetWorker();
    Enlighten::UpdateManagerWorkerProperties properties{};
    properties.m_IndirectOutputScale = 2.0f;
    // No update has run, so the properties are in force on return and can be read back without a
    // flush.
    EXPECT_TRUE(m_Manager->SetWorkerProperties(properties));
    Enlighten::UpdateManagerWorkerProperties read{};
    ASSERT_TRUE(Enlighten::Testing::GetWorkerProperties(worker, read));
    EXPECT_EQ(read.m_IndirectOutputScale, 2.0f);

    Enlighten::Testing::SetRefuseWorkerProperties(worker, true);
    EXPECT_FALSE(m_Manager->SetWorkerProperties(properties));
    Enlighten::Testing::SetRefuseAdditions(worker, true);
    m_SystemCores.push_back(MakeSystemCore(Guid(3), 1, 1, {{0, 1, 0}}));
    // The refusal switch acts on adding, not on allocating: the system is still created here and
    // turned down below.
    Enlighten::BaseSystem* system = m_Manager->AllocateSystem(m_SystemCores.back(), nullptr, nullptr, 1);
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(m_Manager->EnqueueAddSystem(system));
    EXPECT_FALSE(m_Manager->HasSystem(Guid(3)));
    system->Release(); // refused: still the caller's
}

TEST_F(UpdateManagerTest, RefusesDataWithoutOurSignature)
{
    // Everything but the signature is well formed, so the signature alone can cause the refusal.
    // The core is stored first because TearDown must free it even though no system comes of it.
    m_SystemCores.push_back(MakeSystemCore(Guid(4), 2, 2, {{0, 1, 0}}, 2, 2, 0xAD105174u));
    EXPECT_EQ(m_Manager->AllocateSystem(m_SystemCores.back(), nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(m_Manager->AllocateSystem(nullptr, nullptr, nullptr, 1), nullptr);
    Enlighten::RadProbeSetCore* probes = MakeProbeSetCore(Guid(5), 2);
    m_ProbeCores.push_back(probes);
    uint32_t foreign = 0;
    // MakeProbeSetCore takes no signature, so bytes 20-23 are overwritten afterwards.
    std::memcpy(probes->m_Header + 20, &foreign, 4);
    // 2 probes x 3 channels x 4 coefficients.
    float output[24];
    EXPECT_EQ(m_Manager->AllocateProbeSet(probes, nullptr, nullptr, 4, output), nullptr);
}

// A constant environment gives every texel its colour whatever the normal.
TEST_F(UpdateManagerTest, ConstantEnvironmentLightsEveryNormalAlike)
{
    // Four normals over the default 4 x 2 texels, so each one is checked twice.
    const std::vector<std::array<float, 3>> normals = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0.577f, -0.577f, 0.577f}};
    Enlighten::CpuSystem* system = AddSystem(Guid(10), normals);
    SetEnvironment(Guid(10), ConstantEnvironment(0.3f, 0.6f, 1.2f));
    SolveAndDeliver();
    const float c[3] = {0.3f, 0.6f, 1.2f};
    for (int32_t texel = 0; texel < 8; ++texel)
        ExpectOutput(system, texel, c);
}

TEST_F(UpdateManagerTest, LightsEmissionAndScaleAddUp)
{
    // Normals up, tilted 60 degrees, and facing away.
    const std::vector<std::array<float, 3>> normals = {{0, 1, 0}, {0.8660254f, 0.5f, 0}, {0, -1, 0}, {0, 0, 0}};
    // 4 x 1 texels, so the texel index is also the index of the normal.
    Enlighten::CpuSystem* system = AddSystem(Guid(11), normals, 4, 1);
    SetEnvironment(Guid(11), ConstantEnvironment(0.1f, 0.1f, 0.1f));
    Enlighten::InputLight sun{};
    sun.m_Type = Enlighten::kInputLightDirectional;
    sun.m_Enabled = 1;
    sun.m_Direction[1] = -1.0f; // shining down
    sun.m_Colour[0] = 1.0f;
    sun.m_Colour[1] = 0.5f;
    sun.m_Colour[2] = 0.25f;
    m_Manager->EnqueueUpdateLight(Guid(50), sun, 1, 0, 0, 1);
    SolveAndDeliver();
    // Environment plus light times the cosine between the normal and the direction to the light.
    // Up has cosine 1: 0.1 + 1.0 = 1.1 in red.
    const float up[3] = {1.1f, 0.6f, 0.35f};
    // The cosine of 60 degrees halves the light: 0.1 + 0.5 = 0.6, 0.1 + 0.25 = 0.35, 0.1 + 0.125 =
    // 0.225.
    const float tilted[3] = {0.6f, 0.35f, 0.225f};
    // The cosine is -1 here and counts as 0, not as negative light, so the environment alone
    // remains.
    const float away[3] = {0.1f, 0.1f, 0.1f};
    ExpectOutput(system, 0, up);
    ExpectOutput(system, 1, tilted);
    ExpectOutput(system, 2, away);
    const uint8_t* out = static_cast<const uint8_t*>(system->GetOutputPointer(0));
    // Texel 3 starts at byte 12, and its fourth byte is the multiplier; 0 there makes the texel
    // black whatever the colour bytes hold.
    EXPECT_EQ(out[12 + 3], 0) << "an uncovered texel stays black";
    // Output 1: the dominant direction of the upward texel points up.
    const uint8_t* direction = static_cast<const uint8_t*>(system->GetOutputPointer(1));
    EXPECT_NEAR(direction[1], 255, 1);

    // Emission (bytes / 255 x the emissive scale) adds itself; the output scale multiplies all.
    std::vector<uint8_t> albedo(2 * 2 * 4, 0), emissive(2 * 2 * 4, 0);
    for (size_t t = 0; t < 4; ++t)
        emissive[4 * t] = 51; // 51 / 255 x 2 = 0.4 in red
    // Carries pointers into the two vectors, which stay alive past the flushes in SolveAndDeliver
    // below.
    Enlighten::SystemAlbedoData data{0, albedo.data(), emissive.data(), 2.0f};
    m_Manager->GetWorker()->EnqueueCommand(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
        Guid(11), &Enlighten::BaseSystem::SetAlbedoData, data));
    m_Manager->GetWorker()->SetWakeEvent(1);
    Enlighten::UpdateManagerWorkerProperties properties{};
    properties.m_IndirectOutputScale = 0.5f;
    // The struct starts zeroed, so the three update flags are set along with the scale.
    properties.m_UpdateSystems = properties.m_UpdateProbeSets = properties.m_UpdateCubeMaps = 1;
    ASSERT_TRUE(m_Manager->SetWorkerProperties(properties));
    SolveAndDeliver();
    // The light and environment from the first half still count: red (1.1 + 0.4) x 0.5 = 0.75,
    // green 0.6 x 0.5 = 0.3, blue 0.35 x 0.5 = 0.175.
    const float emitting[3] = {(1.1f + 0.4f) * 0.5f, 0.3f, 0.175f};
    ExpectOutput(system, 0, emitting);
}

TEST_F(UpdateManagerTest, OnlyChangedObjectsAreSolvedAgain)
{
    AddSystem(Guid(12), {{0, 1, 0}});
    AddSystem(Guid(13), {{0, 1, 0}});
    SolveAndDeliver();
    Enlighten::CpuWorker& worker = *m_Manager->GetWorker();
    EXPECT_EQ(Enlighten::Testing::GetSolvedObjectCount(worker), 2u);
    const size_t phases = m_Group->m_Phases.size();
    SolveAndDeliver();
    EXPECT_EQ(Enlighten::Testing::GetSolvedObjectCount(worker), 2u) << "nothing changed";
    EXPECT_EQ(m_Group->m_Phases.size(), phases) << "nothing to solve wakes no worker";
    EXPECT_EQ(Enlighten::Testing::GetUpdateCount(worker), 4u) << "the updates themselves still count";
    // No environment was ever stored in this test: the change of GUID alone marks the system for
    // solving, and Guid(12) is left out, so the count goes from 2 to 3.
    worker.EnqueueCommand(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(
        Guid(13), &Enlighten::BaseSystem::SetEnvironmentGuid, kEnvironment));
    worker.SetWakeEvent(1);
    SolveAndDeliver();
    EXPECT_EQ(Enlighten::Testing::GetSolvedObjectCount(worker), 3u);
    m_Manager->EnqueueSetUpdateCounter(0);
    // This alone would have both systems solved again and bring the count to 5.
    m_Manager->EnqueueInvalidateAll();
    SolveAndDeliver();
    EXPECT_EQ(Enlighten::Testing::GetSolvedObjectCount(worker), 3u) << "counter 0 stops solving";
}

TEST_F(UpdateManagerTest, ProbesGetTheEnvironmentsOrderZeroTerms)
{
    m_ProbeCores.push_back(MakeProbeSetCore(Guid(20), 3));
    // Three probes of 12 floats, filled with -1 so that a coefficient the solve fails to write
    // shows up. The solve writes into this vector's memory, so it must not be resized once the
    // probe set is allocated.
    std::vector<float> output(3 * 12, -1.0f);
    Enlighten::BaseProbeSet* probes = m_Manager->AllocateProbeSet(m_ProbeCores.back(), nullptr, nullptr, 4, output.data());
    ASSERT_NE(probes, nullptr);
    ASSERT_TRUE(m_Manager->EnqueueAddProbeSet(probes));
    m_Manager->EnqueueUpdateEnvironment(kEnvironment, 8, ConstantEnvironment(0.5f, 1.0f, 2.0f).data());
    m_Manager->GetWorker()->ExecuteCommand(Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>(
        Guid(20), &Enlighten::BaseProbeSet::SetEnvironmentGuid, kEnvironment));
    SolveAndDeliver();
    const float c[3] = {0.5f, 1.0f, 2.0f};
    // The first basis function is 1 / (2 sqrt(pi)); over the sphere's area of 4 pi that makes 2
    // sqrt(pi), about 3.545. Blue at 2.0 should thus give about 7.09.
    const float kOrderZero = 2.0f * std::sqrt(3.14159265f); // projection of a constant 1
    for (int probe = 0; probe < 3; ++probe)
        for (int ch = 0; ch < 3; ++ch)
        {
            // Grouped by probe, then channel: green of probe 1 starts at 12 + 4 = 16.
            const float* coefficients = &output[probe * 12 + ch * 4];
            EXPECT_NEAR(coefficients[0], c[ch] * kOrderZero, 1e-3f);
            // The next three terms change sign across the sphere, so a constant environment
            // cancels out in them.
            for (int k = 1; k < 4; ++k)
                EXPECT_NEAR(coefficients[k], 0.0f, 1e-4f);
        }
}

// A host texture that records what the kit does with it.
class TestCubeTexture : public Enlighten::IGpuTexture, public Enlighten::IGpuTextureUpdater
{
public:
    TestCubeTexture(int32_t resolution, int32_t format, int* released)
        : m_Resolution(resolution), m_Format(format), m_Released(released)
    {
        // Each face holds its whole mip chain: resolution 4 takes 64 + 16 + 4 = 84 bytes, 504 for
        // the six faces.
        size_t face = 0;
        for (int m = 0; m < Mips(); ++m)
            face += static_cast<size_t>(std::max(1, resolution >> m)) * std::max(1, resolution >> m) * 4;
        m_FaceBytes = face;
        m_Memory.assign(face * 6, 0);
    }
    int Mips() const { int m = 1; for (int r = m_Resolution; r > 1; r /= 2) ++m; return m; }
    // The counter belongs to the allocator, so a test can still read it when the texture is gone.
    void Release() override { ++*m_Released; delete this; }
    // The texture is its own updater, so the two share one lifetime.
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return this; }
    // Points at the largest mip; the smaller ones follow it within the same face.
    void* GetFaceData(int32_t face) override { return &m_Memory[face * m_FaceBytes]; }
    int32_t GetRowPitch() override { return m_Resolution * 4; }
    int32_t GetSlicePitch() override { return -1; }
    int32_t GetMipCount() override { return Mips(); }
    void Commit() override { ++m_Commits; }
    void OnUpdateBegin() override {}
    void OnMarkedChanged() override {}
    void OnUpdateEnd() override {}
    bool IsFormat(int32_t code) override { return code == m_Format; }

    int32_t m_Resolution, m_Format;
    int* m_Released;
    size_t m_FaceBytes = 0;
    std::vector<uint8_t> m_Memory;
    int m_Commits = 0;
};

class TestTextures : public Enlighten::IGpuTextureAllocator
{
public:
    Enlighten::IGpuTexture* CreateTexture2D(int32_t, int32_t, int32_t) override { return nullptr; }
    Enlighten::IGpuTexture* CreateTexture3D(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    Enlighten::IGpuTexture* CreateCubeMapTexture(int32_t resolution, int32_t) override
    {
        // Ignores the format asked for and hands out m_FormatGiven, which lets a test supply a
        // texture that does not match.
        m_Last = new TestCubeTexture(resolution, m_FormatGiven, &m_Released);
        return m_Last;
    }
    Enlighten::IGpuTexture* CreateTextureArray(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    int32_t m_FormatGiven = Enlighten::kTextureFormatRgbm8;
    // Not owned: it dangles once the texture has been released.
    TestCubeTexture* m_Last = nullptr;
    int m_Released = 0;
};

class CubeMapTest : public UpdateManagerTest
{
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which copies the pointer into the manager's
        // properties.
        m_Textures = &m_TextureAllocator;
        UpdateManagerTest::SetUp();
    }
    // A member, so it outlives TearDown, where the manager may still release textures that count
    // in m_Released.
    TestTextures m_TextureAllocator;
};

TEST_F(CubeMapTest, FacesAndMipsHoldTheEnvironment)
{
    m_CubeCores.push_back(MakeCubeMapCore(Guid(30), 4));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Enlighten::BaseCubeMap* cube = m_Manager->AllocateCubeMap(m_CubeCores.back(), nullptr, 1, identity);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(cube->GetGpuTexture(), nullptr);
    ASSERT_TRUE(m_Manager->EnqueueAddCubeMap(cube));
    m_Manager->EnqueueUpdateEnvironment(kEnvironment, 8, ConstantEnvironment(0.25f, 0.5f, 4.0f).data());
    m_Manager->GetWorker()->ExecuteCommand(Enlighten::SetParameterCommand<Enlighten::BaseCubeMap, Geo::GeoGuid>(
        Guid(30), &Enlighten::BaseCubeMap::SetEnvironmentGuid, kEnvironment));
    TestCubeTexture* texture = m_TextureAllocator.m_Last;
    SolveAndDeliver();
    // Two updates ran, but there was one solution to deliver, so one commit.
    EXPECT_EQ(texture->m_Commits, 1);
    const float c[3] = {0.25f, 0.5f, 4.0f};
    // Walks all faces and mips in one go, 504 / 4 = 126 texels; the ASSERT stops at the first bad
    // one.
    for (size_t t = 0; t < texture->m_Memory.size() / 4; ++t)
    {
        float decoded[3];
        DecodeRgbm(&texture->m_Memory[4 * t], decoded);
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_NEAR(decoded[ch], c[ch], RgbmTolerance(4.0f)) << "texel " << t;
    }
    m_Manager->EnqueueRemoveCubeMap(Enlighten::RemoveInfo{Guid(30), 0});
    // The update thread is running, so the removal is only queued; without this flush the cube map
    // might not be among the held objects yet.
    m_Manager->FlushCommands();
    m_Manager->ReleaseHeldObjects();
    EXPECT_EQ(m_TextureAllocator.m_Released, 1) << "the kit releases the texture with its cube map";
}

TEST_F(CubeMapTest, ATextureOfAnotherFormatIsRefused)
{
    m_TextureAllocator.m_FormatGiven = Enlighten::kTextureFormatRgba8;
    m_CubeCores.push_back(MakeCubeMapCore(Guid(31), 4));
    Enlighten::BaseCubeMap* cube = m_Manager->AllocateCubeMap(m_CubeCores.back(), nullptr, 1, nullptr);
    // A wrong format costs the cube map its texture, not its existence: the object is returned,
    // the texture is released at once and a message is logged.
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetGpuTexture(), nullptr);
    EXPECT_EQ(m_TextureAllocator.m_Released, 1);
    const auto messages = Enlighten::Testing::GetMessages(*m_Manager->GetWorker());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "SetGpuTexture: incompatible cube map texture format");
    // Never added to the manager, so the test still owns it.
    cube->Release();
}
} // namespace
