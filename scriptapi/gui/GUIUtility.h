#pragma once
// QuarnEngine.GUIUtility: control IDs, hot and keyboard control, the per-control
// state objects and the frame of a GUI pass (BeginGUI / EndGUI /
// EndGUIFromException, called by the engine by name around a script's GUI
// callback). Everything but the pass's skin mode and owner lives in the
// native GUI state and is reached through the internal calls below.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/Vector2.h"
#include <cstdint>

namespace QuarnEngine
{
struct GUISkin;

// How a control takes part in keyboard focus when it gets its control ID:
// Native is what the engine's own buttons, toggles and sliders use, Keyboard
// marks a control that can take keyboard focus (text fields), Passive never
// takes it (boxes, groups, scroll views, scrollbars).
enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
};

// Raised by GUI code to leave the GUI pass at once; EndGUIFromException
// swallows it (also as the inner exception of another one).
struct GUIExitException : mrt::Exception
{
    void Constructor();
};

struct GUIUtilityStatics
{
    int32_t skinMode;          // default-skin mode of the running pass
    int32_t ownerID;           // instance ID of the behaviour whose GUI runs
    Vector2 screenPointOffset; // (0, 0); nothing on this platform moves it
    bool hasKeyboardFocus;     // false; nothing on this platform sets it
};

struct GUIUtility : mrt::Object
{
    static GUIUtilityStatics* Statics();
    static void StaticConstructor();

    // Control IDs (the native GUI state hands them out).
    static int32_t GetControlID(int32_t hint, FocusType focus);
    static int32_t GetControlID(FocusType focus);
    static int32_t GetControlID(int32_t hint, FocusType focus, Rect position);
    static int32_t Internal_GetNextControlID2(int32_t hint, FocusType focus, Rect rect);

    // The control that owns the pointer (0 = none) and the keyboard control.
    static int32_t get_hotControl();
    static void set_hotControl(int32_t value);
    static int32_t Internal_GetHotControl();
    static void Internal_SetHotControl(int32_t value);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t value);
    static void set_mouseUsed(bool value);

    // The state object of the type for the control ID, made with the type's
    // parameterless constructor on first request and kept across frames.
    static mrt::Object* GetStateObject(mrt::SystemType* t, int32_t controlID);
    // The same typed: an object of another class under the ID raises
    // InvalidCastException.
    template<class T>
    static T* GetStateObject(int32_t controlID)
    {
        return static_cast<T*>(mrt::CastClass(GetStateObject(mrt::ClassGetTypeObject(mrt::GetClass<T>()), controlID),
                                              mrt::GetClass<T>()));
    }

    // Raises System.ArgumentException outside a GUI callback (GUI depth <= 0).
    static void CheckOnGUI();
    static int32_t Internal_GetGUIDepth();

    // The engine's built-in skin for the pass's skin mode.
    static GUISkin* GetDefaultSkin();
    static GUISkin* Internal_GetDefaultSkin(int32_t skinMode);
    static void Internal_ExitGUI();

    // The frame of a GUI pass, called by the engine by name.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(mrt::Exception* exception);
};
} // namespace QuarnEngine

#define QUARN_GUIUTILITY_INTERNAL_CALLS(X)                                                                             \
    X(GUIUtility_GetControlID, "QuarnEngine.GUIUtility::GetControlID(System.Int32,QuarnEngine.FocusType)")            \
    X(GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2,                                                             \
      "QuarnEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,QuarnEngine.FocusType,"          \
      "QuarnEngine.Rect&)")                                                                                            \
    X(GUIUtility_Internal_GetHotControl, "QuarnEngine.GUIUtility::Internal_GetHotControl()")                          \
    X(GUIUtility_Internal_SetHotControl, "QuarnEngine.GUIUtility::Internal_SetHotControl(System.Int32)")              \
    X(GUIUtility_get_keyboardControl, "QuarnEngine.GUIUtility::get_keyboardControl()")                                \
    X(GUIUtility_set_keyboardControl, "QuarnEngine.GUIUtility::set_keyboardControl(System.Int32)")                    \
    X(GUIUtility_Internal_GetDefaultSkin, "QuarnEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)")            \
    X(GUIUtility_Internal_ExitGUI, "QuarnEngine.GUIUtility::Internal_ExitGUI()")                                      \
    X(GUIUtility_Internal_GetGUIDepth, "QuarnEngine.GUIUtility::Internal_GetGUIDepth()")                              \
    X(GUIUtility_set_mouseUsed, "QuarnEngine.GUIUtility::set_mouseUsed(System.Boolean)")

// The window-rectangle calls of GUILayoutUtility (its managed class lives
// with the layout code; these natives sit beside the other GUI state calls).
#define QUARN_GUILAYOUTUTILITY_WINDOW_INTERNAL_CALLS(X)                                                                \
    X(GUILayoutUtility_Internal_GetWindowRect, "QuarnEngine.GUILayoutUtility::Internal_GetWindowRect(System.Int32)")  \
    X(GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow,                                                              \
      "QuarnEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,QuarnEngine.Rect&)")

namespace icall
{
int32_t GUIUtility_GetControlID(int32_t hint, QuarnEngine::FocusType focus);
int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, QuarnEngine::FocusType focus,
                                                            QuarnEngine::Rect* rect);
int32_t GUIUtility_Internal_GetHotControl();
void GUIUtility_Internal_SetHotControl(int32_t value);
int32_t GUIUtility_get_keyboardControl();
void GUIUtility_set_keyboardControl(int32_t value);
QuarnEngine::GUISkin* GUIUtility_Internal_GetDefaultSkin(int32_t skinMode);
void GUIUtility_Internal_ExitGUI();
int32_t GUIUtility_Internal_GetGUIDepth();
void GUIUtility_set_mouseUsed(int32_t value);

// The stored rectangle of the window with the ID (ordinary windows first, then
// the modal one); (0, 0, 0, 0) when there is none.
QuarnEngine::Rect GUILayoutUtility_Internal_GetWindowRect(int32_t windowID);
// Stores the rectangle and marks the window moved when it exists and its
// rectangle differs; otherwise nothing.
void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, QuarnEngine::Rect* rect);
} // namespace icall

QUARN_GUIUTILITY_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)
QUARN_GUILAYOUTUTILITY_WINDOW_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the two lists above.
void RegisterGUIUtilityInternalCalls();
