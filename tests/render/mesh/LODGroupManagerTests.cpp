#include "render/mesh/LODGroupManager.h"
#include "core/memory/MemoryManager.h"
#include <bit>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

// No code of the engine adds LOD group records: tests add theirs here.
struct LODGroupManagerTestAccess
{
    static int Add(LODGroupManager& manager, const LODGroupRecord& record)
    {
        manager.m_Records.push_back(record);
        return int(manager.m_Records.size()) - 1;
    }
};

namespace
{
double s_Now = 10.0;
double VirtualNow() { return s_Now; }

float FadeCode(uint32_t bits) { return std::bit_cast<float>(bits); }

// A group at the origin with three LODs ending at the given distances (in
// the camera term's unit); fades as given.
LODGroupRecord Group(float fade0 = 0.0f, float fade1 = 0.0f, float fade2 = 0.0f)
{
    LODGroupRecord record;
    record.lodCount = 3;
    record.m_LODDistances[0] = 10.0f;
    record.m_LODDistances[1] = 20.0f;
    record.m_LODDistances[2] = 30.0f;
    record.m_LODFades[0] = fade0;
    record.m_LODFades[1] = fade1;
    record.m_LODFades[2] = fade2;
    record.m_FirstLODStart = 2.0f;
    record.m_CullThresholdSq = 40.0f * 40.0f;
    return record;
}

// A perspective camera whose term k is 1 (field of view 2 atan(0.5), bias
// 1): the camera value is the plain distance to the group.
CameraLODParameters At(float distance)
{
    CameraLODParameters parameters;
    parameters.position = Vector3f(0, 0, distance);
    parameters.fieldOfView = float(2.0 * std::atan(0.5) * 180.0 / M_PI);
    return parameters;
}

class LODGroupManagerTest : public ::testing::Test
{
protected:
    LODGroupManagerTest()
    {
        InitializeMemoryLabelIDs();
        s_Now = 10.0;
        manager.SetTimeSource(&VirtualNow);
    }

    // Evaluates one camera a frame later.
    LODMasks Frame(const CameraLODParameters& parameters, const Camera* camera = nullptr, float deltaTime = 0.1f)
    {
        s_Now += 0.1;
        return manager.CalculateLODMasks(parameters, camera, deltaTime);
    }

    LODGroupManager manager;
};

TEST_F(LODGroupManagerTest, OnlyTheDummyRecordWithoutGroups)
{
    EXPECT_EQ(manager.GetRecordCount(), 1);
    const LODMasks result = Frame(At(5.0f));
    ASSERT_EQ(result.count, 1);
    EXPECT_EQ(result.masks[0], 0);
    EXPECT_EQ(result.fades[0], 0.0f);
    dynamic_array<LODGroupManager*> providers(kMemTempAlloc);
    manager.GetCameraLODData(nullptr, providers, 0);
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0], &manager);
}

// Perspective selection: the first LOD whose threshold lies beyond the
// camera value; none past the last threshold; the past-last bit beyond the
// cull threshold; never below the maximum LOD level; forced masks as they
// are; fade bands and whole-range fades.
TEST_F(LODGroupManagerTest, MasksAndFadesByDistance)
{
    LODGroupRecord forced = Group();
    forced.m_ForcedLODMask = 0x6;
    const int plain = LODGroupManagerTestAccess::Add(manager, Group());
    const int forcedIndex = LODGroupManagerTestAccess::Add(manager, forced);
    const int band = LODGroupManagerTestAccess::Add(manager, Group(0.0f, 2.0f));
    const int whole = LODGroupManagerTestAccess::Add(manager, Group(FadeCode(kFadeWholeRange), FadeCode(kFadeWholeRange)));

    struct Case
    {
        float distance;
        int maximumLOD;
        int record;
        uint8_t mask;
        float fade;
    };
    const std::vector<Case> cases = {
        {5.0f, 0, plain, 0x1, 0.0f},
        {15.0f, 0, plain, 0x2, 0.0f},
        {35.0f, 0, plain, 0x0, 0.0f},  // beyond every threshold, within the cull threshold
        {45.0f, 0, plain, 0x8, 0.0f},  // beyond the cull threshold: 1 << LOD count
        {1.0f, 1, plain, 0x2, 0.0f},   // LOD 0 is never chosen with maximum level 1
        {45.0f, 0, forcedIndex, 0x6, 0.0f},
        {19.5f, 0, band, 0x6, 0.25f},  // width 2 at distance_1 - 0.5
        {17.0f, 0, band, 0x2, 0.0f},   // outside the band
        {6.0f, 0, whole, 0x1, 0.5f},   // (6 - start 2) / (10 - 2)
        {12.5f, 0, whole, 0x2, 0.25f}, // (12.5 - 10) / (20 - 10)
    };
    for (const Case& c : cases)
    {
        manager.SetMaximumLODLevel(c.maximumLOD);
        const LODMasks result = Frame(At(c.distance));
        ASSERT_EQ(result.count, manager.GetRecordCount());
        EXPECT_EQ(result.masks[c.record], c.mask) << c.distance << " record " << c.record;
        EXPECT_FLOAT_EQ(result.fades[c.record], c.fade) << c.distance << " record " << c.record;
    }

    // Orthographic: the camera term itself, no cull threshold; past every
    // LOD the past-last bit.
    manager.SetMaximumLODLevel(0);
    CameraLODParameters ortho;
    ortho.orthographic = true;
    ortho.orthographicSize = 7.5f; // k = 15
    EXPECT_EQ(Frame(ortho).masks[plain], 0x2);
    ortho.orthographicSize = 50.0f;
    EXPECT_EQ(Frame(ortho).masks[plain], 0x8);
    manager.SetLODBias(2.0f); // k = 50
    EXPECT_EQ(Frame(ortho).masks[plain], 0x8);
    manager.SetLODBias(10.0f); // k = 10: not below LOD 0's threshold
    EXPECT_EQ(Frame(ortho).masks[plain], 0x2);
}

// Animated fades step once per evaluation by delta time / fade time, and a
// second evaluation within 0.001 s returns the same result.
TEST_F(LODGroupManagerTest, AnimatedFadesStepOncePerFrame)
{
    const float animated = FadeCode(kFadeAnimatedToFiner);
    const int group = LODGroupManagerTestAccess::Add(manager, Group(animated, animated, animated));
    Frame(At(15.0f));                         // LOD 1
    LODMasks result = Frame(At(5.0f), nullptr, 0.1f); // coarser -> finer: fade in LOD 0
    EXPECT_EQ(result.masks[group], 0x3);
    EXPECT_FLOAT_EQ(result.fades[group], 0.0f);
    result = Frame(At(5.0f), nullptr, 0.1f);
    EXPECT_FLOAT_EQ(result.fades[group], 0.2f);
    // Within 0.001 s: unchanged.
    s_Now += 0.0005;
    result = manager.CalculateLODMasks(At(5.0f), nullptr, 0.1f);
    EXPECT_FLOAT_EQ(result.fades[group], 0.2f);
    for (int frame = 0; frame < 3; ++frame)
        result = Frame(At(5.0f), nullptr, 0.1f);
    EXPECT_FLOAT_EQ(result.fades[group], 0.8f);
    result = Frame(At(5.0f), nullptr, 0.1f);
    EXPECT_EQ(result.masks[group], 0x1);
    EXPECT_FLOAT_EQ(result.fades[group], 0.0f);

    // The animated last LOD fades out past the cull threshold.
    Frame(At(25.0f));
    result = Frame(At(45.0f), nullptr, 0.25f);
    EXPECT_EQ(result.masks[group], 0xC);
    EXPECT_FLOAT_EQ(result.fades[group], 1.0f);
    result = Frame(At(45.0f), nullptr, 0.25f);
    EXPECT_FLOAT_EQ(result.fades[group], 0.5f);
    result = Frame(At(45.0f), nullptr, 0.25f);
    EXPECT_EQ(result.masks[group], 0x8);
}

// Camera data made before records were added grows to the record count
// before it is written; data unused for longer than the fade time is
// dropped; a destroyed camera's data goes at once.
TEST_F(LODGroupManagerTest, CameraDataFollowsRecordsAndExpires)
{
    const Camera* first = reinterpret_cast<const Camera*>(uintptr_t(0x10));
    const Camera* second = reinterpret_cast<const Camera*>(uintptr_t(0x20));
    EXPECT_EQ(Frame(At(5.0f), first).count, 1);
    const int group = LODGroupManagerTestAccess::Add(manager, Group());
    const LODMasks grown = Frame(At(5.0f), first);
    ASSERT_EQ(grown.count, 2);
    EXPECT_EQ(grown.masks[group], 0x1);

    Frame(At(5.0f), second);
    EXPECT_EQ(manager.GetCameraDataCount(), 2u);
    s_Now += 0.6;
    manager.CalculateLODMasks(At(5.0f), second, 0.1f);
    manager.GarbageCollectCameraLODData();
    EXPECT_EQ(manager.GetCameraDataCount(), 1u);
    manager.RemoveCamera(second);
    EXPECT_EQ(manager.GetCameraDataCount(), 0u);
}

TEST(LODGroupCrossFade, RendererValues)
{
    // Masks and fades of records 0-3: none, one LOD with fade 0.3, a
    // cross-fade of LODs 1 and 2 at 0.7 and at 1.0.
    const uint8_t masks[] = {0x0, 0x2, 0x6, 0x6};
    const float fades[] = {0.0f, 0.3f, 0.7f, 1.0f};
    const std::vector<std::tuple<int, uint32_t, float>> cases = {
        {1, 0x0, 0.0f},     // the renderer is in no LOD
        {0, 0x1, 0.0f},     // mask 0: in every LOD of it
        {1, 0x2, -0.3f},    // one LOD: the whole-range fade, negative
        {2, 0x6, 0.0f},     // in both LODs of the fade
        {2, 0x2, 0.7f},     // the finer LOD
        {2, 0x4, 0.3f},     // the coarser LOD: 1 - fade
        {3, 0x4, 0.0001f},  // 0 kept away from 0
        {3, 0x2, 0.9999f},
    };
    for (const auto& [record, rendererMask, expected] : cases)
        EXPECT_FLOAT_EQ(LODGroup::ComputeCrossFade(record, rendererMask, masks, fades), expected)
            << record << " " << rendererMask;
    const float negative[] = {0.0f, -0.5f};
    EXPECT_EQ(LODGroup::ComputeCrossFade(1, 0x2, masks, negative), 0.0f);
}
} // namespace
