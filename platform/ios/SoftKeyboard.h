#pragma once
#include "platform/ios/PeripheralView.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ios
{
// Keyboard notifications (object: none). Their user info holds the
// keyboard's end frame in window coordinates under kKeyboardFrameEndUserInfoKey.
extern const char* const kKeyboardDidShowNotification;
extern const char* const kKeyboardWillHideNotification;
extern const char* const kKeyboardDidChangeFrameNotification;
extern const char* const kKeyboardFrameEndUserInfoKey;

// Keyboard types as the platform numbers them.
enum KeyboardTypeCode
{
    kKeyboardTypeDefault = 0, kKeyboardTypeASCIICapable = 1, kKeyboardTypeNumbersAndPunctuation = 2,
    kKeyboardTypeURL = 3, kKeyboardTypeNumberPad = 4, kKeyboardTypePhonePad = 5, kKeyboardTypeNamePhonePad = 6,
    kKeyboardTypeEmailAddress = 7,
};
enum { kAutocorrectionDefault = 0, kAutocorrectionNo = 1 };
enum { kKeyboardAppearanceDefault = 0, kKeyboardAppearanceAlert = 1 };
enum { kReturnKeyDefault = 0, kReturnKeyDone = 9 };
enum { kBarButtonSystemItemDone = 0, kBarButtonSystemItemCancel = 1, kBarButtonCustomView = -1 };

class TextInput;

// Receives what the user does to a text input.
class TextInputDelegate
{
public:
    virtual ~TextInputDelegate() = default;
    // Return pressed in a single-line field; the answer says whether the
    // field processes the return.
    virtual bool TextFieldShouldReturn(TextInput&) { return true; }
};

class Toolbar;

// A single-line text field or a multi-line text view with its text traits.
// Making it first responder brings the keyboard up; the keyboard reports
// through the notifications above.
class TextInput : public PeripheralView
{
public:
    enum class Kind { Field, View };
    TextInput(Kind kind, const Rect2D& frame);
    ~TextInput() override;

    Kind GetKind() const { return m_Kind; }

    std::string text, placeholder;
    int64_t keyboardType = kKeyboardTypeDefault;
    int64_t autocorrectionType = kAutocorrectionDefault;
    int64_t keyboardAppearance = kKeyboardAppearanceDefault;
    int64_t returnKeyType = kReturnKeyDefault;
    bool secureTextEntry = false;
    double fontSize = 17.0;
    int64_t borderStyle = 0;
    int64_t clearButtonMode = 0;
    TextInputDelegate* delegate = nullptr;
    Toolbar* inputAccessoryView = nullptr;

    bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const;

    // Selects the whole text; the next InsertText replaces it.
    void SelectAll() { m_AllSelected = true; ++m_SelectAllCount; }
    void InsertText(const std::string& inserted);
    int SelectAllCount() const { return m_SelectAllCount; }

private:
    Kind m_Kind;
    bool m_AllSelected = false;
    int m_SelectAllCount = 0;
};

struct ToolbarItem
{
    int systemItem = kBarButtonCustomView;
    TextInput* customView = nullptr;
    std::function<void()> action;
};

class Toolbar : public PeripheralView
{
public:
    explicit Toolbar(const Rect2D& frame);
    ~Toolbar() override;

    void SetItems(std::vector<ToolbarItem> items) { m_Items = std::move(items); }
    const std::vector<ToolbarItem>& Items() const { return m_Items; }
    // Runs the action of the first item with that system item; false when
    // there is none.
    bool Press(int systemItem);

private:
    std::vector<ToolbarItem> m_Items;
};

// The system keyboard: which input is first responder and where the keyboard
// is. It comes up (did-show, posted on the next run-loop turn) when an input
// becomes first responder and goes down (will-hide, at once) when the input
// resigns. Process-wide; notifications go to the running host's centre.
class SoftKeyboard
{
public:
    static SoftKeyboard& Shared();

    TextInput* FirstResponder() const { return m_FirstResponder; }
    bool IsVisible() const { return m_Visible; }
    // The keyboard's frame in window coordinates: the main screen's width,
    // the keyboard height, at the bottom of the screen.
    Rect2D Frame() const;
    void SetHeight(double height) { m_Height = height; }
    // A key of a hardware keyboard (Inject::KeyboardHardwareKey).
    bool HardwareKey(const std::string& key, bool pressed);

    // Toolbars the user can press: on screen and not hidden, or the input
    // accessory of the first responder.
    Toolbar* VisibleToolbar() const;

    void Reset();

private:
    friend class TextInput;
    friend class Toolbar;
    void MakeFirstResponder(TextInput* input);
    void Resign(TextInput* input);

    TextInput* m_FirstResponder = nullptr;
    bool m_Visible = false;
    uint64_t m_ShowSerial = 0;
    double m_Height = 216.0;
    bool m_ShiftHeld = false;
    std::vector<std::string> m_TakenKeys;  // pressed keys the first responder took
    std::vector<Toolbar*> m_Toolbars;
};

namespace Inject
{
// The user types into the first responder (appends). False without one.
bool KeyboardTypeText(const std::string& text);
// The return key: asks the field's delegate, or inserts a line break in a
// text view. False without a first responder.
bool KeyboardPressReturn();
// A button of the visible toolbar, by system item (Done 0, Cancel 1).
bool KeyboardPressToolbarItem(int systemItem);
// A key of a hardware keyboard, by its key name, while an input is first
// responder: the input takes it, as the platform's text inputs take the keys
// of an attached keyboard. A printable character (a one-character name,
// upper case while a shift key is held) or "space" is typed, "return" or
// "enter" presses return, "backspace" deletes the last character; every
// other key is taken and does nothing. The release of a key whose press was
// taken is taken too, even after the input let the keyboard go. False
// otherwise: the key is the engine's.
bool KeyboardHardwareKey(const std::string& key, bool pressed);
// The system moves the keyboard (end frame in window coordinates).
void KeyboardChangeFrame(const Rect2D& endFrame);
// The system takes the keyboard down without a resign (e.g. a hardware
// keyboard was attached).
void KeyboardHideBySystem();
}
}
