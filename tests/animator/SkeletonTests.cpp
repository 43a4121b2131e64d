// Skeletons and skeleton poses: creation and its checks, copies, node lookup
// and maps, and the local-global conversions.
#include "GaitworkBuilder.h"
#include "HumanoidBuilder.h"
#include "animator/gaitwork/Skeleton.h"
#include "tests/support/LogCapture.h"
#include <gtest/gtest.h>

using namespace gaitwork;
using gaitworktest::AxisAngle;
using gaitworktest::BuildSkeleton;
using gaitworktest::ExpectNear4;

namespace
{
// Exercises skeletons and their poses through hand-made hierarchies with known node identifiers.
// The fixture supplies an allocator, a branched five-node skeleton and a generator of varied
// transforms. Tests fill a local pose, convert it to global space and back, and compare with
// products written out by hand. Other tests cover copies between poses of different size, node
// maps, exhausted allocators and malformed hierarchies. Poses are created from an existing
// skeleton, and chain conversions read the parent above the top node, so that transform must be
// set beforehand.
struct SkeletonFixture : ::testing::Test
{
    memory::ChainedAllocator alloc{4096};

    // A chain 0 <- 1 <- 2 <- 3 and a side branch 4 under 1.
    Skeleton* Chain()
    {
        // Each pair is a parent index and an axes index, with -1 for none; the second list holds
        // the identifiers. Node 4 is off the path from 3 to 0, which lets tests see whether a
        // chain operation stays on its path.
        return BuildSkeleton(alloc, {{-1, -1}, {0, -1}, {1, -1}, {2, -1}, {1, -1}}, {10, 11, 12, 13, 14});
    }
    // The same seed gives the same transform, so a test can rebuild an expected value instead of
    // storing it. For the seeds used here, up to 0.9, each scale component stays positive and the
    // transforms can be inverted.
    static xform MakeX(float seed)
    {
        xform x;
        x.t = float4(seed, 2.0f * seed - 1.0f, 0.5f - seed, 0.0f);
        x.q = AxisAngle(1.0f, seed, -0.5f, 0.4f + seed);
        x.s = float4(1.0f + seed, 0.5f + seed, 2.0f - seed, 1.0f);
        return x;
    }
};

TEST_F(SkeletonFixture, PosesOfEmptyAndUnequalSkeletonsCopyTheCommonPart)
{
    Skeleton* empty = BuildSkeleton(alloc, {}, {});
    ASSERT_NE(empty, nullptr);
    SkeletonPose* none = CreateSkeletonPose(empty, alloc);
    EXPECT_EQ(none->m_Count, 0u);
    // An empty skeleton still gives a valid pose record, but with no transform array, so callers
    // must go by the count before indexing.
    EXPECT_TRUE(none->m_X.IsNull());

    Skeleton* three = BuildSkeleton(alloc, {{-1, -1}, {0, -1}, {1, -1}}, {1, 2, 3});
    Skeleton* five = Chain();
    SkeletonPose* a = CreateSkeletonPose(three, alloc);
    SkeletonPose* b = CreateSkeletonPose(five, alloc);
    for (uint32_t i = 0; i < 5; ++i)
    {
        if (i < 3)
            a->m_X[i] = MakeX(0.1f * float(i + 1));
        // A new pose starts at identity. This is checked before the same loop pass overwrites the
        // node.
        EXPECT_EQ(b->m_X[i].q, kQuatIdentity);
        EXPECT_EQ(b->m_X[i].s, kScaleOne);
        b->m_X[i] = MakeX(0.05f * float(i + 11));
    }
    const xform untouched = b->m_X[3];

    SkeletonPoseCopy(none, a); // nothing to copy
    EXPECT_EQ(a->m_X[0].t, MakeX(0.1f).t);
    // The first argument is the source. With three nodes against five, the smaller count limits
    // the copy, so nodes 3 and 4 of the larger pose keep their values; the reverse copy below is
    // limited the same way.
    SkeletonPoseCopy(a, b);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(b->m_X[i].q, a->m_X[i].q);
    EXPECT_EQ(b->m_X[3].q, untouched.q);

    b->m_X[2] = MakeX(0.9f);
    SkeletonPoseCopy(b, a);
    EXPECT_EQ(a->m_X[2].t, MakeX(0.9f).t);

    // Entry i is the destination of source node i: 0 goes to 4, 1 to 0 and 2 to 2. Node 3 is not
    // named, so it must stay untouched.
    const int32_t map[3] = {4, 0, 2};
    SkeletonPoseCopyToIndices(a, b, 3, map);
    EXPECT_EQ(b->m_X[4].t, a->m_X[0].t);
    EXPECT_EQ(b->m_X[0].t, a->m_X[1].t);
    EXPECT_EQ(b->m_X[3].q, untouched.q);

    DestroySkeletonPose(none, alloc);
    DestroySkeletonPose(nullptr, alloc);
}

TEST_F(SkeletonFixture, AnAllocatorWithoutRoomGivesNull)
{
    Skeleton* five = Chain();
    // Room for the pose record but not its transforms, then for nothing.
    alignas(16) unsigned char small[sizeof(SkeletonPose) + 64];
    memory::InPlaceAllocator tight(small, sizeof(small));
    EXPECT_EQ(CreateSkeletonPose(five, tight), nullptr);
    alignas(16) unsigned char tiny[sizeof(Skeleton) + 16];
    memory::InPlaceAllocator none(tiny, sizeof(tiny));
    EXPECT_EQ(BuildSkeleton(none, {{-1, -1}, {0, -1}}, {1, 2}), nullptr);
    memory::InPlaceAllocator empty(tiny, 0);
    EXPECT_EQ(CreateSkeletonPose(five, empty), nullptr);
}

TEST_F(SkeletonFixture, FindsNodesAndMapsBetweenSkeletons)
{
    Skeleton* a = BuildSkeleton(alloc, {{-1, -1}, {0, -1}, {1, -1}, {0, -1}}, {7, 9, 9, 5});
    // Identifier 9 occurs twice and the lower index is returned. An unknown identifier gives -1.
    EXPECT_EQ(SkeletonFindNode(a, 9), 1);
    EXPECT_EQ(SkeletonFindNode(a, 5), 3);
    EXPECT_EQ(SkeletonFindNode(a, 8), -1);

    // b holds 9, 5 and 7 in another order, and a node a does not know.
    Skeleton* b = BuildSkeleton(alloc, {{-1, -1}, {0, -1}, {0, -1}, {2, -1}, {2, -1}}, {5, 42, 9, 7, 9});
    int32_t forward[4];
    // Entry i is the node of b with the same identifier as node i of a: 7, 9, 9, 5 become 3, 2, 2,
    // 0. Identifier 9 also sits at node 4 of b, but the first match is taken.
    SkeletonBuildNodeMap(forward, a, b);
    const int32_t expectedForward[4] = {3, 2, 2, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(forward[i], expectedForward[i]) << i;

    int32_t reverse[5];
    // Works from the forward map, which must be filled first. Its entry 3 maps to node 0 of b, so
    // reverse entry 0 is 3.
    SkeletonBuildReverseMap(reverse, forward, a, b);
    // Nodes 1 and 4 of b receive nothing; a's nodes 1 and 2 both map to b's
    // node 2, and the later one wins.
    const int32_t expectedReverse[5] = {3, -1, 2, 0, -1};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(reverse[j], expectedReverse[j]) << j;
}

TEST_F(SkeletonFixture, GlobalThenLocalGivesTheLocalsBack)
{
    Skeleton* skeleton = Chain();
    SkeletonPose* local = CreateSkeletonPose(skeleton, alloc);
    SkeletonPose* global = CreateSkeletonPose(skeleton, alloc);
    SkeletonPose* back = CreateSkeletonPose(skeleton, alloc);
    for (uint32_t i = 0; i < 5; ++i)
        local->m_X[i] = MakeX(0.15f * float(i + 1)); // non-uniform scales throughout

    SkeletonPoseComputeGlobal(skeleton, local, global);
    // Globals accumulate from the root down, parent on the left. With non-uniform scales the order
    // of the products affects the result.
    ExpectNear4(global->m_X[3].t, xformMul(xformMul(xformMul(local->m_X[0], local->m_X[1]), local->m_X[2]), local->m_X[3]).t);

    // The chain from node 3 up to the root recomputes every local of it.
    SkeletonPoseComputeLocalChain(skeleton, global, back, 3, 0);
    for (uint32_t i = 0; i < 4; ++i)
    {
        ExpectNear4(back->m_X[i].t, local->m_X[i].t, 1e-5f);
        ExpectNear4(back->m_X[i].q, local->m_X[i].q, 1e-5f);
        ExpectNear4(back->m_X[i].s, local->m_X[i].s, 1e-5f);
    }
    EXPECT_EQ(back->m_X[4].q, kQuatIdentity); // not on the chain

    // A chain with top 2 recomputes nodes 3 and 2 from the global of node 1
    // as it stands; the rest stays.
    SkeletonPose* partial = CreateSkeletonPose(skeleton, alloc);
    SkeletonPoseCopy(global, partial);
    // Nodes 1 and 0 get unrelated values, so the result tells which parent was read. Recomputing
    // from the root would overwrite node 1 and lose the 0.7 transform.
    partial->m_X[1] = MakeX(0.7f);
    partial->m_X[0] = MakeX(0.8f);
    SkeletonPoseComputeGlobalChain(skeleton, local, partial, 3, 2);
    const xform expected2 = xformMul(MakeX(0.7f), local->m_X[2]);
    ExpectNear4(partial->m_X[2].t, expected2.t);
    ExpectNear4(partial->m_X[3].t, xformMul(expected2, local->m_X[3]).t);
    EXPECT_EQ(partial->m_X[1].t, MakeX(0.7f).t);

    // With node = top exactly one node changes.
    SkeletonPoseCopy(global, partial);
    partial->m_X[2].t = float4(9, 9, 9, 0);
    // The edited global of node 2 becomes a local and then a global again, which must return (9,
    // 9, 9). Node 3 is compared with zero tolerance: it is below the chain and does not follow its
    // parent.
    SkeletonPoseComputeLocalChain(skeleton, partial, back, 2, 2);
    SkeletonPoseComputeGlobalChain(skeleton, back, partial, 2, 2);
    ExpectNear4(partial->m_X[2].t, float4(9, 9, 9, 0), 1e-4f);
    ExpectNear4(partial->m_X[3].t, global->m_X[3].t, 0.0f);
}

TEST_F(SkeletonFixture, RotationChainsTouchOnlyRotations)
{
    Skeleton* skeleton = Chain();
    SkeletonPose* local = CreateSkeletonPose(skeleton, alloc);
    SkeletonPose* global = CreateSkeletonPose(skeleton, alloc);
    for (uint32_t i = 0; i < 5; ++i)
        local->m_X[i] = MakeX(0.1f * float(i + 2));
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, global, 3, 0);
    // The expectation normalises after every product, so rounding errors do not build up along the
    // chain.
    const float4 expected = quatNormalize(quatMul(quatNormalize(quatMul(quatNormalize(quatMul(local->m_X[0].q,
        local->m_X[1].q)), local->m_X[2].q)), local->m_X[3].q));
    ExpectNear4(global->m_X[3].q, expected);
    // The local translations are not zero, so a zero here shows that translations are not carried
    // over.
    EXPECT_EQ(global->m_X[3].t, float4(0, 0, 0, 0));
    EXPECT_EQ(global->m_X[4].q, kQuatIdentity);

    SkeletonPose* back = CreateSkeletonPose(skeleton, alloc);
    // Top 1 still needs the global rotation of node 0 to derive the local of node 1, but node 0
    // itself is not written.
    SkeletonPoseComputeLocalRotationChain(skeleton, global, back, 3, 1);
    for (uint32_t i = 1; i < 4; ++i)
        ExpectNear4(back->m_X[i].q, local->m_X[i].q);
    EXPECT_EQ(back->m_X[0].q, kQuatIdentity); // above top
    EXPECT_EQ(back->m_X[3].t, float4(0, 0, 0, 0));
}

TEST_F(SkeletonFixture, RefusesSkeletonsWhoseIndicesWouldRunAway)
{
    struct Case
    {
        const char* what;
        std::vector<SkeletonNode> nodes;
        uint32_t axesCount;
    };
    // The rules behind the cases: node 0 has parent -1, any other parent is -1 or an index below
    // the node's own, and an axes index lies between -1 and the axes count minus one. Parents that
    // come first rule out cycles and let one forward pass compute the globals.
    const Case cases[] = {
        {"own parent", {{-1, -1}, {1, -1}}, 0},
        {"parent after the node", {{-1, -1}, {2, -1}, {0, -1}}, 0},
        {"cycle", {{-1, -1}, {2, -1}, {1, -1}}, 0},
        {"root with a parent", {{0, -1}}, 0},
        {"parent below -1", {{-1, -1}, {-2, -1}}, 0},
        {"axes past the end", {{-1, -1}, {0, 1}}, 1},
        {"axes below -1", {{-1, -2}}, 1},
    };
    for (const Case& c : cases)
    {
        // A new capture per case makes the count apply to this build alone. The count is asserted
        // because the next check reads the first report.
        LogCapture log;
        std::vector<uint32_t> ids(c.nodes.size(), 1u);
        std::vector<Axes> axes(c.axesCount);
        EXPECT_EQ(BuildSkeleton(alloc, c.nodes, ids, axes), nullptr) << c.what;
        ASSERT_EQ(log.reports.size(), 1u) << c.what;
        EXPECT_EQ(log.reports[0].mode, LogModeError);
    }

    // A second root is allowed: it stands in root space.
    LogCapture log;
    Skeleton* twoRoots = BuildSkeleton(alloc, {{-1, -1}, {0, 0}, {-1, -1}, {2, -1}}, {1, 2, 3, 4}, {Axes()});
    ASSERT_NE(twoRoots, nullptr);
    EXPECT_TRUE(log.reports.empty());
    SkeletonPose* local = CreateSkeletonPose(twoRoots, alloc);
    SkeletonPose* global = CreateSkeletonPose(twoRoots, alloc);
    for (uint32_t i = 0; i < 4; ++i)
        local->m_X[i] = MakeX(0.2f * float(i + 1));
    SkeletonPoseComputeGlobal(twoRoots, local, global);
    // A second root has no parent to multiply with, so its global equals its local exactly. Node 3
    // must build on node 2 and not on node 0.
    EXPECT_EQ(global->m_X[2].t, local->m_X[2].t);
    ExpectNear4(global->m_X[3].t, xformMul(local->m_X[2], local->m_X[3]).t);
    DestroySkeletonPose(global, alloc);
    DestroySkeletonPose(local, alloc);
    DestroySkeleton(twoRoots, alloc);
    DestroySkeleton(nullptr, alloc);
}
} // namespace
