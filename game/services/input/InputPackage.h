#pragma once
// The game's input package for game controllers: managed code of its own
// that reads the engine only through the scripting API (keys, pointer,
// named axes and the connected controllers).
//
// Model: devices with a name, a sort order and the time of their last input
// change; each device has analog and button controls, one per control kind,
// with a source name and a target name, a value and whether the control is
// on now and was on at the previous update. The package keeps the list of
// attached devices sorted by sort order, the active device (the device whose
// input changed last; the package's empty device when none has), and turns
// each controller that the engine reports into a device of its own. Devices
// come from profiles: the keyboard-and-mouse profile and the controller
// profile below. Log records, device attachment and detachment and changes
// of the active device are reported through class-wide events.
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/math/Vector2.h"

namespace Game
{
// The control kinds. Kinds 0 to 5 are analog, the rest buttons.
namespace InputControlKind
{
inline constexpr int32_t LeftStickX = 0;
inline constexpr int32_t LeftStickY = 1;
inline constexpr int32_t LeftTrigger = 2;
inline constexpr int32_t RightStickX = 3;
inline constexpr int32_t RightStickY = 4;
inline constexpr int32_t RightTrigger = 5;
inline constexpr int32_t DPadLeft = 6;
inline constexpr int32_t DPadRight = 7;
inline constexpr int32_t DPadUp = 8;
inline constexpr int32_t DPadDown = 9;
inline constexpr int32_t Action1 = 10; // the press control
inline constexpr int32_t Action2 = 11;
inline constexpr int32_t Action3 = 12;
inline constexpr int32_t Action4 = 13;
inline constexpr int32_t LeftBumper = 14;
inline constexpr int32_t RightBumper = 15;
inline constexpr int32_t LeftTriggerButton = 16;
inline constexpr int32_t RightTriggerButton = 17;
inline constexpr int32_t Menu = 18;
inline constexpr int32_t Pause = 19;
inline constexpr int32_t Count = 20;
inline constexpr int32_t None = -1; // the empty control's kind

// The kind's name, as devices show it as a control's target.
const char* Name(int32_t kind);
} // namespace InputControlKind

// Where a control's raw value comes from.
namespace InputSourceType
{
inline constexpr int32_t None = 0;
inline constexpr int32_t Keys = 1;    // positive key minus negative key (0: none)
inline constexpr int32_t Pointer = 2; // a mouse button; button 0 is also the first touch
inline constexpr int32_t Axis = 3;    // a named axis of the engine's input settings
} // namespace InputSourceType

struct InputControl : mrt::Object
{
    int32_t Kind;
    mrt::String* Name;       // where the value comes from ("W / S", "Mouse 0")
    mrt::String* TargetName; // the kind's name
    int32_t SourceType;
    int32_t PositiveKey; // a key code or a mouse button
    int32_t NegativeKey;
    int32_t AltKey; // a second key for the positive side (0: none)
    mrt::String* AxisName;
    float RawValue; // as read, before the axis inversion
    float Value;
    bool IsOn;
    bool WasOn;

    bool get_IsPressed() const { return IsOn; }
    bool get_WasPressed() const { return WasOn; }
    // On now and off at the previous update.
    bool get_WasJustPressed() const { return IsOn && !WasOn; }
    bool get_IsAnalog() const { return Kind >= 0 && Kind < InputControlKind::DPadLeft; }

    // Reads the source; true when the value changed.
    bool Update(bool invertYAxis);

    static InputControl* New(int32_t kind, const char* name, int32_t sourceType);
};
using InputControlList = mrt::corlib::List<InputControl*>;

struct InputDevice : mrt::Object
{
    mrt::String* Name;
    int32_t SortOrder;      // the largest 32-bit integer unless a profile sets one
    float LastChangeTime;   // real time since start-up of the last input change
    int32_t JoystickNumber; // 1 and up for a controller device, else 0
    mrt::String* ReportedName; // the controller's name as the engine reports it
    InputControlList* Analogs;
    InputControlList* Buttons;

    // The control of the kind, or the package's empty control.
    InputControl* GetControl(int32_t kind);
    // The two-axis direction: the left stick, or the d-pad when the stick is
    // at rest; the second component flips with the axis inversion.
    QuarnEngine::Vector2 get_Direction();
    // Reads every control; true when any value changed (the change time is
    // then now).
    bool Update(float now, bool invertYAxis);
    void AddControl(InputControl* control);

    static InputDevice* New(const char* name);
};
using InputDeviceList = mrt::corlib::List<InputDevice*>;

// One log record of the package: a text and a severity (0 information,
// 1 warning, 2 error).
struct InputLogRecord : mrt::Object
{
    mrt::String* Text;
    int32_t Severity;

    static InputLogRecord* New(const std::string& text, int32_t severity);
};
using InputLogRecordList = mrt::corlib::List<InputLogRecord*>;

// A range of values with its display name.
struct InputRange : mrt::Object
{
    float Minimum;
    float Maximum;
    mrt::String* Name;

    bool Includes(float value) const { return value >= Minimum && value <= Maximum; }
    static InputRange* New(float minimum, float maximum, const char* name);
};

// Maps values of a source range linearly onto a target range, negated when
// inverted; 0 for values outside the source range.
struct InputRangeMapping : mrt::Object
{
    InputRange* SourceRange;
    InputRange* TargetRange;
    bool Invert;

    float Evaluate(float value);
    static InputRangeMapping* New(InputRange* source, InputRange* target, bool invert);
};

struct InputVersion : mrt::Object
{
    int32_t Major;
    int32_t Minor;
    int32_t Patch;

    mrt::String* ToString();
};

using InputLogEvent = mrt::corlib::Action1<InputLogRecord*>;
using InputDeviceEvent = mrt::corlib::Action1<InputDevice*>;

struct InputPackageStatics
{
    InputDeviceList* Devices;
    InputDevice* ActiveDevice;
    InputDevice* EmptyDevice;
    InputControl* EmptyControl;
    bool InvertYAxis;
    bool IsSetUp;
    mrt::String* Platform;
    InputVersion* Version;
    InputRange* RangeA; // -1 to 1
    InputRange* RangeB; // 0 to 1
    InputRange* RangeC; // -1 to 0
    InputLogEvent* OnLog;
    InputDeviceEvent* OnDeviceAttached;
    InputDeviceEvent* OnDeviceDetached;
    InputDeviceEvent* OnActiveDeviceChanged;
};

struct InputPackage : mrt::Object
{
    static InputPackageStatics& Statics();
    static void StaticConstructor();

    static void add_OnLog(InputLogEvent* handler);
    static void remove_OnLog(InputLogEvent* handler);
    static void add_OnDeviceAttached(InputDeviceEvent* handler);
    static void remove_OnDeviceAttached(InputDeviceEvent* handler);
    static void add_OnDeviceDetached(InputDeviceEvent* handler);
    static void remove_OnDeviceDetached(InputDeviceEvent* handler);
    static void add_OnActiveDeviceChanged(InputDeviceEvent* handler);
    static void remove_OnActiveDeviceChanged(InputDeviceEvent* handler);

    // The axis inversion can change only before set-up; a change after it
    // is refused with a warning record (setting the value it has is no
    // change).
    static bool get_InvertYAxis() { return Statics().InvertYAxis; }
    static void set_InvertYAxis(bool value);

    // Sets the package up: records the platform text, takes the connected
    // controllers as devices. Setting up again starts from no devices.
    static void SetUp();
    static bool get_IsSetUp() { return Statics().IsSetUp; }
    // Per-step update: controllers connected or gone, every device's
    // controls, then the active device. Nothing before set-up.
    static void Update();

    // Attaching adds the device in sort order (once); detaching removes it,
    // and the active device falls back to the empty device.
    static void AttachDevice(InputDevice* device);
    static void DetachDevice(InputDevice* device);

    static InputDeviceList* get_Devices() { return Statics().Devices; }
    static InputDevice* get_ActiveDevice() { return Statics().ActiveDevice; }
    static InputControl* get_EmptyControl() { return Statics().EmptyControl; }
    // The operating system and device model in upper case, as at set-up.
    static mrt::String* get_Platform() { return Statics().Platform; }
    static InputVersion* get_Version() { return Statics().Version; }
    static InputRange* get_RangeA() { return Statics().RangeA; }
    static InputRange* get_RangeB() { return Statics().RangeB; }
    static InputRange* get_RangeC() { return Statics().RangeC; }

    // Writes a log record to the log event's handlers.
    static void Log(const std::string& text, int32_t severity);
};

// The keyboard and the pointer as one device: W/A/S/D the left stick, the
// arrow keys the d-pad, the first pointer button (or the first touch) and
// the space bar the press control, the second pointer button action 2,
// escape the pause control.
struct KeyboardMouseProfile : mrt::Object
{
    static InputDevice* CreateDevice();
};

// A connected controller as a device: its sticks from the axes named
// "joystick N axis A" of the input settings (A 0 to 3: left x, left y,
// right x, right y), its buttons from the engine's joystick button keys.
struct GameControllerProfile : mrt::Object
{
    static InputDevice* CreateDevice(int32_t joystickNumber, mrt::String* name);
};
} // namespace Game
