#pragma once
// The text field of the immediate-mode GUI on a touch device: the field edits
// nothing with keys; a press on it opens the platform's on-screen keyboard,
// and while the keyboard is up the field shows the keyboard's text and keeps
// it when the keyboard reports done. GUI::DoTextField is declared with the
// GUI class; this header holds the per-field state object.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/gui/TouchScreenKeyboard.h"

namespace QuarnEngine
{
// One per text-field control ID, kept as the control's GUI state object:
// the keyboard opened for this field, none while it is closed.
struct TextFieldState : mrt::Object
{
    TouchScreenKeyboard* keyboardOnScreen;

    void Constructor();
};
} // namespace QuarnEngine
