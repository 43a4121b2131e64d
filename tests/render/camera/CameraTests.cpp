/*
 * Checks a camera's stored byte layout, its repair of bad values, its place in the render
 * manager's lists, its pixel rectangle and its matrices and point conversions. The tests share one
 * fixture that starts the scene classes and the render manager with a 640 x 480 window, and many
 * expected numbers rest on that size. Stored-data tests write a camera to a memory image, change
 * bytes at computed offsets and read the image back, so a change in the field layout must be
 * carried into those offsets. The last two tests read such images as file data and also check the
 * global log and fault count.
 */
#include "tests/scene/SceneTestSupport.h"
#include "CameraTestSupport.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/Transform.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/TypeTree.h"
#include "tests/support/FileDataRead.h"
#include <functional>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace
{
const float kEps = 1e-3f;

// The tolerance is absolute and applies to each component. Round trips through an inverted matrix
// pass a wider one, because the error grows with the size of the coordinates.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float eps = kEps)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// EXPECT_FLOAT_EQ allows only a few units in the last place, so the expected rectangles have to be
// the exact arithmetic results rather than rounded ones.
void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// Game objects made through MakeCamera are destroyed in TearDown, so a test has to leave them
// alive, though it may destroy a camera component on its own.
class CameraTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // This creates the render manager, so it has to come before the window rectangle is set.
        StartCameraClasses();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    }
    void TearDown() override
    {
        // The cameras go first: a destroyed camera takes itself off the render manager's lists, so
        // the manager must still exist at this point.
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        DestroyRenderManager();
        SceneTest::TearDown();
    }

    // An active game object with a transform and an enabled camera.
    Camera& MakeCamera(const char* name = "cam", float depth = 0.0f)
    {
        // The cast below relies on this component order: the transform has index 0 and the camera
        // index 1.
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        Camera& camera = *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
        // The depth arrives after the component has been created enabled, so the depth-order test
        // also depends on a later depth change being reflected in the list.
        camera.SetDepth(depth);
        return camera;
    }
    static Transform& TransformOf(Camera& camera) { return *camera.GetGameObject().GetTransformPtr(); }

    // Reduces a list to instance IDs, so that one comparison checks both which cameras are listed
    // and their order.
    static std::vector<int> IDs(const RenderManager::CameraList& list)
    {
        std::vector<int> ids;
        for (const PPtr<Camera>& entry : list)
            ids.push_back(entry.GetInstanceID());
        return ids;
    }

    std::vector<Quarn::GameObject*> m_GameObjects;
};

// ---- Stored form ---------------------------------------------------------------

typedef std::tuple<std::string, std::string, uint32_t> Field;

// Builds the type tree of the object and collects name, type and flags of the root's direct
// children. Nested fields such as m_CullingMask.m_Bits are left out, because Next moves between
// siblings. The bits 0x4000 and 0x8000 are masked off, so the expected tables do not contain them.
std::vector<Field> TopFields(Object& object)
{
    TypeTree tree;
    GenerateTypeTreeForObject(object, tree, 0);
    std::vector<Field> fields;
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
        fields.emplace_back(c.Name(), c.Type(), c.MetaFlags() & ~uint32_t(0xC000));
    return fields;
}

// Assembles an expected image by hand. The calls return the object itself, so the fields can be
// chained in their stored order.
struct Bytes
{
    std::vector<uint8_t> bytes;
    // Appends the value's bytes in the machine's own order. The template argument decides the
    // stored width, so integers name it explicitly: Put<uint8_t>(1) adds one byte, while a plain
    // Put(1) would add the size of an int.
    template<class T>
    Bytes& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    // Pads with zeros to the next multiple of four, counted from the start of the image. For
    // example, 13 bytes grow to 16, and a length that is already a multiple stays as it is.
    Bytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

// Three checks on one camera: its image equals bytes laid out by hand, its type tree has the
// expected names, types and flags, and the same image still loads when its tree uses the older
// field name.
TEST_F(CameraTest, StoredFormFieldOrderBytesAndOldOrthographicName)
{
    Camera& camera = MakeCamera();
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    camera.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    camera.SetNear(0.5f);
    camera.SetFar(200.0f);
    camera.SetFov(45.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7.0f);
    camera.SetDepth(-2.0f);
    camera.SetCullingMask(0x1234u);
    camera.SetRenderingPath(1);
    camera.SetTargetDisplay(0);
    camera.SetHDR(true);

    Bytes b;
    // The game object reference takes 4 + 8 bytes and the enabled flag 1, which makes 13, padded
    // to 16. The camera's own fields therefore start at offset 16, the base that the offsets in
    // the later tests use.
    b.Put<int32_t>(camera.GetGameObject().GetInstanceID()).Put<int64_t>(0).Put<uint8_t>(1).Align();
    b.Put<uint32_t>(2).Put(0.25f).Put(0.5f).Put(0.75f).Put(1.0f);
    b.Put(0.1f).Put(0.2f).Put(0.3f).Put(0.4f);
    b.Put(0.5f).Put(200.0f).Put(45.0f).Put<uint8_t>(1).Align();
    b.Put(7.0f).Put(-2.0f).Put<uint32_t>(0x1234u).Put<int32_t>(1);
    b.Put<int32_t>(0).Put<int64_t>(0);
    // The eye (3), the second flag and the stereo values on the next line are not set above, so
    // these are the values a new camera holds. The two flags share one padded group of four bytes.
    b.Put<uint32_t>(0).Put<int32_t>(3).Put<uint8_t>(1).Put<uint8_t>(1).Align();
    // No padding follows the last flag, so the image ends at 117 bytes. The consistency test
    // counts back from that end to find the target eye.
    b.Put(10.0f).Put(0.022f).Put<uint8_t>(0);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(camera, image, 0);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), b.bytes);

    // These names, with their spaces and odd capitals, are part of the stored form, because the
    // safe read matches fields by name. Renaming one here means that data written earlier needs a
    // mapping like the one tested below.
    const std::vector<Field> fields = {
        {"m_GameObject", "PPtr<GameObject>", 65601},
        {"m_Enabled", "UInt8", 0x101},
        {"m_ClearFlags", "unsigned int", 0x800},
        {"m_BackGroundColor", "ColorRGBA", 0x200800},
        {"m_NormalizedViewPortRect", "Rectf", 0},
        {"near clip plane", "float", 0},
        {"far clip plane", "float", 0},
        {"field of view", "float", 0x800},
        {"orthographic", "bool", 0},
        {"orthographic size", "float", 0},
        {"m_Depth", "float", 0},
        {"m_CullingMask", "BitField", 0x400001},
        {"m_RenderingPath", "int", 0},
        {"m_TargetTexture", "PPtr<RenderTexture>", 0},
        {"m_TargetDisplay", "unsigned int", 0},
        {"m_TargetEye", "int", 0},
        {"m_HDR", "bool", 0},
        {"m_OcclusionCulling", "bool", 0},
        {"m_StereoConvergence", "float", 0},
        {"m_StereoSeparation", "float", 0},
        {"m_StereoMirrorMode", "bool", 0},
    };
    EXPECT_EQ(TopFields(camera), fields);
    TypeTree tree;
    GenerateTypeTreeForObject(camera, tree, 0);
    EXPECT_STREQ(TypeTreeCursor(tree).Type(), "Camera");
    EXPECT_EQ(tree.Nodes()[0].m_Version, 2);
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_CullingMask.m_Bits").Type(), "unsigned int");
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_BackGroundColor.a").Type(), "float");

    // Data that names the flag "is ortho graphic" reads it as "orthographic".
    TypeTreeCursor ortho = TypeTreeCursor(tree).FindChild("orthographic");
    ASSERT_TRUE(ortho.IsValid());
    // Only the tree changes and the image bytes stay the same, so the read can find the flag only
    // by accepting the older name.
    tree.SetFieldName(ortho.GetIndex(), "is ortho graphic");
    Camera& read = MakeCamera("read");
    // The new camera has to start out as perspective, otherwise the true value read below would
    // prove nothing.
    EXPECT_FALSE(read.GetOrthographic());
    {
        MemoryCacheReader source(image);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(image.size()), 0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, image.size());
        read.VirtualTransferSafeRead(transfer);
    }
    EXPECT_TRUE(read.GetOrthographic());
    // The size and the culling mask are stored after the renamed flag, so they also show that the
    // read kept its place in the image.
    EXPECT_FLOAT_EQ(read.GetOrthographicSize(), 7.0f);
    EXPECT_EQ(read.GetCullingMask(), 0x1234u);
}

// Each row gives the stored values and what CheckConsistency makes of them.
TEST_F(CameraTest, ConsistencyRepairsPathEyeAndClipPlanes)
{
    Camera& camera = MakeCamera();
    struct Case
    {
        int path, eye;
        bool ortho;
        float nearPlane, farPlane;
        int wantPath, wantEye;
        float wantNear, wantFar;
    };
    // In the first row the perspective near plane 0.001 rises to 0.01, and the far plane 0.005,
    // now behind it, becomes 0.01 + 0.01 = 0.02. The orthographic row keeps near at 0 and only
    // moves far to 0.01. Paths outside the range are pulled to its ends (7 to 3, -5 to -1), while
    // the eyes 0 and 5 both become 3.
    const Case cases[] = {
        {7, 0, false, 0.001f, 0.005f, 3, 3, 0.01f, 0.02f},
        {-5, 2, false, 0.3f, 1000.0f, -1, 2, 0.3f, 1000.0f},
        {2, 1, true, 0.0f, 0.0f, 2, 1, 0.0f, 0.01f},
        {1, 5, false, 5.0f, 1.0f, 1, 3, 5.0f, 5.01f},
    };
    for (const Case& c : cases)
    {
        camera.SetRenderingPath(c.path);
        camera.SetOrthographic(c.ortho);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        // The target eye has no setter; it comes from data.
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(camera, image, 0);
        // Counted back from the end: the mirror flag 1, separation 4, convergence 4, the padded
        // flag pair 4 and the eye itself 4. With an image of 117 bytes this gives 117 - 17 = 100.
        // A field added after the eye shifts this offset.
        const size_t eyeOffset = image.size() - 4 - 4 - 1 - 4 - 4;
        std::memcpy(image.data() + eyeOffset, &c.eye, 4);
        ReadObjectFromMemory(camera, image, 0);
        camera.CheckConsistency();
        // Reads the stored field. GetRenderingPath returns the path actually used for rendering,
        // which can fall back to forward and would hide the repaired value.
        EXPECT_EQ(camera.GetRenderingPathField(), c.wantPath);
        EXPECT_EQ(camera.GetTargetEye(), c.wantEye);
        EXPECT_FLOAT_EQ(camera.GetNear(), c.wantNear);
        EXPECT_FLOAT_EQ(camera.GetFar(), c.wantFar);
    }
}

TEST_F(CameraTest, ValidToRenderFollowsViewportPlanesAndSize)
{
    Camera& camera = MakeCamera();
    // The viewport has to overlap the unit square. One that starts at x = 1, or ends at -0.5 + 0.5
    // = 0, only touches its edge and is invalid, while -0.25 + 0.5 = 0.25 leaves a visible strip.
    // A width of 0.000001 overlaps but is too thin.
    const std::pair<Rectf, bool> viewports[] = {
        {Rectf(0, 0, 1, 1), true},
        {Rectf(1, 0, 0.5f, 1), false},
        {Rectf(-0.5f, 0, 0.5f, 1), false},
        {Rectf(-0.25f, 0, 0.5f, 1), true},
        {Rectf(0, 0, 0.000001f, 1), false},
    };
    for (const auto& [rect, valid] : viewports)
    {
        camera.SetNormalizedViewportRect(rect);
        EXPECT_EQ(camera.IsValidToRender(), valid) << rect.x << " " << rect.width;
    }
    // Back to the full viewport, so that the checks below depend on the planes and the size alone.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    // A near plane of 0 rules out a perspective camera but not an orthographic one, which in turn
    // needs a size other than 0.
    camera.SetNear(0.0f);
    EXPECT_FALSE(camera.IsValidToRender());
    camera.SetOrthographic(true);
    EXPECT_TRUE(camera.IsValidToRender());
    camera.SetOrthographicSize(0.0f);
    EXPECT_FALSE(camera.IsValidToRender());

    // A deferred path on an orthographic camera (or a device without it) renders forward.
    camera.SetRenderingPath(3);
    EXPECT_EQ(camera.GetRenderingPath(), 1);
    camera.SetRenderingPath(0);
    EXPECT_EQ(camera.GetRenderingPath(), 0);
}

// ---- Render manager lists --------------------------------------------------------

TEST_F(CameraTest, EnabledCamerasJoinTheListsInDepthOrder)
{
    RenderManager& manager = GetRenderManager();
    Camera& a = MakeCamera("a", 0.0f);
    Camera& b = MakeCamera("b", -1.0f);
    Camera& c = MakeCamera("c", 0.0f);
    // The lowest depth comes first, and a and c, both at depth 0, keep the order in which they
    // joined.
    EXPECT_EQ(IDs(manager.GetOnscreenCameras()),
              (std::vector<int>{b.GetInstanceID(), a.GetInstanceID(), c.GetInstanceID()}));
    EXPECT_EQ(manager.GetCameraCount(), 3);

    // Disabling leaves, enabling joins at the depth place; an inactive game
    // object's camera is not listed.
    b.SetEnabled(false);
    EXPECT_EQ(IDs(manager.GetOnscreenCameras()), (std::vector<int>{a.GetInstanceID(), c.GetInstanceID()}));
    b.SetDepth(5.0f);
    // The depth changed to 5 while the camera was unlisted, so joining places it last instead of
    // at its former first place.
    b.SetEnabled(true);
    EXPECT_EQ(IDs(manager.GetOnscreenCameras()),
              (std::vector<int>{a.GetInstanceID(), c.GetInstanceID(), b.GetInstanceID()}));
    c.GetGameObject().Deactivate(Quarn::kNormalDeactivate);
    EXPECT_EQ(IDs(manager.GetOnscreenCameras()), (std::vector<int>{a.GetInstanceID(), b.GetInstanceID()}));

    // A target texture moves a listed camera to the off-screen list and back.
    RenderTexture* texture = Produce<RenderTexture>();
    a.SetTargetTexture(texture);
    EXPECT_EQ(IDs(manager.GetOnscreenCameras()), (std::vector<int>{b.GetInstanceID()}));
    EXPECT_EQ(IDs(manager.GetOffscreenCameras()), (std::vector<int>{a.GetInstanceID()}));
    a.SetTargetTexture(nullptr);
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
    // The camera returns to its depth place, 0 before 5, and not to the end of the list.
    EXPECT_EQ(IDs(manager.GetOnscreenCameras()), (std::vector<int>{a.GetInstanceID(), b.GetInstanceID()}));

    // Removing the current camera makes the first on-screen camera current.
    manager.SetCurrentCamera(&b);
    b.SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), &a);
    a.SetEnabled(false);
    // The camera is already unlisted when it is made current again. Removing it must still clear
    // the current camera, and with no on-screen camera left there is no successor, so the result
    // is null.
    manager.SetCurrentCamera(&a);
    manager.RemoveCamera(&a);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);

    // A camera of a display that does not exist disables itself on joining.
    Camera& other = MakeCamera("other");
    // Disabled first, so that the display changes while the camera is unlisted and the check
    // happens on joining.
    other.SetEnabled(false);
    other.SetTargetDisplay(1);
    other.SetEnabled(true);
    EXPECT_FALSE(other.GetEnabled());
    EXPECT_TRUE(manager.GetOnscreenCameras().empty());

    // Destroying a listed camera unlists it.
    Camera& last = MakeCamera("last");
    // Just the new camera counts: a, b and other are disabled, and c sits on an inactive game
    // object.
    EXPECT_EQ(manager.GetCameraCount(), 1);
    // This destroys the component alone. Its game object stays in m_GameObjects and is destroyed
    // in TearDown.
    DestroyObjectWithChecks(&last, true);
    EXPECT_EQ(manager.GetCameraCount(), 0);
}

// The implicit aspect follows the window, 300 / 100 = 3, until SetAspect fixes it. ResetAspect
// returns to the current window, here 100 / 100 = 1. A window of height 0 has no ratio, so the
// last value stays.
TEST_F(CameraTest, WindowChangesReachImplicitAspectsOnly)
{
    Camera& camera = MakeCamera();
    EXPECT_FLOAT_EQ(camera.GetAspect(), 640.0f / 480.0f);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 300, 100));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 3.0f);
    camera.SetAspect(2.0f);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 100, 100));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);
    camera.ResetAspect();
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 100, 0));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
}

// ---- Pixel rectangle ---------------------------------------------------------------

TEST_F(CameraTest, PixelRectangleOverTextureSurfaceAndWindow)
{
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1.0f, 1.0f));
    // The normalized rectangle reaches from 0.5 to 1.5 and is cut at 1, which leaves half of 640 x
    // 480 in each direction.
    ExpectRect(camera.GetScreenViewportRect(), Rectf(320, 240, 320, 240));

    // The window's origin counts only without the zero-origin flag.
    GetRenderManager().SetWindowRect(Rectf(10, 20, 640, 480));
    ExpectRect(camera.GetScreenViewportRect(true), Rectf(320, 240, 320, 240));
    ExpectRect(camera.GetScreenViewportRect(false), Rectf(330, 260, 320, 240));
    // A second display has no rectangle of its own: the window applies.
    camera.SetTargetDisplay(1);
    ExpectRect(camera.GetScreenViewportRect(false), Rectf(330, 260, 320, 240));
    camera.SetTargetDisplay(0);

    // A colour surface of its own gives the full rectangle, origin 0.
    RenderSurfaceBase surface;
    // Only the width and height matter here: the camera takes its pixel rectangle and aspect from
    // them without anything being drawn.
    surface.width = 200;
    surface.height = 100;
    const RenderSurfaceHandle color(&surface);
    camera.SetTargetBuffers(nullptr, 1, &color, RenderSurfaceHandle(), nullptr);
    ExpectRect(camera.GetScreenViewportRect(false), Rectf(100, 50, 100, 50));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);

    // A target texture wins; the rectangle is cut to the texture.
    RenderTexture* texture = Produce<RenderTexture>();
    camera.SetTargetTexture(texture);
    camera.SetNormalizedViewportRect(Rectf(-0.25f, 0.25f, 0.5f, 1.0f));
    // The expected numbers follow from a texture of 256 x 256. In x, -0.25 to 0.25 is cut to 0 to
    // 0.25, which is 64 pixels; in y, 0.25 to 1.25 is cut to 0.25 to 1, which starts at 64 and is
    // 192 high.
    ExpectRect(camera.GetScreenViewportRect(), Rectf(0, 64, 64, 192));
    ExpectRect(camera.GetRenderRectangle(), Rectf(0, 64, 64, 192));
    camera.SetTargetTexture(nullptr);
    // Clearing the texture leads back to the window and not to the surface set before. Its origin
    // counts again: x is 10 + 0, y is 20 + 0.25 * 480 = 140, and the height is 0.75 * 480 = 360.
    ExpectRect(camera.GetScreenViewportRect(false), Rectf(10, 140, 160, 360));

    // Viewport rounding to device pixels.
    const RenderViewport v = RectfToViewport(Rectf(10.4f, 20.6f, 100.2f, 50.5f));
    // The edges are rounded and the size is their difference. The right edge 110.6 becomes 111, so
    // the width is 111 - 10 = 101, although 100.2 alone would round to 100.
    EXPECT_EQ(v, (RenderViewport{10, 21, 101, 50}));
    const RenderViewport n = RectfToViewport(Rectf(-1.7f, -0.2f, 1.0f, 0.1f));
    // The left edge -1.7 becomes -2, but the right edge -0.7 comes out as 0 and not -1, which
    // gives a width of 2.
    EXPECT_EQ(n, (RenderViewport{-2, 0, 2, 0}));
    // Huge, infinite and NaN rectangles give defined viewports: edges
    // saturate at the int range (NaN takes its low end), and so do the sizes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(RectfToViewport(Rectf(1e20f, 0.0f, 1e20f, 3e9f)), (RenderViewport{INT_MAX, 0, 0, INT_MAX}));
    EXPECT_EQ(RectfToViewport(Rectf(-1e20f, -inf, 2e20f, inf)), (RenderViewport{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
    // A NaN origin gives INT_MIN, but the height of -5 is 0 - 5, so a NaN far edge counts as 0.
    // The width, 0 - INT_MIN, does not fit an int and saturates at INT_MAX.
    EXPECT_EQ(RectfToViewport(Rectf(nan, 5.0f, 10.0f, nan)), (RenderViewport{INT_MIN, 5, INT_MAX, -5}));
}

// ---- Matrices and conversions ----------------------------------------------------------

TEST_F(CameraTest, PerspectiveConversionsKnownValuesAndRoundTrips)
{
    Camera& camera = MakeCamera();
    // Half of the default 60 degree field of view. At distance d the view reaches d * tan30 up and
    // d * tan30 * aspect sideways, which gives the corner points below.
    const float tan30 = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = 640.0f / 480.0f;
    // Identity transform: the camera looks along world +z.
    ExpectNear(camera.WorldToScreenPoint(Vector3f(0, 0, 10)), Vector3f(320, 240, 10));
    ExpectNear(camera.WorldToViewportPoint(Vector3f(10 * tan30 * aspect, 10 * tan30, 10)), Vector3f(1, 1, 10));
    ExpectNear(camera.ViewportToWorldPoint(Vector3f(0, 0, 5)), Vector3f(-5 * tan30 * aspect, -5 * tan30, 5));
    // Starts as true so that the call has to write the result. The point lies in the camera's own
    // plane, at distance 0, where the perspective divide has no answer, so zeros come back.
    bool ok = true;
    ExpectNear(camera.WorldToScreenPoint(Vector3f(3, 1, 0), &ok), Vector3f(0, 0, 0));
    EXPECT_FALSE(ok);

    // Moved and turned a quarter about y: it looks along world +x.
    Transform& transform = TransformOf(camera);
    transform.SetPosition(Vector3f(1, 2, 3));
    transform.SetLocalRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    // Ten units ahead along x from the camera at x = 1, so the point lands in the middle of the
    // screen at depth 10.
    ExpectNear(camera.WorldToScreenPoint(Vector3f(11, 2, 3)), Vector3f(320, 240, 10));
    ExpectNear(camera.GetPosition(), Vector3f(1, 2, 3));
    const Vector3f screens[] = {Vector3f(100, 50, 7), Vector3f(639, 1, 0.5f), Vector3f(320, 240, 900)};
    for (const Vector3f& s : screens)
    {
        // The wider tolerance covers the point at depth 900, where float error in the inverse
        // matrix is largest.
        ExpectNear(camera.WorldToScreenPoint(camera.ScreenToWorldPoint(s)), s, 2e-2f);
        const Vector3f v = camera.ScreenToViewportPoint(s);
        ExpectNear(camera.ViewportToScreenPoint(v), s);
        ExpectNear(camera.ViewportToWorldPoint(v), camera.ScreenToWorldPoint(s), 2e-2f);
    }

    // The ray through the centre starts on the near plane and looks ahead.
    const Ray centre = camera.ScreenPointToRay(Vector2f(320, 240));
    // The camera's x of 1 plus the near distance 0.3 along its viewing direction.
    ExpectNear(centre.origin, Vector3f(1.3f, 2, 3));
    ExpectNear(centre.direction, Vector3f(1, 0, 0));
    const Ray corner = camera.ScreenPointToRay(Vector2f(640, 480));
    // After the quarter turn the camera's right side points along world -z, hence the negative
    // last component for the right edge of the screen.
    ExpectNear(corner.direction, Normalize(Vector3f(1, tan30, -tan30 * aspect)));
    EXPECT_NEAR(Magnitude(corner.direction), 1.0f, 1e-5f);

    // Far-plane width: 2 * far * tan(fov / 2) * aspect.
    EXPECT_NEAR(camera.GetFarPlaneWorldWidth(), 2 * 1000 * tan30 * aspect, 0.5f);
    // A viewport point at depth near maps to z = -near in camera space.
    EXPECT_NEAR(camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 0.3f)).z, -0.3f, 1e-3f);

    // A point that cannot be unprojected (empty pixel rectangle) gives the
    // ray from the camera along world z.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    const Ray fallback = camera.ScreenPointToRay(Vector2f(10, 10));
    ExpectNear(fallback.origin, Vector3f(1, 2, 3));
    ExpectNear(fallback.direction, Vector3f(0, 0, 1));
}

TEST_F(CameraTest, OrthographicConversionsAndParallelRays)
{
    Camera& camera = MakeCamera();
    camera.SetOrthographic(true);
    // The size is half the view height, so the view reaches 5 up and 5 * 4 / 3, about 6.67,
    // sideways at any distance.
    camera.SetOrthographicSize(5.0f);
    const float aspect = 640.0f / 480.0f;
    ExpectNear(camera.WorldToViewportPoint(Vector3f(5 * aspect, 5, 3)), Vector3f(1, 1, 3));
    ExpectNear(camera.ViewportToWorldPoint(Vector3f(0, 0.5f, 8)), Vector3f(-5 * aspect, 0, 8));
    // Distance 0 lies on the camera plane.
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(320, 480, 0)), Vector3f(0, 5, 0));
    for (const Vector2f& p : {Vector2f(0, 0), Vector2f(320, 240), Vector2f(600, 10)})
    {
        const Ray ray = camera.ScreenPointToRay(p);
        ExpectNear(ray.direction, Vector3f(0, 0, 1));
        EXPECT_NEAR(ray.origin.z, 0.3f, kEps);
    }
    // The width is 2 * 5 * aspect and does not depend on the far distance, unlike in the
    // perspective case.
    EXPECT_NEAR(camera.GetFarPlaneWorldWidth(), 10 * aspect, 1e-2f);
}

TEST_F(CameraTest, MatricesRecomputeLazilyAndExplicitOnesStay)
{
    Camera& camera = MakeCamera();
    // A fixed aspect of 1 keeps the window out of the matrices compared below.
    camera.SetAspect(1.0f);
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera.GetProjectionMatrix()[i], expected[i]);

    // Moving the transform changes the view (and world-to-clip), the field of
    // view the projection.
    TransformOf(camera).SetPosition(Vector3f(0, 0, -4));
    // Camera space looks along -z, so the view matrix negates z: a camera at z = -4 gives the
    // translation -4.
    EXPECT_FLOAT_EQ(camera.GetWorldToCameraMatrix().Get(2, 3), -4.0f);
    ExpectNear(camera.WorldToScreenPoint(Vector3f(0, 0, 6)), Vector3f(320, 240, 10));

    // An explicit projection stays when the field of view changes; world-to-clip follows it.
    Matrix4x4f explicitProjection;
    explicitProjection.SetPerspective(90.0f, 1.0f, 2.0f, 50.0f);
    camera.SetProjectionMatrix(explicitProjection);
    camera.SetFov(30.0f);
    // The explicit 90 degree matrix has 1 here, while a projection rebuilt from the new 30 degrees
    // would have about 3.73.
    EXPECT_FLOAT_EQ(camera.GetProjectionMatrix().Get(1, 1), explicitProjection.Get(1, 1));
    Matrix4x4f clip;
    MultiplyMatrices4x4(&explicitProjection, &camera.GetWorldToCameraMatrix(), &clip);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera.GetWorldToClipMatrix()[i], clip[i]);
    // Both distances are recovered from the explicit matrix, 2 and 50, and not from the camera's
    // own 0.3 and 1000.
    EXPECT_NEAR(camera.GetProjectionNear(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera.GetProjectionFar(), 50.0f, 1e-2f);
    // The base projection moves only its near plane.
    Matrix4x4f nearer;
    // The expected far plane is the camera's 1000 and not the 50 of the explicit matrix. Element
    // (2, 2) tells them apart: about -1.001 against -1.020, well outside the tolerance.
    nearer.SetPerspective(90.0f, 1.0f, 0.5f, camera.GetFar());
    const Matrix4x4f withNear = camera.CalculateProjectionMatrixWithNear(0.5f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(withNear[i], nearer[i], 1e-4f) << i;

    // An oblique projection does not replace the base projection and forces forward.
    Matrix4x4f oblique = explicitProjection;
    // A value here makes clip z depend on x, so the near plane is no longer at right angles to the
    // view direction.
    oblique.Get(2, 0) = 0.25f;
    camera.SetRenderingPath(2);
    camera.SetProjectionMatrix(oblique);
    EXPECT_EQ(camera.GetRenderingPath(), 1);
    // With an oblique projection set, the near distance comes from the camera's field instead of
    // the matrix.
    EXPECT_FLOAT_EQ(camera.GetProjectionNear(), camera.GetNear());
    EXPECT_NEAR(camera.CalculateProjectionMatrixWithNear(0.5f).Get(1, 1), nearer.Get(1, 1), 1e-4f);

    // Restoring a saved state brings back the implicit projection.
    CameraMatrixState state;
    camera.ResetProjectionMatrix();
    // The reset above comes first, so the saved state records that the projection is implicit.
    // After the restore it is again the one built from the 30 degrees set earlier.
    camera.SaveMatrixState(state);
    camera.SetProjectionMatrix(explicitProjection);
    camera.RestoreMatrixState(state);
    Matrix4x4f thirty;
    thirty.SetPerspective(30.0f, 1.0f, 0.3f, 1000.0f);
    EXPECT_FLOAT_EQ(camera.GetProjectionMatrix().Get(1, 1), thirty.Get(1, 1));
}
} // namespace

// A data file's camera whose planes, angle or modes the projection cannot
// be built from is named field by field and noted as damaged data; the
// values read as the consistency check makes them (the far plane just past
// the near one) or as the defaults.
TEST_F(CameraTest, ACameraOfADataFileWithPlanesOrModesItCannotDrawWithIsNamed)
{
    // After the Behaviour part (the game object reference, the enabled flag
    // aligned: 16 bytes): clear flags, the background colour, the viewport,
    // near, far, field of view.
    const size_t kClearFlags = 16, kNear = 16 + 4 + 16 + 16, kFar = kNear + 4, kFieldOfView = kFar + 4;
    // One damaged field per case. The new value is held as raw 32 bits, so floats and integers can
    // be patched into the image in the same way.
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t bits;
        const char* field;
        std::function<bool(const Camera&)> read;
    };
    // Copies the bit pattern instead of converting the number, which also carries NaN into the
    // image unchanged.
    auto bits = [](float value) {
        uint32_t out;
        std::memcpy(&out, &value, 4);
        return out;
    };
    // The repaired far plane is compared exactly, so the expected value is written as the same
    // float sum, 0.3f + 0.01f. The clear flag differs from the other cases: it is reported, yet
    // the camera still reads 99.
    const std::vector<Case> cases = {
        {"far equal to near", kFar, bits(0.3f), "far clip plane",
         [](const Camera& c) { return c.GetFar() == 0.3f + 0.01f; }},
        {"far before near", kFar, bits(-5.0f), "far clip plane",
         [](const Camera& c) { return c.GetFar() == 0.3f + 0.01f; }},
        {"near not a number", kNear, bits(std::numeric_limits<float>::quiet_NaN()), "near clip plane",
         [](const Camera& c) { return c.GetNear() == 0.3f; }},
        {"far of 3e38", kFar, bits(3e38f), "far clip plane", [](const Camera& c) { return c.GetFar() == 1000.0f; }},
        {"a field of view of 0", kFieldOfView, bits(0.0f), "field of view",
         [](const Camera& c) { return c.GetFov() == 60.0f; }},
        {"a clear flag past the four", kClearFlags, 99, "m_ClearFlags",
         [](const Camera& c) { return c.GetClearFlags() == 99u; }},
    };
    Camera& camera = MakeCamera();
    camera.SetNear(0.3f);
    camera.SetFar(1000.0f);
    camera.SetFov(60.0f);
    dynamic_array<uint8_t> pristine(kMemTempAlloc);
    WriteObjectToMemory(camera, pristine, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so the damage of an earlier case does not carry
        // over.
        dynamic_array<uint8_t> image(pristine);
        ASSERT_GE(image.size(), c.offset + 4);
        std::memcpy(image.data() + c.offset, &c.bits, 4);
        ResetDataFaults();
        scenetest::ClearLog();
        // A new camera for each case, so a value left by an earlier read cannot satisfy the check.
        // It is created after the log has been cleared, so a message from its creation would fail
        // the count below.
        Camera& read = MakeCamera("read");
        testsupport::ReadObjectAsFileData(read, image, 0, "level0");
        EXPECT_TRUE(c.read(read));
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // An assertion, because the next check indexes the first entry.
        ASSERT_EQ(log.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The comma after the field name keeps a longer name from matching.
        EXPECT_EQ(log[0].message.rfind(std::string("The file 'level0' has in object 0, field ") + c.field + ", ", 0), 0u)
            << log[0].message;
        EXPECT_EQ(GetDataFaultCount(), 1u);
    }
    // The fault count is global, so it is cleared for whatever test runs next.
    ResetDataFaults();
}

// A data file's camera whose background colour is no colour (a component not
// finite or past the brightest HDR colour), whose depth orders no scene's
// cameras, whose target display no device has, or whose perspective near
// plane lies at or behind it is named with the field and reads as the
// default; values at the bounds are kept.
TEST_F(CameraTest, ACameraOfADataFileWithValuesPastTheirBoundsIsNamed)
{
    // After the Behaviour part (16 bytes): clear flags, the background colour
    // (r, g, b, a), the viewport, near, far, field of view, orthographic
    // (aligned), orthographic size, depth, culling mask, rendering path, the
    // target texture (12 bytes), the target display.
    const size_t kRed = 20, kBlue = 28, kNear = 16 + 4 + 16 + 16, kFieldOfView = kNear + 8;
    // From the field of view at 60: orthographic is at 64, padded to 68, then the size at 68 and
    // the depth at 72. The mask at 76, the path at 80 and the target texture at 84 to 95 put the
    // display at 96.
    const size_t kDepth = kFieldOfView + 12, kTargetDisplay = kFieldOfView + 36;
    auto bits = [](float value) {
        uint32_t out;
        std::memcpy(&out, &value, 4);
        return out;
    };
    const ColorRGBAf stored(0.2f, 0.4f, 0.6f, 1.0f);
    // One bad component replaces the whole colour, so all four are compared with the default,
    // including those that were stored intact.
    auto readsAsDefault = [](const Camera& c) {
        const ColorRGBAf& color = c.GetBackgroundColor();
        const ColorRGBAf& fallback = kDefaultCameraBackgroundColor;
        return color.r == fallback.r && color.g == fallback.g && color.b == fallback.b && color.a == fallback.a;
    };
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t bits;
        const char* field;  // null: kept
        std::function<bool(const Camera&)> read;
    };
    // Values at a bound are paired with values past it, so both a limit that is too strict and one
    // that is too loose show up. A perspective near plane of 0 or -1 reads as the default 0.3; it
    // is not raised to the minimum, as the consistency check does with 0.001.
    const std::vector<Case> cases = {
        {"blue -1e8", kBlue, bits(-1e8f), "m_BackGroundColor", readsAsDefault},
        {"red infinite", kRed, bits(std::numeric_limits<float>::infinity()), "m_BackGroundColor", readsAsDefault},
        {"red at the bound", kRed, bits(kMaxStoredColorComponent), nullptr,
         [](const Camera& c) { return c.GetBackgroundColor().r == kMaxStoredColorComponent; }},
        {"depth -1e8", kDepth, bits(-1e8f), "m_Depth", [](const Camera& c) { return c.GetDepth() == 0.0f; }},
        {"depth at the bound", kDepth, bits(-kMaxCameraDepth), nullptr,
         [](const Camera& c) { return c.GetDepth() == -kMaxCameraDepth; }},
        {"target display 2^31", kTargetDisplay, 2147483648u, "m_TargetDisplay",
         [](const Camera& c) { return c.GetTargetDisplay() == 0; }},
        {"target display at the bound", kTargetDisplay, kMaxCameraTargetDisplay, nullptr,
         [](const Camera& c) { return c.GetTargetDisplay() == int(kMaxCameraTargetDisplay); }},
        {"perspective near -1", kNear, bits(-1.0f), "near clip plane",
         [](const Camera& c) { return c.GetNear() == 0.3f; }},
        {"perspective near 0", kNear, bits(0.0f), "near clip plane",
         [](const Camera& c) { return c.GetNear() == 0.3f; }},
        {"perspective near at the bound", kNear, bits(kMinPerspectiveNearClip), nullptr,
         [](const Camera& c) { return c.GetNear() == kMinPerspectiveNearClip; }},
    };
    Camera& camera = MakeCamera();
    camera.SetNear(0.3f);
    camera.SetFar(1000.0f);
    camera.SetFov(60.0f);
    camera.SetBackgroundColor(stored);
    dynamic_array<uint8_t> pristine(kMemTempAlloc);
    WriteObjectToMemory(camera, pristine, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<uint8_t> image(pristine);
        ASSERT_GE(image.size(), c.offset + 4);
        std::memcpy(image.data() + c.offset, &c.bits, 4);
        ResetDataFaults();
        scenetest::ClearLog();
        Camera& read = MakeCamera("read");
        testsupport::ReadObjectAsFileData(read, image, 0, "level0");
        EXPECT_TRUE(c.read(read));
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (c.field == nullptr)
        {
            // The streamed message is evaluated only when the expectation fails, and then the log
            // has at least one entry to index.
            EXPECT_TRUE(log.empty()) << log[0].message;
            EXPECT_EQ(GetDataFaultCount(), 0u);
            continue;
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message.rfind(std::string("The file 'level0' has in object 0, field ") + c.field + ", ", 0), 0u)
            << log[0].message;
        EXPECT_EQ(GetDataFaultCount(), 1u);
    }
    ResetDataFaults();
}
