// The Animator component: manager membership, its stored form in every back
// end, renderer tracking, messages and the humanoid display names.
#include "AnimatorTestSupport.h"
#include "render/mesh/MeshRenderer.h"
#include "serialize/ObjectImage.h"
#include "serialize/PPtrRemapVisitor.h"
#include "tests/support/FuzzTransfer.h"

using namespace animatortest;

namespace
{
// The single transform entry is named "A", the same name as the child object the list test makes
// under its rig object.
RigDesc OneCurve()
{
    RigDesc desc;
    desc.transforms = {{"A", 1, gaitwork::float4(0, 0, 0, 0), gaitwork::float4(1, 0, 0, 0)}};
    return desc;
}

// The stored form of version 2: the update mode and the old physics switch.
struct AnimatorVersion2
{
    // The version is a field, so the same byte layout can also be stored under version 3 and
    // compared with version 2.
    int version = 2;
    int updateMode = 0;
    bool animatePhysics = true;
    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes out before the fields, and the fields follow in stored order. The
        // alignment after the bool pads the stream past that single byte.
        transfer.SetVersion(version);
        transfer.Transfer(updateMode, "m_UpdateMode");
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        transfer.Align();
    }
};

// Records the IDs in the order they are visited and answers with the ID plus 1000, so a rewritten
// reference can be told from an untouched one.
struct CountingFunctor : GenerateIDFunctor
{
    std::vector<int> seen;
    int GenerateInstanceID(int instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID + 1000;
    }
};

class AnimatorComponentTest : public AnimatorTest
{
protected:
    // Produces another Animator on each call and attaches it to no GameObject, for tests that need
    // only the fields.
    Animator& Fresh()
    {
        Animator* animator = Produce<Animator>();
        return *animator;
    }
};
} // namespace

// An index of -1 means the Animator is not in that list. The test writes the fields directly, so
// it runs AfterLoad again for the manager to take up each change.
TEST_F(AnimatorComponentTest, OnlyAnAnimatorWithAControllerEntersAList)
{
    RigAsset asset(OneCurve());
    Quarn::GameObject& object = MakeObject("Skier");
    MakeObject("A", &TransformOf(object));
    Animator& animator = AddAnimator(object);
    AnimatorManager& manager = *AnimatorManager::Get();
    EXPECT_TRUE(animator.GetEnabled());
    EXPECT_TRUE(object.IsActiveInHierarchy());
    // Being enabled on an active object is not enough: with no controller set, this call must
    // leave both indices at -1.
    animator.AfterLoad(0);
    EXPECT_EQ(animator.GetFrameListIndex(), -1);
    EXPECT_EQ(animator.GetPhysicsListIndex(), -1);
    EXPECT_TRUE(manager.GetFrameList().empty());

    RuntimeAnimatorController& controller = MakeController(asset);
    animator.m_Controller = PPtr<RuntimeAnimatorController>(&controller);
    animator.AfterLoad(0);
    // The size is asserted, not just expected, because the index 0 checked next means something
    // only when the list has its one entry.
    ASSERT_EQ(manager.GetFrameList().size(), 1u);
    EXPECT_EQ(animator.GetFrameListIndex(), 0);
    EXPECT_TRUE(animator.IsInitialized());

    // A changed update mode moves it to the physics list on load.
    animator.m_UpdateMode = Animator::kUpdatePhysics;
    animator.AfterLoad(0);
    EXPECT_TRUE(manager.GetFrameList().empty());
    ASSERT_EQ(manager.GetPhysicsList().size(), 1u);
    EXPECT_EQ(animator.GetPhysicsListIndex(), 0);
    EXPECT_EQ(animator.GetFrameListIndex(), -1);

    // Disabled, it leaves; losing the controller keeps it out.
    animator.SetEnabled(false);
    EXPECT_TRUE(manager.GetPhysicsList().empty());
    // The controller is cleared while the component is disabled, so enabling it again is the step
    // that has to notice the missing controller.
    animator.m_Controller = PPtr<RuntimeAnimatorController>();
    animator.SetEnabled(true);
    EXPECT_TRUE(manager.GetPhysicsList().empty());
    EXPECT_EQ(animator.GetPhysicsListIndex(), -1);
    // The Animator's reference was cleared above, so nothing in this test still points at the
    // controller when it is destroyed.
    DestroyObjectWithChecks(&controller, true);
}

// The stored version decides which field counts. Version 2 data gets its mode from the physics
// switch, and version 3 data keeps the stored mode and ignores the switch.
TEST_F(AnimatorComponentTest, VersionTwoDataTakesTheUpdateModeFromThePhysicsSwitch)
{
    struct Case
    {
        int version;
        bool animatePhysics;
        int updateMode;
        int expected;
    };
    // In the first case the switch turns a stored mode 0 into 1, and in the second a switch that
    // is off turns a stored 2 into 0. The same switch value under version 3 leaves 0 and 2 as they
    // were.
    const Case cases[] = {{2, true, 0, 1}, {2, false, 2, 0}, {3, true, 0, 0}, {3, true, 2, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " physics " << c.animatePhysics);
        AnimatorVersion2 stored;
        stored.version = c.version;
        stored.animatePhysics = c.animatePhysics;
        stored.updateMode = c.updateMode;
        // The tree is built from the old layout, not from the Animator, so the reader has to match
        // two layouts that differ.
        const TypeTree tree = fuzztransfer::TreeOf(stored);
        const std::string bytes = fuzztransfer::Write(stored, false);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(reinterpret_cast<const uint8_t*>(bytes.data()), reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
        Animator& animator = Fresh();
        // No case expects 7, so a read that leaves the field untouched fails in each of them.
        animator.m_UpdateMode = 7;
        MemoryCacheReader source(data);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(data.size()), 0, kMemTempAlloc);
        // The cached reader spans the whole buffer, the same length that was given to Init. It
        // works through source, which therefore has to live until the transfer is done.
        transfer.GetCachedReader().Init(&source, 0, data.size());
        animator.VirtualTransferSafeRead(transfer);
        EXPECT_EQ(animator.m_UpdateMode, c.expected);
    }
}

TEST_F(AnimatorComponentTest, EveryTransferBackEndRoundTrips)
{
    Animator& source = Fresh();
    // Only the IDs 41 and 43 travel through the transfer; the test makes no objects for them. The
    // modes, root motion and hierarchy flags are set to values that ResetToDefaults does not give,
    // so a dropped field is more likely to show.
    source.m_Avatar = PPtr<Avatar>(41);
    source.m_Controller = PPtr<RuntimeAnimatorController>(43);
    source.m_CullingMode = 2;
    source.m_UpdateMode = 1;
    source.m_ApplyRootMotion = true;
    source.m_LinearVelocityBlending = true;
    source.m_HasTransformHierarchy = false;
    source.m_AllowConstantClipSamplingOptimization = false;

    // The type tree: the Behaviour fields, then the eight fields in order.
    TypeTree tree;
    GenerateTypeTreeForObject(source, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeCursor child = TypeTreeCursor(tree).FirstChild(); child.IsValid(); child = child.Next())
        names.push_back(child.Name());
    // The names are compared as an ordered list because a field that moves changes the stored
    // bytes as well as the tree.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Avatar", "m_Controller", "m_CullingMode",
                                               "m_UpdateMode", "m_ApplyRootMotion", "m_LinearVelocityBlending",
                                               "m_HasTransformHierarchy",
                                               "m_AllowConstantClipSamplingOptimization"}));
    const TypeTreeCursor avatar = TypeTreeCursor(tree).FindChild("m_Avatar");
    EXPECT_STREQ(avatar.Type(), "PPtr<Avatar>");
    EXPECT_EQ(TypeTreeCursor(tree).FindChild("m_ApplyRootMotion").GetNode().m_MetaFlag & 0x800000, 0x800000);
    EXPECT_NE(TypeTreeCursor(tree).FindChild("m_LinearVelocityBlending").GetNode().m_MetaFlag & 0x4000, 0);

    const std::string native = fuzztransfer::Write(source, false);
    const std::string swapped = fuzztransfer::Write(source, true);
    // Bit 0 of the reader number selects byte-swapped input: readers 0 and 2 get the native bytes,
    // readers 1 and 3 the swapped ones.
    for (int reader = 0; reader < 4; ++reader)
    {
        SCOPED_TRACE(reader);
        const std::string& bytes = (reader & 1) != 0 ? swapped : native;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(reinterpret_cast<const uint8_t*>(bytes.data()), reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
        Animator& back = Fresh();
        fuzztransfer::Read(back, reader, data, tree);
        // Writing the copy again compares all stored fields at once, in native order whichever
        // reader was used. The checks on single fields are still needed, since a field the writer
        // left out would be missing from both strings and go unnoticed.
        EXPECT_EQ(fuzztransfer::Write(back, false), native);
        EXPECT_EQ(back.m_Controller.GetInstanceID(), 43);
        EXPECT_EQ(back.m_CullingMode, 2);
        EXPECT_FALSE(back.m_AllowConstantClipSamplingOptimization);
    }

    // The remap visits the component's object and the two references.
    CountingFunctor functor;
    PPtrRemapVisitor remap(functor, true);
    source.VirtualTransferRemap(remap);
    // The leading 0 is the empty m_GameObject of an Animator that has no object, so the functor is
    // asked about null references too. The rest follow in field order.
    EXPECT_EQ(functor.seen, (std::vector<int>{0, 41, 43}));
    // The remap writes its answer back into the component: 41 becomes 1041 and 43 becomes 1043. It
    // has to come last, because the round trips above rely on the old IDs.
    EXPECT_EQ(source.m_Avatar.GetInstanceID(), 1041);
    EXPECT_EQ(source.m_Controller.GetInstanceID(), 1043);
}

TEST_F(AnimatorComponentTest, ResetKeepsBlendingAndConstantSkippingAndTransformChangesCopyOnlyTheirParts)
{
    Animator& animator = Fresh();
    animator.m_CullingMode = 2;
    animator.m_ApplyRootMotion = true;
    animator.m_UpdateMode = 2;
    animator.m_HasTransformHierarchy = false;
    animator.m_LinearVelocityBlending = true;
    animator.m_AllowConstantClipSamplingOptimization = false;
    // The four fields checked first return to their defaults. The last two were set beforehand and
    // must come through with the values given above.
    animator.ResetToDefaults();
    EXPECT_EQ(animator.m_CullingMode, 0);
    EXPECT_FALSE(animator.m_ApplyRootMotion);
    EXPECT_EQ(animator.m_UpdateMode, 0);
    EXPECT_TRUE(animator.m_HasTransformHierarchy);
    EXPECT_TRUE(animator.m_LinearVelocityBlending);
    EXPECT_FALSE(animator.m_AllowConstantClipSamplingOptimization);

    // Without a bound avatar memory nothing happens; with one, flags 8 copy
    // only the lossy scale.
    Quarn::GameObject& object = MakeObject("Skier");
    Animator& bound = AddAnimator(object);
    // This has no expectation of its own; the call just has to return while no avatar memory is
    // bound.
    bound.OnTransformChanged(11);
    bound.Rebind();
    // The reference is taken after Rebind, which provides the memory it points to.
    gaitwork::AvatarMemory& memory = *bound.GetBindingSet().avatarMemory;
    Transform& transform = TransformOf(object);
    transform.SetPosition(Vector3f(1, 2, 3));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    // The marker is written after the Transform setters, so anything they did to the memory cannot
    // be mistaken for an effect of the message sent next.
    memory.m_AvatarX.t = gaitwork::float4(9, 9, 9, 0);
    MessageData data = MessageData::Int(8);
    object.DeliverMessage(kTransformChanged, data);
    EXPECT_EQ(memory.m_AvatarX.t, gaitwork::float4(9, 9, 9, 0));
    EXPECT_EQ(memory.m_AvatarX.s, gaitwork::float4(2, 2, 2, 1));
    // Flag 1 does copy the position, which replaces the 9s with (1, 2, 3) and a fourth component
    // of 0.
    data = MessageData::Int(1);
    object.DeliverMessage(kTransformChanged, data);
    EXPECT_EQ(memory.m_AvatarX.t, gaitwork::float4(1, 2, 3, 0));
}

TEST_F(AnimatorComponentTest, VisibilityFollowsTheRenderersUnlessCullingIsOff)
{
    Quarn::GameObject& object = MakeObject("Skier");
    Quarn::GameObject& body = MakeObject("Body", &TransformOf(object));
    Animator& animator = AddAnimator(object);
    // Modes 1 and 2 both depend on renderers, and the object has none yet. Mode 0 below reports
    // visible with the same empty list.
    for (int mode : {1, 2})
    {
        animator.m_CullingMode = mode;
        animator.RefreshRenderers();
        EXPECT_FALSE(animator.IsVisible()) << "no renderer: never visible";
    }
    animator.m_CullingMode = 0;
    animator.RefreshRenderers();
    EXPECT_TRUE(animator.IsVisible());

    // Neither renderer is on the Animator's own object: one is on its child and the other a level
    // deeper, so the refresh has to search the whole hierarchy.
    Renderer* first = static_cast<Renderer*>(::AddComponent(body, ClassID::MeshRenderer, nullptr, nullptr, nullptr));
    Quarn::GameObject& legs = MakeObject("Legs", &TransformOf(body));
    Renderer* second = static_cast<Renderer*>(::AddComponent(legs, ClassID::MeshRenderer, nullptr, nullptr, nullptr));
    animator.m_CullingMode = 1;
    animator.RefreshRenderers();
    ASSERT_EQ(animator.GetRenderers().size(), 2u);
    EXPECT_TRUE(first->HasEventCallback(&Animator::OnRendererEvent, &animator));
    // The event is delivered by hand for the first renderer only. That one is enough to make the
    // Animator visible.
    Animator::OnRendererEvent(&animator, first, 0);
    EXPECT_TRUE(animator.IsVisible());
    // A renderer that goes away leaves the list; visibility comes from the rest.
    DestroyObjectWithChecks(first, true);
    EXPECT_EQ(animator.GetRenderers().size(), 1u);
    EXPECT_EQ(animator.GetRenderers()[0], second);
    // The second renderer never received an event, so nothing visible is left once the first is
    // gone.
    EXPECT_FALSE(animator.IsVisible());
    // A renderer added to the Animator's own object refreshes the list.
    ::AddComponent(object, ClassID::MeshRenderer, nullptr, nullptr, nullptr);
    // The count is the second renderer plus the new one, and it is reached without a call to
    // RefreshRenderers.
    EXPECT_EQ(animator.GetRenderers().size(), 2u);
}

TEST_F(AnimatorComponentTest, ClassInitialisationBuildsTheDisplayNameLists)
{
    const std::vector<std::string>* muscles = Animator::GetMuscleDisplayNames();
    const std::vector<std::string>* bones = Animator::GetBoneDisplayNames();
    ASSERT_NE(muscles, nullptr);
    ASSERT_NE(bones, nullptr);
    // The sizes are asserted before the indexing below. Body muscles fill 0 to 51, then each hand
    // has 20: the left from 52 to 71 and the right from 72 to 91, which gives 92.
    ASSERT_EQ(muscles->size(), 92u);
    ASSERT_EQ(bones->size(), 54u);
    EXPECT_EQ((*muscles)[0], "Spine Front-Back");
    EXPECT_EQ((*muscles)[51], "Right Hand In-Out");
    EXPECT_EQ((*muscles)[52], "Left Thumb 1 Stretched");
    EXPECT_EQ((*muscles)[53], "Left Thumb Spread");
    EXPECT_EQ((*muscles)[72], "Right Thumb 1 Stretched");
    EXPECT_EQ((*muscles)[91], "Right Little 3 Stretched");
    EXPECT_EQ((*bones)[0], "Hips");
    // Jaw is the last of the 24 body bones. The 30 finger bones follow, from 24 to 53.
    EXPECT_EQ((*bones)[23], "Jaw");
    EXPECT_EQ((*bones)[24], "Left Thumb Proximal");
    EXPECT_EQ((*bones)[53], "Right Little Distal");
}
