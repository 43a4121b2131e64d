#include "input/ScreenKeyboard.h"
#include "input/Keyboard.h"

namespace
{
bool g_KeyboardShowPending = false;
}

ScreenKeyboardState::ScreenKeyboardState(const char* text, int keyboardType, bool autocorrection, bool multiline,
                                         bool secure, bool alert, const char* placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder != nullptr ? placeholder : ""),
      m_Autocorrection(autocorrection), m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    KeyboardOpen(static_cast<unsigned>(keyboardType), autocorrection ? 1u : 0u, multiline ? 1 : 0, secure ? 1 : 0,
                 alert ? 1u : 0u, text, m_Placeholder.c_str());
    g_KeyboardShowPending = true;
}

std::string ScreenKeyboardGetText(const ScreenKeyboardState* state)
{
    return state != nullptr ? KeyboardGetText() : std::string();
}

void ScreenKeyboardSetText(ScreenKeyboardState* state, const std::string& text)
{
    if (state != nullptr)
        KeyboardSetText(text.c_str());
}

void ScreenKeyboardSetActive(ScreenKeyboardState* state, bool active)
{
    if (state == nullptr)
        return;
    if (active)
        KeyboardShow();
    else
        KeyboardHide();
}

bool ScreenKeyboardIsDone(const ScreenKeyboardState* state)
{
    return state != nullptr && KeyboardIsDone();
}

void ScreenKeyboardSetInputHidden(bool hidden)
{
    KeyboardSetInputHidden(hidden ? 1 : 0);
}

void HideScreenKeyboard()
{
    KeyboardHide();
}

void ApplyPendingKeyboardShow()
{
    if (!g_KeyboardShowPending)
        return;
    KeyboardShow();
    g_KeyboardShowPending = false;
}

bool IsKeyboardShowPending()
{
    return g_KeyboardShowPending;
}
