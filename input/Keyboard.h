#pragma once
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/SoftKeyboard.h"
#include <cstdint>
#include <string>

namespace ios
{
class Host;
}

// What the engine asks for when it opens the keyboard.
struct KeyboardParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

// The platform's on-screen keyboard for the engine's text input: a
// single-line field in a toolbar with Done and Cancel, or a multi-line text
// view with the toolbar as its accessory. It places its input area just
// above the keyboard and records whether the user finished or cancelled.
// One instance per process. Main thread only.
class KeyboardDelegate : public ios::TextInputDelegate
{
public:
    // Creates the instance when launching finishes; a second call is a
    // programming error and keeps the existing one.
    static void Initialize();
    // The instance, created on first use.
    static KeyboardDelegate* Instance();
    // The instance when it exists, else null.
    static KeyboardDelegate* Existing();
    // Around an interface rotation: the input area is taken down and put back.
    static void StartReorientation();
    static void FinishReorientation();
    // Destroys the instance (process clean-up).
    static void Destroy();

    KeyboardDelegate();
    ~KeyboardDelegate() override;
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void setKeyboardParams(const KeyboardParams& params);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void updateInputHidden();
    void shouldHideInput(bool hide);
    void positionInput(const ios::Rect2D& keyboardRect, float x, float y);
    ios::Rect2D queryArea() const;
    std::string getText() const;
    void setText(const std::string& text);
    void setTextWorkaround(ios::TextInput& input, const std::string& text);

    bool active() const { return m_Active; }
    bool done() const { return m_Done; }
    bool canceled() const { return m_Canceled; }
    bool rotating() const { return m_Rotating; }
    bool inputHidden() const { return m_InputHidden; }
    bool multiline() const { return m_Multiline; }

    // Toolbar actions and the field's return key.
    void textInputDone();
    void textInputCancel();
    bool textFieldShouldReturn(ios::TextInput& field);
    bool TextFieldShouldReturn(ios::TextInput& field) override { return textFieldShouldReturn(field); }

    // Keyboard notifications.
    void keyboardDidShow(const ios::Notification& notification);
    void keyboardWillHide(const ios::Notification& notification);
    void keyboardDidChangeFrame(const ios::Notification& notification);

    ios::TextInput& textView() { return m_TextView; }
    ios::TextInput& textField() { return m_TextField; }
    ios::Toolbar& toolbar() { return m_Toolbar; }
    ios::PeripheralView* editView() const { return m_EditView; }
    ios::TextInput* inputView() const { return m_InputView; }

private:
    bool EndFrameInMainView(const ios::Notification& notification, ios::Rect2D* rect) const;
    void SetInputText(ios::TextInput& input, const std::string& text);

    ios::TextInput m_TextView;
    ios::TextInput m_TextField;
    ios::Toolbar m_Toolbar;
    ios::TextInput* m_InputView = nullptr;
    ios::PeripheralView* m_EditView = nullptr;
    ios::Rect2D m_Area;
    std::string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    ios::Host* m_ObservedHost = nullptr;
};

// The keyboard bridge the engine's on-screen keyboard object calls. Engine
// numbers: keyboard type 0-7 (the platform's types), autocorrection 0 off /
// 1 on, appearance 0 default / 1 alert.
void KeyboardOpen(unsigned keyboardType, unsigned autocorrection, int multiline, int secure, unsigned alert,
                  const char* text, const char* placeholder);
void KeyboardShow();
void KeyboardHide();
void KeyboardSetText(const char* text);
std::string KeyboardGetText();
bool KeyboardIsDone();
void KeyboardSetInputHidden(int flag);

// The stored hide-input request and whether it is still to be applied.
bool KeyboardInputHiddenRequest();
bool KeyboardInputHiddenPending();
// Clears the stored request (process clean-up and tests).
void KeyboardResetInputHiddenRequest();
