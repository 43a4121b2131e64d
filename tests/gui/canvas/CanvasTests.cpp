// The canvas: its stored form, the consistency check, the manager's lists,
// the driven rect transforms, nested canvases and the module's hooks.
#include "CanvasTestSupport.h"
#include "core/math/Rotation.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "platform/runtime/MrtAction.h"
#include "scene/ManagerContext.h"
#include "scriptapi/core/CoreClasses.h"
#include "scripting/ScriptingRuntime.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/scripting/MonoManagerTestSupport.h"
#include "tests/scriptapi/ScriptApiTestSupport.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <cmath>

using namespace canvastest;
using UI::Canvas;

namespace
{
// TEST_F uses its first argument both as the suite name and as the fixture class, so this alias
// makes the tests report as CanvasTest while SetUp and TearDown come from CanvasFixture.
typedef CanvasFixture CanvasTest;

// Stands in for the ID generator during a remap. It keeps what it was asked about and answers with
// a different ID, so the test can check both the request and the value written back.
class RemapRecorder : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, uint32_t metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        // Shifting by one makes a remapped reference differ from an untouched one: 4242 has to
        // come back as 4243.
        return instanceID + 1;
    }
    std::vector<std::pair<int, uint32_t>> seen;
};

// Compares the canvas's own stored fields except the enabled flag. The scale factor is left out
// because it is not part of the stream. EXPECT rather than ASSERT lets one run report every field
// that differs.
void ExpectSameStoredFields(const Canvas& read, const Canvas& written)
{
    EXPECT_EQ(read.GetRenderMode(), written.GetRenderMode());
    EXPECT_EQ(read.GetCameraReference().GetInstanceID(), written.GetCameraReference().GetInstanceID());
    // Exact comparison is right here: storing and byte swapping must bring back the same bits,
    // with no arithmetic in between.
    EXPECT_EQ(read.GetPlaneDistance(), written.GetPlaneDistance());
    EXPECT_EQ(read.GetPixelPerfect(), written.GetPixelPerfect());
    EXPECT_EQ(read.GetReceivesEvents(), written.GetReceivesEvents());
    EXPECT_EQ(read.GetOverrideSorting(), written.GetOverrideSorting());
    EXPECT_EQ(read.GetOverridePixelPerfect(), written.GetOverridePixelPerfect());
    EXPECT_EQ(read.GetSortingLayerID(), written.GetSortingLayerID());
    EXPECT_EQ(read.GetSortingOrder(), written.GetSortingOrder());
}

TEST_F(CanvasTest, NewCanvasHasTheDocumentedDefaults)
{
    // Made directly instead of through Hierarchy, because AddCanvas sets the render mode and
    // toggles the enabled state, which would hide the initial values.
    Canvas* canvas = Produce<Canvas>();
    EXPECT_EQ(canvas->GetRenderMode(), Canvas::kWorldSpace);
    EXPECT_TRUE(canvas->GetCameraReference().IsNull());
    EXPECT_EQ(canvas->GetPlaneDistance(), 100.0f);
    EXPECT_FALSE(canvas->GetPixelPerfect());
    EXPECT_TRUE(canvas->GetReceivesEvents());
    EXPECT_FALSE(canvas->GetOverrideSorting());
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_EQ(canvas->GetSortIndex(), -1.0f);
    EXPECT_TRUE(canvas->IsHierarchyDirty());
    EXPECT_TRUE(canvas->AreBatchesDirty());
    EXPECT_TRUE(canvas->AreBoundsDirty());
    EXPECT_EQ(canvas->GetClassID(), 223);
}

TEST_F(CanvasTest, StoredFormRoundTripsThroughEveryBackEnd)
{
    using namespace serializetest;
    // Each field whose default the test above checks gets a different value here, so a field
    // skipped on reading shows up as a mismatch.
    Canvas* written = Produce<Canvas>();
    written->SetRenderMode(Canvas::kScreenSpaceCamera);
    // The reference is only an ID at this point; no camera with this number is created. The number
    // is distinctive so that the remap part below can pick it out.
    written->SetCameraReference(PPtr<Camera>(4242));
    written->SetPlaneDistance(42.5f);
    written->SetPixelPerfect(true);
    written->SetReceivesEvents(false);
    written->SetOverrideSorting(true);
    written->SetOverridePixelPerfect(true);
    // Four different bytes, so a missing or doubled byte swap changes the value.
    written->SetSortingLayerID(0x12345678);
    // Negative and wider than one byte: as a 16-bit value it is 0xFED4, which catches both a lost
    // sign and swapped bytes.
    written->SetSortingOrder(-300);

    const TypeTree tree = GenerateTree(*written);
    // One pass in native byte order and one with the bytes swapped. The same type tree serves
    // both, since byte order does not change the layout.
    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianess)})
    {
        SCOPED_TRACE(flags);
        const Bytes bytes = WriteValue(*written, flags);
        Canvas* streamed = Produce<Canvas>();
        // The template argument has to agree with the flags used for writing, because the plain
        // reader gets no other hint about the byte order.
        const size_t end = flags != 0 ? ReadValue<true>(*streamed, bytes) : ReadValue<false>(*streamed, bytes);
        // The reader must stop exactly at the end; a field or padding handled on one side only
        // would leave bytes over or run past them.
        EXPECT_EQ(end, bytes.size());
        ExpectSameStoredFields(*streamed, *written);
        // A new object again, so values left by the streamed read cannot make the type tree read
        // look correct.
        Canvas* safe = Produce<Canvas>();
        SafeReadValue(*safe, tree, bytes, flags);
        ExpectSameStoredFields(*safe, *written);
    }

    // The fields in stream order with their types; version 2.
    TypeTreeCursor root(tree);
    EXPECT_STREQ(root.Type(), "Canvas");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    const struct { const char* name; const char* type; } fields[] = {
        {"m_Enabled", "UInt8"},        {"m_RenderMode", "int"},       {"m_Camera", "PPtr<Camera>"},
        {"m_PlaneDistance", "float"},  {"m_PixelPerfect", "bool"},    {"m_ReceivesEvents", "bool"},
        {"m_OverrideSorting", "bool"}, {"m_OverridePixelPerfect", "bool"}, {"m_SortingLayerID", "int"},
        {"m_SortingOrder", "SInt16"}};
    // Starts at the enabled flag and so skips whatever the base classes store before it. From
    // there on, each sibling must match the table row by row.
    TypeTreeCursor child = root.FindChild("m_Enabled");
    for (const auto& field : fields)
    {
        // Fatal, because the checks below it use the cursor.
        ASSERT_TRUE(child.IsValid()) << field.name;
        EXPECT_STREQ(child.Name(), field.name);
        EXPECT_STREQ(child.Type(), field.type);
        child = child.Next();
    }
    // After the last row nothing may follow, so a newly stored field fails here until the table
    // lists it.
    EXPECT_TRUE(child.IsEnd());

    // The camera is the one reference, remapped with flags 2048.
    RemapRecorder recorder;
    PPtrRemapVisitor remap(recorder, true);
    // This rewrites the reference inside the written canvas itself, so it has to come after all
    // comparisons against that canvas.
    remap.Transfer(*written, "Base");
    int cameraReferences = 0;
    // Other references may pass through the recorder too, so only requests for the camera's ID are
    // counted.
    for (const auto& seen : recorder.seen)
        if (seen.first == 4242)
        {
            ++cameraReferences;
            // Masked, so further flag bits on the request do not matter.
            EXPECT_EQ(seen.second & 2048u, 2048u);
        }
    EXPECT_EQ(cameraReferences, 1);
    EXPECT_EQ(written->GetCameraReference().GetInstanceID(), 4243);
}

TEST_F(CanvasTest, ConsistencyClampsTheScaleFactorAndAddsARectTransform)
{
    // Hierarchy would give the object a RectTransform from the start, but this test needs one with
    // a plain Transform.
    Quarn::GameObject& gameObject = CreateGameObjectWithComponents("plain", "Transform", nullptr);
    Canvas& canvas = *static_cast<Canvas*>(AddComponent(gameObject, ClassID::Canvas, nullptr, nullptr, nullptr));
    // Adding the canvas alone leaves the plain Transform in place; without this check the last
    // expectation would prove nothing.
    ASSERT_EQ(UI::AsRectTransform(gameObject.GetTransformPtr()), nullptr);
    // Zero, a negative value and a positive one below the limit must all end up at the minimum of
    // 0.001.
    for (float factor : {0.0f, -2.0f, 0.0005f})
    {
        canvas.SetScaleFactor(factor);
        canvas.CheckConsistency();
        EXPECT_EQ(canvas.GetScaleFactor(), 0.001f) << factor;
    }
    canvas.SetScaleFactor(2.5f);
    canvas.CheckConsistency();
    EXPECT_EQ(canvas.GetScaleFactor(), 2.5f);
    // The transform is fetched again through the game object, since the one checked at the start
    // was not a RectTransform and a pointer kept from then could be stale.
    EXPECT_NE(UI::AsRectTransform(gameObject.GetTransformPtr()), nullptr);
    // The hierarchy helper does not own this object, so the test destroys it itself.
    DestroyObjectWithChecks(&gameObject, true);
}

TEST_F(CanvasTest, OverlayCanvasesListInSortingOrderAndEqualOrdersInInsertionOrder)
{
    // The higher order joins first, so plain insertion order would give the wrong list.
    Canvas& five = MakeSorted("five", Canvas::kScreenSpaceOverlay, 5);
    Canvas& one = MakeSorted("one", Canvas::kScreenSpaceOverlay, 1);
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&one, &five}));
    Canvas& otherOne = MakeSorted("other one", Canvas::kScreenSpaceOverlay, 1);
    Canvas& otherFive = MakeSorted("other five", Canvas::kScreenSpaceOverlay, 5);
    // Each newcomer lands behind the canvases of its own order but before higher ones: "other one"
    // goes between one and five.
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&one, &otherOne, &five, &otherFive}));
    // Leaving and coming back goes behind the equal orders.
    one.SetEnabled(false);
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&otherOne, &five, &otherFive}));
    one.SetEnabled(true);
    // Only the order within the group of 1 changes; the canvases with order 5 do not move.
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&otherOne, &one, &five, &otherFive}));
}

TEST_F(CanvasTest, SortingOrdersByModeThenOrderOrPlaneDistanceAndKeepsWorldCanvasesInPlace)
{
    Camera& camera = m_Objects.MakeCamera("cam");
    // The two world canvases get orders 9 and -9 in that sequence. Sorting them by order would
    // swap them, so the final list shows that their orders are ignored.
    Canvas& worldA = MakeSorted("world a", Canvas::kWorldSpace, 9);
    Canvas& near = MakeSorted("near", Canvas::kScreenSpaceCamera, 0);
    Canvas& overlayLate = MakeSorted("overlay 3", Canvas::kScreenSpaceOverlay, 3);
    Canvas& far = MakeSorted("far", Canvas::kScreenSpaceCamera, 0);
    Canvas& worldB = MakeSorted("world b", Canvas::kWorldSpace, -9);
    Canvas& overlayEarly = MakeSorted("overlay -2", Canvas::kScreenSpaceOverlay, -2);
    for (Canvas* canvas : {&near, &far})
        canvas->SetCameraReference(PPtr<Camera>(camera.GetInstanceID()));
    // Both camera canvases have sorting order 0, which leaves the plane distance to decide between
    // them.
    near.SetPlaneDistance(10.0f);
    far.SetPlaneDistance(50.0f);
    overlayLate.SetSortingOrder(-5);  // the list is stale until sorted
    Manager().SortCanvases();
    // Overlays come first by order (-5, then -2), then camera canvases from the farthest plane to
    // the nearest (50, then 10), then world canvases in the sequence they joined.
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&overlayLate, &overlayEarly, &far, &near, &worldA, &worldB}));
}

TEST_F(CanvasTest, CameraCanvasScaleFollowsTheCameraAndItsPixelHeight)
{
    // Replaces the fixture's 640 x 480 with a height of 1000 pixels, which keeps the expected
    // scales easy to work out by hand.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 800.0f, 1000.0f));
    Camera& camera = m_Objects.MakeCamera("cam");
    // The scale is the world height of the view at the plane distance, divided by the pixel height
    // and multiplied by the scale factor. The 100 is the default plane distance. With factor 2 the
    // first case doubles: 0.11547 * 2 = 0.23094.
    const struct { bool orthographic; float scaleFactor; float expected; } cases[] = {
        {false, 1.0f, 0.11547f},  // 2 * 100 * tan(30 degrees) / 1000
        {false, 2.0f, 0.23094f},
        {true, 1.0f, 0.01f},      // 2 * orthographic size 5 / 1000
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        camera.SetOrthographic(c.orthographic);
        camera.SetOrthographicSize(5.0f);
        // A new canvas for every case, so that nothing driven in an earlier round carries over.
        Canvas& canvas = m_Objects.MakeCanvas("camera canvas", Canvas::kScreenSpaceCamera);
        canvas.SetCameraReference(PPtr<Camera>(camera.GetInstanceID()));
        canvas.SetScaleFactor(c.scaleFactor);
        // A camera canvas whose camera does not resolve counts as overlay, and the numbers below
        // would then come from the wrong branch.
        ASSERT_EQ(canvas.GetEffectiveRenderMode(), Canvas::kScreenSpaceCamera);
        canvas.UpdateCanvasRectTransform(false);
        const Vector3f scale = TransformOf(canvas).GetLocalScale();
        EXPECT_NEAR(scale.x, c.expected, 1e-5f);
        EXPECT_EQ(scale.x, scale.y);
        EXPECT_EQ(scale.x, scale.z);
        UI::RectTransform& rect = RectOf(canvas);
        // Size and scale offset each other: 1000 * 0.11547 and 500 * 0.23094 both give a world
        // height of 115.47, so the canvas fills the view whatever the scale factor.
        EXPECT_EQ(rect.GetSizeDelta(), Vector2f(800.0f / c.scaleFactor, 1000.0f / c.scaleFactor));
        EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.0f, 0.0f));
        EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.0f, 0.0f));
        EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
    }
}

TEST_F(CanvasTest, CameraCanvasIsPlacedInFrontOfItsCameraUnlessItIsTheCamerasAncestor)
{
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 800.0f, 1000.0f));
    Camera& camera = m_Objects.MakeCamera("cam");
    Transform& cameraTransform = TransformOf(camera);
    cameraTransform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // The constant converts degrees to radians. A quarter turn about y points the camera's forward
    // axis from +z to +x.
    cameraTransform.SetRotation(EulerToQuaternion(Vector3f(0.0f, 90.0f, 0.0f) * 0.017453292f));

    Canvas& canvas = m_Objects.MakeCanvas("in front", Canvas::kScreenSpaceCamera);
    canvas.SetCameraReference(PPtr<Camera>(camera.GetInstanceID()));
    canvas.SetPlaneDistance(10.0f);
    // Expected position: the camera at (1, 2, 3) plus 10 units along +x, which is (11, 2, 3).
    canvas.UpdateCanvasRectTransform(true);
    const Vector3f placed = TransformOf(canvas).GetPosition();
    EXPECT_NEAR(placed.x, 11.0f, 1e-4f);  // the camera looks along +x
    EXPECT_NEAR(placed.y, 2.0f, 1e-4f);
    EXPECT_NEAR(placed.z, 3.0f, 1e-4f);
    const Quaternionf rotation = TransformOf(canvas).GetRotation();
    // A quaternion and its negation describe the same rotation, so the dot product may be 1 or -1
    // and only its magnitude counts.
    EXPECT_NEAR(std::fabs(Dot(rotation, cameraTransform.GetRotation())), 1.0f, 1e-5f);

    // A canvas above its camera stays where it is.
    Canvas& holder = m_Objects.MakeCanvas("holder", Canvas::kScreenSpaceCamera);
    Camera& held = m_Objects.MakeCamera("held");
    // With the camera below the canvas, moving the canvas would move the camera as well, and each
    // update would push the pair further along.
    TransformOf(held).SetParent(&TransformOf(holder));
    TransformOf(held).SetLocalPosition(Vector3f(0.0f, 0.0f, -5.0f));
    holder.SetCameraReference(PPtr<Camera>(held.GetInstanceID()));
    TransformOf(holder).SetPosition(Vector3f(7.0f, 8.0f, 9.0f));
    holder.PlaceInFrontOfCamera();
    EXPECT_EQ(TransformOf(holder).GetPosition(), Vector3f(7.0f, 8.0f, 9.0f));
    // The same rule has to hold through the player loop step, not only for the direct call.
    UI::UpdateCameraCanvases();
    EXPECT_EQ(TransformOf(holder).GetPosition(), Vector3f(7.0f, 8.0f, 9.0f));
}

TEST_F(CanvasTest, OverlayDrivesToTheScreenAndWorldSpaceIsLeftAlone)
{
    Canvas& overlay = m_Objects.MakeCanvas("overlay", Canvas::kScreenSpaceOverlay);
    // A tilt that the update must remove; without it the identity check at the end of this part
    // would pass on an untouched transform.
    TransformOf(overlay).SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 30.0f) * 0.017453292f));
    overlay.SetScaleFactor(2.0f);
    UI::UpdateCanvasRectTransforms();
    // The screen divided by the scale factor: 640 / 2 by 480 / 2.
    EXPECT_EQ(RectOf(overlay).GetSizeDelta(), Vector2f(320.0f, 240.0f));
    // A value moved away is driven back.
    RectOf(overlay).SetSizeDelta(Vector2f(320.0f, 240.001f));
    UI::UpdateCanvasRectTransforms();
    EXPECT_EQ(RectOf(overlay).GetSizeDelta(), Vector2f(320.0f, 240.0f));
    // This is the centre of the screen in pixels and is not divided by the scale factor. It equals
    // the size here only because the factor is 2; the orphan canvas below tells the two apart.
    EXPECT_EQ(RectOf(overlay).GetAnchoredPosition(), Vector2f(320.0f, 240.0f));
    EXPECT_EQ(TransformOf(overlay).GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(TransformOf(overlay).GetRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));

    // A camera canvas whose camera is gone counts as overlay.
    Canvas& orphan = m_Objects.MakeCanvas("orphan", Canvas::kScreenSpaceCamera);
    // No object is made with this ID, so the reference is set but does not resolve.
    orphan.SetCameraReference(PPtr<Camera>(987654));
    EXPECT_EQ(orphan.GetEffectiveRenderMode(), Canvas::kScreenSpaceOverlay);
    orphan.UpdateCanvasRectTransform(true);
    EXPECT_EQ(RectOf(orphan).GetSizeDelta(), Vector2f(640.0f, 480.0f));
    EXPECT_EQ(RectOf(orphan).GetAnchoredPosition(), Vector2f(320.0f, 240.0f));

    Canvas& world = m_Objects.MakeCanvas("world", Canvas::kWorldSpace);
    UI::RectTransform& rect = RectOf(world);
    // None of these values match what an overlay or camera canvas would be driven to, so any
    // driving shows.
    rect.SetSizeDelta(Vector2f(3.0f, 4.0f));
    rect.SetAnchoredPosition(Vector2f(5.0f, 6.0f));
    TransformOf(world).SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    // Read back instead of written as constants, since the test only cares that the update does
    // not change them.
    const Vector2f anchorMin = rect.GetAnchorMin();
    const Vector2f pivot = rect.GetPivot();
    world.UpdateCanvasRectTransform(true);
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(3.0f, 4.0f));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(5.0f, 6.0f));
    EXPECT_EQ(rect.GetAnchorMin(), anchorMin);
    EXPECT_EQ(rect.GetPivot(), pivot);
    EXPECT_EQ(TransformOf(world).GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f));
}

TEST_F(CanvasTest, NestedCanvasFollowsItsParentAndMovesToTheManagerWhenItSortsOnItsOwn)
{
    Canvas& parent = m_Objects.MakeCanvas("parent", Canvas::kScreenSpaceOverlay);
    // Its own mode is world space, but while nested it reports the parent's effective mode.
    Canvas& nested = m_Objects.MakeCanvas("nested", Canvas::kWorldSpace, &OwnerOf(parent));
    EXPECT_EQ(nested.GetParentCanvas(), &parent);
    EXPECT_EQ(nested.GetEffectiveRenderMode(), Canvas::kScreenSpaceOverlay);
    // A canvas is held in one place at a time: either in the manager's list or among its parent's
    // children.
    EXPECT_EQ(Listed(), std::vector<Canvas*>{&parent});
    EXPECT_EQ(parent.GetChildCanvases().size(), 1u);

    // The setter moves the canvas between the lists at once, with no update step in between.
    nested.SetOverrideSorting(true);
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&parent, &nested}));
    EXPECT_TRUE(parent.GetChildCanvases().empty());
    // The parent has lost a child, so it must rebuild its hierarchy.
    EXPECT_TRUE(parent.IsHierarchyDirty());
    nested.SetOverrideSorting(false);
    EXPECT_EQ(Listed(), std::vector<Canvas*>{&parent});
    EXPECT_EQ(parent.GetChildCanvases().size(), 1u);

    // A stored flag read into the live canvas is applied by the consistency check.
    nested.SetOverrideSorting(true);
    const serializetest::Bytes stored = serializetest::WriteValue(nested);
    // Clearing the flag puts the canvas back under its parent, so the read below changes the flag
    // while the lists still reflect the old value.
    nested.SetOverrideSorting(false);
    ASSERT_EQ(parent.GetChildCanvases().size(), 1u);
    serializetest::ReadValue<false>(nested, stored);
    EXPECT_TRUE(nested.GetOverrideSorting());
    // Reading only fills in the field, so flag and lists disagree until the consistency check
    // runs.
    EXPECT_EQ(parent.GetChildCanvases().size(), 1u);
    nested.CheckConsistency();
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&parent, &nested}));
    EXPECT_TRUE(parent.GetChildCanvases().empty());

    // Reparenting out of the parent makes it a root; back in, nested again.
    nested.SetOverrideSorting(false);
    TransformOf(nested).SetParent(nullptr);
    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    // Without a parent canvas its own stored mode applies again.
    EXPECT_EQ(nested.GetEffectiveRenderMode(), Canvas::kWorldSpace);
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&parent, &nested}));
    TransformOf(nested).SetParent(&TransformOf(parent));
    EXPECT_EQ(nested.GetParentCanvas(), &parent);
    EXPECT_EQ(Listed(), std::vector<Canvas*>{&parent});

    // A disabled parent hands its nested canvas to the manager.
    parent.SetEnabled(false);
    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    EXPECT_EQ(Listed(), std::vector<Canvas*>{&nested});
    parent.SetEnabled(true);
    EXPECT_EQ(nested.GetParentCanvas(), &parent);
    EXPECT_EQ(Listed(), std::vector<Canvas*>{&parent});
}

TEST_F(CanvasTest, SortingKeyComesFromTheNearestCanvasThatSortsOnItsOwn)
{
    // Both halves are offset by 0x8000, the first argument in the upper 16 bits and the order in
    // the lower. Unsigned comparison then follows signed order: (-1, -32768) gives 0x7FFF0000,
    // which is below 0x80008000 for (0, 0).
    const struct { int value, order; uint32_t key; } keys[] = {
        {0, 0, 0x80008000u}, {1, 5, 0x80018005u}, {-1, -32768, 0x7FFF0000u}, {2, 32767, 0x8002FFFFu}};
    for (const auto& k : keys)
        EXPECT_EQ(Canvas::MakeSortingKey(k.value, k.order), k.key) << k.value << " " << k.order;

    Canvas& parent = MakeSorted("parent", Canvas::kWorldSpace, 7);
    Canvas& nested = m_Objects.MakeCanvas("nested", Canvas::kWorldSpace, &OwnerOf(parent));
    nested.SetSortingOrder(-3);
    // The nested canvas has its own order of -3, but until it overrides sorting it uses the
    // parent's 7: 0x80008007.
    EXPECT_EQ(nested.GetSortingKey(), Canvas::MakeSortingKey(0, 7));
    nested.SetOverrideSorting(true);
    // Now its own order counts: 0x8000 - 3 = 0x7FFD, so the key is 0x80007FFD.
    EXPECT_EQ(nested.GetSortingKey(), Canvas::MakeSortingKey(0, -3));
}

TEST_F(CanvasTest, ModuleStartFillsThePlayerLoopSlotsAndTheStandaloneHook)
{
    // The slots were filled during SetUp, when StartCanvasClasses ran the class initializers.
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    EXPECT_EQ(loop.slots[15], &UI::RenderWorldCanvases);
    EXPECT_EQ(loop.slots[16], &UI::RenderCameraCanvases);
    EXPECT_EQ(loop.slots[17], &UI::RenderOverlayCanvases);
    EXPECT_EQ(loop.slots[18], &UI::UpdateCanvasRectTransforms);
    EXPECT_EQ(loop.slots[19], &UI::UpdateCameraCanvases);
    EXPECT_EQ(loop.slots[20], &UI::InvokeSendWillRenderCanvases);
    // Counts over all slots because the test does not rely on which one the module got, only on
    // there being exactly one.
    int hooks = 0;
    for (int i = 0; i < 24; ++i)
        hooks += GlobalCallbacks::Get().cameraRenderSetup.GetSlot(i) != nullptr ? 1 : 0;
    EXPECT_EQ(hooks, 1);
    // Without the managed method the hook does nothing.
    scenetest::ClearLog();
    UI::InvokeSendWillRenderCanvases();
    EXPECT_TRUE(scenetest::TakeLog().empty());
}
} // namespace

namespace canvashooks
{
// Global because the listeners are static methods without an object to hold results. It outlives a
// single test, so users clear it first.
std::vector<std::string> g_Calls;

struct Listener : mrt::Object
{
    static void First() { g_Calls.push_back("first"); }
    static void Second() { g_Calls.push_back("second"); }
};

// Describes the listener to the managed runtime, so that Bind can look its methods up by name.
MRT_CLASS(Listener, mrt::Object, "Tests.dll", "CanvasTests", "WillRenderListener")
{
    c.Method<&Listener::First>("First");
    c.Method<&Listener::Second>("Second");
}

// Wraps one of the listener's methods in a managed delegate. The target is null because the
// methods are static.
QuarnEngine::Canvas::WillRenderCanvases* Bind(const char* name)
{
    const mrt::MethodInfo* m = mrt::ClassFindMethod(mrt::GetClass<Listener>(), name, -1, 0);
    return static_cast<QuarnEngine::Canvas::WillRenderCanvases*>(
        mrt::DelegateNew(mrt::GetClass<QuarnEngine::Canvas::WillRenderCanvases>(), nullptr, m));
}
} // namespace canvashooks

namespace
{
// With scripting running, the will-render step raises the managed canvas
// hook: nothing runs (and nothing is logged) while nobody subscribed, then
// every subscriber runs in the order it subscribed.
TEST_F(CanvasTest, WillRenderStepRunsTheManagedSubscribersInOrder)
{
    using canvashooks::g_Calls;
    // The order matters: the runtime has to run before the manager loads assemblies, and the
    // manager is put into the table before loading starts.
    sat::StartRuntime();
    MonoManager* manager = Produce<MonoManager>();
    SetManagerInTable(kScriptingManagerSlot, manager);
    LoadOurAssemblies(*manager);
    // Fatal, because without the managed class the step would do nothing and the empty checks
    // below would pass for the wrong reason.
    ASSERT_NE(ScriptingFindClass("QuarnEngine.dll", "QuarnEngine", "Canvas"), nullptr);
    g_Calls.clear();
    scenetest::ClearLog();
    UI::InvokeSendWillRenderCanvases();
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // Kept in a variable because the same delegate is handed to the remove call later.
    QuarnEngine::Canvas::WillRenderCanvases* first = canvashooks::Bind("First");
    QuarnEngine::Canvas::add_willRenderCanvases(first);
    QuarnEngine::Canvas::add_willRenderCanvases(canvashooks::Bind("Second"));
    UI::InvokeSendWillRenderCanvases();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first", "second"}));
    g_Calls.clear();
    QuarnEngine::Canvas::remove_willRenderCanvases(first);
    UI::InvokeSendWillRenderCanvases();
    // The list was cleared before this raise, so it holds only calls made after the removal.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(scenetest::TakeLog().empty());

    *mrt::StaticFields<QuarnEngine::CanvasStatics>(mrt::GetClass<QuarnEngine::Canvas>()) = QuarnEngine::CanvasStatics{};
    // The subscriber statics and the manager table are shared by the whole process, so both are
    // reset here to keep later tests from seeing this one's state.
    SetManagerInTable(kScriptingManagerSlot, nullptr);
}

TEST_F(CanvasTest, ModuleEndDropsTheManagerTheSlotsAndTheHook)
{
    // Run by hand in the middle of the test. From here on the fixture's Manager() must not be
    // used, since it dereferences the manager pointer, which is now null.
    Canvas::CleanupClass();
    EXPECT_EQ(UI::GetCanvasManagerPtr(), nullptr);
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The same slots, 15 to 20, that the module start test finds filled.
    for (int slot = 15; slot <= 20; ++slot)
        EXPECT_EQ(loop.slots[slot], nullptr) << slot;
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(GlobalCallbacks::Get().cameraRenderSetup.GetSlot(i), nullptr) << i;
    // The steps find no manager and do nothing.
    UI::UpdateCanvasRectTransforms();
    // These calls have no expectation to check; the test passes if they return without touching
    // the missing manager.
    UI::UpdateCameraCanvases();
    UI::RenderWorldCanvases();
    UI::RenderCameraCanvases();
    UI::RenderOverlayCanvases();
    UI::RenderCanvasesForCamera(nullptr);
}
} // namespace
