#pragma once
#include <string>

// Native side of the scripts' on-screen keyboard object. Creating one opens
// the platform keyboard with its parameters and asks for it to be shown at
// the next repaint (ApplyPendingKeyboardShow), not during the script call.
// Main thread only.
class ScreenKeyboardState
{
public:
    ScreenKeyboardState(const char* text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                        bool alert, const char* placeholder);

    int GetKeyboardType() const { return m_KeyboardType; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }
    bool GetAutocorrection() const { return m_Autocorrection; }
    bool GetMultiline() const { return m_Multiline; }
    bool GetSecure() const { return m_Secure; }
    bool GetAlert() const { return m_Alert; }

private:
    int m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection, m_Multiline, m_Secure, m_Alert;
};

// A null state (a script keyboard without a native side) reads as inactive:
// text "", not done; set-text and set-active are ignored.
std::string ScreenKeyboardGetText(const ScreenKeyboardState* state);
void ScreenKeyboardSetText(ScreenKeyboardState* state, const std::string& text);
void ScreenKeyboardSetActive(ScreenKeyboardState* state, bool active);
bool ScreenKeyboardIsDone(const ScreenKeyboardState* state);
void ScreenKeyboardSetInputHidden(bool hidden);

// Hides the platform keyboard (a level's scene objects start to load).
void HideScreenKeyboard();

// Called by the shell's repaint before the frame: shows the keyboard when a
// keyboard object asked for it since the last call.
void ApplyPendingKeyboardShow();
bool IsKeyboardShowPending();
