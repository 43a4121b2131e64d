// The clip stack: pointer conversion into the innermost clip, cutting to the
// parent, the balance checks and the clip texture's matrix.
#include "tests/scene/SceneTestSupport.h"
#include "gui/GUIClip.h"
#include "gui/GUIEventRecord.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/TexEnv.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture2D.h"
#include <cmath>

namespace
{
// A GUIClipState keeps a stack of clips and rewrites the event's pointer whenever one is pushed or
// popped, so the event reads in the coordinates of the innermost clip. BeginOnGUI opens a base
// entry, Push and Pop nest inside it, and EndOnGUI closes it and logs an error if the calls did
// not balance. Tests of the stack start with Begin and pass the same event to each call, because
// that event carries the converted position. The last two tests deal with drawing instead: the
// matrix that maps a clip onto the clip texture, and the texture itself, which is shared and has
// to be destroyed by the test.
const Vector2f kZero(0.0f, 0.0f);

class GUIClipTest : public scenetest::SceneTest
{
protected:
    void Begin(int type, Vector2f position, Vector2f delta = kZero)
    {
        event.type = type;
        event.mousePosition = position;
        event.delta = delta;
        clip.BeginOnGUI(event);
        // A test may begin again after leaving errors in the log; clearing it here keeps them out
        // of the next count.
        scenetest::ClearLog();
    }

    GUIClipState clip;
    GUIEventRecord event;
};

TEST_F(GUIClipTest, PointerIsLocalToTheInnermostClip)
{
    Begin(kGUIMouseDown, Vector2f(15.0f, 25.0f), Vector2f(2.0f, 2.0f));
    EXPECT_EQ(event.mousePosition, Vector2f(15.0f, 25.0f));
    EXPECT_TRUE(clip.IsPointerInClip());
    clip.Push(event, Rectf(10.0f, 20.0f, 100.0f, 100.0f), Vector2f(3.0f, 4.0f), kZero, false);
    // Clip origin and scroll are both taken off: 15 - 10 - 3 = 2 and 25 - 20 - 4 = 1. The delta is
    // a difference of positions, so no offset applies to it.
    EXPECT_EQ(event.mousePosition, Vector2f(2.0f, 1.0f));
    EXPECT_EQ(event.delta, Vector2f(2.0f, 2.0f));
    EXPECT_TRUE(clip.IsPointerInClip());
    // The visible rectangle is given in the clip's own coordinates, so it starts at minus the
    // scroll.
    EXPECT_EQ(clip.GetVisibleRect(), Rectf(-3.0f, -4.0f, 100.0f, 100.0f));
    const GUIClipEntry* top = clip.GetTopEntry();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->globalScrollOffset, Vector2f(3.0f, 4.0f));

    // A nested clip: relative to the parent's contents, scrolls add up.
    clip.Push(event, Rectf(0.0f, 0.0f, 50.0f, 50.0f), Vector2f(1.0f, 1.0f), kZero, false);
    // The parent's contents start at its origin plus its scroll, (10 + 3, 20 + 4) = (13, 24). With
    // the nested scroll of (1, 1) the pointer becomes (15 - 13 - 1, 25 - 24 - 1) = (1, 0).
    EXPECT_EQ(clip.GetTopEntry()->physicalRect, Rectf(13.0f, 24.0f, 50.0f, 50.0f));
    EXPECT_EQ(clip.GetTopEntry()->globalScrollOffset, Vector2f(4.0f, 5.0f));
    EXPECT_EQ(event.mousePosition, Vector2f(1.0f, 0.0f));

    clip.Pop(event);
    clip.Pop(event);
    EXPECT_EQ(event.mousePosition, Vector2f(15.0f, 25.0f));
    clip.EndOnGUI(event);
    // EndOnGUI takes the base entry off too, so a balanced round leaves an empty stack.
    EXPECT_EQ(clip.GetCount(), 0u);
    EXPECT_EQ(event.mousePosition, Vector2f(15.0f, 25.0f));
    EXPECT_EQ(event.delta, Vector2f(2.0f, 2.0f));
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(GUIClipTest, RectIsCutToItsParent)
{
    Begin(kGUIMouseDown, Vector2f(200.0f, 200.0f));
    clip.Push(event, Rectf(0.0f, 0.0f, 100.0f, 100.0f), kZero, kZero, false);
    EXPECT_FALSE(clip.IsPointerInClip());

    // Entirely outside: no area, and the pointer never inside it.
    clip.Push(event, Rectf(150.0f, 150.0f, 100.0f, 100.0f), kZero, kZero, false);
    // The clip starts at 150, past the parent's edge at 100, so the cut leaves a size of zero and
    // not a negative one.
    EXPECT_EQ(clip.GetTopEntry()->physicalRect.width, 0.0f);
    EXPECT_EQ(clip.GetTopEntry()->physicalRect.height, 0.0f);
    EXPECT_FALSE(clip.IsPointerInClip());
    clip.Pop(event);

    // Cut off on the left: physical x at the parent's edge, the scroll offset
    // 5 less than the one given, so the contents do not move.
    clip.Push(event, Rectf(-5.0f, 0.0f, 20.0f, 20.0f), Vector2f(1.0f, 0.0f), kZero, false);
    const GUIClipEntry* top = clip.GetTopEntry();
    // The span from -5 to 15 is cut to 0 to 15, a width of 15, and the scroll goes from 1 to 1 - 5
    // = -4. The pointer is then 200 - 0 + 4 = 204, the same as without the cut: 200 + 5 - 1.
    EXPECT_EQ(top->physicalRect, Rectf(0.0f, 0.0f, 15.0f, 20.0f));
    EXPECT_EQ(top->scrollOffset, Vector2f(-4.0f, 0.0f));
    // The rectangle as it was asked for is kept beside the cut one.
    EXPECT_EQ(top->rect, Rectf(-5.0f, 0.0f, 20.0f, 20.0f));
    EXPECT_EQ(event.mousePosition, Vector2f(204.0f, 200.0f));
}

TEST_F(GUIClipTest, RenderOffsetAccumulatesOrResets)
{
    Begin(kGUIMouseDown, kZero);
    clip.Push(event, Rectf(10.0f, 10.0f, 50.0f, 50.0f), Vector2f(2.0f, 0.0f), Vector2f(1.0f, 1.0f), false);
    EXPECT_EQ(clip.GetTopEntry()->renderOffset, Vector2f(1.0f, 1.0f));
    clip.Push(event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), kZero, Vector2f(1.0f, 1.0f), false);
    // Without a reset the offset adds to the parent's: 1 + 1 on each axis.
    EXPECT_EQ(clip.GetTopEntry()->renderOffset, Vector2f(2.0f, 2.0f));
    clip.Push(event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), Vector2f(3.0f, 0.0f), Vector2f(1.0f, 1.0f), true);
    // scroll + physical position + offset
    EXPECT_EQ(clip.GetTopEntry()->renderOffset, Vector2f(3.0f + 12.0f + 1.0f, 0.0f + 10.0f + 1.0f));
}

TEST_F(GUIClipTest, UnbalancedUseIsReported)
{
    Begin(kGUIMouseDown, kZero);
    clip.Pop(event);
    EXPECT_EQ(scenetest::CountLog("Invalid GUIClip stack popping"), 1);
    // The base entry stays on the stack, so the pushes that follow still have a parent.
    EXPECT_EQ(clip.GetCount(), 1u);

    clip.Push(event, Rectf(0, 0, 10, 10), kZero, kZero, false);
    clip.EndOnGUI(event);
    EXPECT_EQ(scenetest::CountLog("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                                  "balanced)"),
              1);
    EXPECT_EQ(clip.GetCount(), 1u); // only the innermost entry goes

    // An event a control used may leave clips open.
    Begin(kGUIMouseDown, kZero);
    clip.Push(event, Rectf(0, 0, 10, 10), kZero, kZero, false);
    // Code that uses an event may leave its function early, past its Pop calls, so the balance is
    // not checked for a used event.
    event.type = kGUIUsed;
    clip.EndOnGUI(event);
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // Clear removes the base entry as well, and a Push without a parent is refused and leaves the
    // stack empty.
    clip.Clear();
    clip.Push(event, Rectf(0, 0, 10, 10), kZero, kZero, false);
    EXPECT_EQ(scenetest::CountLog("GUIClip pushing empty stack not allowed."), 1);
    EXPECT_EQ(clip.GetCount(), 0u);
    // The type goes back from used to mouse-down; with a used event the balance error expected
    // below would not be logged.
    event.type = kGUIMouseDown;
    clip.EndOnGUI(event);
    EXPECT_EQ(scenetest::CountLog("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                                  "balanced)"),
              1);
}

TEST_F(GUIClipTest, MatrixScalesThePointer)
{
    Begin(kGUIMouseDrag, Vector2f(100.0f, 100.0f), Vector2f(10.0f, 10.0f));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    clip.SetMatrix(event, scale);
    // The pointer goes through the inverse of the matrix: drawn at twice the size, screen point
    // (100, 100) is GUI point (50, 50), and a move of 10 is a move of 5.
    EXPECT_EQ(event.mousePosition, Vector2f(50.0f, 50.0f));
    EXPECT_EQ(event.delta, Vector2f(5.0f, 5.0f));

    // A scroll event keeps its delta: it is the wheel amount.
    Begin(kGUIScrollWheel, Vector2f(100.0f, 100.0f), Vector2f(0.0f, 3.0f));
    clip.SetMatrix(event, scale);
    EXPECT_EQ(event.mousePosition, Vector2f(50.0f, 50.0f));
    EXPECT_EQ(event.delta, Vector2f(0.0f, 3.0f));

    // A matrix without inverse is refused and the previous one kept.
    Matrix4x4f flat;
    // A scale of 0 on Z loses that axis, so the matrix cannot be inverted and the pointer could
    // not be converted.
    flat.SetScale(Vector3f(2.0f, 2.0f, 0.0f));
    clip.SetMatrix(event, flat);
    EXPECT_EQ(scenetest::CountLog("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                                  "Did you scale by 0 on Z-axis?"),
              1);
    EXPECT_EQ(clip.GetMatrix().Get(0, 0), 2.0f);
    EXPECT_EQ(clip.GetMatrix().Get(2, 2), 1.0f);
}

TEST(GUIClipTextureMatrixTest, MapsTheVisibleRectOntoTheOpaqueTexels)
{
    const Rectf rect(-5.0f, 10.0f, 100.0f, 50.0f);
    const Matrix4x4f m = CalculateGUIClipTextureMatrix(rect);
    const Vector3f low = m.MultiplyPoint3(Vector3f(rect.x, rect.y, 0.0f));
    const Vector3f high = m.MultiplyPoint3(Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f));
    // One border texel of 16 is 1/16 = 0.0625, and the far border starts at 15/16 = 0.9375. The
    // corners of the rectangle land on these edges, so points outside it read the border texels
    // with alpha 0.
    EXPECT_FLOAT_EQ(low.x, 0.0625f);
    EXPECT_FLOAT_EQ(low.y, 0.0625f);
    EXPECT_FLOAT_EQ(high.x, 0.9375f);
    EXPECT_FLOAT_EQ(high.y, 0.9375f);
    // The scale divides by the width, so a rectangle without width gives infinity; the function
    // itself does not replace it by a finite value.
    EXPECT_TRUE(std::isinf(CalculateGUIClipTextureMatrix(Rectf(0, 0, 0, 10)).Get(0, 0)));
}
// The clip texture: made once, 16 x 16 Alpha8 with its border texels 0 and
// the rest 255, hidden, point filtered and clamped, installed as the global
// "_GUIClipTexture"; made again only once destroyed.
TEST_F(GUIClipTest, ClipTextureIsMadeOnceWithAClearBorderAndInstalledGlobally)
{
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GetGUIClipTexture(), texture);
    EXPECT_EQ(std::string(texture->GetName()), "QuarnGUIClip");
    EXPECT_EQ(texture->GetHideFlags(), 61);
    EXPECT_EQ(std::make_tuple(texture->GetDataWidth(), texture->GetDataHeight(), int(texture->GetTextureFormat())),
              std::make_tuple(16, 16, int(kTexFormatAlpha8)));
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
    const uint8_t* texels = texture->GetTexData()->GetData();
    // Wrong texels are counted and checked once, so a bad texture gives one failure instead of up
    // to 256.
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            wrong += texels[y * 16 + x] != (border ? 0 : 255);
        }
    EXPECT_EQ(wrong, 0);

    FastPropertyName name;
    name.Init("_GUIClipTexture");
    const Lumaform::PropertySheet::TexEnvEntry* entry = GetGlobalShaderProperties().GetSheet().FindTexEnvEntry(name);
    ASSERT_NE(entry, nullptr);
    // Shaders reach the texture through this global entry, so it must name the same object the
    // getter returns.
    EXPECT_EQ(entry->texEnv->registeredTexture, texture);

    // The getter must notice that the object it remembers is gone. It then makes another and
    // installs it again, as the global entry would otherwise keep naming the destroyed texture.
    DestroySingleObject(texture);
    Texture2D* again = GetGUIClipTexture();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetGlobalShaderProperties().GetSheet().FindTexEnvEntry(name)->texEnv->registeredTexture, again);
    DestroySingleObject(again);
}
} // namespace
