// The input package and its bootstrap on the frame harness: keys and
// controllers injected through the device host, frames through the player
// loop on virtual time.
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/SaveStream.h"
#include "game/services/input/InputBootstrap.h"
#include "game/services/input/InputPackage.h"
#include "platform/ios/GameController.h"
#include "platform/ios/Injection.h"
#include "scriptapi/core/CoreClasses.h"
#include "input/InputManager.h"
#include "tests/game/gameplay/GameplayFrameSupport.h"
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace inputtest
{
namespace
{
using namespace Game;
namespace QE = QuarnEngine;
namespace L = GameLiterals;

std::string U(mrt::String* text) { return ToUtf8(text); }

// Host keys reach the engine's key table, as the player's main view passes
// them on.
class KeyRoad : public ios::KeyResponder
{
public:
    void KeyChanged(const ios::KeyEvent& event) override
    {
        if (const int code = StringToKeyCode(event.key))
            InputSetKeyState(code, event.pressed);
    }
};

class InputBootstrapTest : public gameplaytest::GameplayFrameTest
{
protected:
    void SetUp() override
    {
        GameplayFrameTest::SetUp();
        m_Host->Input().SetKeyResponder(&m_Keys);
        InputPackage::StaticConstructor();
        QE::Time::set_timeScale(0.5f);
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyNow(*m_Object);
        for (const ios::GameControllerRef& controller : std::vector(ios::ConnectedGameControllers()))
            ios::Inject::DisconnectGameController(controller);
        InputPackage::StaticConstructor();
        QE::Time::set_timeScale(1.0f);
        m_Host->Input().SetKeyResponder(nullptr);
        GameplayFrameTest::TearDown();
    }

    // The bootstrap on a new active object: its set-up has run.
    InputBootstrap* Start()
    {
        m_Object = &NewGameObject("Input Check");
        MonoBehaviour* behaviour = AddScript(*m_Object, mrt::GetClass<InputBootstrap>());
        return behaviour != nullptr ? static_cast<InputBootstrap*>(behaviour->GetInstance()) : nullptr;
    }
    // Frames of a fixed step each (0.02 s), through the player loop.
    void Frames(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Frame(0.02);
    }
    void Key(const char* name, bool pressed) { ios::Inject::Key(name, pressed); }
    void Tap(const char* name)
    {
        Key(name, true);
        Frames();
        Key(name, false);
        Frames();
    }
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            lines.push_back(entry.message);
        return lines;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& line)
    {
        return int(std::count(lines.begin(), lines.end(), line));
    }
    KeyRoad m_Keys;
    Quarn::GameObject* m_Object = nullptr;
};

struct Label
{
    QE::Rect rect;
    std::string text;
    QE::Color color;
};
std::vector<Label> Overlay(InputBootstrap* bootstrap)
{
    std::vector<Label> labels;
    InputOverlayLabelList* list = bootstrap->BuildOverlay();
    for (int32_t i = 0; i < ListCount(list); ++i)
    {
        InputOverlayLabel* label = ListAt(list, i);
        labels.push_back({label->Position, U(label->Text), label->TextColor});
    }
    return labels;
}
const Label* Find(const std::vector<Label>& labels, float x, float y)
{
    for (const Label& label : labels)
        if (label.rect.m_X == x && label.rect.m_Y == y)
            return &label;
    return nullptr;
}
bool Same(QE::Color a, QE::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Enabling runs the set-up in order: the log subscription before the
// package's set-up record, inversion before set-up (and refused after it),
// the device handlers before the keyboard device, the checks, the version
// line last.
TEST_F(InputBootstrapTest, EnablingSetsThePackageUpInOrder)
{
    InputBootstrap* bootstrap = Start();
    ASSERT_NE(bootstrap, nullptr);
    EXPECT_EQ(QE::Time::get_timeScale(), 1.0f);
    EXPECT_FALSE(bootstrap->paused);
    EXPECT_TRUE(InputPackage::get_InvertYAxis());
    EXPECT_TRUE(InputPackage::get_IsSetUp());

    const std::vector<std::string> lines = Lines();
    const std::vector<std::string> expected = {
        std::string(L::kInputBootAttachedLine) + L::kInputKeyboardMouseName,
        std::string(L::kInputBootVersionOpening) + "1.0.0" + L::kInputBootVersionClosing,
    };
    EXPECT_EQ(lines, expected) << "no mapping error, the version line last";

    ASSERT_EQ(ListCount(bootstrap->logLines), 2);
    EXPECT_EQ(U(ListAt(bootstrap->logLines, 0)->Text).rfind(L::kInputSetUpOn, 0), 0u);
    EXPECT_EQ(U(ListAt(bootstrap->logLines, 1)->Text),
              std::string(L::kInputDeviceAttachedRecord) + L::kInputKeyboardMouseName);
    // The platform text: operating system and model, in upper case.
    const std::string platform = U(InputPackage::get_Platform());
    EXPECT_FALSE(platform.empty());
    EXPECT_EQ(platform.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << platform;

    InputPackage::set_InvertYAxis(false);
    EXPECT_TRUE(InputPackage::get_InvertYAxis()) << "refused once set up";
    ASSERT_EQ(ListCount(bootstrap->logLines), 3);
    EXPECT_EQ(U(ListAt(bootstrap->logLines, 2)->Text), L::kInputInversionRefused);
    EXPECT_EQ(ListAt(bootstrap->logLines, 2)->Severity, 1);

    ASSERT_EQ(ListCount(InputPackage::get_Devices()), 1);
    EXPECT_EQ(ListAt(InputPackage::get_Devices(), 0)->SortOrder, INT32_MAX);
}

// A wrong range makes one error line per differing input, with the input,
// the obtained and expected values and the two range names.
TEST_F(InputBootstrapTest, AWrongRangeWritesOneErrorLinePerDifferingInput)
{
    InputBootstrap* bootstrap = Start();
    Lines();
    InputPackage::get_RangeB()->Maximum = 0.5f;
    bootstrap->TestRangeMappings();
    InputPackage::get_RangeB()->Maximum = 1.0f;
    const std::vector<std::string> lines = Lines();
    // Rows through B: A to B (at 0 and 1), C to B (at 0), B to A, B to B at
    // 1, and the same four inverted.
    EXPECT_EQ(lines.size(), 10u);
    const std::string first = std::string(L::kInputMappingErrorInput) + "0" + L::kInputMappingErrorObtained + "0.25" +
                              L::kInputMappingErrorExpected + "0.5" + L::kInputMappingErrorFrom + L::kInputRangeAName +
                              L::kInputMappingErrorTo + L::kInputRangeBName + L::kInputMappingErrorEnd;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], first);

    bootstrap->TestRangeMappings();
    EXPECT_TRUE(Lines().empty()) << "the package's own ranges pass every row";
}

// P pauses and P again runs on; while paused the package still updates, so
// the pause control also runs the game on. The press control logs once per
// press, however long it is held.
TEST_F(InputBootstrapTest, PauseKeysAndThePressLine)
{
    InputBootstrap* bootstrap = Start();
    Lines();
    Tap("p");
    EXPECT_TRUE(bootstrap->paused);
    EXPECT_EQ(QE::Time::get_timeScale(), 0.0f);
    Tap("p");
    EXPECT_FALSE(bootstrap->paused);
    EXPECT_EQ(QE::Time::get_timeScale(), 1.0f);

    Tap("p");
    ASSERT_TRUE(bootstrap->paused);
    Tap("escape"); // the keyboard device's pause control
    EXPECT_FALSE(bootstrap->paused) << "the package was updated in the paused frames";
    EXPECT_EQ(QE::Time::get_timeScale(), 1.0f);
    Lines();

    Key("space", true);
    Frames(5);
    Key("space", false);
    Frames(2);
    const uint64_t touch = gametest::TouchRoad::Down(100, 100);
    Frames(3);
    gametest::TouchRoad::Up(touch);
    Frames(2);
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(Count(lines, L::kInputBootPressLine), 2) << "one for the held key, one for the touch";
}

// R loads the check scene by its name; here no build holds it, so the
// engine's refusal names it.
TEST_F(InputBootstrapTest, RLoadsTheCheckScene)
{
    Start();
    Lines();
    Tap("r");
    bool named = false;
    const std::vector<std::string> lines = Lines();
    for (const std::string& line : lines)
        named = named || line.find(L::kInputCheckScene) != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(lines);
}

// The overlay: the title, one column per device with its name, sort order
// and change time, then its controls from y 80 in steps of 15; the active
// column yellow, controls that are on green; the log newest first, a
// record's lines running upwards.
TEST_F(InputBootstrapTest, TheOverlayListsDevicesControlsAndTheLog)
{
    InputBootstrap* bootstrap = Start();
    std::vector<Label> labels = Overlay(bootstrap);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0].text, std::string(L::kInputOverlayTitle) + L::kInputOverlayPlatform +
                                  U(InputPackage::get_Platform()) + L::kInputOverlayPlatformEnd +
                                  L::kInputOverlaySeparator + "(0.0, 0.0)");
    EXPECT_TRUE(Same(labels[0].color, QE::Color::get_white()));
    EXPECT_EQ(labels[0].rect.m_Width, 310.0f);
    EXPECT_EQ(labels[0].rect.m_Height, 20.0f);

    const Label* name = Find(labels, 10, 35);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, L::kInputKeyboardMouseName);
    EXPECT_EQ(name->rect.m_Width, 310.0f) << "x + 300";
    EXPECT_EQ(name->rect.m_Height, 45.0f) << "y + 10";
    EXPECT_TRUE(Same(name->color, QE::Color::get_white())) << "no device is active yet";
    EXPECT_EQ(Find(labels, 10, 50)->text, std::string(L::kInputOverlaySortOrder) + "2147483647");
    EXPECT_EQ(Find(labels, 10, 65)->text, std::string(L::kInputOverlayLastChange) + "0");
    ASSERT_NE(Find(labels, 10, 80), nullptr);
    EXPECT_EQ(Find(labels, 10, 80)->text, "D / A (LeftStickX)");
    EXPECT_EQ(Find(labels, 10, 95)->text, "W / S (LeftStickY)");
    EXPECT_EQ(Find(labels, 210, 35), nullptr) << "one device";

    // W held: the stick is inverted; the mouse button: the press control.
    Key("w", true);
    QuarnSetKeyState(323, true);
    Frames();
    labels = Overlay(bootstrap);
    EXPECT_TRUE(Same(Find(labels, 10, 35)->color, QE::Color::get_yellow()));
    EXPECT_EQ(Find(labels, 10, 95)->text, std::string("W / S (LeftStickY)") + L::kInputOverlayValuePrefix + "-1");
    EXPECT_TRUE(Same(Find(labels, 10, 95)->color, QE::Color::get_green()));
    EXPECT_TRUE(Same(Find(labels, 10, 80)->color, QE::Color::get_yellow()));
    bool pressedRow = false;
    for (const Label& label : labels)
        pressedRow = pressedRow || label.text == std::string("Mouse 0 / Space (Action1)") + L::kInputOverlayPressedMark;
    EXPECT_TRUE(pressedRow);
    EXPECT_EQ(labels[0].text.substr(labels[0].text.size() - 11), "(0.0, -1.0)") << "direction y flipped";
    Key("w", false);
    QuarnSetKeyState(323, false);

    // The log: a record of three lines, then a newer warning.
    ListClear(bootstrap->logLines);
    bootstrap->OnPackageLog(InputLogRecord::New("first\nsecond\nthird", 0));
    bootstrap->OnPackageLog(InputLogRecord::New("newest", 1));
    labels = Overlay(bootstrap);
    const float bottom = 400.0f - 25.0f;
    const struct
    {
        float y;
        const char* text;
        QE::Color color;
    } rows[] = {{bottom, "newest", QE::Color::get_yellow()},
                {bottom - 15, "first", QE::Color::get_gray()},
                {bottom - 30, "second", QE::Color::get_gray()},
                {bottom - 45, "third", QE::Color::get_gray()}};
    for (const auto& row : rows)
    {
        const Label* label = Find(labels, 10, row.y);
        ASSERT_NE(label, nullptr) << row.text;
        EXPECT_EQ(label->text, row.text);
        EXPECT_TRUE(Same(label->color, row.color)) << row.text;
        EXPECT_EQ(label->rect.m_Width, 400.0f) << "the screen width";
        EXPECT_EQ(label->rect.m_Height, row.y + 10);
    }

    // Paused: the pause text in red replaces the title.
    Tap("p");
    labels = Overlay(bootstrap);
    EXPECT_EQ(labels[0].text, L::kInputOverlayPaused);
    EXPECT_TRUE(Same(labels[0].color, QE::Color::get_red()));
}

// A controller that the engine reports becomes a device with a column of
// its own, and goes again when disconnected; its buttons are its controls.
TEST_F(InputBootstrapTest, AnInjectedControllerAddsAColumn)
{
    InputBootstrap* bootstrap = Start();
    auto controller = std::make_shared<ios::GameController>();
    controller->vendorName = "Test Pad";
    ios::Inject::ConnectGameController(controller);
    Frames();
    InputDeviceList* devices = InputPackage::get_Devices();
    ASSERT_EQ(ListCount(devices), 2);
    EXPECT_EQ(U(ListAt(devices, 0)->Name), "Test Pad") << "sort order 1 before the keyboard's";
    std::vector<Label> labels = Overlay(bootstrap);
    ASSERT_NE(Find(labels, 210, 35), nullptr);
    EXPECT_EQ(Find(labels, 10, 35)->text, "Test Pad");
    EXPECT_EQ(Find(labels, 210, 35)->text, L::kInputKeyboardMouseName);

    Lines();
    controller->a.pressed = true;
    controller->a.value = 1.0f;
    Frames();
    EXPECT_EQ(InputPackage::get_ActiveDevice(), ListAt(devices, 0));
    EXPECT_TRUE(InputPackage::get_ActiveDevice()->GetControl(InputControlKind::Action1)->IsOn);
    std::vector<std::string> lines = Lines();
    EXPECT_EQ(Count(lines, std::string(L::kInputBootActiveLine) + "Test Pad"), 1);
    EXPECT_EQ(Count(lines, L::kInputBootPressLine), 1);

    ios::Inject::DisconnectGameController(controller);
    Frames();
    EXPECT_EQ(ListCount(devices), 1);
    lines = Lines();
    EXPECT_EQ(Count(lines, std::string(L::kInputBootDetachedLine) + "Test Pad"), 1);
    EXPECT_EQ(Count(lines, std::string(L::kInputBootActiveLine) + L::kInputEmptyDeviceName), 1);
    EXPECT_EQ(InputPackage::get_ActiveDevice()->GetControl(InputControlKind::Action1),
              InputPackage::get_EmptyControl());
}

// A second set-up (the scene loaded again) starts from no devices, and the
// old bootstrap, disabled with its scene, is no longer called.
TEST_F(InputBootstrapTest, ASecondSetUpStartsAfreshAndTheOldComponentHearsNothing)
{
    InputBootstrap* first = Start();
    Quarn::GameObject* firstObject = m_Object;
    const int32_t firstRecords = ListCount(first->logLines);
    m_Object = nullptr;
    DestroyNow(*firstObject);
    InputBootstrap* second = Start();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ListCount(InputPackage::get_Devices()), 1);
    EXPECT_EQ(ListCount(first->logLines), firstRecords);
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(Count(lines, std::string(L::kInputBootAttachedLine) + L::kInputKeyboardMouseName), 2)
        << "once per set-up, not once more for the old component";
}
} // namespace
} // namespace inputtest
