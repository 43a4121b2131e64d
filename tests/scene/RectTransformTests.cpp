/*
 * Checks how a rectangle transform derives its size and position from its parent's rectangle, and
 * how that holds up under moving, rotating, reparenting and destruction. The size is the parent's
 * size times the anchor span, plus the size delta; the anchored position places the pivot relative
 * to the anchors. Each test builds a small hierarchy with NewParent and NewRect, changes one input
 * and compares the result with numbers worked out from that rule.
 */
#include "LifecycleTestSupport.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/RectTransform.h"

using namespace scenetest;

namespace
{
class RectTransformTest : public LifecycleTest
{
protected:
    void RegisterHandlers() override { UI::RectTransform::InitializeClass(); }

    UI::RectTransform* NewRect(const char* name, UI::RectTransform* parent = nullptr)
    {
        Quarn::GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", nullptr);
        UI::RectTransform* rect = UI::AsRectTransform(go.GetTransformPtr());
        if (parent != nullptr)
            rect->SetParent(parent);
        return rect;
    }
    // A root of 200 x 100 centred at the origin: rectangle (-100, -50, 200, 100).
    UI::RectTransform* NewParent(const Vector2f& size = Vector2f(200, 100))
    {
        UI::RectTransform* parent = NewRect("parent");
        parent->SetSizeDelta(size);
        return parent;
    }
};

// Compares with the tolerance of EXPECT_FLOAT_EQ, a few units in the last place, not for exact
// equality.
void ExpectRect(const Rectf& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, width);
    EXPECT_FLOAT_EQ(rect.height, height);
}

TEST_F(RectTransformTest, RectanglesInParentSpace)
{
    UI::RectTransform* parent = NewParent();
    ExpectRect(parent->GetRect(), -100, -50, 200, 100);
    UI::RectTransform* child = NewRect("child", parent);
    // A new rectangle is 100 x 100 with its pivot in the middle, hence a corner at (-50, -50).
    ExpectRect(child->GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(0, 0, 0));

    // Stretched over the parent: the parent's size, whatever it is.
    child->SetAnchorMin(Vector2f(0, 0));
    // Anchors from 0 to 1 span the whole parent: 1 * 200 + 0 = 200 wide and 1 * 100 + 0 = 100
    // high.
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    ExpectRect(child->GetRect(), -100, -50, 200, 100);
    parent->SetSizeDelta(Vector2f(50, 30));
    // No setter was called on the child; its rectangle follows the parent's new size.
    ExpectRect(child->GetRect(), -25, -15, 50, 30);

    // Anchors at the bottom left corner with a pivot at the corner.
    child->SetAnchorMax(Vector2f(0, 0));
    child->SetPivot(Vector2f(0, 0));
    child->SetSizeDelta(Vector2f(10, 20));
    child->SetAnchoredPosition(Vector2f(5, 5));
    // The parent is now 50 x 30, so its bottom left corner is (-25, -15). Adding (5, 5) gives
    // (-20, -10), which is both the pivot and the corner.
    ExpectRect(child->GetRectInParentSpace(), -20, -10, 10, 20);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(-20, -10, 0));
}

TEST_F(RectTransformTest, MovingTheLocalPositionMovesTheAnchoredPosition)
{
    UI::RectTransform* child = NewRect("child", NewParent());
    child->SetLocalPosition(Vector3f(10, 20, 5));
    EXPECT_FLOAT_EQ(child->GetAnchoredPosition().x, 10);
    EXPECT_FLOAT_EQ(child->GetAnchoredPosition().y, 20);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(10, 20, 5));

    // A turn of 45 degrees about z; it turns around the pivot, so the anchored position stays.
    child->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    EXPECT_FLOAT_EQ(child->GetAnchoredPosition().x, 10);
    EXPECT_FLOAT_EQ(child->GetAnchoredPosition().y, 20);
}

TEST_F(RectTransformTest, ReparentingKeepsThePivotInPlaceAndTheSize)
{
    UI::RectTransform* first = NewParent(Vector2f(200, 100));
    UI::RectTransform* second = NewParent(Vector2f(400, 300));
    second->SetLocalPosition(Vector3f(30, -40, 0));
    UI::RectTransform* child = NewRect("child", first);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(-20, -20));
    child->SetAnchoredPosition(Vector2f(7, 3));
    const Vector3f worldBefore = child->GetPosition();
    const Rectf rectBefore = child->GetRect();

    ASSERT_TRUE(child->SetParent(second));
    EXPECT_TRUE(Near(child->GetPosition(), worldBefore));
    ExpectRect(child->GetRect(), rectBefore.x, rectBefore.y, rectBefore.width, rectBefore.height);
    // The size delta absorbed the difference of the parents' sizes.
    EXPECT_FLOAT_EQ(child->GetSizeDelta().x, -220);
    EXPECT_FLOAT_EQ(child->GetSizeDelta().y, -220);
}

TEST_F(RectTransformTest, DestroyingTheGameObjectIsTheOnlyWayToRemoveIt)
{
    UI::RectTransform* rect = NewParent();
    // Saved now because rect must not be touched once its game object is destroyed.
    const int id = rect->GetInstanceID();
    DestroyObjectWithChecks(rect, true);
    EXPECT_TRUE(Exists(id));
    DestroyObjectWithChecks(rect->GetGameObjectPtr(), false);
    EXPECT_FALSE(Exists(id));
}
} // namespace
