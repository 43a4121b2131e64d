// The rigid body's settings, stored form and velocities, and the collider
// base's messages.
#include "tests/scene/SceneGraphTestSupport.h"
#include "physics/Collider.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/TypeTree.h"
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// A collider that records what the base asks of it.
class RecordingCollider : public Collider
{
public:
    RecordingCollider() : Collider(kMemBaseObject, kCreateObjectDefault) {}
    AABB GetBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); }
    // Builds nothing and just notes whether a body was handed over, so the log is the sole trace
    // of a shape request.
    void CreateShape(Rigidbody* body) override { calls.push_back(body != nullptr ? "shape on body" : "static shape"); }
    void TransformChanged(int mask) override { calls.push_back("moved " + std::to_string(mask)); }
    // Records first and then forwards, so the base's own handling of a layer change still runs.
    void OnLayersChanged() override
    {
        calls.push_back("layers");
        Collider::OnLayersChanged();
    }
    // Requests in order of arrival. Tests clear it between phases, so a comparison covers just the
    // calls made since then.
    std::vector<std::string> calls;
};

// Works on the scene graph alone, with no physics scene, so the values read back are those the
// body itself stores.
class RigidbodyTest : public scenetest::SceneGraphTest
{
protected:
    // Registers the collider's message handlers for the fixture; the message test below depends on
    // them.
    void RegisterHandlers() override { Collider::InitializeClass(); }

    Rigidbody* MakeBody() { return Produce<Rigidbody>(); }
    RecordingCollider* MakeCollider(Quarn::GameObject* go)
    {
        // Placement new on memory from the labelled allocator, under the same kMemBaseObject label
        // that the constructor hands to the base.
        RecordingCollider* collider =
            new (AllocateWithLabel(sizeof(RecordingCollider), 16, kMemBaseObject, 0, "", __LINE__)) RecordingCollider();
        collider->AssignNewInstanceID();
        Track(collider);
        go->AttachComponent(*collider);
        return collider;
    }
};

TEST_F(RigidbodyTest, MassIsClampedAndVelocitiesLoseTheirFrozenComponents)
{
    Rigidbody* body = MakeBody();
    // Negative and NaN masses must also end at the lower bound. NaN fails every ordered
    // comparison, so the order of the tests inside the clamp matters: std::clamp, for one, would
    // hand the NaN back.
    const std::vector<std::pair<float, float>> masses = {{0.0f, 1e-7f}, {1e12f, 1e9f}, {-3.0f, 1e-7f},
                                                         {std::nanf(""), 1e-7f}, {2.5f, 2.5f}};
    for (const auto& [set, kept] : masses)
    {
        body->SetMass(set);
        EXPECT_EQ(body->GetMass(), kept) << set;
    }
    // Consistency raises a stored mass to the smallest one.
    body->SetMass(5.0f);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*body, image, 0);
    // The mass is the first float after the 12 bytes of the owner reference. Zeroing it in the
    // image gets a value past SetMass that the setter would have raised.
    std::memset(image.data() + 12, 0, 4);
    ReadObjectFromMemory(*body, image, 0);
    // Reading takes the stored value as it is; the lower bound comes back just with
    // CheckConsistency, so a load has to be followed by that call.
    EXPECT_EQ(body->GetMass(), 0.0f);
    body->CheckConsistency();
    EXPECT_EQ(body->GetMass(), 1e-7f);

    body->SetConstraints(Rigidbody::kFreezePositionX);
    body->SetVelocity(Vector3f(3, 4, 5));
    EXPECT_EQ(body->GetVelocity(), Vector3f(0, 4, 5));
    // Without a simulation nothing moves the body: the velocity stays.
    body->SetConstraints(0);
    // Freeing X does not bring back the 3: the frozen component is dropped when the velocity is
    // set, not hidden when it is read.
    EXPECT_EQ(body->GetVelocity(), Vector3f(0, 4, 5));
    body->SetAngularVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(1, 2, 3));
}

TEST_F(RigidbodyTest, StoredFormAndVersionOneFreezeRotation)
{
    Rigidbody* body = MakeBody();
    body->ResetToDefaults();
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->GetAngularDrag(), 0.05f);
    EXPECT_TRUE(body->GetUseGravity());
    EXPECT_TRUE(body->GetDetectCollisions());

    TypeTree tree;
    GenerateTypeTreeForObject(*body, tree, 0);
    EXPECT_EQ(tree.Nodes()[0].m_Version, 2);
    typedef std::tuple<std::string, std::string, uint32_t> Field;
    std::vector<Field> fields;
    // The two bits of 0xC000 are masked out of the flags, so the table below compares names,
    // types, order and the remaining flags.
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
        fields.emplace_back(c.Name(), c.Type(), c.MetaFlags() & ~uint32_t(0xC000));
    const std::vector<Field> expected = {
        {"m_GameObject", "PPtr<GameObject>", 65601}, {"m_Mass", "float", 0x800}, {"m_Drag", "float", 0x800},
        {"m_AngularDrag", "float", 0x800}, {"m_UseGravity", "bool", 0x800}, {"m_IsKinematic", "bool", 0},
        {"m_Interpolate", "UInt8", 0}, {"m_Constraints", "int", 0x400001}, {"m_CollisionDetection", "int", 0}};
    EXPECT_EQ(fields, expected);

    body->SetMass(3.0f);
    body->SetInterpolation(2);
    body->SetConstraints(0x24);
    body->SetCollisionDetectionMode(1);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*body, image, 0);
    // 12 (owner) + 12 + 3 bools/bytes aligned to 4 + 8.
    EXPECT_EQ(image.size(), 36u);
    Rigidbody* copy = MakeBody();
    ReadObjectFromMemory(*copy, image, 0);
    EXPECT_EQ(copy->GetMass(), 3.0f);
    EXPECT_EQ(copy->GetInterpolation(), 2);
    EXPECT_EQ(copy->GetConstraints(), 0x24);
    EXPECT_EQ(copy->GetCollisionDetectionMode(), 1);

    // Version 1 stored the bool "m_FreezeRotation" where the constraints are
    // now: true loads as all three rotation bits, false as none.
    TypeTreeCursor constraints = TypeTreeCursor(tree).FindChild("m_Constraints");
    ASSERT_TRUE(constraints.IsValid());
    // Turns the current tree into one that describes version 1 data. Name, type, size and version
    // have to change together, since the reader goes by the tree and not by the class. The 0x4000
    // flag aligns the data after the one-byte bool, so it takes up the same four bytes as the int
    // in the image.
    tree.SetFieldName(constraints.GetIndex(), "m_FreezeRotation");
    tree.SetTypeName(constraints.GetIndex(), "bool");
    tree.Nodes()[constraints.GetIndex()].m_ByteSize = 1;
    tree.Nodes()[constraints.GetIndex()].m_MetaFlag |= 0x4000;
    tree.Nodes()[0].m_Version = 1;
    for (const auto& [stored, read] : std::vector<std::pair<int, int>>{{1, 0x70}, {0, 0}})
    {
        // The image is still written in the current layout, with the constraints as an int. On a
        // little-endian machine its first byte is the 1 or 0 that the old tree reads as the bool,
        // and the other three pass as padding.
        body->SetConstraints(stored);
        WriteObjectToMemory(*body, image, 0);
        Rigidbody* old = MakeBody();
        // Starts with other bits set, so the load has to replace them: merging would give 0x7E
        // instead of 0x70, and a skipped false would leave 0x0E.
        old->SetConstraints(0x0E);
        MemoryCacheReader source(image);
        SafeReadVisitor transfer;
        // The visitor needs both the edited tree and, through its cached reader, the image bytes
        // before the transfer runs.
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(image.size()), 0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, image.size());
        old->VirtualTransferSafeRead(transfer);
        EXPECT_EQ(old->GetConstraints(), read) << stored;
        EXPECT_EQ(old->GetCollisionDetectionMode(), 1) << "the fields after it still line up";
        EXPECT_EQ(old->GetMass(), 3.0f);
    }
}

TEST_F(RigidbodyTest, ColliderMessagesReachTheConcreteColliderWhileActiveAndEnabled)
{
    Quarn::GameObject* go = MakeGameObject("g");
    RecordingCollider* collider = MakeCollider(go);
    go->DeliverMessage(kForceRecreateCollider);
    go->SetLayer(9);
    // No body is on the object yet, so the recreate message asks for a static shape; the layer
    // change is passed on without a new shape.
    EXPECT_EQ(collider->calls, (std::vector<std::string>{"static shape", "layers"}));

    // With a body on the object the shape goes onto it; a disabled collider
    // ignores the request until it is enabled again.
    Rigidbody* body = MakeBody();
    go->AttachComponent(*body);
    EXPECT_EQ(collider->FindBody(), body);
    collider->calls.clear();
    collider->SetEnabled(false);
    go->DeliverMessage(kForceRecreateCollider);
    // Asks by direct call as well as by message: both routes have to respect the disabled state.
    collider->ReattachToBody(body);
    EXPECT_TRUE(collider->calls.empty());
    // Enabling it creates the shape; a later request builds it again.
    collider->SetEnabled(true);
    EXPECT_EQ(collider->calls, (std::vector<std::string>{"shape on body"}));
    go->DeliverMessage(kForceRecreateCollider);
    // A collider that has already been asked for its shape is asked again; the request is not
    // skipped as a repeat.
    EXPECT_EQ(collider->calls, (std::vector<std::string>{"shape on body", "shape on body"}));

    collider->calls.clear();
    go->GetTransformPtr()->SetPosition(Vector3f(1, 0, 0));
    ASSERT_EQ(collider->calls.size(), 1u);
    // Tests for the prefix alone, which leaves the mask in the recorded text open.
    EXPECT_EQ(collider->calls[0].rfind("moved", 0), 0u);

    // Inactive: no shape is made.
    collider->calls.clear();
    go->SetActive(false);
    // The collider is still enabled here, so the inactive object alone has to stop the request.
    // The log was cleared before the deactivation, which therefore must not cause a call either.
    collider->ReattachToBody(body);
    EXPECT_TRUE(collider->calls.empty());
}
} // namespace
