// Binding an Animator to its avatar, controller and hierarchy, and the
// generic curve bindings with their write-back.
#include "AnimatorTestSupport.h"
#include "animation/AnimationBindingCache.h"
#include "animator/GaitworkAnimation.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/SharedMeshData.h"
#include "render/mesh/SkinMeshInfo.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "tests/support/LogCapture.h"
#include <new>
#include <vector>

using namespace animatortest;
using gaitwork::float4;

// The mesh's skin arrays, filled directly by the tests.
struct MeshTestAccess
{
    // The reference is to the block m_SharedData points to at the time of the call.
    // MakeSkinnedMesh therefore calls UnshareMeshData first and only then fetches the block it
    // fills.
    static SharedMeshData& Shared(Mesh& mesh) { return *mesh.m_SharedData; }
    static dynamic_array<uint32_t>& BoneNameHashes(Mesh& mesh) { return mesh.m_BoneNameHashes; }
};

namespace
{
class AnimatorBindingTest : public AnimatorTest
{
protected:
    // "Skier" with children; the Animator on Skier plays the asset.
    Animator& Rig(RigAsset& asset, Quarn::GameObject& object)
    {
        // The controller is assigned before AfterLoad(0), because the tests expect the Animator to
        // be initialized as soon as this returns, without a frame in between. Child objects that
        // curves should reach have to exist before this call.
        Animator& animator = AddAnimator(object);
        animator.m_Controller = PPtr<RuntimeAnimatorController>(&MakeController(asset));
        animator.AfterLoad(0);
        return animator;
    }
    static Vector3f Local(Quarn::GameObject& object) { return object.GetTransformPtr()->GetLocalPosition(); }
};

// A binding for custom type 22 on renderers that accepts every attribute.
class AcceptingBinding : public IAnimationBinding
{
public:
    // Reads give zero and writes are dropped, so frames played through this binding leave the
    // renderers as they are. The test that uses it only looks at which renderers are listed.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    int Bind(Object*, const GenericBinding&, BoundCurve&) const override { return 100002; }
};

// userData is the address of an int owned by the test, so the callback must be removed with the
// same pair before that int goes out of scope. Other events are ignored.
void CountEvents(void* userData, Object*, int event)
{
    if (event == Animator::kEventBindingsCleared)
        ++*static_cast<int*>(userData);
}
} // namespace

TEST_F(AnimatorBindingTest, AControllerWithoutAvatarBindsADefaultAvatarAndAnimatesGenericCurves)
{
    RigDesc desc;
    // The second vector is a change added to the first, not an end value: x of A starts at 0 and
    // grows, while y and z stay at 0.
    desc.transforms = {{"A", 1, float4(0, 0, 0, 0), float4(4, 0, 0, 0)}};
    // Both curves hold 0, which deactivates their target. The empty path names the Animator's own
    // object, so binding it would switch off the object that plays the clip.
    desc.floats = {{"B", ClassID::GameObject, "m_IsActive", 0.0f}, {"", ClassID::GameObject, "m_IsActive", 0.0f}};
    RigAsset asset(desc);
    Quarn::GameObject& skier = MakeObject("Skier");
    TransformOf(skier).SetPosition(Vector3f(5, 6, 7));
    Quarn::GameObject& a = MakeObject("A", &TransformOf(skier));
    Quarn::GameObject& b = MakeObject("B", &TransformOf(skier));
    Animator& animator = Rig(asset, skier);
    ASSERT_TRUE(animator.IsInitialized());
    AnimatorBindingSet& set = animator.GetBindingSet();
    EXPECT_TRUE(set.ownsAvatarConstant);
    ASSERT_NE(set.avatarConstant, nullptr);
    EXPECT_TRUE(set.avatarConstant->m_AvatarSkeleton.IsNull());
    // The avatar's starting transform is taken from the object's position while binding: (5, 6, 7)
    // shows up in m_AvatarX before a frame has run.
    EXPECT_EQ(set.avatarMemory->m_AvatarX.t, float4(5, 6, 7, 0));
    // No skeleton: no node transforms and no node slots.
    EXPECT_EQ(set.avatarBindings->nodeCount, 0u);
    EXPECT_EQ(set.controllerBindings->valueMask.m_NodeSlots, nullptr);
    // The Animator's own active flag is not bound; the child's is.
    EXPECT_EQ(set.controllerBindings->floatRecords[0].customType, kBoundCurveGameObjectActive);
    EXPECT_EQ(set.controllerBindings->floatRecords[1].customType, kBoundCurveUnbound);

    for (int frame = 0; frame < 3; ++frame)
        Frame(0.1);
    // The transform is compared with the value the evaluation put out, not with a position
    // computed from the elapsed time, so the check does not depend on how far three frames move
    // the clip.
    const float4 written = set.output->m_DynamicValuesOutput->m_PositionValues.Get()[0];
    EXPECT_GT(written.x, 0.0f);
    EXPECT_FLOAT_EQ(Local(a).x, written.x);
    EXPECT_FALSE(b.IsSelfActive());
    EXPECT_TRUE(skier.IsSelfActive());
    // Root motion was not asked for: the object stays where it is.
    EXPECT_EQ(TransformOf(skier).GetPosition(), Vector3f(5, 6, 7));
}

TEST_F(AnimatorBindingTest, TheFirstTransformOfAPathIsBoundAndADestroyedOneIsNoLongerWritten)
{
    RigDesc desc;
    // A moves only along x and B only along y. If B ever read A's values, its y would fall back to
    // 0 and the last check would fail.
    desc.transforms = {{"A", 1, float4(0, 0, 0, 0), float4(1, 0, 0, 0)}, {"B", 1, float4(0, 0, 0, 0), float4(0, 2, 0, 0)}};
    RigAsset asset(desc);
    Quarn::GameObject& skier = MakeObject("Skier");
    Quarn::GameObject& first = MakeObject("A", &TransformOf(skier));
    Quarn::GameObject& second = MakeObject("A", &TransformOf(skier));
    Quarn::GameObject& b = MakeObject("B", &TransformOf(skier));
    Rig(asset, skier);
    Frame(0.1);
    Frame(0.1);
    EXPECT_GT(Local(first).x, 0.0f);
    EXPECT_EQ(Local(second).x, 0.0f);
    const float before = Local(b).y;
    EXPECT_GT(before, 0.0f);
    // From here on the reference named first is dangling and must not be read. The record of the
    // destroyed transform still has to account for its slot in the values, or B would take over
    // the slot of A.
    DestroyObjectWithChecks(&first, true);
    Frame(0.1);
    // The second A stays at 0 after the bound one is gone: the path is not searched again on a
    // later frame.
    EXPECT_EQ(Local(second).x, 0.0f);
    EXPECT_GT(Local(b).y, before) << "the other transform keeps reading its own values";
}

TEST_F(AnimatorBindingTest, TrailingConstantCurvesEqualToTheSceneGetNoRecords)
{
    struct Case
    {
        float middle;      // constant x of B (the scene has 0)
        float last;        // constant x of C
        uint64_t expected; // bound transform records
        bool skipped;
    };
    // Dropping works from the end and stops at the first constant that differs from the scene. In
    // the first row 0.000005 counts as equal to 0, so C and B both go and A remains. In the second
    // C goes but B at 0.5 stays, giving 2. In the third C at 0.5 stays, which keeps B too although
    // it equals the scene, giving 3. The skipped flag is set only in the row where both constants
    // went.
    const Case cases[] = {{0.0f, 0.000005f, 1, true}, {0.5f, 0.0f, 2, false}, {0.0f, 0.5f, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.middle << " " << c.last);
        RigDesc desc;
        desc.transforms = {{"A", 1, float4(0, 0, 0, 0), float4(1, 0, 0, 0)},
                           {"B", 1, float4(c.middle, 0, 0, 0)},
                           {"C", 1, float4(c.last, 0, 0, 0)}};
        // Curves from index 1 on are constant, so A is animated and keeps its record in each row.
        desc.firstConstant = 1;
        RigAsset asset(desc);
        Quarn::GameObject& skier = MakeObject("Skier");
        for (const char* name : {"A", "B", "C"})
            MakeObject(name, &TransformOf(skier));
        Animator& animator = Rig(asset, skier);
        const GenericBindingSet& set = *animator.GetBindingSet().controllerBindings;
        EXPECT_EQ(set.transformCount, c.expected);
        EXPECT_EQ(set.constantsSkipped, c.skipped);
        EXPECT_EQ(set.valueMask.m_BoundValues->m_Count, uint32_t(c.expected));
        // Without skipping every curve is bound.
        animator.m_AllowConstantClipSamplingOptimization = false;
        // The flag takes effect through a new binding. The rebind clears the old sets first, so
        // the reference named set is not used past this point and the count is read through the
        // Animator again.
        animator.Rebind();
        EXPECT_EQ(animator.GetBindingSet().controllerBindings->transformCount, 3u);
        // The rig goes away at the end of the round, so the next row binds against its own Skier
        // and children.
        DestroyObjectWithChecks(&skier, true);
    }
}

TEST_F(AnimatorBindingTest, FloatAndBoolRecordsReportChanges)
{
    float value = 0.0f;
    BoundCurve floatRecord;
    floatRecord.customType = kBoundCurveFloat;
    floatRecord.targetPtr = &value;
    // The return value tells whether the stored value changed: writing 2.5 over 0 does, and
    // writing the same 2.5 again does not.
    EXPECT_TRUE(AnimatorBinder::WriteFloat(floatRecord, 2.5f));
    EXPECT_FALSE(AnimatorBinder::WriteFloat(floatRecord, 2.5f));
    EXPECT_EQ(AnimatorBinder::ReadFloat(floatRecord), 2.5f);

    uint8_t flag = 1;
    BoundCurve boolRecord;
    boolRecord.customType = kBoundCurveBool;
    boolRecord.targetPtr = &flag;
    // The rows run in order and each starts from the flag the row before it left, beginning at 1.
    // What counts is the magnitude: 0.0005 turns the flag off, -0.0005 keeps it off, -0.002 turns
    // it on and 0.002 keeps it on. The limit therefore lies between 0.0005 and 0.002, and moving a
    // row changes what its neighbours should expect.
    const struct
    {
        float value;
        uint8_t stored;
        bool changed;
    } cases[] = {{0.0005f, 0, true}, {-0.0005f, 0, false}, {-0.002f, 1, true}, {0.002f, 1, false}, {0.0f, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(AnimatorBinder::WriteFloat(boolRecord, c.value), c.changed);
        EXPECT_EQ(flag, c.stored);
        EXPECT_EQ(AnimatorBinder::ReadFloat(boolRecord), float(c.stored));
    }
    // Unbound records read 0 and never change.
    EXPECT_FALSE(AnimatorBinder::WriteFloat(BoundCurve(), 1.0f));
    EXPECT_EQ(AnimatorBinder::ReadObjectReference(BoundCurve()), 0);
}

TEST_F(AnimatorBindingTest, ConsecutiveRendererMaterialBindingsListTheirRendererOnce)
{
    AcceptingBinding binding;
    // The cache is shared and is handed the address of a local object, so the entry is replaced
    // with null at the end of the test, before that object is gone.
    GetAnimationBindingCache()->AddBinding(ClassID::Renderer, 22, &binding);
    RigDesc desc;
    // R1 appears twice in a row, then R2, then R1 again. Only a repeat of the entry just listed is
    // dropped, so four bindings give three entries: R1, R2, R1. Code that walks the list can meet
    // a renderer more than once.
    desc.floats = {{"R1", ClassID::Renderer, "material._Color.r", 0.0f, 0.0f, 22},
                   {"R1", ClassID::Renderer, "material._Color.g", 0.0f, 0.0f, 22},
                   {"R2", ClassID::Renderer, "material._Color.r", 0.0f, 0.0f, 22},
                   {"R1", ClassID::Renderer, "material._Color.b", 0.0f, 0.0f, 22}};
    RigAsset asset(desc);
    Quarn::GameObject& skier = MakeObject("Skier");
    Quarn::GameObject& r1 = MakeObject("R1", &TransformOf(skier));
    Quarn::GameObject& r2 = MakeObject("R2", &TransformOf(skier));
    Renderer* first = static_cast<Renderer*>(::AddComponent(r1, ClassID::MeshRenderer, nullptr, nullptr, nullptr));
    Renderer* second = static_cast<Renderer*>(::AddComponent(r2, ClassID::MeshRenderer, nullptr, nullptr, nullptr));
    Animator& animator = Rig(asset, skier);
    EXPECT_EQ(std::vector<Renderer*>(animator.GetAnimatedRenderers().begin(), animator.GetAnimatedRenderers().end()),
              (std::vector<Renderer*>{first, second, first}));
    // This gives the renderer a property block to lose. Without it the null check after the
    // deactivation would hold even if nothing had been released.
    first->GetOrCreateCustomProperties();
    skier.SetActive(false);
    EXPECT_TRUE(animator.GetAnimatedRenderers().empty());
    EXPECT_EQ(first->GetCustomProperties(), nullptr) << "deactivation releases the property blocks";
    GetAnimationBindingCache()->AddBinding(ClassID::Renderer, 22, nullptr);
}

TEST_F(AnimatorBindingTest, ClearingTwiceIsHarmlessAndTellsTheAnimatorsListenersEachTime)
{
    RigDesc desc;
    desc.transforms = {{"A", 1, float4(0, 0, 0, 0), float4(1, 0, 0, 0)}};
    RigAsset asset(desc);
    Quarn::GameObject& skier = MakeObject("Skier");
    MakeObject("A", &TransformOf(skier));
    Animator& animator = Rig(asset, skier);
    ASSERT_TRUE(animator.IsInitialized());
    // The counter rises by one with each clear: 1 and 2 for the two direct calls, 3 for the clear
    // inside the rebind of the next frame, and 4 when the controller notifies its users.
    int cleared = 0;
    animator.AddEventCallback(&CountEvents, &cleared);
    // A skinned renderer on the Animator's object, bound to its skeleton (a
    // mesh without bones needs no bone resolved).
    GaitworkAnimation module;
    IAnimation* previous = GetIAnimation();
    // The module has to be installed before BindSkeleton, which reaches the Animator's skeleton
    // through this interface. The previous one is put back once ClearBindings has done its work,
    // because module is a local of this test.
    SetIAnimation(&module);
    Mesh* mesh = Produce<Mesh>();
    void* storage = AllocateWithLabel(sizeof(SkinnedMeshRenderer), 16, kMemBaseObject, 0, "", __LINE__);
    SkinnedMeshRenderer* skin = new (storage) SkinnedMeshRenderer(kMemBaseObject, kCreateObjectDefault);
    skin->AssignNewInstanceID();
    Track(skin);
    // Nothing passes the Animator to the renderer directly. The shared game object is the only
    // link between them, so the renderer has to be attached before BindSkeleton is called.
    skier.AttachComponent(*skin);
    skin->SetMesh(PPtr<Mesh>(mesh));
    ASSERT_TRUE(skin->BindSkeleton());
    ASSERT_EQ(skin->GetSkeletonAnimator(), &animator);
    animator.ClearBindings();
    EXPECT_EQ(skin->GetSkeletonAnimator(), nullptr) << "event 3 through the Animator's own callbacks unbinds it";
    SetIAnimation(previous);
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(animator.GetBindingSet().avatarMemory, nullptr);
    animator.ClearBindings();
    EXPECT_EQ(cleared, 2);
    // The next update binds again (its rebind clears first); a modified
    // controller unbinds.
    Frame(0.1);
    EXPECT_TRUE(animator.IsInitialized());
    EXPECT_EQ(cleared, 3);
    // Notifying the users is enough to unbind, even though the controller itself was not altered.
    // The Animator stays unbound until its next update.
    animator.GetController()->NotifyUsers();
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(cleared, 4);
    // A controller that goes away unbinds its users first.
    Frame(0.1);
    ASSERT_TRUE(animator.IsInitialized());
    DestroyObjectWithChecks(animator.GetController(), true);
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(animator.GetBindingSet().avatarMemory, nullptr);
    // The callback holds the address of the local counter, and the Animator is not destroyed in
    // this body, so the pair is removed before the counter goes out of scope.
    animator.RemoveEventCallback(&CountEvents, &cleared);
}

namespace
{
// A skeleton whose identifiers are paths below the root: node 0 the root,
// then Hips, Hips/Spine and Hips/Leg.
struct PathSkeleton
{
    PathSkeleton()
    {
        // The first number of a node is the index of its parent: Hips hangs below node 0, and
        // Spine and Leg both hang below node 1. The ids array must keep the same order, since a
        // node's index is also the index of its path hash.
        const gaitwork::SkeletonNode nodes[] = {{-1, -1}, {0, -1}, {1, -1}, {1, -1}};
        const uint32_t ids[] = {0, PathHash("Hips"), PathHash("Hips/Spine"), PathHash("Hips/Leg")};
        skeleton = gaitwork::CreateSkeleton(nodes, ids, 4, nullptr, 0, alloc);
        pose = gaitwork::CreateSkeletonPose(skeleton, alloc);
        // One pose object is passed for both pose arguments. AnimatedPoseTest edits that pose
        // after this constructor has run and relies on the avatar seeing the edit.
        avatar = gaitwork::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, gaitwork::xform(), alloc);
    }
    // The skeleton, the pose and the avatar constant are all carved from this allocator, so none
    // of them is freed on its own and none may be used after the PathSkeleton is gone.
    gaitwork::memory::ChainedAllocator alloc{4096};
    gaitwork::Skeleton* skeleton = nullptr;
    gaitwork::SkeletonPose* pose = nullptr;
    gaitwork::AvatarConstant* avatar = nullptr;
};

} // namespace

TEST_F(AnimatorBindingTest, TheAvatarRootIsTheFirstBestMatchAndSkeletonOrderCostsOneComparisonPerNode)
{
    PathSkeleton skeleton;
    Avatar& avatar = MakeAvatar(skeleton.avatar);
    for (bool skeletonOrder : {true, false})
    {
        SCOPED_TRACE(skeletonOrder);
        Quarn::GameObject& skier = MakeObject("Skier");
        Quarn::GameObject& hips = MakeObject("Hips", &TransformOf(skier));
        // The skeleton lists Spine before Leg. The first round creates the children in that order
        // and the second swaps them, so only the cost of the search may differ, not the root it
        // finds.
        Quarn::GameObject& first = MakeObject(skeletonOrder ? "Spine" : "Leg", &TransformOf(hips));
        Quarn::GameObject& second = MakeObject(skeletonOrder ? "Leg" : "Spine", &TransformOf(hips));
        (void)first;
        (void)second;
        Animator& animator = AddAnimator(skier);
        animator.m_Avatar = PPtr<Avatar>(&avatar);
        animator.Rebind();
        EXPECT_EQ(animator.GetAvatarRoot(), &TransformOf(skier));
        // Three nodes below the root: three comparisons in skeleton order,
        // two more when each child is met second.
        EXPECT_EQ(GetLastAvatarRootSearchComparisons(), skeletonOrder ? 3 : 5);
        DestroyObjectWithChecks(&skier, true);
    }

    // Two equal candidates: the first in depth-first order wins.
    Quarn::GameObject& skier = MakeObject("Skier");
    Quarn::GameObject* roots[2];
    for (int i = 0; i < 2; ++i)
    {
        // Hips is never a direct child of Skier here, so Skier itself matches worse than Left or
        // Right. Those two match all three nodes equally well, and the later one must not replace
        // the earlier.
        roots[i] = &MakeObject(i == 0 ? "Left" : "Right", &TransformOf(skier));
        Quarn::GameObject& hips = MakeObject("Hips", &TransformOf(*roots[i]));
        MakeObject("Spine", &TransformOf(hips));
        MakeObject("Leg", &TransformOf(hips));
    }
    Animator& animator = AddAnimator(skier);
    animator.m_Avatar = PPtr<Avatar>(&avatar);
    animator.Rebind();
    EXPECT_EQ(animator.GetAvatarRoot(), &TransformOf(*roots[0]));
    // The constant comes from the Avatar asset here, so the binding set must not treat it as its
    // own, unlike the default avatar that is made when none is assigned.
    EXPECT_FALSE(animator.GetBindingSet().ownsAvatarConstant);
    // A generic avatar marks no skeleton node for transforms.
    EXPECT_EQ(animator.GetBindingSet().avatarBindings->nodeCount, 4u);
    EXPECT_EQ(animator.GetBindingSet().avatarBindings->boundFlags, 0);
    // A changed avatar unbinds.
    avatar.SetConstant(skeleton.avatar);
    EXPECT_EQ(animator.GetBindingSet().avatarMemory, nullptr);
}

// Without the transform hierarchy: the root's direct children are exposed
// transforms of skeleton nodes, the evaluated values go into the avatar's
// skeleton pose and the exposed transforms take their nodes' world pose.
TEST_F(AnimatorBindingTest, AFlattenedHierarchyMovesItsExposedTransformsFromTheSkeletonPose)
{
    PathSkeleton skeleton;
    // The hashes follow the node order of the skeleton. The avatar constant is given only a
    // pointer to this local array, which is why the pointer and the count are cleared again at the
    // end of the test.
    uint32_t nameIDs[] = {0, PathHash("Hips"), PathHash("Hips/Spine"), PathHash("Hips/Leg")};
    skeleton.avatar->m_SkeletonNameIDCount = 4;
    skeleton.avatar->m_SkeletonNameIDArray = nameIDs;
    Avatar& avatar = MakeAvatar(skeleton.avatar);
    RigDesc desc;
    // The position starts at (0, 1, 0) and changes by (2, 0, 0), so x grows while y stays at 1, as
    // the check on at.y expects. The scale curve is constant and is there only to set the scale
    // flag of its node.
    desc.transforms = {{"Hips", 1, float4(0, 1, 0, 0), float4(2, 0, 0, 0)}, {"Hips", 3, float4(1, 1, 1, 1)}};
    // With so long a clip a few frames of 0.1 stay far from its end, so the motion neither stops
    // nor starts over while the test runs.
    desc.clipLength = 100.0f;
    RigAsset asset(desc);
    Quarn::GameObject& skier = MakeObject("Skier");
    Quarn::GameObject& hips = MakeObject("Hips", &TransformOf(skier));
    // No skeleton path matches Other, so it must not be exposed. That leaves Hips as the single
    // entry, with pose node index 1.
    MakeObject("Other", &TransformOf(skier));
    Animator& animator = AddAnimator(skier);
    // The flag has to be set before AfterLoad, since the binding made there decides whether curves
    // get transform records or go into the skeleton pose.
    animator.m_HasTransformHierarchy = false;
    animator.m_Avatar = PPtr<Avatar>(&avatar);
    animator.m_Controller = PPtr<RuntimeAnimatorController>(&MakeController(asset));
    animator.AfterLoad(0);
    ASSERT_TRUE(animator.IsInitialized());
    EXPECT_EQ(animator.GetAvatarRoot(), &TransformOf(skier));
    const AvatarBindingSet& exposed = *animator.GetBindingSet().avatarBindings;
    ASSERT_EQ(exposed.exposedCount, 1u);
    EXPECT_EQ(exposed.exposedTransforms[0].transform, &TransformOf(hips));
    EXPECT_EQ(exposed.exposedTransforms[0].poseNodeIndex, 1);
    const GenericBindingSet& generic = *animator.GetBindingSet().controllerBindings;
    EXPECT_EQ(generic.transformCount, 0u) << "no transform records";
    ASSERT_EQ(generic.exposedScaleFlagCount, 1u);
    EXPECT_EQ(generic.exposedScaleFlags[0], 1) << "a scale curve names the node";
    Frame(0.1);
    Frame(0.1);
    EXPECT_NE(animator.GetSkeletonPose(), nullptr);
    const Vector3f at = TransformOf(hips).GetPosition();
    EXPECT_GT(at.x, 0.0f);
    EXPECT_FLOAT_EQ(at.y, 1.0f);
    // The count and the pointer are cleared together, so the avatar constant never claims entries
    // in an array that ends with this body.
    skeleton.avatar->m_SkeletonNameIDCount = 0;
    skeleton.avatar->m_SkeletonNameIDArray = static_cast<uint32_t*>(nullptr);
}

namespace
{
// A flattened Animator on the path skeleton whose clip moves "Hips"; the
// skeleton's default pose places Spine and Leg off their parent.
class AnimatedPoseTest : public AnimatorBindingTest
{
protected:
    void SetUp() override
    {
        AnimatorBindingTest::SetUp();
        gaitwork::xform* x = m_Skeleton.pose->m_X.Get();
        // Only Spine and Leg are placed; Hips keeps its default. The offset and the turn on Leg
        // make a wrong node or a wrong order of multiplication show up in the results.
        x[2].t = float4(0, 1, 0, 0);
        x[3].t = float4(0.5f, -1, 0.25f, 0);
        x[3].q = gaitwork::quatNormalize(float4(0, 0.3f, 0, 1));
        m_Avatar = &MakeAvatar(m_Skeleton.avatar);
        m_Avatar->SetName("Rig");
        RigDesc desc;
        desc.transforms = {{"Hips", 1, float4(0, 1, 0, 0), float4(2, 0, 0, 0)}};
        desc.clipLength = 100.0f;
        // The asset is a member because the controllers that Make builds from it are used long
        // after SetUp has returned.
        m_Asset = std::make_unique<RigAsset>(desc);
    }
    // Each call adds another Skier with its own Hips, Animator and controller, while the avatar
    // and the clip asset are shared. A test can therefore hold a kept and a flattened Animator
    // side by side.
    Animator& Make(bool keepHierarchy)
    {
        Quarn::GameObject& skier = MakeObject("Skier");
        MakeObject("Hips", &TransformOf(skier));
        Animator& animator = AddAnimator(skier);
        animator.m_HasTransformHierarchy = keepHierarchy;
        animator.m_Avatar = PPtr<Avatar>(m_Avatar);
        animator.m_Controller = PPtr<RuntimeAnimatorController>(&MakeController(*m_Asset));
        animator.AfterLoad(0);
        return animator;
    }
    // With unitScale the scale of the transform is ignored. The tests use that for the root,
    // because the pose job takes out the root's position and rotation but not its scale. The
    // rotation is normalized first, so an evaluated quaternion need not be of unit length.
    static Matrix4x4f TRS(const gaitwork::xform& x, bool unitScale = false)
    {
        Matrix4x4f m;
        const float4 q = gaitwork::quatNormalize(x.q);
        m.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w),
                 unitScale ? Vector3f(1, 1, 1) : Vector3f(x.s.x, x.s.y, x.s.z));
        return m;
    }
    static AnimatedPoseJobRecord* Record(Animator& animator, const uint16_t* bones, int count, int root,
                                         SharedMeshData* skin, Matrix4x4f* out)
    {
        // The job frees the record, so each run needs a new one from this label. The bones and out
        // arrays are only borrowed and must outlive the job. The job also releases one reference
        // to skin, which the caller has to add beforehand. The record stores root before count,
        // the reverse of the parameters here.
        auto* record = static_cast<AnimatedPoseJobRecord*>(QUARN_MALLOC(kMemTempJobAlloc, sizeof(AnimatedPoseJobRecord)));
        *record = AnimatedPoseJobRecord{&animator, bones, root, count, skin, out};
        return record;
    }
    PathSkeleton m_Skeleton;
    Avatar* m_Avatar = nullptr;
    std::unique_ptr<RigAsset> m_Asset;
};
} // namespace

TEST_F(AnimatedPoseTest, BonesResolveAgainstTheAvatarSkeletonOnlyWithoutTheHierarchy)
{
    GaitworkAnimation animation;
    const uint32_t bones[] = {PathHash("Hips/Leg"), PathHash("Hips")};
    // The value 99 is no index of the four-node skeleton, so a slot that was not written would
    // fail the checks below.
    uint16_t out[2] = {99, 99};
    {
        LogCapture log;
        Animator& kept = Make(true);
        // An Animator that keeps its hierarchy answers with false and logs nothing: this is a
        // normal answer for the caller, not an error.
        EXPECT_FALSE(animation.ResolveBoneIndices(kept, bones, 2, out));
        EXPECT_TRUE(log.reports.empty());
    }
    Animator& flat = Make(false);
    EXPECT_TRUE(animation.ResolveBoneIndices(flat, bones, 2, out));
    // The results follow the order of the request and not of the skeleton: Leg was asked for first
    // and gives node 3, then Hips gives node 1.
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 1);
    // The address is compared, not the state, because a job added through the interface must land
    // in the very fence the binding set waits on.
    EXPECT_EQ(&animation.GetBindingFence(flat), &flat.GetBindingSet().bindingFence);

    LogCapture log;
    // The first path exists and the second does not. One unknown bone fails the whole request,
    // with a single error that names the avatar.
    const uint32_t wrong[] = {PathHash("Hips"), PathHash("Hips/Arm")};
    EXPECT_FALSE(animation.ResolveBoneIndices(flat, wrong, 2, out));
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].message,
              "The input bones do not match the skeleton of the Avatar(Rig).\nPlease check if the Avatar is generated in "
              "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.");
    EXPECT_NE(log.reports[0].mode & LogModeError, 0);
}

TEST_F(AnimatedPoseTest, ThePoseJobGivesInverseRootTimesNodeTimesBindPoseAndFreesItsRecord)
{
    Animator& animator = Make(false);
    Frame(0.1);
    Frame(0.1);
    const gaitwork::SkeletonPose* pose = animator.GetSkeletonPose();
    ASSERT_NE(pose, nullptr);
    const gaitwork::xform* x = pose->m_X.Get();
    ASSERT_GT(x[1].t.x, 0.0f) << "the clip moved the hips";

    SharedMeshData* skin = QuarnNew<SharedMeshData>(kMemVertexData);
    skin->m_BindPose.resize_uninitialized(2);
    skin->m_BindPose[0] = TRS(gaitwork::xform{float4(0, -1, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1)});
    // This bind pose moves, turns and scales. With a plain offset a swapped order of
    // multiplication could go unnoticed.
    skin->m_BindPose[1] = TRS(gaitwork::xform{float4(0.2f, 0, 0, 0), gaitwork::quatNormalize(float4(0.1f, 0, 0, 1)),
                                              float4(2, 2, 2, 1)});
    // The bones are Leg and then Spine, neither ascending nor starting at 0, so out[i] has to
    // follow this list and not the node index.
    const uint16_t bones[] = {3, 2};
    Matrix4x4f out[2];
    for (int root : {0, 1})
    {
        SCOPED_TRACE(root);
        // Each run of the job consumes one reference. The count goes from 1 to 2 here and must be
        // back at 1 afterwards, which leaves the test's own reference for the next round.
        skin->AddRef();
        Animator::ComputeAnimatedPose(Record(animator, bones, 2, root, skin, out));
        EXPECT_EQ(skin->GetRefCount(), 1);
        Matrix4x4f inverseRoot;
        ASSERT_TRUE(TRS(x[root], true).Invert(inverseRoot));
        for (int i = 0; i < 2; ++i)
        {
            // Read from right to left, a vertex goes through its bind pose into bone space, then
            // through the node into the space of the pose, then into the space of the root.
            Matrix4x4f expected = inverseRoot;
            expected *= TRS(x[bones[i]]);
            expected *= skin->m_BindPose[i];
            for (int e = 0; e < 16; ++e)
                EXPECT_NEAR(out[i].m_Data[e], expected.m_Data[e], 1e-4f) << i << " " << e;
        }
    }

    // Without a pose: the error, and the bind poses (the root stays the identity).
    Quarn::GameObject& loose = MakeObject("Loose");
    // This Animator has no avatar and no controller and has not seen a frame, so the job finds no
    // pose to read.
    Animator& unbound = AddAnimator(loose);
    LogCapture log;
    // The reference is consumed on the failing path as well, as the count checked after the job
    // shows. The release at the end then gives up the test's own.
    skin->AddRef();
    Animator::ComputeAnimatedPose(Record(unbound, bones, 2, 0, skin, out));
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].message, "no animated pose. thread failure.");
    for (int i = 0; i < 2; ++i)
        for (int e = 0; e < 16; ++e)
            EXPECT_FLOAT_EQ(out[i].m_Data[e], skin->m_BindPose[i].m_Data[e]);
    EXPECT_EQ(skin->GetRefCount(), 1);
    skin->Release();
}

TEST_F(AnimatedPoseTest, WithoutAReadyPoseTheDefaultPoseIsPlacedAtTheAvatarTransform)
{
    Animator& animator = Make(false);
    animator.GetBindingSet().avatarMemory->m_AvatarX.t = float4(3, 0, 0, 0);
    // Make has bound the Animator but no frame has run since, so there is no evaluated pose yet.
    ASSERT_EQ(animator.GetSkeletonPose(), nullptr);
    gaitwork::SkeletonPose* temporary = nullptr;
    // This overload builds a pose when none is ready and also hands it back through its argument.
    // It then belongs to the caller, who has to release it.
    const gaitwork::SkeletonPose* pose = animator.GetSkeletonPose(temporary);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose, temporary);
    // Leg = avatar x hips (default) x leg.
    EXPECT_FLOAT_EQ(pose->m_X.Get()[3].t.x, 3.5f);
    // The avatar's x of 3 plus 0 from Hips plus 0.5 from Leg gives 3.5, and y is 0 + 0 - 1 = -1.
    // Had Hips taken the clip's start of (0, 1, 0) instead of its default, y would be 0.
    EXPECT_FLOAT_EQ(pose->m_X.Get()[3].t.y, -1.0f);
    Animator::ReleaseSkeletonPose(temporary);
}

namespace
{
// A skinned renderer made in code on a flattened Animator, with the module's
// animation interface and pose job installed: vertex v lies on bone v % 2
// ("Hips" or "Hips/Leg"), each bone with a bind pose that moves it back to
// the origin.
class SkinnedPoseTest : public AnimatedPoseTest
{
protected:
    void SetUp() override
    {
        AnimatedPoseTest::SetUp();
        m_PreviousAnimation = GetIAnimation();
        m_PreviousJob = GetAnimatedPoseJobFunction();
        SetIAnimation(&m_Module);
        SetAnimatedPoseJobFunction(&Animator::ComputeAnimatedPose);
    }
    void TearDown() override
    {
        // The renderer is unbound while the module's interface is still installed; only then are
        // the previous interface and job function put back. A test that has unbound its renderer
        // itself sets the member to null.
        if (m_Renderer != nullptr)
            m_Renderer->UnbindSkeleton();
        SetIAnimation(m_PreviousAnimation);
        SetAnimatedPoseJobFunction(m_PreviousJob);
        AnimatedPoseTest::TearDown();
    }
    // The renderer on the animator's game object, bound to its skeleton.
    void MakeSkinnedMesh(Animator& animator)
    {
        m_Mesh = Produce<Mesh>();
        m_Mesh->SetVertices(kPositions, 3);
        // The skin arrays are edited in place below, so the mesh first gets data that it does not
        // share with another mesh.
        m_Mesh->UnshareMeshData();
        SharedMeshData& shared = MeshTestAccess::Shared(*m_Mesh);
        // Each vertex lies with full weight on one bone: vertices 0 and 2 on bone 0 and vertex 1
        // on bone 1. No blending of bones enters the expected positions.
        for (int v = 0; v < 3; ++v)
            shared.m_Skin.push_back(BoneInfluence{{1, 0, 0, 0}, {v % 2, 0, 0, 0}});
        Matrix4x4f bind;
        // The same matrix serves both entries: push_back stores a copy, so the second SetTRS
        // leaves the first bind pose alone.
        shared.m_BindPose.push_back(bind.SetTRS(Vector3f(0, -1, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)));
        shared.m_BindPose.push_back(bind.SetTRS(Vector3f(-1, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)));
        // The order matches the bind poses: bone 0 is Hips and bone 1 is Hips/Leg. They resolve to
        // nodes 1 and 3, as checked at the end.
        const uint32_t boneHashes[] = {PathHash("Hips"), PathHash("Hips/Leg")};
        MeshTestAccess::BoneNameHashes(*m_Mesh).assign(boneHashes, boneHashes + 2);
        // The arrays were filled directly and not through the mesh's own setters, so what was
        // cached from the earlier skin is dropped before the renderer takes the mesh.
        m_Mesh->ClearSkinCache();
        void* storage = AllocateWithLabel(sizeof(SkinnedMeshRenderer), 16, kMemBaseObject, 0, "", __LINE__);
        m_Renderer = new (storage) SkinnedMeshRenderer(kMemBaseObject, kCreateObjectDefault);
        m_Renderer->AssignNewInstanceID();
        Track(m_Renderer);
        animator.GetGameObject().AttachComponent(*m_Renderer);
        m_Renderer->SetMesh(PPtr<Mesh>(m_Mesh));
        ASSERT_TRUE(m_Renderer->BindSkeleton());
        EXPECT_EQ(std::vector<uint16_t>(m_Renderer->GetSkeletonBoneIndices().begin(),
                                        m_Renderer->GetSkeletonBoneIndices().end()),
                  (std::vector<uint16_t>{1, 3}));
    }
    // The skeleton pose's node transforms as they are now.
    static std::vector<gaitwork::xform> PoseOf(Animator& animator)
    {
        const gaitwork::SkeletonPose* pose = animator.GetSkeletonPose();
        EXPECT_NE(pose, nullptr);
        // An ASSERT cannot be used in a function that returns a value. The empty vector then fails
        // the size check in ExpectSkinnedBy.
        if (pose == nullptr)
            return {};
        // The nodes are copied, because the next update pass rewrites the pose in place and the
        // tests compare against an earlier frame.
        return std::vector<gaitwork::xform>(pose->m_X.Get(), pose->m_X.Get() + 4);
    }
    // The renderer's skinned vertices equal the mesh skinned by that pose.
    void ExpectSkinnedBy(const std::vector<gaitwork::xform>& x, const SkinMeshInfo& info)
    {
        ASSERT_EQ(x.size(), 4u);
        const SharedMeshData& shared = MeshTestAccess::Shared(*m_Mesh);
        const float* out = reinterpret_cast<const float*>(m_Renderer->GetCPUSkinnedVertices().data());
        // outStride is in bytes and out points to floats, hence the division by 4. The position
        // takes the first three floats of each vertex.
        const int stride = info.outStride / 4;
        Matrix4x4f inverseRoot;
        ASSERT_TRUE(TRS(x[0], true).Invert(inverseRoot));
        for (int v = 0; v < 3; ++v)
        {
            // This repeats the skinning by hand: an even vertex uses node 1 with bind pose 0, an
            // odd one node 3 with bind pose 1.
            const int node = v % 2 == 0 ? 1 : 3;
            Matrix4x4f m = inverseRoot;
            m *= TRS(x[node]);
            m *= shared.m_BindPose[v % 2];
            const Vector3f expected = m.MultiplyPoint3(kPositions[v]);
            EXPECT_NEAR(out[v * stride + 0], expected.x, 1e-4f) << v;
            EXPECT_NEAR(out[v * stride + 1], expected.y, 1e-4f) << v;
            EXPECT_NEAR(out[v * stride + 2], expected.z, 1e-4f) << v;
        }
    }

    static inline const Vector3f kPositions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0.5f, 0)};
    GaitworkAnimation m_Module;
    IAnimation* m_PreviousAnimation = nullptr;
    JobFunc* m_PreviousJob = nullptr;
    Mesh* m_Mesh = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
};

// The evaluation and the pose jobs run on workers.
struct Workers
{
    // The scheduler lasts as long as this object. Both tests create it before the Animator and the
    // renderer, so jobs find it in place from the first frame on.
    explicit Workers(int count) { CreateJobScheduler(count); }
    ~Workers() { DestroyJobScheduler(); }
};
} // namespace

// The renderer binds its bones through the module's animation interface;
// after frames of the update pass its vertices follow the evaluated
// skeleton, and the pose job leaves the mesh data's reference count where it
// was.
TEST_F(SkinnedPoseTest, ASkinnedMeshOfAFlattenedAnimatorFollowsTheEvaluatedSkeleton)
{
    Workers workers(2);
    Animator& animator = Make(false);
    MakeSkinnedMesh(animator);
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        Frame(0.1);
        const std::vector<gaitwork::xform> x = PoseOf(animator);
        // The count is taken before PrepareSkin and compared after the skin info is freed, so both
        // the job and the info must have given back what they took by then.
        const int32_t references = m_Mesh->GetSharedMeshData().GetRefCount();
        SkinMeshInfo* info = m_Renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareSkinForCloth, nullptr);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->boneCount, 2u);
        DeformSkinnedMesh(*info);
        ExpectSkinnedBy(x, *info);
        if (frame == 2)
            EXPECT_GT(reinterpret_cast<const float*>(m_Renderer->GetCPUSkinnedVertices().data())[0], 0.0f)
                << "the hips moved the first vertex";
        FreeSkinMeshInfo(info);
        EXPECT_EQ(m_Mesh->GetSharedMeshData().GetRefCount(), references);
    }
}

// A pose job still pending when the next frame's update pass starts is part
// of the Animator's binding fence: the pass waits for it before it rewrites
// the pose, so the job reads the pose of the frame that scheduled it. With
// no workers the job runs only when waited for, which shows the order; with
// workers the thread checker sees the job and the pass never overlap.
TEST_F(SkinnedPoseTest, APendingPoseJobIsWaitedForBeforeTheNextPassRewritesThePose)
{
    for (int workerCount : {0, 2})
    {
        SCOPED_TRACE(workerCount);
        Workers workers(workerCount);
        Animator& animator = Make(false);
        MakeSkinnedMesh(animator);
        Frame(0.1);
        for (int frame = 0; frame < 4; ++frame)
        {
            SCOPED_TRACE(frame);
            // The pose is copied before the job is scheduled; this is the state the job has to
            // read, however late it runs.
            const std::vector<gaitwork::xform> x = PoseOf(animator);
            SkinMeshInfo* info = m_Renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareSkinForCloth, nullptr);
            ASSERT_NE(info, nullptr);
            EXPECT_FALSE(animator.GetBindingSet().bindingFence.IsEmpty()) << "the pose job is pending work of the set";
            Frame(0.1);
            // The two poses have to differ. If the hips had stood still, the vertices would match
            // whichever pose the job had read, and the comparison below would prove nothing.
            ASSERT_GT(PoseOf(animator)[1].t.x, x[1].t.x) << "the next pass moved the hips on";
            DeformSkinnedMesh(*info);
            ExpectSkinnedBy(x, *info);
            FreeSkinMeshInfo(info);
        }
        // The renderer is unbound while the workers of this round still exist. Clearing the member
        // keeps TearDown from unbinding it a second time.
        m_Renderer->UnbindSkeleton();
        m_Renderer = nullptr;
    }
}
