/*
 * Builds small object hierarchies and checks how transforms hold local values, derive world values
 * from the chain of parents, announce changes and repair damaged links. Most tests create objects
 * with MakeGameObject, attach probes that append a line to Events() for a received message, clear
 * Events() and the log so that set-up leaves no trace, make the change, and compare the recorded
 * lines in order. Links that the public setters would refuse are written through
 * GetChildrenInternal and SetParentInternal, after which a repair routine has to restore them. The
 * numeric tests compute expected values from the local getters alone, within a tolerance for
 * matrices and bit for bit for the walks up the parents. Those last tests draw from a seeded
 * sequence, so a failure repeats on the next run.
 */
#include "SceneGraphTestSupport.h"
#include "tests/core/math/MathTestHelpers.h"
#include "core/math/Rotation.h"
#include "scene/LoadedLinks.h"
#include <algorithm>
#include <cfloat>
#include <limits>

using namespace scenetest;
using Quarn::GameObject;

namespace
{
// Fixture that makes the probe class listen to the four transform messages. A test that wants to
// see messages adds a probe with AddProbe and then empties Events(), because creating and
// parenting objects can itself announce changes.
class TransformTest : public SceneGraphTest
{
protected:
    void RegisterHandlers() override
    {
        // This message carries an int, the change mask, which is why its recorded lines end in a
        // number such as "OnTransformChanged child 32". The three registered below carry no data,
        // and their lines stop after the probe's name.
        RegisterMessageCallback(kProbeClass, kTransformChanged, &RecordingHandler, kMessageDataInt);
        RegisterMessageCallback(kProbeClass, kTransformParentChanged, &RecordingHandler, 0);
        RegisterMessageCallback(kProbeClass, kTransformChildrenChanged, &RecordingHandler, 0);
        RegisterMessageCallback(kProbeClass, kBeforeTransformParentChanged, &RecordingHandler, 0);
    }

    // A root with position, rotation and a non-uniform scale.
    GameObject* MakePlacedRoot(const std::string& name, const Vector3f& position, const Vector3f& scale)
    {
        GameObject* go = MakeGameObject(name);
        // The angles are radians, as EulerToQuaternion expects. They turn the root about all three
        // axes, so a test that mixed up axes or the order of rotations would not pass by symmetry.
        T(go)->SetLocalPositionRotationScale(position, EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f)), scale);
        return go;
    }
};

// Builds the matrix from the three local getters and not from the transform's matrix cache, so the
// tests can use it as an independent reference for the cached world matrices.
Matrix4x4f LocalMatrix(const Transform& t)
{
    Matrix4x4f m;
    m.SetTRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    return m;
}

// Compares elementwise with b as the reference. The tolerance is absolute for elements up to 1 and
// relative above: with epsilon 1e-4, an element of 0.2 may differ by 1e-4 and one of 50 by 0.005.
// Swapping the arguments therefore changes the tolerance slightly.
bool NearMatrix(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > epsilon * std::max(1.0f, std::fabs(b[i])))
            return false;
    return true;
}

TEST_F(TransformTest, SetParentKeepsWorldValuesAndTellsBothParentsOnce)
{
    // Both parents are scaled uniformly, so the move can be expressed exactly as a local scale.
    // The child's world scale is 2 * 1.5 = 3, and under B, scaled by 0.5, its local scale has to
    // become 6.
    GameObject* a = MakePlacedRoot("A", Vector3f(1, 2, 3), Vector3f(2, 2, 2));
    GameObject* b = MakePlacedRoot("B", Vector3f(-4, 0, 5), Vector3f(0.5f, 0.5f, 0.5f));
    GameObject* child = MakeGameObject("child", a);
    GameObject* grandChild = MakeGameObject("grandChild", child);
    T(child)->SetLocalPositionRotationScale(Vector3f(0.5f, -1, 2), EulerToQuaternion(Vector3f(-0.7f, 0.2f, 0.9f)),
                                            Vector3f(1.5f, 1.5f, 1.5f));
    AddProbe(a, "A");
    AddProbe(b, "B");
    AddProbe(child, "child");
    AddProbe(grandChild, "grandChild");
    // World values are taken before the move, since afterwards they can be read only through the
    // new parent. The grandchild's position is recorded as well, because nothing is set on it
    // directly and it depends on the child's new local values being right.
    const Vector3f position = T(child)->GetPosition();
    const Quaternionf rotation = T(child)->GetRotation();
    const Vector3f scale = T(child)->GetWorldScaleLossy();
    const Vector3f grandPosition = T(grandChild)->GetPosition();
    Events().clear();

    ASSERT_TRUE(T(child)->SetParent(T(b)));
    EXPECT_TRUE(Near(T(child)->GetPosition(), position));
    EXPECT_TRUE(NearRotation(T(child)->GetRotation(), rotation));
    EXPECT_TRUE(Near(T(child)->GetWorldScaleLossy(), scale));
    EXPECT_TRUE(Near(T(grandChild)->GetPosition(), grandPosition));
    EXPECT_EQ(T(child)->GetParent(), T(b));
    EXPECT_EQ(T(a)->GetChildrenCount(), 0);

    // The subtree hears of it before and after; each parent once about its children.
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "OnBeforeTransformParentChanged child", "OnBeforeTransformParentChanged grandChild",
                            "OnTransformChanged child 32", "OnTransformParentChanged child",
                            "OnTransformChanged grandChild 33", "OnTransformParentChanged grandChild",
                            "OnTransformChildrenChanged A", "OnTransformChildrenChanged B"}));

    // To the current parent: true and silent. Under its own child: refused.
    Events().clear();
    EXPECT_TRUE(T(child)->SetParent(T(b)));
    // B is an ancestor of grandChild by now (B, child, grandChild), so accepting this would close
    // a cycle and walks up the parents would not end.
    EXPECT_FALSE(T(b)->SetParent(T(grandChild)));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(T(b)->GetParent(), nullptr);

    // A root again.
    EXPECT_TRUE(T(child)->SetParent(nullptr));
    // The position is still the one from before the first move, so two reparentings in a row do
    // not let it drift beyond the tolerance.
    EXPECT_TRUE(Near(T(child)->GetPosition(), position));
    EXPECT_EQ(T(child)->GetParentChainLength(), 0);
    EXPECT_EQ(T(grandChild)->GetParentChainLength(), 1);
}

TEST_F(TransformTest, SetParentIsRefusedDuringDestructionAndActivation)
{
    GameObject* parent = MakeGameObject("parent");
    GameObject* child = MakeGameObject("child", parent);
    GameObject* other = MakeGameObject("other");
    // Marks the object as being destroyed while it still exists, which is enough for SetParent to
    // refuse it as a parent. This refusal is silent, unlike the one during deactivation below.
    other->WillDestroyGameObject();
    EXPECT_FALSE(T(child)->SetParent(T(other)));
    EXPECT_TRUE(TakeLog().empty());

    GameObject* mover = MakeGameObject("mover");
    ProbeComponent* probe = AddProbe(child, "p");
    // Starts as true so that the test also fails if the callback is not run at all.
    bool result = true;
    // The probe sits on a child of parent, so its callback runs in the middle of
    // parent->Deactivate. That is the moment at which adding another child would change the list
    // being walked.
    probe->onDeactivate = [&] { result = T(mover)->SetParent(T(parent)); };
    parent->Deactivate(Quarn::kNormalDeactivate);
    EXPECT_FALSE(result);
    EXPECT_EQ(CountLog("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1);
    EXPECT_EQ(T(mover)->GetParent(), nullptr);
}

TEST_F(TransformTest, ParentChangeReevaluatesActivation)
{
    // The third argument creates the object inactive. The other object stays active in its own
    // right throughout, so its state in the hierarchy follows from its parent alone and comes back
    // once it is a root again.
    GameObject* asleep = MakeGameObject("asleep", nullptr, false);
    GameObject* awake = MakeGameObject("awake");
    AddProbe(awake, "p");
    Events().clear();
    T(awake)->SetParent(T(asleep));
    EXPECT_FALSE(awake->IsActiveInHierarchy());
    EXPECT_FALSE(awake->GetActiveListNode().IsInList());
    // The message before the change has to come first, while the object is still active. Where the
    // deactivation falls among the later messages is left open, so the next check searches the
    // whole list for it.
    EXPECT_EQ(Events().front(), "OnBeforeTransformParentChanged p");
    EXPECT_NE(std::find(Events().begin(), Events().end(), "Deactivate(0) p"), Events().end());
    T(awake)->SetParent(nullptr);
    EXPECT_TRUE(awake->IsActiveInHierarchy());
}

TEST_F(TransformTest, RemoveFromParentNotifiesAndKeepsTheFatherField)
{
    GameObject* parent = MakeGameObject("parent");
    GameObject* first = MakeGameObject("first", parent);
    GameObject* second = MakeGameObject("second", parent);
    GameObject* third = MakeGameObject("third", parent);
    AddProbe(parent, "parent");
    AddProbe(second, "second");
    Events().clear();
    // Takes the child out of the parent's list but leaves its own father field as it was, so
    // GetParent still answers the old parent. The remaining children close up in their order. A
    // caller has to know that the two sides of the link disagree after this call.
    T(second)->RemoveFromParent(true);
    EXPECT_EQ(T(parent)->GetChildrenCount(), 2);
    EXPECT_EQ(&T(parent)->GetChild(0), T(first));
    EXPECT_EQ(&T(parent)->GetChild(1), T(third));
    EXPECT_EQ(T(second)->GetParent(), T(parent));
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnBeforeTransformParentChanged second", "OnTransformChanged second 32",
                                                  "OnTransformParentChanged second", "OnTransformChildrenChanged parent"}));
    Events().clear();
    // With false the list changes in the same way but no message is sent, not even to the parent's
    // probe.
    T(third)->RemoveFromParent(false);
    EXPECT_EQ(T(parent)->GetChildrenCount(), 1);
    EXPECT_TRUE(Events().empty());
}

TEST_F(TransformTest, WorldValuesRoundTrip)
{
    // The root's scale is non-uniform and the level below is rotated, so the world matrix of the
    // leaf contains skew. Round trips through it would expose an inverse that undoes scale and
    // rotation in the wrong order.
    GameObject* root = MakePlacedRoot("root", Vector3f(3, -1, 2), Vector3f(2, 3, 0.5f));
    GameObject* mid = MakeGameObject("mid", root);
    T(mid)->SetLocalPositionRotationScale(Vector3f(1, 1, 0), EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f)),
                                          Vector3f(1.5f, 1.5f, 1.5f));
    GameObject* leaf = MakeGameObject("leaf", mid);

    const Vector3f target(7, -3, 11);
    // The setter has to turn a world position into a local one through both ancestors, and the
    // getter walks back up. Two passes in float over non-uniform scales lose some precision, hence
    // the wider tolerance of 1e-3.
    T(leaf)->SetPosition(target);
    EXPECT_TRUE(Near(T(leaf)->GetPosition(), target, 1e-3f));
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.5f, -0.25f, 1.0f));
    T(leaf)->SetRotation(rotation);
    EXPECT_TRUE(NearRotation(T(leaf)->GetRotation(), rotation));
    const Vector3f point(0.25f, 4, -2);
    EXPECT_TRUE(Near(T(leaf)->InverseTransformPoint(T(leaf)->TransformPoint(point)), point, 1e-3f));
    const Vector3f direction(0, 0, 1);
    EXPECT_TRUE(Near(T(leaf)->InverseTransformDirection(T(leaf)->TransformDirection(direction)), direction));

    // The matrix agrees with the walks.
    const Matrix4x4f localToWorld = T(leaf)->GetLocalToWorldMatrix();
    EXPECT_TRUE(Near(localToWorld.MultiplyPoint3(point), T(leaf)->TransformPoint(point), 1e-3f));
    EXPECT_TRUE(Near(T(leaf)->GetWorldToLocalMatrix().MultiplyPoint3(T(leaf)->TransformPoint(point)), point, 1e-3f));

    // Position and rotation together, with one notification.
    T(leaf)->SetPositionAndRotation(Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1));
    Vector3f p;
    Quaternionf q;
    T(leaf)->GetPositionAndRotation(p, q);
    EXPECT_TRUE(Near(p, Vector3f(1, 1, 1), 1e-3f));
    EXPECT_TRUE(NearRotation(q, Quaternionf(0, 0, 0, 1)));

    // A root: world values are the local values.
    EXPECT_EQ(T(root)->GetPosition(), T(root)->GetLocalPosition());
    const Vector3f lossy = T(root)->GetWorldScaleLossy();
    EXPECT_TRUE(Near(lossy, Vector3f(2, 3, 0.5f)));
    Matrix4x4f inverse;
    // A general 4x4 inversion serves as the reference for the transform's own way of reaching the
    // inverse. The root is used because its local matrix is also its world matrix.
    ASSERT_TRUE(LocalMatrix(*T(root)).Invert(inverse));
    EXPECT_TRUE(NearMatrix(T(root)->GetWorldToLocalMatrix(), inverse, 1e-5f));
}

TEST_F(TransformTest, ScaleTypes)
{
    GameObject* go = MakeGameObject("go");
    // The type is a set of bits: 0 for no scale, 1 for uniform, 2 for non-uniform, and 4 added for
    // a mirroring scale. Mirroring depends on the number of negative factors being odd: (-2, -2,
    // -2) gives 2 + 4 = 6, while in (-1, -1, 2) the two signs cancel and 2 remains. Small
    // deviations are tolerated, so 1.00005 still counts as 1, but 2.001 beside 2 is non-uniform.
    const struct
    {
        Vector3f scale;
        int type;
    } cases[] = {
        {Vector3f(1, 1, 1), 0},          {Vector3f(1.00005f, 1, 1), 0}, {Vector3f(2, 2, 2), 1},
        {Vector3f(-2, -2, -2), 6},       {Vector3f(2, 2, 2.001f), 2},   {Vector3f(1, -1, 1), 6},
        {Vector3f(-1, -1, 2), 2},
    };
    for (const auto& c : cases)
    {
        T(go)->SetLocalScale(c.scale);
        EXPECT_EQ(T(go)->GetScaleType(), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST_F(TransformTest, MirroredUnderMirroredIsNotMirrored)
{
    GameObject* a = MakeGameObject("a");
    GameObject* b = MakeGameObject("b", a);
    GameObject* c = MakeGameObject("c", b);
    T(a)->SetLocalScale(Vector3f(-1, 1, 1));
    T(b)->SetLocalScale(Vector3f(1, -2, 1));
    Matrix4x4f m;
    // Bit 4 of the answer describes the whole chain and not the object alone. The scale of a flips
    // x, so a is mirrored; b flips y below it, and two flips make a rotation, so the bit is gone
    // for b and for the unscaled c.
    EXPECT_EQ(T(a)->ComputeLocalToWorldMatrix(m) & 4, 4);
    EXPECT_EQ(T(b)->ComputeLocalToWorldMatrix(m) & 4, 0);
    EXPECT_EQ(T(c)->ComputeLocalToWorldMatrix(m) & 4, 0);
    // With b no longer flipping, the flip of a is the one left in the chain and c is mirrored
    // again, although nothing was set on c itself. A type remembered from the earlier query would
    // be wrong here.
    T(b)->SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_EQ(T(c)->ComputeLocalToWorldMatrix(m) & 4, 4);
    EXPECT_EQ(T(c)->ComputeLocalToWorldMatrix(m) & 1, 0); // non-uniform clears uniform
}

TEST_F(TransformTest, RotateAround)
{
    GameObject* parent = MakeGameObject("parent");
    T(parent)->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0.5f, 0)));
    GameObject* go = MakeGameObject("go", parent);
    const Quaternionf before = T(go)->GetLocalRotation();
    T(go)->RotateAround(Vector3f(0.003f, 0, 0), 1.0f); // |axis|² = 9e-6 <= 1e-5
    EXPECT_EQ(T(go)->GetLocalRotation(), before);
    // The axis has length 5 on purpose: it has to be normalised before use, or the angle and the
    // length of the resulting rotation would be off.
    T(go)->RotateAround(Vector3f(0, 5, 0), 1.5707964f);
    // The child kept its identity world rotation when it was parented; a
    // quarter turn about world Y takes its x axis to -z.
    EXPECT_TRUE(Near(T(go)->TransformDirection(Vector3f(1, 0, 0)), Vector3f(0, 0, -1)));
    EXPECT_NEAR(Magnitude(T(go)->GetLocalRotation()), 1.0f, 1e-6f);

    // A zero rotation stored through the raw setter does not turn into NaN.
    T(parent)->SetLocalRotationRaw(Quaternionf(0, 0, 0, 0));
    T(parent)->RotateAround(Vector3f(0, 1, 0), 0.5f);
    const Quaternionf r = T(parent)->GetLocalRotation();
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.w));
    EXPECT_EQ(r, Quaternionf(0, 0, 0, 1));
}

TEST_F(TransformTest, ChangeMasksReachInterestedObjectsAndDescendants)
{
    GameObject* parent = MakeGameObject("parent");
    GameObject* child = MakeGameObject("child", parent);
    GameObject* quiet = MakeGameObject("quiet", parent);
    AddProbe(parent, "parent");
    AddProbe(child, "child");
    // Interest is decided by the handlers registered for the component's class. The fixture
    // registers none for this class, so the object is passed over when its parent announces a
    // change.
    AddProbe(quiet, "quiet", kOtherProbeClass); // handles nothing
    EXPECT_TRUE(T(parent)->HasTransformChangedInterest());
    EXPECT_FALSE(T(quiet)->HasTransformChangedInterest());
    Events().clear();

    // The position is already zero. Setting an equal value sends nothing, and the same holds for
    // the repeated scale further down, which is why five calls that follow each other leave three
    // pairs of lines.
    T(parent)->SetLocalPosition(Vector3f(0, 0, 0));
    EXPECT_TRUE(Events().empty());
    T(parent)->SetLocalPosition(Vector3f(1, 0, 0));
    T(parent)->SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0)));
    T(parent)->SetLocalScale(Vector3f(2, 2, 2));
    T(parent)->SetLocalScale(Vector3f(2, 2, 2));
    // The mask adds 1 for position, 2 for rotation and 8 for scale. A descendant may receive more
    // than the changed object: when the parent turns (2), the child also moves in the world and
    // gets 2 + 1 = 3. A changed scale is announced as 8 + 2 + 1 = 11 to both.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTransformChanged parent 1", "OnTransformChanged child 1",
                                                  "OnTransformChanged parent 2", "OnTransformChanged child 3",
                                                  "OnTransformChanged parent 11", "OnTransformChanged child 11"}));

    // Deferred setters announce once, through the flush.
    Events().clear();
    T(child)->SetLocalPositionDeferred(Vector3f(0, 0, 5));
    T(child)->SetLocalScaleDeferred(Vector3f(3, 3, 3));
    EXPECT_TRUE(Events().empty());
    // The deferred setters collect their bits without telling anyone: 1 for the position plus 8
    // for the scale. The plain setter would have announced the scale as 11, so the two ways do not
    // use the same mask.
    EXPECT_EQ(T(child)->GetPendingChanges(), 9);
    // The flush is started at the parent and finds the pending child below it. The parent has
    // nothing pending and stays silent, and the child gets one message for both changes. The bits
    // have to be cleared afterwards, or a second flush would announce them again.
    T(parent)->FlushPendingChanges();
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTransformChanged child 9"}));
    EXPECT_EQ(T(child)->GetPendingChanges(), 0);
    EXPECT_EQ(T(child)->GetLocalPosition(), Vector3f(0, 0, 5));
    EXPECT_EQ(T(child)->GetScaleType(), 1);
}

TEST_F(TransformTest, DeferredSettersIgnoreTinyChangesAndTheNegatedRotation)
{
    GameObject* go = MakeGameObject("go");
    const Quaternionf q = EulerToQuaternion(Vector3f(0.2f, 0.4f, 0.6f));
    T(go)->SetLocalRotation(q);
    const Quaternionf stored = T(go)->GetLocalRotation();
    // A quaternion and its negation are the same rotation. The setter recognises this and keeps
    // the stored components, so the sign does not flip.
    T(go)->SetLocalRotationDeferred(-stored);
    EXPECT_EQ(T(go)->GetLocalRotation(), stored);
    // The rotation bit is set even though the stored value stayed the same, so a later flush would
    // still announce it.
    EXPECT_EQ(T(go)->GetPendingChanges(), 2);

    // |d|² equal to (1e-5)² in float is not above it; twice that is.
    T(go)->SetLocalPositionDeferred(Vector3f(1e-5f, 0, 0));
    EXPECT_EQ(T(go)->GetLocalPosition(), Vector3f(0, 0, 0));
    // The squared distance is now 4e-10, clearly above the bound of about 1e-10, so the value is
    // stored.
    T(go)->SetLocalPositionDeferred(Vector3f(2e-5f, 0, 0));
    EXPECT_EQ(T(go)->GetLocalPosition(), Vector3f(2e-5f, 0, 0));
    EXPECT_EQ(1e-5f * 1e-5f, 9.9999995e-11f);
}

TEST_F(TransformTest, EulerAnglesUseTheFloatConstants)
{
    GameObject* go = MakeGameObject("go");
    // The expected factors are one float step away from the correctly rounded ones, upwards here
    // and downwards for the inverse. Since the angles below are compared for exact equality, the
    // nearest float values would make the test fail.
    const float degToRad = std::nextafter(float(3.14159265358979323846 / 180.0), 1.0f);
    const float radToDeg = std::nextafter(float(180.0 / 3.14159265358979323846), 0.0f);
    EXPECT_EQ(degToRad, 0.017453294f);
    EXPECT_EQ(radToDeg, 57.295776f);
    const Vector3f degrees(30, 45, 60);
    T(go)->SetLocalEulerAngles(degrees);
    // Repeats the setter's arithmetic in the same order: scale the degrees, convert, then divide
    // by the length. The comparison is exact, so normalising in another way could already differ
    // in the last bit.
    Quaternionf expected = EulerToQuaternion(degrees * degToRad);
    expected = expected / Magnitude(expected);
    EXPECT_EQ(T(go)->GetLocalRotation(), expected);
    const Quaternionf r = T(go)->GetLocalRotation();
    EXPECT_EQ(T(go)->GetLocalEulerAngles(), QuaternionToEuler(r / Magnitude(r)) * radToDeg);
    EXPECT_TRUE(Near(T(go)->GetLocalEulerAngles(), degrees, 1e-3f));
}

TEST_F(TransformTest, FortyLevelChainFillsTheCachesOnTheWay)
{
    std::vector<GameObject*> chain;
    chain.push_back(MakeGameObject("level0"));
    for (int i = 1; i < 40; ++i)
    {
        chain.push_back(MakeGameObject("level" + std::to_string(i), chain.back()));
        // The levels 7, 14, 21, 28 and 35 get a non-uniform scale, so the chain mixes scaled and
        // unscaled matrices. The setter comes after the parenting and replaces the local values
        // which that produced.
        T(chain.back())->SetLocalPositionRotationScale(
            Vector3f(0.1f * i, 1, -0.5f), EulerToQuaternion(Vector3f(0.05f * i, 0.1f, -0.02f * i)),
            i % 7 == 0 ? Vector3f(1.1f, 0.9f, 1) : Vector3f(1, 1, 1));
    }
    for (GameObject* go : chain)
        EXPECT_FALSE(T(go)->IsMatrixCacheValid());

    // The reference multiplies the local matrices from the root down, parent on the left, without
    // touching the caches under test.
    Matrix4x4f product;
    product.SetIdentity();
    for (GameObject* go : chain)
    {
        Matrix4x4f next;
        const Matrix4x4f local = LocalMatrix(*T(go));
        MultiplyMatrices4x4(&product, &local, &next);
        product = next;
    }
    // One query at the bottom fills caches on its way up, but not to the root: it covers 32 of the
    // 40 levels, 8 to 39. The levels 0 to 7 contribute to the result and stay without a cache.
    const Matrix4x4f deepest = T(chain.back())->GetLocalToWorldMatrix();
    EXPECT_TRUE(NearMatrix(deepest, product, 1e-4f));
    // The lowest 31 and the 32nd from the bottom are cached; the rest not.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(T(chain[i])->IsMatrixCacheValid(), i >= 40 - 32) << i;

    // A change above invalidates below; the next query walks only to the nearest valid cache.
    T(chain[20])->SetLocalPosition(Vector3f(5, 5, 5));
    // Level 20 lies above the deepest object, so that cache has to go. Level 10 lies above the
    // change and keeps its own, which the next query may build on.
    EXPECT_FALSE(T(chain.back())->IsMatrixCacheValid());
    EXPECT_TRUE(T(chain[10])->IsMatrixCacheValid());
    // This result combines caches from before the change with matrices computed after it.
    // Comparing it with a product made anew shows that no outdated cache below level 20 was used.
    Matrix4x4f again = T(chain.back())->GetLocalToWorldMatrix();
    Matrix4x4f check;
    check.SetIdentity();
    for (GameObject* go : chain)
    {
        Matrix4x4f local = LocalMatrix(*T(go));
        Matrix4x4f next;
        MultiplyMatrices4x4(&check, &local, &next);
        check = next;
    }
    EXPECT_TRUE(NearMatrix(again, check, 1e-4f));
}

TEST_F(TransformTest, ZeroScalesAreGuarded)
{
    GameObject* parent = MakeGameObject("parent");
    T(parent)->SetLocalScale(Vector3f(0, 1, 1));
    GameObject* child = MakeGameObject("child", parent);
    // Below a zero scale the point's x maps to 0 instead of dividing.
    EXPECT_EQ(T(parent)->InverseTransformPoint(Vector3f(4, 2, 3)), Vector3f(0, 2, 3));
    // The x scale of 0 makes the matrix singular, so a plain inversion would divide by 0. The
    // elements have to stay finite, because an infinity here would spread to whatever is
    // multiplied by the matrix.
    const Matrix4x4f worldToLocal = T(parent)->GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(worldToLocal[i]));

    // Reparenting under it: the parent chain has no inverse, so the local
    // scale becomes 0 rather than infinite.
    GameObject* mover = MakeGameObject("mover");
    // The move succeeds although the world scale cannot be kept. All three local factors become 0,
    // including those for y and z, where the parent's scale is 1, because the parent's matrix as a
    // whole has no inverse.
    EXPECT_TRUE(T(mover)->SetParent(T(parent)));
    EXPECT_EQ(T(mover)->GetLocalScale(), Vector3f(0, 0, 0));
    EXPECT_TRUE(std::isfinite(T(mover)->GetLocalPosition().x));
    (void)child;
}

TEST_F(TransformTest, LoadedLinkRepairOfShortAndLongChildLists)
{
    // Short lists are checked by scanning, long ones through a set and a
    // search that starts after the previous hit: both repair alike.
    for (int width : {5, 40})
    {
        SCOPED_TRACE(width);
        GameObject* parent = MakeGameObject("parent");
        GameObject* elsewhere = MakeGameObject("elsewhere");
        GameObject* stray = MakeGameObject("stray", elsewhere);
        std::vector<Transform*> children;
        for (int i = 0; i < width; ++i)
            children.push_back(T(MakeGameObject("child", parent)));
        // This is the list itself, so the edits below change one side of the links and leave the
        // children's father fields alone. For a width of 5 the list 0 1 2 3 4 ends up as 0, stray,
        // 1, 3, 2, 3, 1.
        Transform::TransformComList& list = T(parent)->GetChildrenInternal();
        list.erase(list.begin() + (width - 1)); // the last child's father no longer lists it
        list.push_back(children[1]);
        list.insert(list.begin() + 2, children[3]);
        list.insert(list.begin() + 1, T(stray));
        ClearLog();
        // The parent goes first and drops the stray and the repeated entries, leaving 0 1 3 2. The
        // children follow, and the last one finds itself missing from its father's list and is
        // appended, giving 0 1 3 2 4.
        RepairLinksOfLoadedObject(*T(parent));
        for (Transform* child : children)
            RepairLinksOfLoadedObject(*child);
        std::vector<std::string> messages;
        for (const LogEntry& entry : TakeLog())
            messages.push_back(entry.message);
        // Three lines for four repairs: adding the missing child back is not logged. The stray
        // stands first in the damaged list, so its line comes first.
        EXPECT_EQ(messages, (std::vector<std::string>{
                                "CheckConsistency: Transform child has another parent",
                                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"}));
        // The first of repeated entries stays: the third child now comes
        // before the second; the unlisted last child is appended.
        std::vector<Transform*> expected = children;
        std::swap(expected[2], expected[3]);
        EXPECT_EQ(std::vector<Transform*>(list.begin(), list.end()), expected);
        // The stray was removed from the wrong list alone; its link with its real parent is
        // untouched.
        EXPECT_EQ(T(elsewhere)->GetChildrenCount(), 1);
    }
}

// Damaged data can make a transform its own parent, or put transforms in a
// cycle of parents, where every walk up would loop forever. Both the load's
// repair and CheckConsistency break the cycle at the transform they check,
// with one line naming the transforms; afterwards every walk up ends and the
// others need no repair.
TEST_F(TransformTest, ParentCyclesAreBrokenWithALineNamingTheTransforms)
{
    // Maps the length of the cycle to the one line expected. The chain in the text starts and ends
    // at the transform that was checked first and follows the parents, so for a length of 3 it
    // runs a, b, c, a.
    const std::vector<std::pair<int, std::string>> cycles = {
        {1, "Transform 'a' is its own parent; it is made a root"},
        {2, "Transform 'a' is in a cycle of parents ('a' -> 'b' -> 'a'); it leaves its parent 'b' and is made a root"},
        {3, "Transform 'a' is in a cycle of parents ('a' -> 'b' -> 'c' -> 'a'); it leaves its parent 'b' and is made "
            "a root"},
    };
    for (bool atLoad : {true, false})
        for (const auto& [length, line] : cycles)
        {
            SCOPED_TRACE(std::to_string(length) + (atLoad ? " at load" : " by CheckConsistency"));
            std::vector<Transform*> ring;
            for (int i = 0; i < length; ++i)
                ring.push_back(T(MakeGameObject(std::string(1, char('a' + i)).c_str())));
            for (int i = 0; i < length; ++i)
            {
                // The next transform in the ring is the father, and the last one wraps round to
                // the first. With a length of 1 this is the transform itself. The links are set on
                // both sides by hand, since SetParent refuses to close a cycle, and so the cycle
                // is the only damage present.
                Transform* parent = ring[(i + 1) % length];
                ring[i]->SetParentInternal(parent);
                parent->GetChildrenInternal().push_back(ring[i]);
            }
            ClearLog();
            // The first transform breaks the ring, so the checks of the others find an ordinary
            // chain. That is why one line is expected for the whole loop and not one per
            // transform.
            for (Transform* transform : ring)
            {
                if (atLoad)
                    RepairLinksOfLoadedObject(*transform);
                else
                    transform->CheckConsistency();
            }
            const std::vector<LogEntry> log = TakeLog();
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].message, line);
            EXPECT_EQ(log[0].instanceID, ring[0]->GetInstanceID());
            EXPECT_EQ(ring[0]->GetParent(), nullptr);
            for (int i = 0; i < length; ++i)
            {
                // Once a is a root, the others still hang in a row below it. For a length of 3, b
                // reaches a through c and has 2 ancestors, and c has 1.
                EXPECT_EQ(ring[i]->GetParentChainLength(), i == 0 ? 0 : length - i) << i;
                const Transform::TransformComList& children = ring[i]->GetChildrenInternal();
                // The link has to be cut on both sides. If a were still listed as a child of its
                // old parent, a walk downwards would go round for ever even though the walks up
                // end.
                EXPECT_EQ(std::count(children.begin(), children.end(), ring[0]), 0) << i;
            }
        }
}

TEST_F(TransformTest, CheckConsistencyRepairsValuesAndChildLinks)
{
    GameObject* parent = MakeGameObject("parent");
    GameObject* a = MakeGameObject("a", parent);
    GameObject* elsewhere = MakeGameObject("elsewhere");
    GameObject* b = MakeGameObject("b", elsewhere);
    Transform* tp = T(parent);
    // Together with the proper entry the list now reads a, a, null, b, a. The two surplus entries
    // of a are reported in a single line, so three lines are expected for four removed entries.
    tp->GetChildrenInternal().push_back(T(a));
    tp->GetChildrenInternal().push_back(nullptr);
    tp->GetChildrenInternal().push_back(T(b));
    tp->GetChildrenInternal().push_back(T(a));
    ClearLog();
    tp->CheckConsistency();
    std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].message,
              "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent");
    EXPECT_EQ(log[0].instanceID, T(a)->GetInstanceID());
    EXPECT_EQ(log[1].message, "CheckConsistency: Transform child can't be loaded");
    // A missing child has no ID to report, so the line refers to the parent. The other two lines
    // refer to the child concerned.
    EXPECT_EQ(log[1].instanceID, tp->GetInstanceID());
    EXPECT_EQ(log[2].message, "CheckConsistency: Transform child has another parent");
    EXPECT_EQ(log[2].instanceID, T(b)->GetInstanceID());
    ASSERT_EQ(tp->GetChildrenCount(), 1);
    EXPECT_EQ(&tp->GetChild(0), T(a));

    // A father that does not list the child gets it back.
    T(b)->GetParent()->GetChildrenInternal().clear();
    // This time the check runs on the child, which puts itself back into its father's list. The
    // earlier check of the parent could not do this, as it looks at the entries that are there.
    T(b)->CheckConsistency();
    EXPECT_EQ(T(elsewhere)->GetChildrenCount(), 1);

    // Non-finite values become 0; a rotation too short to normalise becomes the identity.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Transform* t = T(a);
    // A reader fed from a table of fields, so that damaged values arrive by the same Transfer call
    // as stored data.
    struct Loader : FieldStoreTransfer
    {
        Loader() : FieldStoreTransfer(true) {}
        uint32_t GetFlags() const { return 0x4000; }
    } loader;
    // Two repairs follow one another here. The NaN becomes 0, which leaves (0, 0, 0, 1e-6), and
    // that is too short to normalise, so the identity takes its place.
    loader.m_Fields["m_LocalRotation"] = Quaternionf(nan, 0, 0, 1e-6f);
    loader.m_Fields["m_LocalPosition"] = Vector3f(inf, 2, -inf);
    loader.m_Fields["m_LocalScale"] = Vector3f(1, nan, 2);
    t->Transfer(loader);
    t->CheckConsistency();
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(0, 2, 0));
    EXPECT_EQ(t->GetLocalScale(), Vector3f(1, 0, 2));
    // The scale type is derived from the scale and has to be worked out again after the repair:
    // (1, 0, 2) is non-uniform.
    EXPECT_EQ(t->GetScaleType(), 2);
}

TEST_F(TransformTest, TransferNamesTheLocalValuesThenTheLinks)
{
    GameObject* parent = MakeGameObject("parent");
    GameObject* child = MakeGameObject("child", parent);
    struct Writer : FieldStoreTransfer
    {
        Writer() : FieldStoreTransfer(false) {}
        uint32_t GetFlags() const { return 0; }
    } writer;
    T(parent)->Transfer(writer);
    // The order is part of the check as well as the names. It puts the object first, then the
    // local values, then the links to children and father.
    EXPECT_EQ(writer.m_Order, (std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition",
                                                        "m_LocalScale", "m_Children", "m_Father"}));
    EXPECT_EQ(writer.m_MetaFlags["m_Children"], 0x10041);
    EXPECT_EQ(writer.m_MetaFlags["m_Father"], 0x10001);
    EXPECT_EQ(writer.m_MetaFlags["m_LocalScale"], 0x800);
    // Children are written as references that carry an instance ID, not as raw pointers, so the
    // comparison goes by ID.
    auto children = std::any_cast<std::vector<PPtr<Transform>>>(writer.m_Fields["m_Children"]);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].GetInstanceID(), T(child)->GetInstanceID());
}

TEST_F(TransformTest, PathLookups)
{
    // The names are chosen to collide: there is an A with a child B both at the root and below
    // Other, and Foo is the beginning of Foobar. A lookup that took the first partial match would
    // find the wrong object.
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B", a);
    GameObject* c = MakeGameObject("C", b);
    GameObject* other = MakeGameObject("Other");
    GameObject* nestedA = MakeGameObject("A", other);
    GameObject* nestedB = MakeGameObject("B", nestedA);
    GameObject* foobar = MakeGameObject("Foobar");
    GameObject* foo = MakeGameObject("Foo");
    MakeGameObject("x", foo);
    GameObject* hidden = MakeGameObject("hidden", a, false);
    // The object is active in its own right but inactive in the hierarchy through its parent,
    // which is what the search for active objects goes by.
    GameObject* underHidden = MakeGameObject("deep", hidden);

    EXPECT_EQ(FindTransformByPath(T(a), "", true), T(a));
    EXPECT_EQ(FindTransformByPath(T(a), "B/C", true), T(c));
    EXPECT_EQ(FindTransformByPath(T(a), "B/D", true), nullptr);
    EXPECT_EQ(FindTransformByPath(T(c), "..", false), T(b));
    EXPECT_EQ(FindTransformByPath(T(a), "..", false), nullptr);
    // Two steps up from C reach A, and B is then searched among the children of A. From A itself
    // there is no level above, so a path that starts with two dots finds nothing.
    EXPECT_EQ(FindTransformByPath(T(c), "../../B", false), T(b));
    EXPECT_EQ(FindTransformByPath(T(a), "../B", false), nullptr);
    // onlyActive applies to the first level only.
    EXPECT_EQ(FindTransformByPath(T(a), "hidden", true), nullptr);
    EXPECT_EQ(FindTransformByPath(T(a), "hidden", false), T(hidden));
    EXPECT_EQ(FindTransformByPath(T(hidden), "deep", true), nullptr);
    EXPECT_EQ(FindTransformByPath(T(a), "hidden/deep", false), T(underHidden));

    // A leading slash ties the first name to a root. Without it the first name may match an active
    // object at a deeper level, as in the relative lookup below.
    EXPECT_EQ(FindGameObjectByPath("/A/B"), T(b));
    EXPECT_EQ(FindGameObjectByPath("/A/B/C"), T(c));
    // A relative path finds B under any active A; only the root A has C.
    Transform* relative = FindGameObjectByPath("A/B");
    EXPECT_TRUE(relative == T(b) || relative == T(nestedB));
    EXPECT_EQ(FindGameObjectByPath("Other/A/B"), T(nestedB));
    EXPECT_EQ(FindGameObjectByPath("/Other/A"), T(nestedA));
    EXPECT_EQ(FindGameObjectByPath("Foo"), T(foo));
    // The x exists below Foo and not below Foobar. Names are compared in full up to the slash, so
    // neither this path nor the shortened "Fo" may match the similar name.
    EXPECT_EQ(FindGameObjectByPath("Foobar/x"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("Fo"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("/"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("Foobar"), T(foobar));

    // A//B restarts an absolute search for /B.
    EXPECT_EQ(FindTransformByPath(T(other), "A//Foo", false), T(foo));

    // The base is left out of the path, so from A to C it is "B/C". Without a base the path starts
    // at the root's own name, and relative to the transform itself it is empty.
    EXPECT_EQ(T(c)->GetPathRelativeTo(T(a)), "B/C");
    EXPECT_EQ(T(c)->GetPathRelativeTo(nullptr), "A/B/C");
    EXPECT_EQ(T(c)->GetPathRelativeTo(T(c)), "");
    EXPECT_TRUE(T(c)->IsChildOrSameTransform(T(a)));
    EXPECT_TRUE(T(c)->IsChildOrSameTransform(T(c)));
    EXPECT_FALSE(T(a)->IsChildOrSameTransform(T(c)));
}

TEST_F(TransformTest, ResetLoadAndHierarchyDeliveryAnnounceWithTheirMasks)
{
    GameObject* parent = MakeGameObject("parent");
    GameObject* child = MakeGameObject("child", parent);
    AddProbe(parent, "parent");
    AddProbe(child, "child");
    Events().clear();
    T(parent)->ResetToDefaults();
    T(parent)->AfterLoad(0);
    T(parent)->AfterLoad(3);
    // Three calls lead to two announcements, so one of the calls sends nothing. The second mask is
    // the 11 for position, rotation and scale with 64 added, which sets a load apart from an
    // ordinary change.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTransformChanged parent 11", "OnTransformChanged child 11",
                                                  "OnTransformChanged parent 75", "OnTransformChanged child 75"}));
    Events().clear();
    MessageData data;
    // Unlike the message sent when a child is added, which goes to the parent concerned, this
    // delivery takes in the object and its descendants, parent first.
    T(parent)->DeliverMessageToHierarchy(kTransformChildrenChanged, data);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTransformChildrenChanged parent", "OnTransformChildrenChanged child"}));
}

TEST_F(TransformTest, ScaleAndNoScaleMatrices)
{
    GameObject* parent = MakeGameObject("parent");
    // The parent is rotated but not scaled, so what the scale matrix of the child shows can come
    // from the child's own scale alone.
    T(parent)->SetLocalPositionRotationScale(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0, 0.7f, 0)), Vector3f(1, 1, 1));
    GameObject* child = MakeGameObject("child", parent);
    Matrix4x4f m;
    EXPECT_EQ(T(child)->GetWorldScaleMatrix(m), 0);
    EXPECT_TRUE(m.IsIdentity());
    T(child)->SetLocalScale(Vector3f(2, 3, 4));
    // The answer is the scale type, here 2 for non-uniform. The rotations are cancelled out in
    // float arithmetic, so the diagonal comes close to 2, 3 and 4 without being exact.
    EXPECT_EQ(T(child)->GetWorldScaleMatrix(m), 2);
    EXPECT_NEAR(m.Get(0, 0), 2, 1e-4f);
    EXPECT_NEAR(m.Get(1, 1), 3, 1e-4f);
    EXPECT_NEAR(m.Get(2, 2), 4, 1e-4f);
    EXPECT_EQ(m[12], 0.0f);
    const Matrix4x4f noScale = T(child)->GetLocalToWorldMatrixNoScale();
    const Matrix4x4f inverse = T(child)->GetWorldToLocalMatrixNoScale();
    Matrix4x4f product;
    // The two matrices have to undo each other although the child is scaled by 2, 3 and 4. If the
    // scale had slipped into one of them, the diagonal of the product would show it.
    MultiplyMatrices4x4(&noScale, &inverse, &product);
    EXPECT_TRUE(product.IsIdentity(1e-4f));
    EXPECT_TRUE(Near(noScale.GetPosition(), T(child)->GetPosition()));
}

TEST_F(TransformTest, PathSearchStopsBeyondTheNestingLimit)
{
    GameObject* root = MakeGameObject("root");
    MakeGameObject("x", root);
    // Each "x/.." pair nests two searches.
    auto makePath = [](int pairs) {
        std::string path;
        for (int i = 0; i < pairs; ++i)
            path += "x/../";
        return path + "x";
    };
    // The path has two parts per pair and a last "x": 990 pairs make 1981 parts, which still
    // works, and 1001 pairs make 2003, which is refused. The limit lies between the two. The
    // refusal answers null, just like a path that was not found.
    EXPECT_NE(FindTransformByPath(T(root), makePath(990).c_str(), false), nullptr);
    EXPECT_EQ(FindTransformByPath(T(root), makePath(1001).c_str(), false), nullptr);
    // The counter is back at 0 afterwards.
    EXPECT_NE(FindTransformByPath(T(root), makePath(990).c_str(), false), nullptr);
}
} // namespace

namespace
{
// The world-position walk written out with scalar floats, as the reference:
// p = position + R(q)·(scale ∘ p) from the parent up to the root.
Vector3f ReferenceStep(const Transform& t, const Vector3f& v)
{
    // Float addition is not associative, so the grouping of these terms is part of the reference:
    // 1 - (yy + zz) can differ in the last bit from 1 - yy - zz. Reordering the formula, or adding
    // the position earlier, would break the bitwise comparisons.
    const Quaternionf& q = t.GetLocalRotation();
    const Vector3f& s = t.GetLocalScale();
    const Vector3f& position = t.GetLocalPosition();
    const Vector3f p(s.x * v.x, s.y * v.y, s.z * v.z);
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f(position.x + ((1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z),
                    position.y + ((xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z),
                    position.z + ((xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z));
}

using ::SameBits;
// The using-declaration above is needed because this overload would otherwise hide the global one
// for floats. Bits are compared because == treats 0 and -0 as equal.
bool SameBits(const Vector3f& a, const Vector3f& b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

// Values that stress rounding, from a xorshift sequence: one in specialOneIn
// is a special (signed zeros, subnormals, huge values...), the rest are
// multiples of step in [-10000, 10000] steps.
struct StressingValues
{
    float specials[10];
    // Must not start at 0: a xorshift maps 0 to 0, so the sequence would stay there.
    uint32_t seed;
    uint32_t specialOneIn;
    float step;

    uint32_t Next()
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    }
    float Value()
    {
        const uint32_t r = Next();
        // The choice uses the upper bits because the lower ones are already tied by the condition.
        // With one in 4, a multiple of 4 taken modulo 10 is even and would reach half of the
        // table.
        if (r % specialOneIn == 0)
            return specials[(r >> 8) % 10];
        // The shift leaves 24 bits, which fit an int32_t without a sign. The remainder runs from 0
        // to 20000 and is centred by subtracting 10000, so a step of 0.00137 gives values from
        // about -13.7 to 13.7.
        return (float(int32_t(r >> 8) % 20001) - 10000.0f) * step;
    }
};
}

// Chains of 12 with values that stress rounding: wide magnitudes, signed
// zeros, subnormals, negative and non-uniform scales, unnormalised rotations.
TEST_F(TransformTest, WorldPositionsAreTheParentWalkBitForBit)
{
    // The members are filled by position: the specials, the seed, the share of specials (one in 4)
    // and the step.
    StressingValues values{{0.0f, -0.0f, 1e-40f, -3e-39f, 1e30f, -7e25f, 0.1f, -1.0f / 3.0f, 1.0f, 123456.789f},
                           2463534242u, 4, 0.00137f};
    auto next = [&values]() { return values.Next(); };
    auto value = [&values]() { return values.Value(); };
    for (int chainIndex = 0; chainIndex < 20; ++chainIndex)
    {
        SCOPED_TRACE(chainIndex);
        std::vector<GameObject*> chain;
        for (int depth = 0; depth < 12; ++depth)
        {
            GameObject* go = MakeGameObject("node", chain.empty() ? nullptr : chain.back());
            const Vector3f scale = next() % 3 == 0 ? Vector3f(1, 1, 1) : Vector3f(value(), value(), value());
            // The order in which the arguments are evaluated is up to the compiler, so the same
            // seed may place the numbers differently elsewhere. The test does not depend on it,
            // because the reference reads the stored values back through the getters.
            T(go)->SetLocalPositionRotationScale(Vector3f(value(), value(), value()),
                                                 Quaternionf(value(), value(), value(), value()), scale);
            chain.push_back(go);
        }
        const Vector3f point(value(), value(), value());
        for (size_t i = 0; i < chain.size(); ++i)
        {
            const Transform& t = *T(chain[i]);
            // The position of an object is its local position carried through its ancestors, so
            // the walk starts at the parent. A point given in the object's own space, further
            // down, has to pass through the object itself first.
            Vector3f expected = t.GetLocalPosition();
            for (const Transform* a = t.GetParent(); a != nullptr; a = a->GetParent())
                expected = ReferenceStep(*a, expected);
            EXPECT_TRUE(SameBits(expected, t.GetPosition())) << i;
            Vector3f position;
            Quaternionf rotation;
            t.GetPositionAndRotation(position, rotation);
            EXPECT_TRUE(SameBits(expected, position)) << i;
            Vector3f transformed = point;
            for (const Transform* a = &t; a != nullptr; a = a->GetParent())
                transformed = ReferenceStep(*a, transformed);
            EXPECT_TRUE(SameBits(transformed, t.TransformPoint(point))) << i;
        }
    }
}

namespace
{
// The scalar forms of the other parent walks, as the references.
Vector3f ReferenceRotate(const Quaternionf& q, const Vector3f& v)
{
    // The same products in the same grouping as in ReferenceStep, without scale and position.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

// Factors up to 1e-5 in size count as zero and give 0 instead of a huge number: 1e-5 gives 0, 2e-5
// gives about 50000, and -0.5 gives -2. A NaN fails the comparison and also gives 0.
float ReferenceInverseOrZero(float s) { return std::fabs(s) > 1e-5f ? 1.0f / s : 0.0f; }

Vector3f ReferenceInverseTransformPoint(const Transform& t, const Vector3f& point)
{
    // Recursion brings the point into the parent's space first, so the root is undone first and
    // the object itself last, the reverse of the way up.
    Vector3f v = t.GetParent() != nullptr ? ReferenceInverseTransformPoint(*t.GetParent(), point) : point;
    // Undoes one level in reverse order: the position is subtracted, then the rotation is turned
    // back, then the scale is divided out. The conjugate is taken without dividing by the squared
    // length, which matters for the unnormalised rotations in these tests.
    v = ReferenceRotate(Conjugate(t.GetLocalRotation()), v - t.GetLocalPosition());
    // The condition affects the result. A scale of 1.00005 has type 0, so it is skipped here,
    // whereas multiplying by its inverse would change the bits.
    if (t.GetScaleType() != Transform::kNoScaleTransform)
    {
        const Vector3f& s = t.GetLocalScale();
        v = Vector3f(v.x * ReferenceInverseOrZero(s.x), v.y * ReferenceInverseOrZero(s.y), v.z * ReferenceInverseOrZero(s.z));
    }
    return v;
}

Matrix3x3f ReferenceRotationAndScale(const Transform& t)
{
    Matrix3x3f m;
    QuaternionToMatrix(t.GetLocalRotation(), m);
    // The scale is applied before the rotation, which means multiplying the columns: x scales
    // column 0, y column 1 and z column 2. Multiplying rows would scale along the parent's axes.
    for (int row = 0; row < 3; ++row)
    {
        m.Get(row, 0) *= t.GetLocalScale().x;
        m.Get(row, 1) *= t.GetLocalScale().y;
        m.Get(row, 2) *= t.GetLocalScale().z;
    }
    return m;
}

Matrix3x3f ReferenceWorldRotationAndScale(const Transform& t)
{
    // Starts at the object and multiplies parents on from the left, giving A * (B * C) for a chain
    // A, B, C. The grouping (A * B) * C is equal on paper but rounds differently, so the direction
    // of the walk is part of the reference.
    Matrix3x3f m = ReferenceRotationAndScale(t);
    for (const Transform* a = t.GetParent(); a != nullptr; a = a->GetParent())
    {
        const Matrix3x3f p = ReferenceRotationAndScale(*a);
        Matrix3x3f product;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                product.Get(row, column) = p.Get(row, 0) * m.Get(0, column) + p.Get(row, 1) * m.Get(1, column) +
                                           p.Get(row, 2) * m.Get(2, column);
        m = product;
    }
    return m;
}

Quaternionf ReferenceRotation(const Transform& t)
{
    // Composes from the object upwards with the parent on the left and does not normalise in
    // between. With unnormalised rotations the length of the result therefore grows or shrinks
    // along the chain.
    Quaternionf r = t.GetLocalRotation();
    for (const Transform* a = t.GetParent(); a != nullptr; a = a->GetParent())
        r = a->GetLocalRotation() * r;
    return r;
}

bool SameBits(const Quaternionf& a, const Quaternionf& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

bool SameBits(const Matrix3x3f& a, const Matrix3x3f& b)
{
    for (int i = 0; i < 9; ++i)
        if (!SameBits(a[i], b[i]))
            return false;
    return true;
}
} // namespace

// A random hierarchy of 400 objects, mostly long runs (deeper than 64 levels
// in places) with branches, and the same stressing values: the world rotation,
// the world rotation and scale and the inverse point transform are their
// scalar walks bit for bit.
TEST_F(TransformTest, WorldRotationScaleAndInversePointAreTheParentWalksBitForBit)
{
    // The last special, 1e-5, sits exactly on the bound below which a scale counts as zero in the
    // inverse walk, so a comparison with the wrong sign of equality would show.
    StressingValues values{{0.0f, -0.0f, 1e-40f, -3e-39f, 1e30f, -7e25f, 0.1f, -1.0f / 3.0f, 1.0f, 1e-5f},
                           88172645u, 5, 0.00031f};
    auto next = [&values]() { return values.Next(); };
    auto value = [&values]() { return values.Value(); };
    std::vector<GameObject*> nodes;
    int deepest = 0;
    for (int i = 0; i < 400; ++i)
    {
        GameObject* parent = nullptr;
        // The first object is the only root. After that, nine draws in ten hang the new object
        // below the latest one, which makes long runs, and the tenth picks an earlier object at
        // random, which starts a branch.
        if (!nodes.empty())
            parent = next() % 10 != 0 ? nodes.back() : nodes[next() % nodes.size()];
        GameObject* go = MakeGameObject("node", parent);
        const uint32_t kind = next() % 4;
        // A quarter of the objects are unscaled, a quarter get stressing factors, and the rest
        // stay near 1, within about 0.031 unless a special is drawn. The mild ones keep long runs
        // from collapsing to 0 or infinity at once.
        const Vector3f scale = kind == 0 ? Vector3f(1, 1, 1)
                               : kind == 1 ? Vector3f(value(), value(), value())
                                           : Vector3f(1.0f + value() * 0.01f, 1.0f + value() * 0.01f, 1.0f - value() * 0.01f);
        T(go)->SetLocalPositionRotationScale(Vector3f(value(), value(), value()), Quaternionf(value(), value(), value(), value()),
                                             scale);
        // Some rotations stay unnormalised, as the raw setter allows.
        if (next() % 4 == 0)
            T(go)->SetLocalRotationRaw(Quaternionf(value(), value(), value(), value()));
        nodes.push_back(go);
        deepest = std::max(deepest, T(go)->GetParentChainLength());
    }
    // Makes sure that the random tree really is deep enough. If a changed seed or branching rate
    // made it shallow, the comparisons would still pass without covering long chains.
    ASSERT_GT(deepest, 70);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Transform& t = *T(nodes[i]);
        EXPECT_TRUE(SameBits(ReferenceRotation(t), t.GetRotation()));
        Vector3f position;
        Quaternionf rotation;
        // The combined getter is compared with the same reference as the single one, so a separate
        // path through it cannot round differently.
        t.GetPositionAndRotation(position, rotation);
        EXPECT_TRUE(SameBits(ReferenceRotation(t), rotation));
        EXPECT_TRUE(SameBits(ReferenceWorldRotationAndScale(t), t.GetWorldRotationAndScale()));
        const Vector3f point(value(), value(), value());
        EXPECT_TRUE(SameBits(ReferenceInverseTransformPoint(t, point), t.InverseTransformPoint(point)));
    }
}
