// Lens flares: handles and per-camera fades, the visibility test with and
// without a raycast interface, the texture rectangles of the layouts and the
// element colours.
#include "RenderLoopSupport.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/IRaycast.h"
#include "render/camera/FlareManager.h"
#include "scene/Transform.h"

namespace
{
using namespace renderlooptest;

// Answers every ray with a hit (or none) and records the rays.
class TestRaycast : public IRaycast
{
public:
    // Reports no segment hits, so the visibility tests see rays that arrive through Raycast and
    // nothing from this call.
    int IntersectSegments(const RaycastSegment*, int, RaycastSegmentHit*, uint32_t, bool) override { return 0; }
    // The RaycastHit argument is left as the caller passed it. The boolean is the whole answer,
    // which is enough for a test of blocked or not blocked.
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, RaycastHit&) override
    {
        rays.push_back(ray);
        distances.push_back(maxDistance);
        masks.push_back(layerMask);
        return occluded;
    }
    void RaycastAll(const Ray&, float, uint32_t, dynamic_array<RaycastHit>&) override {}
    Quarn::GameObject* GetHitOwner(const RaycastHit&) override { return nullptr; }

    bool occluded = false;
    // The three vectors run in parallel: index i in each belongs to the same Raycast call. Nothing
    // clears them, so rays pile up over successive visibility updates.
    std::vector<Ray> rays;
    std::vector<float> distances;
    std::vector<uint32_t> masks;
};

class FlareTest : public RenderLoopTest
{
protected:
    void TearDown() override
    {
        // Must be reset here, because a TestRaycast is a local of the test body and is already
        // destroyed when TearDown runs. Left in place, the interface pointer would dangle into the
        // next test.
        SetIRaycast(nullptr);
        // The manager is shared between tests, and tests count on the first handle being 0 and on
        // fades starting at 0.
        CleanupFlareManager();
        RenderLoopTest::TearDown();
    }
    // A square orthographic camera of half size 5 at the origin, looking
    // along +z.
    Camera& MakeFlareCamera()
    {
        Camera& camera = MakeCamera();
        camera.SetOrthographic(true);
        // With half size 5 and aspect 1, world x maps to viewport x as (x + 5) / 10, so -5 gives
        // 0, 5 gives 1 and 4.9 gives 0.99.
        camera.SetOrthographicSize(5);
        camera.SetAspect(1);
        return camera;
    }
    static void Place(FlareManager& manager, int handle, const Vector3f& position, int ignoreLayers = 6)
    {
        // Places a white positional flare. The last argument, 3, equals the fadeSpeed a new entry
        // starts with, and it sets the 0.3 step that a visible flare gains per 0.1 s.
        manager.UpdateFlare(handle, nullptr, position, false, ColorRGBAf(1, 1, 1, 1), 1, ignoreLayers, 1, 3);
    }
};

TEST_F(FlareTest, FadesInInFourStepsAndOutAtHalfTheRate)
{
    Camera& camera = MakeFlareCamera();
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(camera);
    const int handle = manager.AddFlare();
    Place(manager, handle, Vector3f(0, 0, 10));
    // Each step adds 3 * 0.1 = 0.3. The fourth would reach 1.2 and is clamped to 1, and the fifth
    // shows that the fade stays there.
    const float in[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : in)
    {
        manager.UpdateFlareVisibility(camera, 0.1f);
        EXPECT_NEAR((*manager.GetFades(camera))[0], expected, 1e-5f);
    }
    // Beyond the far clip distance it is hidden.
    Place(manager, handle, Vector3f(0, 0, camera.GetFar() + 1));
    // Fading out takes half the step, 0.15, from the full fade of 1: 0.85, 0.7, 0.55.
    const float out[] = {0.85f, 0.7f, 0.55f};
    for (float expected : out)
    {
        manager.UpdateFlareVisibility(camera, 0.1f);
        EXPECT_NEAR((*manager.GetFades(camera))[0], expected, 1e-5f);
    }
    // A camera without fades is left alone.
    Camera& other = MakeCamera("other");
    manager.UpdateFlareVisibility(other, 0.1f);
    // Updating an unregistered camera must not create fades for it as a side effect; only
    // AddCamera does that here.
    EXPECT_EQ(manager.GetFades(other), nullptr);
}

TEST_F(FlareTest, AFlareOnTheViewportEdgeIsNotVisible)
{
    Camera& camera = MakeFlareCamera();
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(camera);
    const int handle = manager.AddFlare();
    struct Case
    {
        Vector3f position;
        float viewportX;
        float fade;
    };
    const Case cases[] = {{Vector3f(-5, 0, 10), 0.0f, 0.0f}, {Vector3f(5, 0, 10), 1.0f, 0.0f},
                          {Vector3f(4.9f, 0, 10), 0.99f, 0.3f}};
    for (const Case& c : cases)
    {
        // Adding a camera that is already known resets its fades, which keeps each case
        // independent of the ones before it.
        manager.AddCamera(camera);   // fades back to 0
        Place(manager, handle, c.position);
        ASSERT_NEAR(camera.WorldToViewportPoint(c.position).x, c.viewportX, 1e-6f);
        if (c.fade == 0.0f)
        {
            // The edge cases need the exact value. If rounding gave a viewport x just above 0 or
            // just below 1, the flare would lie inside and the case would no longer test the edge.
            ASSERT_EQ(camera.WorldToViewportPoint(c.position).x, c.viewportX);
        }
        manager.UpdateFlareVisibility(camera, 0.1f);
        EXPECT_NEAR((*manager.GetFades(camera))[0], c.fade, 1e-5f) << c.position.x;
    }
}

// A handle is an index into the entries and into every camera's fades, so the two must stay the
// same length and a removed slot must not pass its old fade on to the next flare.
TEST_F(FlareTest, RemovedHandlesAreReusedWithFadeZeroForEveryCamera)
{
    Camera& a = MakeFlareCamera();
    Camera& b = MakeCamera("b");
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(a);
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    // A camera added later gets a fade per entry.
    manager.AddCamera(b);
    ASSERT_EQ(manager.GetFades(b)->size(), 2u);
    Place(manager, 0, Vector3f(0, 0, 10));
    Place(manager, 1, Vector3f(0, 0, 10));
    manager.UpdateFlareVisibility(a, 0.1f);
    manager.UpdateFlareVisibility(b, 0.1f);
    // Both fades must be above 0 before the removal. Otherwise the later checks for 0 would pass
    // even if reuse reset nothing.
    EXPECT_GT((*manager.GetFades(a))[1], 0.0f);
    EXPECT_GT((*manager.GetFades(b))[1], 0.0f);

    manager.RemoveFlare(1);
    // Removal only marks the entry as free. Erasing it would shift the entries behind it and break
    // the handles their owners hold.
    EXPECT_FALSE(manager.GetEntries()[1].inUse);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_TRUE(manager.GetEntries()[1].inUse);
    EXPECT_EQ((*manager.GetFades(a))[1], 0.0f);
    EXPECT_EQ((*manager.GetFades(b))[1], 0.0f);
    // Reusing slot 1 must leave the fade of the flare in slot 0 alone.
    EXPECT_GT((*manager.GetFades(a))[0], 0.0f);
    // With slots 0 and 1 both taken there is nothing to reuse, so a new entry is appended and the
    // fades of each camera grow with it.
    EXPECT_EQ(manager.AddFlare(), 2);
    EXPECT_EQ(manager.GetFades(a)->size(), 3u);
    EXPECT_EQ(manager.GetEntries()[2].fadeSpeed, 3.0f);
    EXPECT_EQ(manager.GetEntries()[2].layers, -1);

    manager.RemoveCamera(b);
    EXPECT_EQ(manager.GetFades(b), nullptr);
}

TEST_F(FlareTest, AnOccludedFlareFadesOutAndTheRayGoesToTheLight)
{
    Camera& camera = MakeFlareCamera();
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(camera);
    const int positional = manager.AddFlare();
    const int directional = manager.AddFlare();
    Place(manager, positional, Vector3f(0, 0, 10));
    // For a directional flare the vector argument is the light's forward direction, not a
    // position. Forward (0, 0, -1) means the light comes from +z, in front of the camera.
    manager.UpdateFlare(directional, nullptr, Vector3f(0, 0, -1), true, ColorRGBAf(1, 1, 1, 1), 1, 6, 1, 3);
    TestRaycast raycast;
    SetIRaycast(&raycast);
    for (int i = 0; i < 4; ++i)
        manager.UpdateFlareVisibility(camera, 0.1f);
    EXPECT_NEAR((*manager.GetFades(camera))[0], 1.0f, 1e-5f);
    EXPECT_NEAR((*manager.GetFades(camera))[1], 1.0f, 1e-5f);
    // Four updates with two flares cast 4 * 2 = 8 rays, in handle order within each update:
    // rays[0] is the positional flare and rays[1] the directional one.
    ASSERT_EQ(raycast.rays.size(), 8u);
    // To the light for its distance; against a directional light's forward
    // direction for 10000; the mask leaves the ignored layers out.
    EXPECT_EQ(raycast.rays[0].direction, Vector3f(0, 0, 1));
    EXPECT_EQ(raycast.distances[0], 10.0f);
    EXPECT_EQ(raycast.rays[1].direction, Vector3f(0, 0, 1));
    EXPECT_EQ(raycast.distances[1], 10000.0f);
    // The ignored layers 6 are bits 1 and 2, and the ray mask is the complement, so those two
    // layers cannot block a flare.
    EXPECT_EQ(raycast.masks[0], ~6u);

    raycast.occluded = true;
    // Both flares were at full fade, so a single blocked update takes off one fade-out step: 1 -
    // 0.15 = 0.85.
    manager.UpdateFlareVisibility(camera, 0.1f);
    EXPECT_NEAR((*manager.GetFades(camera))[0], 0.85f, 1e-5f);
    EXPECT_NEAR((*manager.GetFades(camera))[1], 0.85f, 1e-5f);
}

TEST(FlareLayoutTest, TextureRectangles)
{
    struct Case
    {
        int layout, image;
        FlareTextureRect rect;
    };
    // The inset that keeps a rectangle off its neighbours in the texture, passed for both u and v
    // below.
    const float i = 0.01f;
    // Rectangles are listed as uLeft, uRight, vLow, vHigh. In layout 1, images 0 to 2 are inset at
    // their upper edges only. From image 3 on, cells are 0.25 wide and 0.125 high, two to a row:
    // image 10 is cell 7, so column 1 and row 3, starting at u = 0.5 + 0.25 and v = 0.5 + 3 *
    // 0.125 = 0.875.
    const Case cases[] = {
        {0, 0, {i, 1 - i, i, 0.5f - i}},
        {0, 1, {i, 0.5f - i, 0.5f + i, 0.75f - i}},
        {0, 2, {0.5f + i, 1 - i, 0.5f + i, 0.75f - i}},
        {0, 4, {0.5f + i, 1 - i, 0.75f + i, 1 - i}},
        {1, 0, {0, 1 - i, 0, 0.5f - i}},
        {1, 1, {0, 0.5f - i, 0.5f, 0.75f - i}},
        {1, 2, {0, 0.5f - i, 0.75f, 1 - i}},
        {1, 3, {0.5f + i, 0.75f - i, 0.5f + i, 0.625f - i}},
        {1, 4, {0.75f + i, 1 - i, 0.5f + i, 0.625f - i}},
        {1, 10, {0.75f + i, 1 - i, 0.875f + i, 1 - i}},
        // Layout 3: a 2 x 2 grid.
        {3, 0, {i, 0.5f - i, i, 0.5f - i}},
        {3, 1, {0.5f + i, 1 - i, i, 0.5f - i}},
        {3, 2, {i, 0.5f - i, 0.5f + i, 1 - i}},
        {3, 3, {0.5f + i, 1 - i, 0.5f + i, 1 - i}},
    };
    for (const Case& c : cases)
    {
        const FlareTextureRect r = GetFlareTextureRect(c.layout, c.image, i, i);
        EXPECT_NEAR(r.uLeft, c.rect.uLeft, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.uRight, c.rect.uRight, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.vLow, c.rect.vLow, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.vHigh, c.rect.vHigh, 1e-6f) << c.layout << " " << c.image;
    }
}

TEST(FlareColorTest, ElementColorsInGammaAndLinearSpace)
{
    // The four checks cover the branches of the sRGB curve: zero, the linear part (0.002 * 12.92 =
    // 0.02584), the power part below 1, and a plain power above 1, where 4 gives about 1.88.
    EXPECT_EQ(FlareGammaIntensity(0.0f), 0.0f);
    EXPECT_NEAR(FlareGammaIntensity(0.002f), 0.02584f, 1e-6f);
    EXPECT_NEAR(FlareGammaIntensity(0.5f), 1.055f * std::pow(0.5f, 0.41666f) - 0.055f, 1e-6f);
    EXPECT_NEAR(FlareGammaIntensity(4.0f), std::pow(4.0f, 0.45454547f), 1e-5f);

    FlareElement element;
    element.color = ColorRGBAf(1, 0.5f, 1, 1);
    const ColorRGBAf light(0.5f, 1, 0, 1);
    const float b = 0.5f;
    const float g = FlareGammaIntensity(b);   // about 0.7354
    struct Case
    {
        bool useLight, fade, linear;
        ColorRGBA32 expected;
    };
    // Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128.
    auto byte = [](float v) { return uint8_t(v * 255.0f + 0.5f); };
    // In the first case red is 1 * 0.5 * g, green 0.5 * 1 * g and blue 1 * 0, which gives the
    // bytes 94, 94, 0, with alpha 188. Alpha is scaled by the intensity too, but only when the
    // element fades.
    const Case cases[] = {
        // Light colour, faded by the intensity.
        {true, true, false, ColorRGBA32(byte(0.5f * g), byte(0.5f * g), 0, byte(g))},
        // Light colour, not faded.
        {true, false, false, ColorRGBA32(128, 128, 0, 255)},
        // Own colour times the intensity.
        {false, true, false, ColorRGBA32(byte(g), byte(0.5f * g), byte(g), byte(g))},
        // Linear: 128 becomes 55, 255 stays, alpha unchanged.
        {true, false, true, ColorRGBA32(55, 55, 0, 255)},
    };
    for (const Case& c : cases)
    {
        element.useLightColor = c.useLight;
        element.fade = c.fade;
        EXPECT_EQ(GetFlareElementColor(element, light, b, c.linear).GetUInt32(), c.expected.GetUInt32())
            << c.useLight << c.fade << c.linear;
    }
}
} // namespace
