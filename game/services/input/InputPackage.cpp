/*
 * Polls keyboard, mouse, touch and controllers into controls grouped by device, and tells
 * listeners which device is in use. One static state block holds the devices, the active device,
 * the settings and the event handlers; Statics gives access to it after the static constructor has
 * run. SetUp must come before Update has any effect, and inversion has to be chosen before SetUp.
 * Each Update matches the controller devices with the engine's joystick names, polls the devices
 * in list order and may switch the active one. The profiles build devices from controls, while
 * range mappings stand apart and only convert numbers.
 */
#include "game/services/input/InputPackage.h"
#include "game/GameLiterals.h"
#include "game/services/GameLog.h"
#include "game/ManagedList.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/device/SystemInfo.h"
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

// The engine's key codes the keyboard-and-mouse profile reads.
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyUp = 273;
constexpr int32_t kKeyDown = 274;
constexpr int32_t kKeyRight = 275;
constexpr int32_t kKeyLeft = 276;
// Joystick button keys: 330 + 20 * joystick + button.
constexpr int32_t kJoystickButtonBase = 330;
constexpr int32_t kJoystickButtons = 20;
// The engine's button numbers of a controller.
constexpr int32_t kControllerPause = 0;
constexpr int32_t kControllerUp = 4, kControllerRight = 5, kControllerDown = 6, kControllerLeft = 7;
constexpr int32_t kControllerLeftShoulder = 8, kControllerRightShoulder = 9;
constexpr int32_t kControllerLeftTrigger = 10, kControllerRightTrigger = 11;
constexpr int32_t kControllerY = 12, kControllerB = 13, kControllerA = 14, kControllerX = 15;

// A value counts as on beyond this magnitude (the dead zone of sticks).
constexpr float kOnThreshold = 0.2f;

// Code 0 means no key is assigned, so controls can leave their negative or alternative key unset.
bool Key(int32_t code) { return code != 0 && QE::Input::GetKey(code); }

// The result has to be stored back by the caller: combining leaves the two delegates as they were.
InputDeviceEvent* Combine(InputDeviceEvent* a, InputDeviceEvent* b)
{
    return static_cast<InputDeviceEvent*>(mrt::DelegateCombine(a, b));
}
InputDeviceEvent* Remove(InputDeviceEvent* a, InputDeviceEvent* b)
{
    return static_cast<InputDeviceEvent*>(mrt::DelegateRemove(a, b));
}

// An event without subscribers is null.
void Raise(InputDeviceEvent* handlers, InputDevice* device)
{
    if (handlers != nullptr)
        handlers->Invoke(device);
}

// Builds a control that reads 1 for the positive or alternative key and -1 for the negative one. A
// key left at 0 is not read.
InputControl* Keys(int32_t kind, const char* name, int32_t positive, int32_t negative, int32_t alt = 0)
{
    InputControl* control = InputControl::New(kind, name, InputSourceType::Keys);
    control->PositiveKey = positive;
    control->NegativeKey = negative;
    control->AltKey = alt;
    return control;
}

// PositiveKey holds a mouse button number here, not a key code, so 0 is a real button. The
// alternative is still a key code.
InputControl* Pointer(int32_t kind, const char* name, int32_t button, int32_t altKey = 0)
{
    InputControl* control = InputControl::New(kind, name, InputSourceType::Pointer);
    control->PositiveKey = button;
    control->AltKey = altKey;
    return control;
}

// Null and empty text count as equal, and the length test keeps memcmp away from null pointers.
// The comparison is exact, including case.
bool SameText(mrt::String* a, mrt::String* b)
{
    const int32_t la = a != nullptr ? a->length : 0;
    const int32_t lb = b != nullptr ? b->length : 0;
    return la == lb && (la == 0 || std::memcmp(a->chars, b->chars, sizeof(char16_t) * size_t(la)) == 0);
}

// The device stands for the controller that the engine reports under the
// number and name.
bool SameController(InputDevice* device, int32_t number, mrt::String* name)
{
    // Both must match, so another controller under the same number counts as a different device.
    // The keyboard-and-mouse device keeps number 0 and does not match joystick numbers, which
    // start at 1.
    return device->JoystickNumber == number && SameText(device->ReportedName, name);
}
} // namespace

const char* InputControlKind::Name(int32_t kind)
{
    // Indexed by kind, so the order of the names has to follow the kind constants.
    static const char* const kNames[Count] = {
        "LeftStickX",   "LeftStickY",  "LeftTrigger", "RightStickX", "RightStickY",      "RightTrigger",
        "DPadLeft",     "DPadRight",   "DPadUp",      "DPadDown",    "Action1",          "Action2",
        "Action3",      "Action4",     "LeftBumper",  "RightBumper", "LeftTriggerButton", "RightTriggerButton",
        "Menu",         "Pause"};
    // Numbers outside the table get a name too, so callers can pass the result on without a check.
    return kind >= 0 && kind < Count ? kNames[kind] : "None";
}

// ---------------------------------------------------------------------------
// Controls and devices

InputControl* InputControl::New(int32_t kind, const char* name, int32_t sourceType)
{
    auto* control = static_cast<InputControl*>(mrt::ObjectNew(mrt::GetClass<InputControl>()));
    control->Kind = kind;
    control->Name = mrt::StringNew(name);
    // Name tells the physical input, such as "D / A", and TargetName the kind it stands for. Keys,
    // axis name and state stay at the zeros of a new object until a builder or Update sets them.
    control->TargetName = mrt::StringNew(InputControlKind::Name(kind));
    control->SourceType = sourceType;
    return control;
}

// Reads the source once and moves the control one step on. The return value tells whether the
// final value differs from the last one, which InputDevice::Update collects.
bool InputControl::Update(bool invertYAxis)
{
    float raw = 0.0f;
    switch (SourceType)
    {
        case InputSourceType::Keys:
            // Opposite keys cancel out: D and A held together give 1 - 1 = 0. The positive and
            // alternative keys together still give 1, not 2.
            raw = ((Key(PositiveKey) || Key(AltKey)) ? 1.0f : 0.0f) - (Key(NegativeKey) ? 1.0f : 0.0f);
            break;
        case InputSourceType::Pointer:
        {
            // A touch counts as mouse button 0 and as no other button, so a tap presses the first
            // pointer control.
            const bool down = QE::Input::GetMouseButton(PositiveKey) ||
                              (PositiveKey == 0 && QE::Input::get_touchCount() > 0) || Key(AltKey);
            raw = down ? 1.0f : 0.0f;
            break;
        }
        case InputSourceType::Axis:
            // An axis control without a name reads as resting.
            raw = AxisName != nullptr ? QE::Input::GetAxisRaw(AxisName) : 0.0f;
            break;
        default:
            break;
    }
    // Only the vertical stick axes flip. With inversion on, W gives a raw value of 1 and a value
    // of -1, while the D-pad stays as it is.
    const bool flips = invertYAxis && (Kind == InputControlKind::LeftStickY || Kind == InputControlKind::RightStickY);
    const float value = flips ? -raw : raw;
    // Compared before Value is overwritten. The test is exact, so a stick movement within the dead
    // zone counts as a change too.
    const bool changed = value != Value;
    RawValue = raw;
    Value = value;
    // Takes over the last state before IsOn is replaced. A second poll in the same step would
    // therefore lose the edge between off and on.
    WasOn = IsOn;
    // The threshold itself is still off: 0.2 is off, -0.5 is on. Value is not cut to zero inside
    // the dead zone.
    IsOn = std::fabs(value) > kOnThreshold;
    return changed;
}

InputDevice* InputDevice::New(const char* name)
{
    auto* device = static_cast<InputDevice*>(mrt::ObjectNew(mrt::GetClass<InputDevice>()));
    device->Name = mrt::StringNew(name);
    // The largest order places a device after those with a number of their own, such as
    // controllers.
    device->SortOrder = INT32_MAX;
    device->Analogs = NewList<InputControl>();
    device->Buttons = NewList<InputControl>();
    return device;
}

// Sorts the control into one of the two lists by its kind of value. GetControl, Update and the
// overlay walk the analogs first and then the buttons.
void InputDevice::AddControl(InputControl* control)
{
    if (control == nullptr)
        mrt::RaiseNullReference();
    ListAdd(control->get_IsAnalog() ? Analogs : Buttons, control);
}

// The first match wins, so a second control of the same kind in a device would not be found.
InputControl* InputDevice::GetControl(int32_t kind)
{
    for (InputControlList* list : {Analogs, Buttons})
        for (int32_t i = 0; i < ListCount(list); ++i)
            if (ListAt(list, i)->Kind == kind)
                return ListAt(list, i);
    // The shared empty control stands in for null, so callers can chain calls. It belongs to no
    // device and is not polled; it must not be changed.
    return InputPackage::get_EmptyControl();
}

// Works on raw values, because the inversion is applied once at the end; with Value the vertical
// axis would flip twice. A device without these controls gives zero.
QE::Vector2 InputDevice::get_Direction()
{
    QE::Vector2 direction(GetControl(InputControlKind::LeftStickX)->RawValue,
                          GetControl(InputControlKind::LeftStickY)->RawValue);
    // The D-pad counts only when both stick axes are exactly 0. With only left held, x is 0 - 1 =
    // -1.
    if (direction.x == 0.0f && direction.y == 0.0f)
        direction = QE::Vector2(GetControl(InputControlKind::DPadRight)->RawValue -
                                    GetControl(InputControlKind::DPadLeft)->RawValue,
                                GetControl(InputControlKind::DPadUp)->RawValue -
                                    GetControl(InputControlKind::DPadDown)->RawValue);
    // This flips the D-pad direction as well, which the controls themselves leave alone: up gives
    // y = 1 and turns into -1.
    if (InputPackage::get_InvertYAxis())
        direction.y = -direction.y;
    return direction;
}

bool InputDevice::Update(float now, bool invertYAxis)
{
    bool changed = false;
    for (InputControlList* list : {Analogs, Buttons})
        for (int32_t i = 0; i < ListCount(list); ++i)
            changed = ListAt(list, i)->Update(invertYAxis) || changed;
    // Without a change the old time stays, so it tells when the device was last used.
    if (changed)
        LastChangeTime = now;
    return changed;
}

// ---------------------------------------------------------------------------
// Records, ranges and mappings

InputLogRecord* InputLogRecord::New(const std::string& text, int32_t severity)
{
    auto* record = static_cast<InputLogRecord*>(mrt::ObjectNew(mrt::GetClass<InputLogRecord>()));
    // The text is copied into a managed string, so the record does not depend on the caller's
    // buffer.
    record->Text = S(text);
    record->Severity = severity;
    return record;
}

InputRange* InputRange::New(float minimum, float maximum, const char* name)
{
    auto* range = static_cast<InputRange*>(mrt::ObjectNew(mrt::GetClass<InputRange>()));
    range->Minimum = minimum;
    range->Maximum = maximum;
    range->Name = mrt::StringNew(name);
    return range;
}

InputRangeMapping* InputRangeMapping::New(InputRange* source, InputRange* target, bool invert)
{
    // Checked here once, because Evaluate uses both ranges without a test.
    if (source == nullptr || target == nullptr)
        mrt::RaiseNullReference();
    auto* mapping = static_cast<InputRangeMapping*>(mrt::ObjectNew(mrt::GetClass<InputRangeMapping>()));
    mapping->SourceRange = source;
    mapping->TargetRange = target;
    mapping->Invert = invert;
    return mapping;
}

// Maps a value linearly from the source range to the target range, the start onto the start and
// the end onto the end.
float InputRangeMapping::Evaluate(float value)
{
    // A value outside the source is not clamped but gives 0, whatever the target range and the
    // inversion.
    if (!SourceRange->Includes(value))
        return 0.0f;
    const float span = SourceRange->Maximum - SourceRange->Minimum;
    // An empty source range maps its one value onto the target's start.
    const float t = span != 0.0f ? (value - SourceRange->Minimum) / span : 0.0f;
    // From -1..1 to -1..0, the value 0 has t = 1 / 2 = 0.5 and maps to -1 + 0.5 * 1 = -0.5.
    const float mapped = TargetRange->Minimum + t * (TargetRange->Maximum - TargetRange->Minimum);
    // Inversion changes the sign and does not swap the ends of the target: a target of 0 to 1 then
    // gives 0 to -1.
    return Invert ? -mapped : mapped;
}

mrt::String* InputVersion::ToString()
{
    // The static constructor's values give "1.0.0".
    return S(std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch));
}

// ---------------------------------------------------------------------------
// The package

InputPackageStatics& InputPackage::Statics()
{
    mrt::Class* klass = mrt::GetClass<InputPackage>();
    // Makes sure the static constructor has filled the fields before a caller sees them.
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<InputPackageStatics>(klass);
}

void InputPackage::StaticConstructor()
{
    // Takes the fields directly, since Statics would ask for this same constructor again.
    InputPackageStatics& s = *mrt::StaticFields<InputPackageStatics>(mrt::GetClass<InputPackage>());
    s.Devices = NewList<InputDevice>();
    s.EmptyDevice = InputDevice::New(GameLiterals::kInputEmptyDeviceName);
    // The empty device stands in whenever no device is active, so readers of the active device do
    // not meet null.
    s.ActiveDevice = s.EmptyDevice;
    s.EmptyControl = InputControl::New(InputControlKind::None, GameLiterals::kInputEmptyControlName,
                                       InputSourceType::None);
    s.InvertYAxis = false;
    s.IsSetUp = false;
    s.Platform = mrt::StringNew("");
    s.Version = static_cast<InputVersion*>(mrt::ObjectNew(mrt::GetClass<InputVersion>()));
    s.Version->Major = 1;
    s.Version->Minor = 0;
    s.Version->Patch = 0;
    // Named spans of a full axis and its two halves, which the mapping checks combine with each
    // other.
    s.RangeA = InputRange::New(-1.0f, 1.0f, GameLiterals::kInputRangeAName);
    s.RangeB = InputRange::New(0.0f, 1.0f, GameLiterals::kInputRangeBName);
    s.RangeC = InputRange::New(-1.0f, 0.0f, GameLiterals::kInputRangeCName);
    s.OnLog = nullptr;
    s.OnDeviceAttached = nullptr;
    s.OnDeviceDetached = nullptr;
    s.OnActiveDeviceChanged = nullptr;
}

// Combining with a null event is the normal case for the first subscriber. Adding a handler twice
// makes it run twice.
void InputPackage::add_OnLog(InputLogEvent* handler)
{
    Statics().OnLog = static_cast<InputLogEvent*>(mrt::DelegateCombine(Statics().OnLog, handler));
}
void InputPackage::remove_OnLog(InputLogEvent* handler)
{
    Statics().OnLog = static_cast<InputLogEvent*>(mrt::DelegateRemove(Statics().OnLog, handler));
}
void InputPackage::add_OnDeviceAttached(InputDeviceEvent* h) { Statics().OnDeviceAttached = Combine(Statics().OnDeviceAttached, h); }
// The handler may be a newly made delegate, as long as it has the same target and method as the
// one added.
void InputPackage::remove_OnDeviceAttached(InputDeviceEvent* h) { Statics().OnDeviceAttached = Remove(Statics().OnDeviceAttached, h); }
void InputPackage::add_OnDeviceDetached(InputDeviceEvent* h) { Statics().OnDeviceDetached = Combine(Statics().OnDeviceDetached, h); }
void InputPackage::remove_OnDeviceDetached(InputDeviceEvent* h) { Statics().OnDeviceDetached = Remove(Statics().OnDeviceDetached, h); }
void InputPackage::add_OnActiveDeviceChanged(InputDeviceEvent* h)
{
    Statics().OnActiveDeviceChanged = Combine(Statics().OnActiveDeviceChanged, h);
}
void InputPackage::remove_OnActiveDeviceChanged(InputDeviceEvent* h)
{
    Statics().OnActiveDeviceChanged = Remove(Statics().OnActiveDeviceChanged, h);
}

void InputPackage::Log(const std::string& text, int32_t severity)
{
    // The record is built only when somebody listens. Records written before the first
    // subscription are not kept for later.
    if (InputLogEvent* handlers = Statics().OnLog)
        handlers->Invoke(InputLogRecord::New(text, severity));
}

void InputPackage::set_InvertYAxis(bool value)
{
    InputPackageStatics& s = Statics();
    // Setting the same value again passes silently, even after the set-up, so a reloaded scene
    // gets no warning.
    if (value == s.InvertYAxis)
        return;
    // After the set-up a change is refused with a warning and the old value stays.
    if (s.IsSetUp)
    {
        Log(GameLiterals::kInputInversionRefused, 1);
        return;
    }
    s.InvertYAxis = value;
}

// Clears the package, notes the platform and takes a first poll. Devices from an earlier set-up
// leave the list without detach events.
void InputPackage::SetUp()
{
    InputPackageStatics& s = Statics();
    // A second set-up (a scene loaded again) starts from no devices.
    ListClear(s.Devices);
    // The old active device has just left the list, so it must not stay active.
    s.ActiveDevice = s.EmptyDevice;
    std::string platform = ToUtf8(QE::SystemInfo::get_operatingSystem()) + " " + ToUtf8(QE::SystemInfo::get_deviceModel());
    // The cast matters for bytes above 127: toupper is undefined for negative values other than
    // EOF.
    for (char& c : platform)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    s.Platform = S(platform);
    // Set before the Update below, which returns at once while the flag is false.
    s.IsSetUp = true;
    Log(GameLiterals::kInputSetUpOn + platform, 0);
    // Attaches the controllers that are already connected, without waiting for the first regular
    // poll.
    Update();
}

// Keeps the list ordered by sort order, on which the overlay columns and the choice of the active
// device depend.
void InputPackage::AttachDevice(InputDevice* device)
{
    if (device == nullptr)
        mrt::RaiseNullReference();
    InputPackageStatics& s = Statics();
    // The same object is not added twice, and no event follows.
    if (ListIndexOf(s.Devices, device) >= 0)
        return;
    // After every device of an equal or smaller sort order.
    int32_t at = ListCount(s.Devices);
    // Stops behind equal orders, so devices of the same order stay in the order they were
    // attached.
    while (at > 0 && ListAt(s.Devices, at - 1)->SortOrder > device->SortOrder)
        --at;
    // Appending first lets the list grow by one; the loop then shifts the later devices up and
    // frees the slot. Attaching order 2 to 1, 3, 9 gives at = 1; the shift makes 1, 3, 3, 9 and
    // the store 1, 2, 3, 9.
    ListAdd(s.Devices, device);
    for (int32_t i = ListCount(s.Devices) - 1; i > at; --i)
        s.Devices->items->Items()[i] = s.Devices->items->Items()[i - 1];
    s.Devices->items->Items()[at] = device;
    // Record and event come after the insertion, so a handler finds the device in the list.
    Log(GameLiterals::kInputDeviceAttachedRecord + ShownName(device->Name), 0);
    Raise(s.OnDeviceAttached, device);
}

void InputPackage::DetachDevice(InputDevice* device)
{
    InputPackageStatics& s = Statics();
    const int32_t index = ListIndexOf(s.Devices, device);
    // A device that is not in the list is ignored without a record or an event.
    if (index < 0)
        return;
    ListRemoveAt(s.Devices, index);
    Log(GameLiterals::kInputDeviceDetachedRecord + ShownName(device->Name), 0);
    // The active device falls back to the empty one before the detach event, so its handlers no
    // longer see the lost device as active.
    if (s.ActiveDevice == device)
    {
        s.ActiveDevice = s.EmptyDevice;
        Raise(s.OnActiveDeviceChanged, s.EmptyDevice);
    }
    Raise(s.OnDeviceDetached, device);
}

// Removes lost controllers, adds new ones, polls the devices and then settles the active one. A
// controller attached here is polled in the same call.
void InputPackage::Update()
{
    InputPackageStatics& s = Statics();
    if (!s.IsSetUp)
        return;
    // Controllers: one device per joystick number, gone when the engine no
    // longer reports it under that name.
    mrt::ArrayOf<mrt::String*>* names = QE::Input::GetJoystickNames();
    // Missing names count as no controllers, which detaches those still in the list.
    const int32_t count = names != nullptr ? int32_t(names->Length()) : 0;
    // Runs backwards because DetachDevice takes the entry out of the list; going forwards would
    // skip the one that moves into its place.
    for (int32_t i = ListCount(s.Devices) - 1; i >= 0; --i)
    {
        InputDevice* device = ListAt(s.Devices, i);
        const int32_t number = device->JoystickNumber;
        // Number 0 marks devices that are not controllers, and they stay. The test against count
        // comes before the array access. Joystick numbers start at 1 and the array at 0, hence
        // number - 1.
        if (number > 0 && (number > count || !SameController(device, number, names->Items()[number - 1])))
            DetachDevice(device);
    }
    // Runs after the removal, so a slot whose name changed loses its old device and gets a new one
    // in the same update.
    for (int32_t n = 1; n <= count; ++n)
    {
        bool present = false;
        for (int32_t i = 0; i < ListCount(s.Devices) && !present; ++i)
            present = SameController(ListAt(s.Devices, i), n, names->Items()[n - 1]);
        if (!present)
            AttachDevice(GameControllerProfile::CreateDevice(n, names->Items()[n - 1]));
    }

    // Real time goes on while the time scale is zero, so changes made during a pause get their own
    // times.
    const float now = QE::Time::get_realtimeSinceStartup();
    InputDevice* latest = nullptr;
    for (int32_t i = 0; i < ListCount(s.Devices); ++i)
    {
        InputDevice* device = ListAt(s.Devices, i);
        // The device is polled before latest is tested, so the later ones are still updated once a
        // first change was found. On a tie, controller 1 comes before controller 2 and both before
        // the keyboard.
        if (device->Update(now, s.InvertYAxis) && latest == nullptr)
            latest = device;
    }
    // The first device whose input changed in this update becomes active.
    if (latest != nullptr && latest != s.ActiveDevice)
    {
        // Stored before the event, so handlers that ask for the active device get the new one.
        // Without a change the active device stays as it was.
        s.ActiveDevice = latest;
        Raise(s.OnActiveDeviceChanged, latest);
    }
}

// ---------------------------------------------------------------------------
// Profiles

InputDevice* KeyboardMouseProfile::CreateDevice()
{
    using namespace InputControlKind;
    InputDevice* device = InputDevice::New(GameLiterals::kInputKeyboardMouseName);
    // Letter keys are given as characters, since the engine's codes for them are the lower-case
    // character codes.
    device->AddControl(Keys(LeftStickX, "D / A", 'd', 'a'));
    device->AddControl(Keys(LeftStickY, "W / S", 'w', 's'));
    // Each arrow is a control of its own with no negative key, so it reads 0 or 1; get_Direction
    // joins the four into a vector.
    device->AddControl(Keys(DPadLeft, "Left Arrow", kKeyLeft, 0));
    device->AddControl(Keys(DPadRight, "Right Arrow", kKeyRight, 0));
    device->AddControl(Keys(DPadUp, "Up Arrow", kKeyUp, 0));
    device->AddControl(Keys(DPadDown, "Down Arrow", kKeyDown, 0));
    // Button 0 also takes touches, so a tap on a touch screen is an Action1 press.
    device->AddControl(Pointer(Action1, "Mouse 0 / Space", 0, kKeySpace));
    device->AddControl(Pointer(Action2, "Mouse 1", 1));
    device->AddControl(Keys(Pause, "Escape", kKeyEscape, 0));
    return device;
}

InputDevice* GameControllerProfile::CreateDevice(int32_t number, mrt::String* name)
{
    using namespace InputControlKind;
    // A controller reported without a name is shown under the general name and its number.
    const std::string shown = name != nullptr && name->length > 0
                                  ? ToUtf8(name)
                                  : GameLiterals::kInputControllerName + std::to_string(number);
    InputDevice* device = InputDevice::New(shown.c_str());
    // The reported name is kept and not the shown one, because SameController compares it with the
    // engine's list. With the shown name, an unnamed controller would be detached and attached
    // again at each update.
    device->ReportedName = name;
    device->JoystickNumber = number;
    // Controllers are listed by their number, ahead of the keyboard-and-mouse device.
    device->SortOrder = number;
    // The index in this table is also the axis number in the name below, so the order is part of
    // the mapping.
    const int32_t sticks[] = {LeftStickX, LeftStickY, RightStickX, RightStickY};
    const char* stickNames[] = {"Left Stick X", "Left Stick Y", "Right Stick X", "Right Stick Y"};
    for (int32_t a = 0; a < 4; ++a)
    {
        InputControl* control = InputControl::New(sticks[a], stickNames[a], InputSourceType::Axis);
        // Must match an axis defined in the engine's input settings. For controller 1 the names
        // run from "joystick 1 axis 0" to "joystick 1 axis 3".
        control->AxisName = S("joystick " + std::to_string(number) + " axis " + std::to_string(a));
        device->AddControl(control);
    }
    struct Button
    {
        int32_t kind;
        const char* name;
        int32_t number;
    };
    // The triggers are read as buttons only, so asking this device for LeftTrigger or RightTrigger
    // returns the empty control.
    const Button buttons[] = {
        {DPadLeft, "D-Pad Left", kControllerLeft},        {DPadRight, "D-Pad Right", kControllerRight},
        {DPadUp, "D-Pad Up", kControllerUp},              {DPadDown, "D-Pad Down", kControllerDown},
        {Action1, "A", kControllerA},                     {Action2, "B", kControllerB},
        {Action3, "X", kControllerX},                     {Action4, "Y", kControllerY},
        {LeftBumper, "Left Shoulder", kControllerLeftShoulder},
        {RightBumper, "Right Shoulder", kControllerRightShoulder},
        {LeftTriggerButton, "Left Trigger", kControllerLeftTrigger},
        {RightTriggerButton, "Right Trigger", kControllerRightTrigger},
        {Pause, "Pause", kControllerPause},
    };
    // Each joystick has its own block of key codes. For controller 1 the base is 330 + 20 * 1 =
    // 350, and its A button, number 14, has the code 364.
    const int32_t base = kJoystickButtonBase + kJoystickButtons * number;
    for (const Button& b : buttons)
        device->AddControl(Keys(b.kind, b.name, base + b.number, 0));
    return device;
}

namespace
{
constexpr uint16_t kStatic = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
constexpr uint16_t kStaticSpecial = kStatic | mrt::kMethodSpecialName;
constexpr uint16_t kSpecial = mrt::kMethodPublic | mrt::kMethodHideBySig | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(InputControl, mrt::Object, GameLiterals::kImage, "QuarnInput", "InputControl")
{
    c.Field("Kind", &InputControl::Kind);
    c.Field("Name", &InputControl::Name);
    c.Field("TargetName", &InputControl::TargetName);
    // The source fields are registered as private: Update interprets them, and readers use the
    // values and states below.
    c.Field("SourceType", &InputControl::SourceType, mrt::kFieldPrivate);
    c.Field("PositiveKey", &InputControl::PositiveKey, mrt::kFieldPrivate);
    c.Field("NegativeKey", &InputControl::NegativeKey, mrt::kFieldPrivate);
    c.Field("AltKey", &InputControl::AltKey, mrt::kFieldPrivate);
    c.Field("AxisName", &InputControl::AxisName, mrt::kFieldPrivate);
    c.Field("RawValue", &InputControl::RawValue);
    c.Field("Value", &InputControl::Value);
    c.Field("IsOn", &InputControl::IsOn);
    c.Field("WasOn", &InputControl::WasOn);
    c.Method<&InputControl::get_IsPressed>("get_IsPressed", kSpecial);
    c.Method<&InputControl::get_WasPressed>("get_WasPressed", kSpecial);
    c.Method<&InputControl::get_WasJustPressed>("get_WasJustPressed", kSpecial);
}
MRT_LIST_INSTANCE(Game::InputControl*)

MRT_CLASS(InputDevice, mrt::Object, GameLiterals::kImage, "QuarnInput", "InputDevice")
{
    c.Field("Name", &InputDevice::Name);
    c.Field("SortOrder", &InputDevice::SortOrder);
    c.Field("LastChangeTime", &InputDevice::LastChangeTime);
    c.Field("JoystickNumber", &InputDevice::JoystickNumber);
    // Private, as it serves only to recognise the controller again; Name is the one to show.
    c.Field("ReportedName", &InputDevice::ReportedName, mrt::kFieldPrivate);
    c.Field("Analogs", &InputDevice::Analogs);
    c.Field("Buttons", &InputDevice::Buttons);
    c.Method<&InputDevice::GetControl>("GetControl");
    c.Method<&InputDevice::get_Direction>("get_Direction", kSpecial);
}
MRT_LIST_INSTANCE(Game::InputDevice*)
MRT_ACTION_INSTANCE(Game::InputDevice*)

MRT_CLASS(InputLogRecord, mrt::Object, GameLiterals::kImage, "QuarnInput", "InputLogRecord")
{
    c.Field("Text", &InputLogRecord::Text);
    c.Field("Severity", &InputLogRecord::Severity);
}
MRT_LIST_INSTANCE(Game::InputLogRecord*)
MRT_ACTION_INSTANCE(Game::InputLogRecord*)

MRT_CLASS(InputRange, mrt::Object, GameLiterals::kImage, "QuarnInput", "InputRange")
{
    c.Field("Minimum", &InputRange::Minimum);
    c.Field("Maximum", &InputRange::Maximum);
    c.Field("Name", &InputRange::Name);
}

MRT_CLASS(InputRangeMapping, mrt::Object, GameLiterals::kImage, "QuarnInput", "InputRangeMapping")
{
    c.Field("SourceRange", &InputRangeMapping::SourceRange);
    c.Field("TargetRange", &InputRangeMapping::TargetRange);
    c.Field("Invert", &InputRangeMapping::Invert);
    c.Method<&InputRangeMapping::Evaluate>("Evaluate");
}

MRT_CLASS(InputVersion, mrt::Object, GameLiterals::kImage, "QuarnInput", "InputVersion")
{
    c.Field("Major", &InputVersion::Major);
    c.Field("Minor", &InputVersion::Minor);
    c.Field("Patch", &InputVersion::Patch);
    // Virtual, so that it takes the place of the base object's text conversion.
    c.Method<&InputVersion::ToString>("ToString", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(InputPackage, mrt::Object, GameLiterals::kImage, "QuarnInput", "InputPackage")
{
    // The state is registered as private and is reached through the registered accessors, which go
    // through Statics in this file.
    c.StaticField("Devices", &InputPackageStatics::Devices, mrt::kFieldPrivate);
    c.StaticField("ActiveDevice", &InputPackageStatics::ActiveDevice, mrt::kFieldPrivate);
    c.StaticField("EmptyDevice", &InputPackageStatics::EmptyDevice, mrt::kFieldPrivate);
    c.StaticField("EmptyControl", &InputPackageStatics::EmptyControl, mrt::kFieldPrivate);
    c.StaticField("InvertYAxis", &InputPackageStatics::InvertYAxis, mrt::kFieldPrivate);
    c.StaticField("IsSetUp", &InputPackageStatics::IsSetUp, mrt::kFieldPrivate);
    c.StaticField("Platform", &InputPackageStatics::Platform, mrt::kFieldPrivate);
    c.StaticField("Version", &InputPackageStatics::Version, mrt::kFieldPrivate);
    c.StaticField("RangeA", &InputPackageStatics::RangeA, mrt::kFieldPrivate);
    c.StaticField("RangeB", &InputPackageStatics::RangeB, mrt::kFieldPrivate);
    c.StaticField("RangeC", &InputPackageStatics::RangeC, mrt::kFieldPrivate);
    c.StaticField("OnLog", &InputPackageStatics::OnLog, mrt::kFieldPrivate);
    c.StaticField("OnDeviceAttached", &InputPackageStatics::OnDeviceAttached, mrt::kFieldPrivate);
    c.StaticField("OnDeviceDetached", &InputPackageStatics::OnDeviceDetached, mrt::kFieldPrivate);
    c.StaticField("OnActiveDeviceChanged", &InputPackageStatics::OnActiveDeviceChanged, mrt::kFieldPrivate);
    // Registered here so that RunClassConstructor in Statics can find and run it.
    c.StaticConstructor<&InputPackage::StaticConstructor>();
    c.Method<&InputPackage::add_OnLog>("add_OnLog", kStaticSpecial);
    c.Method<&InputPackage::remove_OnLog>("remove_OnLog", kStaticSpecial);
    c.Method<&InputPackage::add_OnDeviceAttached>("add_OnDeviceAttached", kStaticSpecial);
    c.Method<&InputPackage::remove_OnDeviceAttached>("remove_OnDeviceAttached", kStaticSpecial);
    c.Method<&InputPackage::add_OnDeviceDetached>("add_OnDeviceDetached", kStaticSpecial);
    c.Method<&InputPackage::remove_OnDeviceDetached>("remove_OnDeviceDetached", kStaticSpecial);
    c.Method<&InputPackage::add_OnActiveDeviceChanged>("add_OnActiveDeviceChanged", kStaticSpecial);
    c.Method<&InputPackage::remove_OnActiveDeviceChanged>("remove_OnActiveDeviceChanged", kStaticSpecial);
    // The accessors of the ranges and of the empty control are not registered; native code such as
    // the mapping checks calls them directly.
    c.Method<&InputPackage::get_InvertYAxis>("get_InvertYAxis", kStaticSpecial);
    c.Method<&InputPackage::set_InvertYAxis>("set_InvertYAxis", kStaticSpecial);
    c.Method<&InputPackage::SetUp>("SetUp", kStatic);
    c.Method<&InputPackage::Update>("Update", kStatic);
    c.Method<&InputPackage::AttachDevice>("AttachDevice", kStatic);
    c.Method<&InputPackage::DetachDevice>("DetachDevice", kStatic);
    c.Method<&InputPackage::get_Devices>("get_Devices", kStaticSpecial);
    c.Method<&InputPackage::get_ActiveDevice>("get_ActiveDevice", kStaticSpecial);
    c.Method<&InputPackage::get_Platform>("get_Platform", kStaticSpecial);
    c.Method<&InputPackage::get_Version>("get_Version", kStaticSpecial);
}

MRT_CLASS(KeyboardMouseProfile, mrt::Object, GameLiterals::kImage, "QuarnInput", "KeyboardMouseProfile")
{
    c.Method<&KeyboardMouseProfile::CreateDevice>("CreateDevice", kStatic);
}

MRT_CLASS(GameControllerProfile, mrt::Object, GameLiterals::kImage, "QuarnInput", "GameControllerProfile")
{
    c.Method<&GameControllerProfile::CreateDevice>("CreateDevice", kStatic);
}
} // namespace Game
