#pragma once
#include "scene/GlobalGameManager.h"
#include "serialize/ObjectTransfers.h"
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

// Key codes: 0..569. Codes 323..329 are the mouse buttons 0..6; 330..569 the
// joystick buttons, 330 + 20 * joystick + button.
enum
{
    kKeyCodeCount = 570,
    kMouseButton0KeyCode = 323,
    kJoystickRowCount = 12,
    kJoystickAxisCount = 20,
};

// The key name of a code ("" for a code without a name) and the code of a
// name (exact, case-sensitive; 0 for an unknown name).
std::string KeyCodeToString(int keyCode);
int StringToKeyCode(const std::string& name);

// 1 / x when x > 0.00001, else 1.
float SafeReciprocal(float x);

// One virtual input axis that scripts query by name: driven by keys, mouse
// movement or a joystick axis.
class InputManager;

class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const std::string& name) { SetName(name); }
    virtual ~InputAxis() = default;

    // Advances the axis by one frame of dt seconds over the manager's keys,
    // mouse and joysticks.
    virtual void Update(const InputManager& input, float dt);

    void SetName(const std::string& name);
    const std::string& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return m_NameHash; }

    float GetValue() const { return m_Value; }
    // The raw value for key axes, the value for every other kind.
    float GetValueRaw() const { return m_Type == kKeyOrButton ? m_RawValue : m_Value; }
    void ResetValue() { m_Value = m_RawValue = 0.0f; }
    // Moves the value towards 0 by gravity * dt without crossing it.
    void ApplyGravity(float dt);

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t m_Type = kKeyOrButton;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    std::string m_Name;
    uint32_t m_NameHash = 0;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
};

// The project-wide input state: the virtual axes, the held state of every
// key code with its down and up edges of this frame, the mouse, the joystick
// positions and the request to quit. Manager-table slot 1. Main thread only.
class InputManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(InputManager, GlobalGameManager)
public:
    enum { kTransferVersion = 2 };
    typedef std::bitset<kKeyCodeCount> KeyBits;

    InputManager(MemLabelIdentifier label, ObjectCreationMode mode);

    // Fill and free the two key-name maps.
    static void InitializeClass();
    static void CleanupClass();

    // After loading: ResetInput.
    void CheckConsistency() override;
    // The axes become the default list again; the composition string is cleared.
    void ResetToDefaults() override;

    // Start of frame: joystick row 0 takes the largest-magnitude value of the
    // joysticks per axis, then every axis updates with the frame delta time.
    void ProcessInput();
    // Clears the key edges and the mouse delta.
    void InputEndFrame();
    // Zeroes the axes, the key bits, the joysticks and the mouse delta; the
    // mouse position stays.
    void ResetInput();

    // Down: sets the down edge when the key was up; up: sets the up edge when
    // it was down. Codes outside 0..569 are ignored.
    void SetKeyState(int keyCode, bool down);
    // Held: state bit or down edge. Codes outside 0..569 answer false.
    bool GetKey(int keyCode) const;
    bool GetKeyDown(int keyCode) const;
    bool GetKeyUp(int keyCode) const;
    bool IsKeyStateSet(int keyCode) const;

    // 0 when the row is not in 0..11 or the axis not in 0..19; writes outside are ignored.
    float GetJoystickPosition(int row, int axis) const;
    void SetJoystickPosition(int row, int axis, float value);

    // The largest-magnitude raw value of the axes with the name (the first
    // wins a tie); 0 when none has it.
    float GetAxisRaw(const std::string& name) const;
    // The same rule over the axes' values.
    float GetAxis(const std::string& name) const;

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    // Mouse movement of this frame: x, y, z, wheel.
    float GetMouseDelta(int index) const { return m_MouseDelta[index]; }
    void SetMouseDelta(int index, float value) { m_MouseDelta[index] = value; }
    float GetMousePositionX() const { return m_MousePosition[0]; }
    float GetMousePositionY() const { return m_MousePosition[1]; }
    void SetMousePosition(float x, float y) { m_MousePosition[0] = x; m_MousePosition[1] = y; }

    // The text an input method is composing (UTF-8), not yet committed.
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }

    bool GetShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

private:
    void MakeDefaultAxes();
    // The three axes that stored data of version 1 lacks.
    void AppendSubmitCancelAxes();

    std::vector<InputAxis> m_Axes;
    KeyBits m_KeyState;
    KeyBits m_KeyDown;
    KeyBits m_KeyUp;
    float m_MouseDelta[4];
    float m_MousePosition[2];
    float m_Joysticks[kJoystickRowCount][kJoystickAxisCount];
    std::string m_CompositionString;
    bool m_ShouldQuit;
    bool m_SimulateMouseWithTouches;
};

// Slot 1 of the manager table (no null check) and the checked form.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// Module forms for the shell: fetch the manager and forward (nothing without one).
void InputSetKeyState(int keyCode, bool down);
void InputSetJoystickPosition(int row, int axis, float value);

// C entry points for native plug-ins and the shell. A key code outside
// 0..569 is ignored.
extern "C" void QuarnSetKeyState(int keyCode, bool pressed);
extern "C" void QuarnSetJoystickPosition(int row, int axis, float value);

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // Buttons are stored by key name; a read converts the names back.
    std::string name = m_Name;
    std::string negative = KeyCodeToString(negativeButton), positive = KeyCodeToString(positiveButton);
    std::string altNegative = KeyCodeToString(altNegativeButton), altPositive = KeyCodeToString(altPositiveButton);
    transfer.Transfer(name, "m_Name", 0);
    transfer.Transfer(descriptiveName, "descriptiveName", 0);
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName", 0);
    transfer.Transfer(negative, "negativeButton", 2048);
    transfer.Transfer(positive, "positiveButton", 2048);
    transfer.Transfer(altNegative, "altNegativeButton", 2048);
    transfer.Transfer(altPositive, "altPositiveButton", 2048);
    if (transfer.IsReading())
    {
        SetName(name);
        negativeButton = StringToKeyCode(negative);
        positiveButton = StringToKeyCode(positive);
        altNegativeButton = StringToKeyCode(altNegative);
        altPositiveButton = StringToKeyCode(altPositive);
    }
    transfer.Transfer(gravity, "gravity", 0);
    transfer.Transfer(dead, "dead", 0);
    transfer.Transfer(sensitivity, "sensitivity", 2048);
    transfer.Transfer(snap, "snap", 0);
    transfer.Transfer(invert, "invert", 0);
    transfer.Align();
    transfer.Transfer(m_Type, "type", 2048);
    transfer.Transfer(axis, "axis", 0);
    transfer.Transfer(joyNum, "joyNum", 0);
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_Axes, "m_Axes", 2048);
    if (transfer.IsReading() && transfer.IsOldVersion(1))
        AppendSubmitCancelAxes();
}
