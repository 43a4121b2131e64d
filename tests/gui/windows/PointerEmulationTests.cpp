/*
 * Turns synthetic touches into mouse events one frame at a time and checks the queued records
 * together with the mouse button key states. Touch and Send pass touch changes to the input code,
 * and Frame then runs one update and returns what that update queued. Positions are given as
 * fractions of a screen that works out as 640 by 960 pixels, so (0.25, 0.25) becomes (160, 240).
 * Pressed buttons and the last position carry over from frame to frame, so the order of the calls
 * within a test matters.
 */
#include "tests/input/TouchTestSupport.h"
#include "gui/GUIEventQueue.h"
#include "gui/InputEvents.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The largest finite float: a position outside every control, carried by the extra mouse-up that
// follows a release.
const float kAway = 3.4028235e38f;

// Touches without a host, the GUI queue emptied before each test.
class PointerEmulationTest : public TouchFrameTest
{
protected:
    void SetUp() override
    {
        TouchFrameTest::SetUp();
        GetGUIEventQueue().Clear();
    }
    // The emulation remembers buttons and position between frames, so a test that ends with a
    // finger still down would otherwise affect the next one.
    void TearDown() override
    {
        GetGUIEventQueue().Clear();
        ResetPointerEmulation();
        TouchFrameTest::TearDown();
    }
    ios::TouchRef Touch(double x, double y)
    {
        auto touch = std::make_shared<ios::Touch>();
        touch->phase = ios::TouchPhase::Began;
        touch->location = touch->previousLocation = ios::Point{x, y};
        touch->timestamp = m_Time;
        // The touch joins the full list before it is sent, because ProcessTouchEvent receives both
        // the changed touch and all current ones.
        m_All.push_back(touch);
        Send(touch, ios::TouchPhase::Began, x, y);
        return touch;
    }
    // Moves the clock on by 0.01 for each change, so that no two events share a timestamp, and
    // shifts the old location into previousLocation before writing the new one.
    void Send(const ios::TouchRef& touch, ios::TouchPhase phase, double x, double y)
    {
        m_Time += 0.01;
        touch->phase = phase;
        touch->previousLocation = touch->location;
        touch->location = ios::Point{x, y};
        touch->timestamp = m_Time;
        ProcessTouchEvent({touch}, m_All);
        // An ended touch stays in the list while its last event is processed and is removed only
        // afterwards. The touch must still be in the list at this point, so a finger may be ended
        // only once.
        if (phase == ios::TouchPhase::Ended || phase == ios::TouchPhase::Cancelled)
            m_All.erase(std::find(m_All.begin(), m_All.end(), touch));
    }
    // One frame: the queued records of this frame only.
    std::vector<GUIEventRecord> Frame()
    {
        // Clearing first makes the result that of one update alone. The records are copied out, so
        // they stay valid when the next call clears the queue.
        GetGUIEventQueue().Clear();
        UpdateTouchFrame();
        std::vector<GUIEventRecord> records;
        for (size_t i = 0; i < GetGUIEventQueue().GetCount(); ++i)
            records.push_back(GetGUIEventQueue().GetEvent(i));
        return records;
    }

    double m_Time = 1.0;
};

void ExpectRecord(const GUIEventRecord& record, int type, int button, float x, float y)
{
    EXPECT_EQ(record.type, type);
    EXPECT_EQ(record.button, button);
    EXPECT_FLOAT_EQ(record.mousePosition.x, x);
    EXPECT_FLOAT_EQ(record.mousePosition.y, y);
}

// Seven records go in and five stay: types 11 and 16 are refused, the others keep their order.
TEST_F(PointerEmulationTest, QueueDropsIgnoreAndType16AndKeepsTheRest)
{
    GUIEventQueue& queue = GetGUIEventQueue();
    for (int type : {0, 1, 3, 4, 11, 16, 12})
    {
        GUIEventRecord record;
        record.type = type;
        record.SetCommandName("cmd");
        queue.QueueEvent(record);
    }
    ASSERT_EQ(queue.GetCount(), 5u);
    const int kept[] = {0, 1, 3, 4, 12};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(queue.GetEvent(i).type, kept[i]);
    // The source record was destroyed at the end of its loop iteration, so a queue that shared the
    // name pointer would read freed memory here.
    EXPECT_STREQ(queue.GetEvent(0).commandName, "cmd") << "the queued copy owns its own name";
    queue.RemoveEvent(1);
    // An index past the end removes nothing; the count drops by one for both calls together.
    queue.RemoveEvent(99);
    ASSERT_EQ(queue.GetCount(), 4u);
    EXPECT_EQ(queue.GetEvent(1).type, 3);
    queue.EndFrame();
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(PointerEmulationTest, OneFingerPressesDragsRestsAndReleasesTwice)
{
    ios::TouchRef finger = Touch(0.25, 0.25);
    std::vector<GUIEventRecord> frame = Frame();
    // First frame with touches: the movement counts from (0, 0).
    ASSERT_EQ(frame.size(), 2u);
    ExpectRecord(frame[0], kGUIMouseMove, 0, 160.0f, 240.0f);
    EXPECT_FLOAT_EQ(frame[0].delta.x, 160.0f);
    // The position counts y downwards and the delta upwards: 240 from the top of a 960 pixel
    // screen is 720 from the bottom.
    EXPECT_FLOAT_EQ(frame[0].delta.y, 720.0f) << "screen pixels, y upwards";
    EXPECT_FLOAT_EQ(frame[0].pressure, 1.0f);
    EXPECT_EQ(frame[0].clickCount, 1);
    ExpectRecord(frame[1], kGUIMouseDown, 0, 160.0f, 240.0f);
    EXPECT_TRUE(m_Input->IsKeyStateSet(kMouseButton0KeyCode));

    EXPECT_TRUE(Frame().empty()) << "a resting finger queues nothing";
    Send(finger, ios::TouchPhase::Moved, 0.25 + 1e-6, 0.25);
    EXPECT_TRUE(Frame().empty()) << "a movement of 0.00064 pixels is below the threshold";
    Send(finger, ios::TouchPhase::Moved, 0.25, 0.25);
    // Consumes the return to the starting point, so that the drag below is measured from x = 160
    // and gives 320 - 160 = 160.
    Frame();

    Send(finger, ios::TouchPhase::Moved, 0.5, 0.25);
    frame = Frame();
    ASSERT_EQ(frame.size(), 1u);
    ExpectRecord(frame[0], kGUIMouseDrag, 0, 320.0f, 240.0f);
    EXPECT_FLOAT_EQ(frame[0].delta.x, 160.0f);

    Send(finger, ios::TouchPhase::Ended, 0.5, 0.25);
    frame = Frame();
    ASSERT_EQ(frame.size(), 2u) << "an ended touch no longer counts as down";
    ExpectRecord(frame[0], kGUIMouseUp, 0, 320.0f, 240.0f);
    // A release queues two mouse-ups: one where the finger was and one far away with no pressure
    // and no clicks, so the pointer does not stay over a control.
    ExpectRecord(frame[1], kGUIMouseUp, 0, kAway, kAway);
    EXPECT_EQ(frame[1].clickCount, 0);
    EXPECT_FLOAT_EQ(frame[1].pressure, 0.0f);
    EXPECT_FALSE(m_Input->IsKeyStateSet(kMouseButton0KeyCode));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(PointerEmulationTest, TwoMovingFingersDragWithButtonOne)
{
    ios::TouchRef a = Touch(0.25, 0.5);
    ios::TouchRef b = Touch(0.75, 0.5);
    std::vector<GUIEventRecord> frame = Frame();
    ASSERT_EQ(frame.size(), 3u);
    // The pointer is the midpoint of the two fingers: x is (160 + 480) / 2 = 320. Each finger
    // presses one more button, hence two mouse-downs at the same place.
    ExpectRecord(frame[0], kGUIMouseMove, 0, 320.0f, 480.0f);
    ExpectRecord(frame[1], kGUIMouseDown, 0, 320.0f, 480.0f);
    ExpectRecord(frame[2], kGUIMouseDown, 1, 320.0f, 480.0f);
    EXPECT_TRUE(m_Input->IsKeyStateSet(kMouseButton0KeyCode + 1));
    EXPECT_FALSE(m_Input->IsKeyStateSet(kMouseButton0KeyCode + 2));

    Send(a, ios::TouchPhase::Moved, 0.25, 0.25);
    frame = Frame();
    ASSERT_EQ(frame.size(), 1u);
    // Moving one finger from y 480 to 240 moves the midpoint to (240 + 480) / 2 = 360. The drag
    // carries button 1 because two fingers are down.
    ExpectRecord(frame[0], kGUIMouseDrag, 1, 320.0f, 360.0f);

    Send(b, ios::TouchPhase::Ended, 0.75, 0.5);
    frame = Frame();
    // One finger left: slot 1 is released (slot 0 still down).
    ASSERT_EQ(frame.size(), 2u);
    // The release reports the last midpoint, not the remaining finger at (160, 240). The far-away
    // mouse-up names button 0 although that button's key state stays set.
    ExpectRecord(frame[0], kGUIMouseUp, 1, 320.0f, 360.0f);
    ExpectRecord(frame[1], kGUIMouseUp, 0, kAway, kAway);
    EXPECT_TRUE(m_Input->IsKeyStateSet(kMouseButton0KeyCode));
    EXPECT_FALSE(m_Input->IsKeyStateSet(kMouseButton0KeyCode + 1));
}

// The setting governs the key states alone: the press is still queued and the mouse position still
// follows the touch, but the button never reads as held.
TEST_F(PointerEmulationTest, WithoutTouchToMouseTheKeysStayButEventsAreQueued)
{
    m_Input->SetSimulateMouseWithTouches(false);
    Touch(0.5, 0.5);
    std::vector<GUIEventRecord> frame = Frame();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[1].type, kGUIMouseDown);
    EXPECT_FALSE(m_Input->IsKeyStateSet(kMouseButton0KeyCode));
    EXPECT_FLOAT_EQ(m_Input->GetMousePositionX(), 320.0f);
}
} // namespace
