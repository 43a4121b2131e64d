// Sliders, scrollers and scroll views of the managed GUI, driven through
// sequences of events with a virtual clock.
#include "GUIApiTestSupport.h"
#include "scriptapi/gui/GUIClip.h"

namespace guiapitest
{
namespace
{
class SliderTest : public GUIApiTest
{
protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        m_Trough = Style();
        m_Thumb = Style(10);
    }

    // One event for a horizontal slider over (0, 0, 100, 20): thumb 10 wide,
    // so 9 pixels per value unit over the range 0..10.
    void Slide(int type, float x, float size = 0, float start = 0, float end = 10)
    {
        Pass(type, x, 10, [&] {
            const int id = QE::GUIUtility::GetControlID(QE::GUI::Statics()->sliderHint, QE::FocusType::Native,
                                                        QE::Rect(0, 0, 100, 20));
            m_Value = QE::GUI::Slider(QE::Rect(0, 0, 100, 20), m_Value, size, start, end, m_Trough, m_Thumb, true, id);
        });
    }

    QE::GUIStyle* m_Trough = nullptr;
    QE::GUIStyle* m_Thumb = nullptr;
    float m_Value = 0;
};

TEST_F(SliderTest, DraggingTheThumbMovesByPixelsPerValueAndClamps)
{
    Slide(kMouseDown, 5); // on the thumb: the value stays
    EXPECT_EQ(m_Value, 0.0f);
    EXPECT_NE(HotControl(), 0);
    EXPECT_EQ(Record().type, kUsed);
    Slide(kMouseDrag, 23);
    EXPECT_FLOAT_EQ(m_Value, 2.0f);
    EXPECT_EQ(GetGUIState().changed, 1);
    Slide(kMouseDrag, 500);
    EXPECT_EQ(m_Value, 10.0f);
    Slide(kMouseUp, 500);
    EXPECT_EQ(HotControl(), 0);
    Slide(kMouseDrag, 5); // no longer held: nothing moves
    EXPECT_EQ(m_Value, 10.0f);
}

TEST_F(SliderTest, PressingTheTroughJumpsThereAndStartsADrag)
{
    Slide(kMouseDown, 50);
    EXPECT_FLOAT_EQ(m_Value, 5.0f); // thumb centred on the pointer: (50 - 5) / 9
    Slide(kMouseDrag, 59);
    EXPECT_FLOAT_EQ(m_Value, 6.0f);
    Slide(kMouseUp, 59);

    // A missing style leaves the value alone; so does an empty range.
    m_Thumb = nullptr;
    Slide(kMouseDown, 80);
    EXPECT_FLOAT_EQ(m_Value, 6.0f);
    m_Thumb = Style(10);
    Slide(kMouseDown, 80, 0, 3, 3);
    EXPECT_FLOAT_EQ(m_Value, 6.0f);
    EXPECT_EQ(HotControl(), 0);
}

TEST_F(SliderTest, ANarrowThumbIsGrabbedWithinTwelvePixels)
{
    m_Thumb = Style(4); // 4 wide at x 0..4: grabbed from -4 to 8
    Slide(kMouseDown, 7);
    EXPECT_EQ(m_Value, 0.0f);
    Slide(kMouseUp, 7);
    Slide(kMouseDown, 9);
    EXPECT_FLOAT_EQ(m_Value, (9.0f - 2.0f) / 9.6f);
}

TEST_F(SliderTest, TroughPagesRepeatAfterTheDelayUntilTheThumbReachesThePointer)
{
    // Thumb size 2 of 0..10: the thumb is 28 pixels wide and moves 9 per unit.
    Slide(kMouseDown, 80, 2);
    EXPECT_FLOAT_EQ(m_Value, 1.8f);
    EXPECT_EQ(QE::GUI::get_scrollTroughSide(), 1);
    const struct
    {
        int64_t at;
        float value;
    } steps[] = {{100, 1.8f}, {260, 3.6f}, {280, 3.6f}, {300, 5.4f}, {340, 7.2f}};
    const int64_t start = NowMilliseconds();
    for (const auto& step : steps)
    {
        NowMilliseconds() = start + step.at;
        Slide(kRepaint, 80, 2);
        EXPECT_FLOAT_EQ(m_Value, step.value) << step.at;
    }
    // The thumb (64.8 .. 92.8) now lies under the pointer: paging stops.
    NowMilliseconds() = start + 400;
    Slide(kRepaint, 80, 2);
    EXPECT_FLOAT_EQ(m_Value, 7.2f);
    EXPECT_EQ(HotControl(), 0);
}

TEST_F(SliderTest, PagingStopsWhenThePointerCrossesToTheThumbsOtherSide)
{
    m_Value = 5; // thumb at 45 .. 73
    Slide(kMouseDown, 90, 2);
    EXPECT_FLOAT_EQ(m_Value, 6.8f);
    NowMilliseconds() += 300;
    Slide(kRepaint, 10, 2); // now left of the thumb
    EXPECT_FLOAT_EQ(m_Value, 6.8f);
}

TEST_F(SliderTest, AReversedSliderClampsToItsRangeAndPagesTheOtherWay)
{
    m_Value = 8; // start 10, end 0, size 2: values 0 .. 8, the thumb at x 0 for 8
    Slide(kMouseDown, 80, 2, 10, 0);
    EXPECT_FLOAT_EQ(m_Value, 6.2f);
    Slide(kMouseUp, 80, 2, 10, 0);

    m_Value = 8;
    Slide(kMouseDown, 5, 2, 10, 0); // on the thumb
    Slide(kMouseDrag, -500, 2, 10, 0);
    EXPECT_FLOAT_EQ(m_Value, 8.0f);
    Slide(kMouseDrag, 500, 2, 10, 0);
    EXPECT_FLOAT_EQ(m_Value, 0.0f);
}

// Two scrollers over (0, 0, 130, 15) and (0, 20, 130, 15): 15-pixel arrow
// buttons at both ends.
class ScrollerTest : public GUIApiTest
{
protected:
    void Scroll(int type, float x, float y)
    {
        Pass(type, x, y, [&] {
            for (int i = 0; i < 2; ++i)
                m_Values[i] = QE::GUI::Scroller(QE::Rect(0, 20.0f * float(i), 130, 15), m_Values[i], 10, 0, 100,
                                                m_Trough, m_Thumb, m_Left, m_Right, true);
        });
    }

    void SetUp() override
    {
        GUIApiTest::SetUp();
        m_Trough = Style();
        m_Thumb = Style(10);
        m_Left = Style(15);
        m_Right = Style(15);
    }

    QE::GUIStyle* m_Trough = nullptr;
    QE::GUIStyle* m_Thumb = nullptr;
    QE::GUIStyle* m_Left = nullptr;
    QE::GUIStyle* m_Right = nullptr;
    float m_Values[2] = {50, 50};
};

TEST_F(ScrollerTest, ArrowButtonsStepThenRepeatAfterTheDelay)
{
    const int64_t start = NowMilliseconds();
    Scroll(kMouseDown, 5, 5); // the first scroller's left button
    EXPECT_EQ(m_Values[0], 50.0f);
    const struct
    {
        int64_t at;
        float value;
    } steps[] = {{0, 40}, {100, 40}, {250, 30}, {270, 30}, {280, 20}};
    for (const auto& step : steps)
    {
        NowMilliseconds() = start + step.at;
        Scroll(kRepaint, 5, 5);
        EXPECT_EQ(m_Values[0], step.value) << step.at;
    }
    NowMilliseconds() = start + 290;
    Scroll(kMouseUp, 5, 5);
    EXPECT_EQ(m_Values[0], 20.0f);
    EXPECT_EQ(QE::GUI::Statics()->scrollRepeatControl, 0);

    // The second scroller's right button steps at once, without waiting.
    NowMilliseconds() = start + 300;
    Scroll(kMouseDown, 125, 25);
    Scroll(kRepaint, 125, 25);
    EXPECT_EQ(m_Values[1], 60.0f);
    NowMilliseconds() = start + 500;
    Scroll(kRepaint, 125, 25);
    EXPECT_EQ(m_Values[1], 60.0f);
    NowMilliseconds() = start + 550;
    Scroll(kRepaint, 125, 25);
    EXPECT_EQ(m_Values[1], 70.0f);
    EXPECT_EQ(m_Values[0], 20.0f);

    // Steps never leave the range less the thumb size.
    m_Values[1] = 88;
    NowMilliseconds() = start + 600;
    Scroll(kRepaint, 125, 25);
    EXPECT_EQ(m_Values[1], 90.0f);
}

// --- scroll views ---------------------------------------------------------------

class ScrollViewTest : public GUIApiTest
{
protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        m_Skin = NewSkin();
    }

    // One scroll view over (0, 0, 200, 100) for an event; answers the scroll
    // position and records the clip it pushed and its visible rectangle.
    QE::Vector2 View(int type, QE::Vector2 scroll, float viewWidth, float viewHeight, QE::GUIStyle* horizontal,
                     QE::GUIStyle* vertical, float x = 50, float y = 50, bool wheel = false,
                     Vector2f delta = Vector2f(0, 0))
    {
        QE::Vector2 result(0, 0);
        Pass(type, x, y, [&] {
            QE::GUI::set_skin(m_Skin);
            result = QE::GUI::BeginScrollView(QE::Rect(0, 0, 200, 100), scroll, QE::Rect(0, 0, viewWidth, viewHeight),
                                              false, false, horizontal, vertical, QE::GUIStyle::get_none());
            m_Clip = GetGUIState().m_ClipState.GetTopEntry()->rect;
            m_ScrollOffset = GetGUIState().m_ClipState.GetTopEntry()->scrollOffset;
            m_State = static_cast<QE::GUIScrollState*>(QE::GUI::Statics()->scrollViewStates->Peek());
            QE::GUI::EndScrollView(wheel);
            m_IDAfter = QE::GUIUtility::GetControlID(0, QE::FocusType::Passive);
        }, delta);
        return result;
    }

    QE::GUIStyle* H() { return m_Skin->get_horizontalScrollbar(); }
    QE::GUIStyle* V() { return m_Skin->get_verticalScrollbar(); }

    QE::GUISkin* m_Skin = nullptr;
    Rectf m_Clip;
    Vector2f m_ScrollOffset;
    QE::GUIScrollState* m_State = nullptr;
    int m_IDAfter = 0;
};

TEST_F(ScrollViewTest, BarsAreAddedWhenTheViewDoesNotFit)
{
    const struct
    {
        float viewWidth, viewHeight;
        float clipWidth, clipHeight;
    } cases[] = {
        {300, 80, 200, 85},   // wider: a horizontal bar, and then the height still fits
        {300, 90, 185, 85},   // after the horizontal bar the height no longer fits
        {150, 90, 200, 100},  // fits: no bars
        {150, 150, 185, 100}, // taller only
        {190, 150, 185, 85},  // the vertical bar makes the width too narrow
    };
    for (const auto& c : cases)
    {
        View(kRepaint, QE::Vector2(0, 0), c.viewWidth, c.viewHeight, H(), V());
        EXPECT_EQ(m_Clip.width, c.clipWidth) << c.viewWidth << "x" << c.viewHeight;
        EXPECT_EQ(m_Clip.height, c.clipHeight) << c.viewWidth << "x" << c.viewHeight;
        EXPECT_EQ(m_State->visibleRect.m_Width, c.clipWidth);
        EXPECT_EQ(m_State->visibleRect.m_Height, c.clipHeight);
    }
    EXPECT_EQ(QE::GUI::Statics()->scrollViewStates->get_Count(), 0);
}

TEST_F(ScrollViewTest, LaterControlsKeepTheirIDsWhateverBarsAreShown)
{
    View(kLayout, QE::Vector2(0, 0), 300, 300, H(), V());
    const int afterLayout = m_IDAfter;
    View(kRepaint, QE::Vector2(0, 0), 300, 300, H(), V());
    EXPECT_EQ(m_IDAfter, afterLayout);
    View(kRepaint, QE::Vector2(0, 0), 10, 10, H(), V());
    EXPECT_EQ(m_IDAfter, afterLayout);
}

TEST_F(ScrollViewTest, WithoutABarStyleThePositionIsClampedOtherwiseReset)
{
    QE::GUIStyle* none = QE::GUIStyle::get_none();
    EXPECT_EQ(View(kRepaint, QE::Vector2(-5, 7), 300, 80, none, V()).x, 0.0f);
    EXPECT_EQ(View(kRepaint, QE::Vector2(500, 7), 300, 80, none, V()).x, 100.0f);
    // The vertical bar with a style of its own is not needed: back to 0.
    EXPECT_EQ(View(kRepaint, QE::Vector2(500, 7), 300, 80, none, V()).y, 0.0f);
    // A scroll offset moves the clip's contents, rounded to whole pixels.
    View(kRepaint, QE::Vector2(42.5f, 0), 300, 80, none, V());
    EXPECT_EQ(m_ScrollOffset.x, -42.0f);
    View(kRepaint, QE::Vector2(43.5f, 0), 300, 80, none, V());
    EXPECT_EQ(m_ScrollOffset.x, -44.0f);
}

TEST_F(ScrollViewTest, TheWheelOverTheViewScrollsOnTheNextEvent)
{
    // Both bars: the visible area is 185 x 85 of 300 x 300.
    View(kScrollWheel, QE::Vector2(0, 0), 300, 300, H(), V(), 50, 50, true, Vector2f(0, 3));
    EXPECT_EQ(Record().type, kUsed);
    EXPECT_TRUE(m_State->apply);
    EXPECT_EQ(m_State->scrollPosition.y, 60.0f);
    EXPECT_EQ(View(kRepaint, QE::Vector2(0, 0), 300, 300, H(), V()).y, 60.0f);
    EXPECT_FALSE(m_State->apply);

    View(kScrollWheel, QE::Vector2(0, 60), 300, 300, H(), V(), 50, 50, true, Vector2f(0, 30));
    EXPECT_EQ(m_State->scrollPosition.y, 215.0f);

    // Outside the view, or without wheel handling: nothing happens.
    View(kScrollWheel, QE::Vector2(0, 0), 300, 300, H(), V(), 250, 50, true, Vector2f(0, 3));
    EXPECT_EQ(Record().type, kScrollWheel);
    EXPECT_FALSE(m_State->apply);
    View(kScrollWheel, QE::Vector2(0, 0), 300, 300, H(), V(), 50, 50, false, Vector2f(0, 3));
    EXPECT_EQ(Record().type, kScrollWheel);
}
} // namespace
} // namespace guiapitest
