/*
 * Runs the input package on a device as a scene component and shows its state on screen. Enabling
 * it sets the package up, attaches the keyboard-and-mouse device and tests the range mappings.
 * From then on the package is polled from FixedUpdate while time runs and from Update while
 * paused, and presses are read from the state of the last poll. Package records arrive through
 * OnPackageLog into logLines, which BuildOverlay turns into labels together with the device list,
 * and OnGUI draws them with one shared style.
 */
#include "game/services/input/InputBootstrap.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/GameLog.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/device/Screen.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUIStyleState.h"
#include <cfloat>
#include <cmath>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
constexpr int32_t kKeyP = 112;
constexpr int32_t kKeyR = 114;

// The overlay's log colours by severity: information, warning, error.
QE::Color SeverityColor(int32_t severity)
{
    const QE::Color colors[3] = {QE::Color::get_gray(), QE::Color::get_yellow(), QE::Color::get_white()};
    // The package writes 0 to 2; anything else shows as an error.
    return colors[severity >= 0 && severity <= 2 ? severity : 2];
}

// A float as the class library writes it ("G").
std::string Number(float value)
{
    // The formatted number is narrowed one UTF-16 unit to one char, which keeps digits, sign,
    // point and exponent because they are ASCII.
    const std::u16string text = mrt::FormatSingle(value, u"");
    return std::string(text.begin(), text.end());
}

mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

// Appends, so the order of the calls is the order in which OnGUI draws.
void Add(InputOverlayLabelList* labels, float x, float y, float w, float h, mrt::String* text, QE::Color color)
{
    auto* label = static_cast<InputOverlayLabel*>(mrt::ObjectNew(mrt::GetClass<InputOverlayLabel>()));
    label->Position = QE::Rect(x, y, w, h);
    label->Text = text;
    label->TextColor = color;
    ListAdd(labels, label);
}

// One control row: name, target and the value (analog) or the pressed mark
// (button) while the control is on.
mrt::String* ControlText(InputControl* control)
{
    // Stays empty while the control is off but is still passed on, so the format gets its three
    // arguments either way.
    std::string tail;
    if (control->IsOn)
        tail = control->get_IsAnalog() ? L::kInputOverlayValuePrefix + Number(control->Value)
                                       : std::string(L::kInputOverlayPressedMark);
    return mrt::StringFormat3(mrt::StringNew(L::kInputOverlayControlFormat), control->Name, control->TargetName,
                              S(tail));
}

// A null device gives an empty name, so the log line then ends after its opening text.
std::string DeviceName(InputDevice* device) { return device != nullptr ? ToUtf8(device->Name) : std::string(); }

// Binds a handler to this component by looking its method up by name. The name must be one
// registered in the class block at the end of the file, so a renamed handler has to change in both
// places.
template<class Event>
Event* Handler(InputBootstrap* self, const char* method)
{
    return static_cast<Event*>(mrt::DelegateNew(mrt::GetClass<Event>(), self,
                                                mrt::ClassFindMethod(mrt::GetClass<InputBootstrap>(), method, 1, 1)));
}
} // namespace

void InputBootstrap::Constructor()
{
    overlayStyle = QE::GUIStyle::New();
    // Made once per component and not in OnEnable, so records survive disabling and enabling
    // again.
    logLines = NewList<InputLogRecord>();
    paused = false;
}

// Adding covers the three device events only, since OnEnable hooks the log event earlier; removing
// covers all four. Removal passes newly made delegates, so it relies on a match by target and
// method, not by object.
void InputBootstrap::Subscribe(bool add)
{
    auto* log = Handler<InputLogEvent>(this, "OnPackageLog");
    auto* attached = Handler<InputDeviceEvent>(this, "OnDeviceAttached");
    auto* detached = Handler<InputDeviceEvent>(this, "OnDeviceDetached");
    auto* active = Handler<InputDeviceEvent>(this, "OnActiveDeviceChanged");
    if (add)
    {
        InputPackage::add_OnDeviceAttached(attached);
        InputPackage::add_OnDeviceDetached(detached);
        InputPackage::add_OnActiveDeviceChanged(active);
        return;
    }
    InputPackage::remove_OnLog(log);
    InputPackage::remove_OnDeviceAttached(attached);
    InputPackage::remove_OnDeviceDetached(detached);
    InputPackage::remove_OnActiveDeviceChanged(active);
}

void InputBootstrap::OnEnable()
{
    // The flag and the engine's time scale must agree. The time scale outlives a scene, so a
    // reload during a pause would otherwise start with time stopped.
    paused = false;
    QE::Time::set_timeScale(1.0f);
    // Hooked before the set-up, because the package drops records that nobody listens for and
    // SetUp writes some at once.
    InputPackage::add_OnLog(Handler<InputLogEvent>(this, "OnPackageLog"));
    // Must come before the first SetUp: the package refuses a change of inversion afterwards. On a
    // later enable the value is already true and the call does nothing.
    InputPackage::set_InvertYAxis(true);
    InputPackage::SetUp();
    // Controllers found during SetUp were attached before this line, so they show in the package's
    // records but do not reach OnDeviceAttached. The keyboard-and-mouse device attached next does.
    Subscribe(true);
    // After SetUp, which empties the device list.
    InputPackage::AttachDevice(KeyboardMouseProfile::CreateDevice());
    TestRangeMappings();
    LogInfo(L::kInputBootVersionOpening + ToUtf8(InputPackage::get_Version()->ToString()) +
            L::kInputBootVersionClosing);
}

void InputBootstrap::OnDisable() { Subscribe(false); }

void InputBootstrap::FixedUpdate()
{
    // Polls first, so the press tested below belongs to this step. A device without the control
    // hands out the package's empty control, so the chain needs no null check.
    InputPackage::Update();
    if (InputPackage::get_ActiveDevice()->GetControl(InputControlKind::Action1)->get_WasJustPressed())
        LogInfo(L::kInputBootPressLine);
}

void InputBootstrap::TogglePause()
{
    // Uses the flag before it flips: from running, the scale becomes 0 and paused turns true; from
    // paused, it becomes 1 and paused turns false.
    QE::Time::set_timeScale(paused ? 1.0f : 0.0f);
    paused = !paused;
}

void InputBootstrap::Update()
{
    // Fixed steps stop at a time scale of zero, so without this poll the pause control could not
    // end the pause.
    if (paused)
        InputPackage::Update();
    // Reads the engine directly, so R works whichever device is active.
    if (QE::Input::GetKeyDown(kKeyR))
        QE::Application::LoadLevel(mrt::StringNew(L::kInputCheckScene));
    if (QE::Input::GetKeyDown(kKeyP) ||
        InputPackage::get_ActiveDevice()->GetControl(InputControlKind::Pause)->get_WasJustPressed())
        TogglePause();
}

void InputBootstrap::SetTextColor(QE::Color color)
{
    // Changes the one style shared by the labels, so the colour holds until the next call and has
    // to be set before each label is drawn.
    if (overlayStyle == nullptr)
        mrt::RaiseNullReference();
    overlayStyle->get_normal()->set_textColor(color);
}

// Builds a new list from the current state at each call and keeps nothing between calls.
InputOverlayLabelList* InputBootstrap::BuildOverlay()
{
    InputOverlayLabelList* labels = NewList<InputOverlayLabel>();
    InputDevice* active = InputPackage::get_ActiveDevice();

    // The title, or the pause text.
    if (paused)
        Add(labels, 10, 10, 310, 20, mrt::StringNew(L::kInputOverlayPaused), QE::Color::get_red());
    else
        Add(labels, 10, 10, 310, 20,
            S(std::string(L::kInputOverlayTitle) + L::kInputOverlayPlatform + ToUtf8(InputPackage::get_Platform()) +
              L::kInputOverlayPlatformEnd + L::kInputOverlaySeparator + ToUtf8(active->get_Direction().ToString())),
            QE::Color::get_white());

    // One column per device.
    InputDeviceList* devices = InputPackage::get_Devices();
    // Columns start 200 apart: the first three devices stand at 10, 210 and 410.
    float x = 10.0f;
    for (int32_t i = 0; i < ListCount(devices); ++i, x += 200.0f)
    {
        InputDevice* device = ListAt(devices, i);
        const QE::Color color = device == active ? QE::Color::get_yellow() : QE::Color::get_white();
        Add(labels, x, 35, x + 300, 45, device->Name, color);
        Add(labels, x, 50, x + 300, 60, S(L::kInputOverlaySortOrder + std::to_string(device->SortOrder)), color);
        Add(labels, x, 65, x + 300, 75, S(L::kInputOverlayLastChange + Number(device->LastChangeTime)), color);
        // Runs on from the analog rows into the button rows: with two analogs at 80 and 95, the
        // first button stands at 110.
        float y = 80.0f;
        for (InputControlList* list : {device->Analogs, device->Buttons})
            for (int32_t k = 0; k < ListCount(list); ++k, y += 15.0f)
            {
                InputControl* control = ListAt(list, k);
                Add(labels, x, y, x + 300, y + 10, ControlText(control),
                    control->IsOn ? QE::Color::get_green() : color);
            }
    }

    // The log, newest record first; the lines of a record run upwards.
    const float width = float(QE::Screen::get_width());
    // Starts at the bottom edge and moves up 15 per line. On a screen 600 high the first lines
    // stand at 575, 560 and 545.
    float y = float(QE::Screen::get_height()) - 25.0f;
    for (int32_t i = ListCount(logLines) - 1; i >= 0; --i)
    {
        InputLogRecord* record = ListAt(logLines, i);
        const std::string text = ToUtf8(record->Text);
        size_t start = 0;
        while (true)
        {
            // For the last line end is npos, and the huge length is cut to what remains. "ab\nc"
            // gives "ab" from 0, then "c" from 3. An empty text still makes one empty label and
            // takes a row.
            const size_t end = text.find('\n', start);
            Add(labels, 10, y, width, y + 10, S(text.substr(start, end - start)), SeverityColor(record->Severity));
            y -= 15.0f;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return labels;
}

void InputBootstrap::OnGUI()
{
    InputOverlayLabelList* labels = BuildOverlay();
    for (int32_t i = 0; i < ListCount(labels); ++i)
    {
        InputOverlayLabel* label = ListAt(labels, i);
        SetTextColor(label->TextColor);
        QE::GUI::Label(label->Position, label->Text, overlayStyle);
    }
}

// Checks the nine pairings of the three ranges, plain and then inverted. The expected values are
// those for the inputs -1, 0 and 1.
void InputBootstrap::TestRangeMappings()
{
    InputRange* a = InputPackage::get_RangeA();
    InputRange* b = InputPackage::get_RangeB();
    InputRange* c = InputPackage::get_RangeC();
    struct Row
    {
        InputRange* source;
        InputRange* target;
        bool inverted;
        float atMinusOne, atZero, atOne;
    };
    // An input outside the source range is expected to give 0. From c (-1 to 0) to a (-1 to 1), -1
    // gives -1, 0 gives 1, and 1 lies outside and gives 0.
    const Row rows[] = {
        {a, a, false, -1, 0, 1},   {a, c, false, -1, -0.5f, 0}, {a, b, false, 0, 0.5f, 1},
        {c, a, false, -1, 1, 0},   {c, c, false, -1, 0, 0},     {c, b, false, 0, 1, 0},
        {b, a, false, 0, -1, 1},   {b, c, false, 0, -1, 0},     {b, b, false, 0, 0, 1},
        {a, a, true, 1, 0, -1},    {a, c, true, 1, 0.5f, 0},    {a, b, true, 0, -0.5f, -1},
        {c, a, true, 1, -1, 0},    {c, c, true, 1, 0, 0},       {c, b, true, 0, -1, 0},
        {b, a, true, 0, 1, -1},    {b, c, true, 0, 1, 0},       {b, b, true, 0, 0, -1},
    };
    for (const Row& row : rows)
        TestRangeMapping(row.source, row.target, row.inverted, row.atMinusOne, row.atZero, row.atOne);
}

void InputBootstrap::TestRangeMapping(InputRange* source, InputRange* target, bool inverted, float atMinusOne,
                                      float atZero, float atOne)
{
    InputRangeMapping* mapping = InputRangeMapping::New(source, target, inverted);
    const float inputs[3] = {-1.0f, 0.0f, 1.0f};
    const float expected[3] = {atMinusOne, atZero, atOne};
    for (int i = 0; i < 3; ++i)
    {
        // A mismatch is logged and the loop goes on, so one row can report up to three errors. The
        // expected halves and whole numbers are exact in binary, which makes the strict comparison
        // workable.
        const float obtained = mapping->Evaluate(inputs[i]);
        // Any difference at all: the smallest positive single-precision value.
        if (std::fabs(obtained - expected[i]) > FLT_TRUE_MIN)
            LogError(L::kInputMappingErrorInput + Number(inputs[i]) + L::kInputMappingErrorObtained + Number(obtained) +
                     L::kInputMappingErrorExpected + Number(expected[i]) + L::kInputMappingErrorFrom +
                     ToUtf8(source->Name) + L::kInputMappingErrorTo + ToUtf8(target->Name) + L::kInputMappingErrorEnd);
    }
}

// Keeps the record itself; the next overlay pass shows it.
void InputBootstrap::OnPackageLog(InputLogRecord* record) { ListAdd(logLines, record); }

void InputBootstrap::OnDeviceAttached(InputDevice* device) { LogInfo(L::kInputBootAttachedLine + DeviceName(device)); }
void InputBootstrap::OnDeviceDetached(InputDevice* device) { LogInfo(L::kInputBootDetachedLine + DeviceName(device)); }
// The device may be the package's empty one, when the active device has just been detached.
void InputBootstrap::OnActiveDeviceChanged(InputDevice* device)
{
    LogInfo(L::kInputBootActiveLine + DeviceName(device));
}

MRT_CLASS(InputOverlayLabel, mrt::Object, GameLiterals::kImage, "", "InputOverlayLabel")
{
    c.Field("Position", &InputOverlayLabel::Position);
    c.Field("Text", &InputOverlayLabel::Text);
    c.Field("TextColor", &InputOverlayLabel::TextColor);
}
MRT_LIST_INSTANCE(Game::InputOverlayLabel*)

MRT_CLASS(InputBootstrap, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "InputBootstrap")
{
    // Not serialized, because Constructor makes these objects and OnEnable resets the flag.
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("overlayStyle", &InputBootstrap::overlayStyle, kRunTime);
    c.Field("logLines", &InputBootstrap::logLines, kRunTime);
    c.Field("paused", &InputBootstrap::paused, kRunTime);
    c.Method<&InputBootstrap::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    // The engine finds its messages by these names, so they must stay as spelled.
    c.Method<&InputBootstrap::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::FixedUpdate>("FixedUpdate", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::Update>("Update", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::OnGUI>("OnGUI", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::SetTextColor>("SetTextColor", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::TestRangeMappings>("TestRangeMappings", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::TestRangeMapping>("TestRangeMapping", mrt::kMethodPrivate);
    // These four names are the strings that Subscribe and OnEnable pass to Handler.
    c.Method<&InputBootstrap::OnPackageLog>("OnPackageLog", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::OnDeviceAttached>("OnDeviceAttached", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::OnDeviceDetached>("OnDeviceDetached", mrt::kMethodPrivate);
    c.Method<&InputBootstrap::OnActiveDeviceChanged>("OnActiveDeviceChanged", mrt::kMethodPrivate);
}
} // namespace Game
