/*
 * Feeds key states and joystick positions to an input manager, runs frames of fixed length and
 * checks the key names, the default axes, the key edges and the smoothing of axis values. The
 * fixture puts the manager it creates into the manager table, so a test can use the object
 * directly or go through the plugin entry point and reach the same state. Input is set first and a
 * frame follows: the clock advances, the axes are processed, and the end of the frame drops the
 * edges.
 */
#include "tests/scene/ManagerTestSupport.h"
#include "input/InputManager.h"
#include <cmath>

namespace
{
class InputManagerTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        m_Time = &InstallTimeManager();
        m_Input = Produce<InputManager>();
        SetManagerInTable(kInputManagerSlot, m_Input);
    }
    // One frame of dt seconds.
    void Frame(double dt)
    {
        // The clock must move before ProcessInput, because the axes step by the frame's time;
        // InputEndFrame comes last, since it ends the key edges that ProcessInput still has to
        // see.
        AdvanceFrame(*m_Time, dt);
        m_Input->ProcessInput();
        m_Input->InputEndFrame();
    }
    // Rows count from 1, so row 0 would wrap to a huge index. Names repeat among the axes (rows 1
    // and 10 are both "Horizontal"), so only the row picks out one axis.
    InputAxis& Axis(int row) { return m_Input->GetAxes()[size_t(row - 1)]; }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};

TEST_F(InputManagerTest, KeyNamesAreExactAndCoverTheTable)
{
    // Code 0 means "no such key", and case matters. Joystick codes run in blocks of 20 from 330:
    // joystick 11 button 19 is 330 + 11 * 20 + 19 = 569, the last one, so joystick 12 has no name.
    struct { const char* name; int code; } cases[] = {
        {"space", 32}, {"Space", 0}, {"a", 97}, {"%", 0}, {"&", 38}, {"world 95", 255}, {"[+]", 270},
        {"f15", 296}, {"undo", 322}, {"mouse 6", 329}, {"joystick button 0", 330},
        {"joystick 11 button 19", 569}, {"joystick 12 button 0", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(StringToKeyCode(c.name), c.code) << c.name;
    EXPECT_EQ(KeyCodeToString(37), "");
    EXPECT_EQ(KeyCodeToString(351), "joystick 1 button 1");
    int named = 0;
    for (int code = 0; code < kKeyCodeCount; ++code)
        named += KeyCodeToString(code).empty() ? 0 : 1;
    EXPECT_EQ(named, 478);
}

TEST_F(InputManagerTest, TheEighteenDefaultAxesInOrder)
{
    const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                           "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                           "Submit", "Submit", "Cancel"};
    ASSERT_EQ(m_Input->GetAxes().size(), 18u);
    for (int row = 1; row <= 18; ++row)
        EXPECT_EQ(Axis(row).GetName(), names[row - 1]) << row;
    EXPECT_EQ(Axis(1).positiveButton, StringToKeyCode("right"));
    EXPECT_EQ(Axis(3).altPositiveButton, StringToKeyCode("mouse 0"));
    EXPECT_TRUE(Axis(11).invert);
    EXPECT_FLOAT_EQ(Axis(10).dead, 0.19f);
    EXPECT_EQ(Axis(17).altPositiveButton, 32);
}

TEST_F(InputManagerTest, KeyEdgesLastOneFrameAndAQuickTapStillCounts)
{
    m_Input->SetKeyState(32, true);
    m_Input->SetKeyState(32, false);
    EXPECT_TRUE(m_Input->GetKey(32));
    EXPECT_TRUE(m_Input->GetKeyDown(32));
    EXPECT_TRUE(m_Input->GetKeyUp(32));
    // The frame is spelled out here so that the axis is read after ProcessInput but before
    // InputEndFrame ends the tap.
    AdvanceFrame(*m_Time, 0.1);
    m_Input->ProcessInput();
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Jump"), 1.0f);
    m_Input->InputEndFrame();
    EXPECT_FALSE(m_Input->GetKey(32));
    EXPECT_FALSE(m_Input->GetKeyUp(32));
    // A second down while held sets no new edge.
    m_Input->SetKeyState(32, true);
    // Ends the first edge while the key stays held; without this the GetKeyDown below would still
    // report the first press.
    m_Input->InputEndFrame();
    m_Input->SetKeyState(32, true);
    EXPECT_FALSE(m_Input->GetKeyDown(32));
}

TEST_F(InputManagerTest, OutOfRangeKeyCodesAreIgnoredByThePluginEntryPoint)
{
    QuarnSetKeyState(-1, true);
    QuarnSetKeyState(kKeyCodeCount, true);
    QuarnSetKeyState(100000, true);
    for (int code = 0; code < kKeyCodeCount; ++code)
        ASSERT_FALSE(m_Input->GetKey(code)) << code;
    // The highest joystick code does arrive, which shows that the calls above were rejected and
    // not merely sent to another manager.
    QuarnSetKeyState(569, true);
    EXPECT_TRUE(m_Input->GetKey(569));
}

TEST_F(InputManagerTest, KeyAxisSnapsThenFallsBySensitivity)
{
    InputAxis& vertical = Axis(2);  // gravity 3, sensitivity 3, snap
    m_Input->SetKeyState(StringToKeyCode("up"), true);
    // Each frame adds 3 * 0.1 = 0.3, so two give 0.6. On reversal the snap uses up a whole frame
    // at 0, and only the next one moves to -0.3; five more would pass -1 and are clamped there.
    Frame(0.1);
    Frame(0.1);
    EXPECT_NEAR(vertical.GetValue(), 0.6f, 1e-5f);
    m_Input->SetKeyState(StringToKeyCode("up"), false);
    m_Input->SetKeyState(StringToKeyCode("down"), true);
    Frame(0.1);
    EXPECT_FLOAT_EQ(vertical.GetValue(), 0.0f);  // snapped
    Frame(0.1);
    EXPECT_NEAR(vertical.GetValue(), -0.3f, 1e-5f);
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    EXPECT_FLOAT_EQ(vertical.GetValue(), -1.0f);
    EXPECT_FLOAT_EQ(vertical.GetValueRaw(), -1.0f);
    // Released: gravity brings it back to 0 without crossing.
    m_Input->SetKeyState(StringToKeyCode("down"), false);
    Frame(0.1);
    EXPECT_NEAR(vertical.GetValue(), -0.7f, 1e-5f);
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    EXPECT_FLOAT_EQ(vertical.GetValue(), 0.0f);
}

TEST_F(InputManagerTest, JoystickDeadZoneAndSensitivity)
{
    // Sensitivity is applied before the dead zone: 0.2975 * 2 = 0.595, then (0.595 - 0.19) / 0.81
    // = 0.5. Results are clamped to 1, and a dead zone of 1 or more must give 0, where dividing by
    // 1 - dead would be 0 / 0 for the first such case.
    struct { float dead; float sensitivity; float input; float expected; } cases[] = {
        {0.19f, 1.0f, 0.1f, 0.0f},   {0.19f, 1.0f, 0.595f, 0.5f}, {0.19f, 1.0f, -1.0f, -1.0f},
        {0.19f, 1.0f, 1.5f, 1.0f},   {0.19f, 1.0f, 0.19f, 0.0f},  {0.19f, 2.0f, 0.2975f, 0.5f},
        {1.0f, 1.0f, 1.0f, 0.0f},    {1.5f, 1.0f, -1.0f, 0.0f},   {2.0f, 1.0f, 1.0f, 0.0f}};
    InputAxis& horizontal = Axis(10);
    for (const auto& c : cases)
    {
        horizontal.dead = c.dead;
        horizontal.sensitivity = c.sensitivity;
        m_Input->SetJoystickPosition(1, 0, c.input);
        Frame(0.02);
        EXPECT_TRUE(std::isfinite(horizontal.GetValue()));
        EXPECT_NEAR(horizontal.GetValue(), c.expected, 1e-5f) << c.dead << " " << c.input;
    }
}

TEST_F(InputManagerTest, RowZeroHoldsTheLargestMagnitudeAndVerticalIsInverted)
{
    // Row 0 combines all joysticks and keeps the sign of the winner: -0.7 beats 0.3. The default
    // joystick axes read that row, so joystick 3 alone moves the vertical axis.
    m_Input->SetJoystickPosition(1, 0, 0.3f);
    m_Input->SetJoystickPosition(2, 0, -0.7f);
    m_Input->SetJoystickPosition(3, 1, 0.5f);
    Frame(0.02);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(0, 0), -0.7f);
    EXPECT_NEAR(Axis(11).GetValue(), -(0.5f - 0.19f) / 0.81f, 1e-6f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(12, 0), 0.0f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(0, 20), 0.0f);
}

TEST_F(InputManagerTest, RawAxisTakesTheLargestMagnitudeOverSameNamedAxes)
{
    // The key row gives 1 and the idle joystick row of the same name gives 0; the idle one must
    // not hide the key.
    m_Input->SetKeyState(StringToKeyCode("right"), true);
    Frame(0.02);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Nope"), 0.0f);
    m_Input->ResetInput();
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_FALSE(m_Input->GetKey(StringToKeyCode("right")));
}
}  // namespace
