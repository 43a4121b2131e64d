#pragma once
// The native controls of the immediate-mode GUI whose whole behaviour lives
// in the engine (label, button, toggle) and the window declarations that the
// scripting API forwards to the window layer. Each is one call per event from
// the managed GUI code; the same call handles the pointer, the keyboard and
// the repaint event. Main thread only.
#include "core/math/Rect.h"
#include "scripting/ScriptingTypes.h"

class GUIState;
class GUIStyle;
struct GUIContent;

namespace IMGUI
{
// Control-ID hint of the engine's button.
enum { kButtonHint = 2001146706 };

// Draws the content with the style on a repaint event; nothing otherwise. A
// label takes no control ID.
void DoLabel(GUIState& state, const Rectf& position, const GUIContent& content, const GUIStyle& style);

// A push button with its own control ID: true on the event that completes a
// click (a release inside after a press inside, or the space key while it has
// keyboard focus); the click also sets the state's changed flag.
bool DoButton(GUIState& state, const Rectf& position, const GUIContent& content, const GUIStyle& style);

// The button logic with the given control ID: a completed click answers the
// inverted value (and sets changed), everything else the value itself. The
// repaint draws the style "on" while the value is set.
bool DoToggle(GUIState& state, const Rectf& position, int controlID, bool value, const GUIContent& content,
              const GUIStyle& style);

// Declares the window with the ID for this event (created on first use) and
// answers its rectangle. function, style and skin are the managed window
// function, style and skin; the window holds strong references to them until
// the window step after this event. Called from inside a window function it
// reports an error and answers (0, 0, 0, 0). A modal declaration while
// another window is the modal one reports an error and answers the given
// rectangle.
Rectf DoWindow(GUIState& state, int windowID, const Rectf& clientRect, ScriptingObjectPtr function,
               const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRectOnLayout,
               bool isModal = false);

// The stored rectangle of the window with the ID (ordinary windows first,
// then the modal one); (0, 0, 0, 0) when there is none.
Rectf GetWindowRect(GUIState& state, int windowID);

// When the window exists and its rectangle differs in any component, the
// rectangle becomes its own and the window keeps it at its next declaration;
// otherwise nothing.
void MoveWindow(GUIState& state, int windowID, const Rectf& rect);
} // namespace IMGUI
