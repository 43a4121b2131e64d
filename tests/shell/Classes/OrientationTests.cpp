/*
 * Checks how orientation codes 1 to 4 relate to view rotations, and what the splash code derives
 * from them. OrientationAfterTransform is pinned by a table first, and RelativeRotation and
 * ApplyOrientationToView are then judged through it. The launch image tests feed settings, screen
 * size, scale and orientation to LaunchImageName and compare whole names. The last test covers the
 * single activity indicator that show and hide calls share.
 */
#include "platform/ios/Views.h"
#include "shell/Classes/UI/OrientationSupport.h"
#include "shell/Classes/UI/SplashScreen.h"
#include <cmath>
#include <gtest/gtest.h>

namespace
{
TEST(OrientationSupport, OrientationAfterTransformFollowsTheRotationTable)
{
    struct Case { double degrees; int from; int to; };
    // A positive quarter turn walks the codes in the cycle 1, 3, 2, 4 and back to 1, a negative
    // one walks it backwards, and a half turn swaps 1 with 2 and 3 with 4.
    const Case cases[] = {
        {90, 1, 3}, {90, 2, 4}, {90, 3, 2}, {90, 4, 1},
        {-90, 1, 4}, {-90, 2, 3}, {-90, 3, 1}, {-90, 4, 2},
        {180, 1, 2}, {180, 2, 1}, {180, 3, 4}, {180, 4, 3},
        {-180, 1, 2}, {-180, 4, 3},
        // Identity leaves every code, even those outside 1-4.
        {0, 0, 0}, {0, 5, 5}, {0, 3, 3},
        // A turn of an unknown code passes it through.
        {90, 0, 0}, {180, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.from, ios::AffineTransform::Rotation(c.degrees * M_PI / 180.0)), c.to)
            << c.degrees << " degrees from " << c.from;
    // Nearly a quarter turn still rounds to one.
    EXPECT_EQ(OrientationAfterTransform(1, ios::AffineTransform::Rotation(89.6 * M_PI / 180.0)), 3);
}

TEST(OrientationSupport, RelativeRotationAgreesWithTheTable)
{
    // Covers equal codes too, where the rotation has to leave the code unchanged.
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
            EXPECT_EQ(OrientationAfterTransform(from, RelativeRotation(from, to)), to) << from << " -> " << to;
    EXPECT_EQ(EngineToPlatformOrientation(4), 4);
    // Codes out of range fall back to 1, portrait, in both directions.
    EXPECT_EQ(EngineToPlatformOrientation(5), 1);
    EXPECT_EQ(PlatformToEngineOrientation(-1), 1);
}

TEST(OrientationSupport, ApplyingAnOrientationTurnsTheViewAndSwapsItsBounds)
{
    ios::ViewController controller;   // portrait
    ios::View view(320, 568);
    ApplyOrientationToView(&controller, &view, 3);
    EXPECT_NEAR(view.Width(), 568, 1e-9);
    EXPECT_NEAR(view.Height(), 320, 1e-9);
    // For a rotation, b is the sine of the angle, so 1 means the positive quarter turn that takes
    // code 1 to 3.
    EXPECT_NEAR(view.Transform().b, 1.0, 1e-12);
    // Back to portrait: undone.
    ApplyOrientationToView(&controller, &view, 1);
    EXPECT_NEAR(view.Width(), 320, 1e-9);
    EXPECT_NEAR(view.Height(), 568, 1e-9);
    EXPECT_TRUE(OrientationAfterTransform(1, view.Transform()) == 1);
}

TEST(SplashScreen, LaunchImageNamesOfTheWorkedExamples)
{
    // Each settings object is a copy of the one before with a few changes: the first supports
    // portrait only, the second adds both landscapes and separate images for each orientation, and
    // the third is the second on a tablet.
    SplashSettings phone;
    phone.portrait = true;
    SplashSettings phone736 = phone;
    phone736.landscapeRight = phone736.landscapeLeft = true;
    phone736.perOrientationImages = true;
    SplashSettings tablet = phone736;
    tablet.phone = false;

    struct Case { const SplashSettings* settings; double w, h, scale; bool system7; int orientation; const char* name; };
    // A name is put together from parts. The 414 by 736 phone in orientation 3 gives 800,
    // Landscape, 736h and @3x, while the 667 high screen gets @2x even at scale 3. A 480 high
    // phone has no height part, and tablets end in ~ipad instead of naming a height.
    const Case cases[] = {
        {&phone, 320, 568, 2, true, 1, "LaunchImage-700-568h@2x"},
        {&phone, 320, 480, 2, true, 1, "LaunchImage-700@2x"},
        {&phone, 375, 667, 3, true, 1, "LaunchImage-800-667h@2x"},
        {&phone736, 414, 736, 3, true, 3, "LaunchImage-800-Landscape-736h@3x"},
        {&tablet, 768, 1024, 2, true, 1, "LaunchImage-700-Portrait@2x~ipad"},
        {&tablet, 1024, 768, 1, false, 4, "LaunchImage-Landscape~ipad"},
        // Older phones: no system part, scale 1 none.
        {&phone, 320, 480, 1, false, 1, "LaunchImage"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchImageName(*c.settings, c.w, c.h, c.scale, c.system7, c.orientation), c.name);

    // Landscape asked for, but no landscape orientation supported: portrait picture.
    SplashSettings portraitOnly = tablet;
    // Images for each orientation are still on, so the name keeps its Portrait part despite the
    // wide size and orientation 3.
    portraitOnly.landscapeLeft = portraitOnly.landscapeRight = false;
    EXPECT_EQ(LaunchImageName(portraitOnly, 1024, 768, 2, true, 3), "LaunchImage-700-Portrait@2x~ipad");
}
}  // namespace

namespace
{
TEST(SplashScreen, ActivityIndicatorShowsOnceAndNotForNegativeStyles)
{
    ios::View parent(100, 60);
    ShowActivityIndicator(&parent, -1);
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    ShowActivityIndicator(&parent, 2);
    ActivityIndicator* indicator = GetActivityIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->animating());
    EXPECT_EQ(indicator->Superview(), &parent);
    // The indicator sits at the middle of the 100 by 60 parent.
    EXPECT_DOUBLE_EQ(indicator->centerX, 50);
    EXPECT_DOUBLE_EQ(indicator->centerY, 30);
    // One is already showing, so this call neither replaces it nor changes its style.
    ShowActivityIndicator(&parent, 0);
    EXPECT_EQ(GetActivityIndicator(), indicator);
    EXPECT_EQ(indicator->style(), 2);
    // The indicator is held outside the test while parent is a local, so it is taken down before
    // parent goes out of scope.
    HideActivityIndicator();
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_TRUE(parent.Subviews().empty());
}
}  // namespace
