/*
 * Turns key, mouse and joystick state into named axis values. SetKeyState and SetJoystickPosition
 * store what the devices report, ProcessInput merges the joystick rows and updates each axis, and
 * GetAxis and GetAxisRaw read the results by name. InputEndFrame clears the one-frame data and so
 * has to run after ProcessInput and after the frame's readers. Two lazily built tables translate
 * between key names and codes, and the axis builders depend on them. The free functions that set
 * state forward to the manager if there is one and otherwise do nothing.
 */
#include "input/InputManager.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/Hashing.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
typedef std::map<int, std::string> CodeToName;
typedef std::map<std::string, int> NameToCode;

// Both tables are created and freed together, so testing one pointer is enough to know the state
// of both.
CodeToName* g_CodeToName = nullptr;
NameToCode* g_NameToCode = nullptr;

void BuildKeyNames()
{
    if (g_CodeToName != nullptr)
        return;
    g_CodeToName = QuarnNew<CodeToName>(kMemInput);
    g_NameToCode = QuarnNew<NameToCode>(kMemInput);
    CodeToName& names = *g_CodeToName;

    const int fixedCodes[] = {8, 9, 12, 13, 19, 27, 32};
    const char* fixedNames[] = {"backspace", "tab", "clear", "return", "pause", "escape", "space"};
    for (int i = 0; i < 7; ++i)
        names[fixedCodes[i]] = fixedNames[i];
    // Printable characters are named by themselves, so 48 is "0". Codes 65 to 90, the capital
    // letters, get no name; letters are known by their lower-case codes 97 to 122.
    for (int code = 33; code <= 96; ++code)
        if ((code <= 64 || code >= 91) && code != 37)
            names[code] = std::string(1, char(code));
    for (int code = 97; code <= 122; ++code)
        names[code] = std::string(1, char(code));
    names[127] = "delete";
    char buffer[100];
    for (int i = 0; i < 96; ++i)
    {
        snprintf(buffer, sizeof(buffer), "world %d", i);
        names[160 + i] = buffer;
    }
    for (int i = 0; i < 10; ++i)
    {
        snprintf(buffer, sizeof(buffer), "[%d]", i);
        names[256 + i] = buffer;
    }
    const char* keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
    for (int i = 0; i < 7; ++i)
        names[266 + i] = keypad[i];
    const char* navigation[] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
    for (int i = 0; i < 9; ++i)
        names[273 + i] = navigation[i];
    for (int i = 1; i <= 15; ++i)
    {
        snprintf(buffer, sizeof(buffer), "f%d", i);
        names[281 + i] = buffer;
    }
    const char* modifiers[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                               "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                               "right super", "alt gr", "compose", "help", "print screen", "sys req", "break",
                               "menu", "power", "euro", "undo"};
    for (int i = 0; i < 23; ++i)
        names[300 + i] = modifiers[i];
    for (int i = 0; i < 7; ++i)
    {
        snprintf(buffer, sizeof(buffer), "mouse %d", i);
        names[kMouseButton0KeyCode + i] = buffer;
    }
    for (int joystick = 0; joystick < kJoystickRowCount; ++joystick)
        for (int button = 0; button < kJoystickAxisCount; ++button)
        {
            if (joystick == 0)
                snprintf(buffer, sizeof(buffer), "joystick button %d", button);
            else
                snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
            // Row 0 has names without a joystick number. Each row takes kJoystickAxisCount codes
            // from 330 on, so "joystick button 3" is 333 and "joystick 1 button 0" is 330 +
            // kJoystickAxisCount.
            names[330 + kJoystickAxisCount * joystick + button] = buffer;
        }

    // The reverse table is derived from the finished one, so the two can't disagree. Codes are
    // visited in ascending order; if two shared a name, the higher code would win.
    for (const auto& entry : names)
        (*g_NameToCode)[entry.second] = entry.first;
}

void FreeKeyNames()
{
    QuarnDelete(g_CodeToName, kMemInput);
    QuarnDelete(g_NameToCode, kMemInput);
    // The null pointers let a later lookup build the tables again instead of reading freed memory.
    g_CodeToName = nullptr;
    g_NameToCode = nullptr;
}

bool ValidKeyCode(int keyCode)
{
    return keyCode >= 0 && keyCode < kKeyCodeCount;
}

// A name missing from the table becomes code 0 without any error, so a misspelled key shows up as
// a binding that doesn't respond to the intended key.
InputAxis MakeKeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                      const char* altNegative)
{
    InputAxis axis(name);
    axis.positiveButton = StringToKeyCode(positive);
    axis.negativeButton = StringToKeyCode(negative);
    axis.altPositiveButton = StringToKeyCode(altPositive);
    axis.altNegativeButton = StringToKeyCode(altNegative);
    axis.m_Type = InputAxis::kKeyOrButton;
    // At 3 per second with updates of 0.1 s, a held key goes 0.3, 0.6, 0.9 and then 1 by the
    // clamp; releasing it brings the value back at the same rate.
    axis.gravity = 3.0f;
    axis.sensitivity = 3.0f;
    axis.snap = true;
    return axis;
}

InputAxis MakeButtonAxis(const char* name, const char* positive, const char* altPositive)
{
    InputAxis axis(name);
    axis.positiveButton = StringToKeyCode(positive);
    // The null test must come first, since a std::string can't be made from a null pointer.
    axis.altPositiveButton = altPositive != nullptr ? StringToKeyCode(altPositive) : 0;
    axis.negativeButton = 0;
    axis.altNegativeButton = 0;
    axis.m_Type = InputAxis::kKeyOrButton;
    // Large enough to act as a switch: an update of 0.016 s changes the value by 16, which the
    // clamps cut to a full 1 or 0.
    axis.gravity = 1000.0f;
    axis.sensitivity = 1000.0f;
    axis.snap = false;
    return axis;
}

InputAxis MakeMouseAxis(const char* name, int index)
{
    InputAxis axis(name);
    axis.m_Type = InputAxis::kMouseMovement;
    axis.axis = index;
    axis.dead = 0.0f;
    axis.sensitivity = 0.1f;
    return axis;
}

InputAxis MakeJoystickAxis(const char* name, int index)
{
    InputAxis axis(name);
    axis.m_Type = InputAxis::kJoystickAxis;
    axis.axis = index;
    axis.sensitivity = 1.0f;
    axis.gravity = 0.0f;
    // Update compares this with the value after sensitivity has been applied, not with the raw
    // position.
    axis.dead = 0.19f;
    axis.snap = false;
    axis.invert = false;
    return axis;
}

// Largest-magnitude result over the axes of the name; the first wins a tie.
template<class Read>
float FindAxisValue(const std::vector<InputAxis>& axes, const std::string& name, Read read)
{
    const uint32_t hash = ComputeStringHash(name.c_str());
    // An unknown name, or axes that are all at rest, gives 0.
    float result = 0.0f;
    for (const InputAxis& axis : axes)
    {
        // The hash rejects most names cheaply; the full comparison is still needed because
        // different names can share a hash.
        if (axis.GetNameHash() != hash || axis.GetName() != name)
            continue;
        const float value = read(axis);
        // Compares magnitudes but keeps the sign: with 0.4 from keys and -0.7 from a stick, the
        // result is -0.7.
        if (std::fabs(value) > std::fabs(result))
            result = value;
    }
    return result;
}
}  // namespace

std::string KeyCodeToString(int keyCode)
{
    BuildKeyNames();
    CodeToName::const_iterator it = g_CodeToName->find(keyCode);
    return it == g_CodeToName->end() ? std::string() : it->second;
}

int StringToKeyCode(const std::string& name)
{
    // Builds the tables on demand, so the constructor can make the default axes whether or not
    // InitializeClass has run.
    BuildKeyNames();
    NameToCode::const_iterator it = g_NameToCode->find(name);
    return it == g_NameToCode->end() ? 0 : it->second;
}

float SafeReciprocal(float x)
{
    // Zero, negative, tiny and NaN inputs all fail the comparison and give 1 instead of a huge,
    // negative or NaN result.
    return x > 0.00001f ? 1.0f / x : 1.0f;
}

void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    // The hash must follow the name, because FindAxisValue skips an axis whose hash differs before
    // it looks at the name.
    m_NameHash = ComputeStringHash(m_Name.c_str());
}

// Moves the value toward 0 by gravity times dt and stops there; without the clamps a large step
// would cross zero and the value would swing back and forth. With gravity 0 the value holds.
void InputAxis::ApplyGravity(float dt)
{
    if (gravity == 0.0f)
        return;
    const float g = gravity * dt;
    if (m_Value > 0.0f)
    {
        m_Value -= g;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += g;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // The stored value carries the inversion, so it is undone here and applied again at the end.
    // Snap, growth and gravity then work on the direction of the pressed buttons.
    if (invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
        case kJoystickAxis:
        {
            m_RawValue = input.GetJoystickPosition(joyNum, axis);
            // The raw value stays unscaled. What lies beyond the dead zone is stretched to the
            // full range so that output starts at 0 without a jump: with sensitivity 1 and dead
            // 0.19, a position of 0.595 gives (0.595 - 0.19) / 0.81 = 0.5.
            const float v = sensitivity * m_RawValue;
            if (v > 1.0f)
                m_Value = 1.0f;
            else if (v < -1.0f)
                m_Value = -1.0f;
            else if (-dead < v && v < dead)
                m_Value = 0.0f;
            else if (dead >= 1.0f)
                // The whole range is dead: no rescale (it would divide by 0 or flip the sign).
                m_Value = 0.0f;
            else if (v > 0.0f)
                m_Value = (v - dead) / (1.0f - dead);
            else
                m_Value = -((-v - dead) / (1.0f - dead));
            break;
        }
        case kMouseMovement:
        {
            // Axis numbers 2 and 3 are swapped against the delta components: axis 2 reads
            // component 3 and axis 3 reads component 2. Numbers other than 0, 1 and 3 also read
            // component 3.
            const int component = axis == 0 ? 0 : axis == 1 ? 1 : axis == 3 ? 2 : 3;
            m_RawValue = input.GetMouseDelta(component);
            // The delta is already movement for the frame, so dt plays no part, and the result is
            // not clamped to the range -1 to 1.
            m_Value = sensitivity * m_RawValue;
            break;
        }
        case kKeyOrButton:
        {
            const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
            const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
            m_RawValue = 0.0f;
            // Opposite buttons cancel out: the raw value is 0 while the smoothed value is held,
            // without growth or gravity.
            if (positive && negative)
                break;
            if (positive)
            {
                // A snap spends this update on reaching 0, and growth starts with the next one;
                // the raw value still becomes 1 at once.
                if (snap && m_Value < 0.0f)
                    m_Value = 0.0f;
                else
                {
                    m_Value += dt * sensitivity;
                    // While the value is still on the other side, gravity helps it back: from -0.5
                    // with sensitivity and gravity 3 and dt 0.1 it goes to -0.2 and then to 0.1.
                    if (m_Value < 0.0f)
                        m_Value += dt * gravity;
                }
                if (m_Value > 1.0f)
                    m_Value = 1.0f;
                m_RawValue = 1.0f;
            }
            else if (negative)
            {
                if (snap && m_Value > 0.0f)
                    m_Value = 0.0f;
                else
                {
                    m_Value -= dt * sensitivity;
                    if (m_Value > 0.0f)
                        m_Value -= dt * gravity;
                }
                if (m_Value < -1.0f)
                    m_Value = -1.0f;
                m_RawValue = -1.0f;
            }
            else
                ApplyGravity(dt);
            break;
        }
        default:
            return;
    }

    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

InputManager::InputManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_ShouldQuit(false), m_SimulateMouseWithTouches(true)
{
    for (float& value : m_MouseDelta)
        value = 0.0f;
    m_MousePosition[0] = m_MousePosition[1] = 0.0f;
    for (auto& row : m_Joysticks)
        for (float& value : row)
            value = 0.0f;
    MakeDefaultAxes();
}

void InputManager::InitializeClass()
{
    BuildKeyNames();
}

void InputManager::CleanupClass()
{
    FreeKeyNames();
}

void InputManager::CheckConsistency()
{
    ResetInput();
}

void InputManager::ResetToDefaults()
{
    // MakeDefaultAxes only appends, so without this the defaults would be added after the existing
    // axes.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    m_Axes.push_back(MakeKeyAxis("Horizontal", "right", "left", "d", "a"));
    m_Axes.push_back(MakeKeyAxis("Vertical", "up", "down", "w", "s"));
    m_Axes.push_back(MakeButtonAxis("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(MakeButtonAxis("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(MakeButtonAxis("Fire3", "left shift", "mouse 2"));
    m_Axes.push_back(MakeButtonAxis("Jump", "space", nullptr));
    m_Axes.push_back(MakeMouseAxis("Mouse X", 0));
    m_Axes.push_back(MakeMouseAxis("Mouse Y", 1));
    m_Axes.push_back(MakeMouseAxis("Mouse ScrollWheel", 2));
    // Names are repeated on purpose of the lookup: GetAxis takes the strongest axis of a name, so
    // keys and stick both drive "Horizontal".
    m_Axes.push_back(MakeJoystickAxis("Horizontal", 0));
    InputAxis vertical = MakeJoystickAxis("Vertical", 1);
    vertical.invert = true;
    m_Axes.push_back(vertical);
    m_Axes.push_back(MakeButtonAxis("Fire1", "joystick button 0", nullptr));
    m_Axes.push_back(MakeButtonAxis("Fire2", "joystick button 1", nullptr));
    m_Axes.push_back(MakeButtonAxis("Fire3", "joystick button 2", nullptr));
    m_Axes.push_back(MakeButtonAxis("Jump", "joystick button 3", nullptr));
    AppendSubmitCancelAxes();
}

void InputManager::AppendSubmitCancelAxes()
{
    m_Axes.push_back(MakeButtonAxis("Submit", "return", "joystick button 0"));
    m_Axes.push_back(MakeButtonAxis("Submit", "enter", "space"));
    m_Axes.push_back(MakeButtonAxis("Cancel", "escape", "joystick button 1"));
}

void InputManager::ProcessInput()
{
    // Row 0 is rebuilt from the other rows on each call, so a value written to it directly does
    // not last. For each axis the strongest deflection wins with its sign: 0.3 and -0.8 give -0.8.
    // This has to precede the axis updates, which may read row 0.
    float* combined = m_Joysticks[0];
    for (int i = 0; i < kJoystickAxisCount; ++i)
        combined[i] = 0.0f;
    for (int row = 1; row < kJoystickRowCount; ++row)
        for (int i = 0; i < kJoystickAxisCount; ++i)
            if (std::fabs(m_Joysticks[row][i]) > std::fabs(combined[i]))
                combined[i] = m_Joysticks[row][i];

    const float dt = GetTimeManager().GetDeltaTime();
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, dt);
}

void InputManager::InputEndFrame()
{
    // Only the edges and the mouse movement last one frame; m_KeyState stays, so held keys remain
    // held.
    m_KeyDown.reset();
    m_KeyUp.reset();
    for (float& value : m_MouseDelta)
        value = 0.0f;
}

void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    // Held keys are dropped without a key-up edge. A release reported later raises none either, as
    // the key already counts as up.
    m_KeyState.reset();
    m_KeyDown.reset();
    m_KeyUp.reset();
    for (auto& row : m_Joysticks)
        for (float& value : row)
            value = 0.0f;
    for (float& value : m_MouseDelta)
        value = 0.0f;
}

void InputManager::SetKeyState(int keyCode, bool down)
{
    if (!ValidKeyCode(keyCode))
        return;
    if (down)
    {
        // Only a change from up to down sets the edge, so repeated reports of a held key do not
        // count as new presses.
        if (!m_KeyState[keyCode])
            m_KeyDown[keyCode] = true;
        m_KeyState[keyCode] = true;
    }
    else
    {
        if (m_KeyState[keyCode])
            m_KeyUp[keyCode] = true;
        m_KeyState[keyCode] = false;
    }
}

bool InputManager::GetKey(int keyCode) const
{
    // The down edge counts as held, so a key pressed and released within one frame is still seen
    // by the axes; IsKeyStateSet gives the plain state instead.
    return ValidKeyCode(keyCode) && (m_KeyState[keyCode] || m_KeyDown[keyCode]);
}

bool InputManager::GetKeyDown(int keyCode) const
{
    return ValidKeyCode(keyCode) && m_KeyDown[keyCode];
}

bool InputManager::GetKeyUp(int keyCode) const
{
    return ValidKeyCode(keyCode) && m_KeyUp[keyCode];
}

bool InputManager::IsKeyStateSet(int keyCode) const
{
    return ValidKeyCode(keyCode) && m_KeyState[keyCode];
}

float InputManager::GetJoystickPosition(int row, int axis) const
{
    // Axes can carry any row or index, so values out of range read as 0 instead of reaching past
    // the array.
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_Joysticks[row][axis];
}

void InputManager::SetJoystickPosition(int row, int axis, float value)
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_Joysticks[row][axis] = value;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    return FindAxisValue(m_Axes, name, [](const InputAxis& axis) { return axis.GetValueRaw(); });
}

float InputManager::GetAxis(const std::string& name) const
{
    return FindAxisValue(m_Axes, name, [](const InputAxis& axis) { return axis.GetValue(); });
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(InputManager)

InputManager& GetInputManager()
{
    return static_cast<InputManager&>(GetManagerFromTable(kInputManagerSlot));
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerPtrFromTable(kInputManagerSlot));
}

void InputSetKeyState(int keyCode, bool down)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(keyCode, down);
}

void InputSetJoystickPosition(int row, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(row, axis, value);
}

extern "C" void QuarnSetKeyState(int keyCode, bool pressed)
{
    // Rejects a code out of range before the manager is looked up; SetKeyState checks again for
    // its other callers.
    if (!ValidKeyCode(keyCode))
        return;
    InputSetKeyState(keyCode, pressed);
}

extern "C" void QuarnSetJoystickPosition(int row, int axis, float value)
{
    InputSetJoystickPosition(row, axis, value);
}
