#pragma once
// QuarnEngine.GUI: the immediate-mode controls scripts call from their GUI
// callback. The managed side keeps only the current skin, the control-ID hints,
// the timing of repeating scroll steps and the open scroll views; colours, the
// changed flag, control IDs and drawing live in the native GUI state.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/gui/GUIUtility.h"
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/Vector2.h"
#include <cstdint>

namespace QuarnEngine
{
struct GUISkin;
struct GUIStyle;
struct GUIContent;

// The state of one scroll view, kept across frames as the state object of the
// scroll view's control ID.
struct GUIScrollState : mrt::Object
{
    Rect position;
    Rect visibleRect;
    Rect viewRect;
    Vector2 scrollPosition;
    bool apply;
};

struct GUIStatics
{
    float scrollStepSize;
    int32_t hotTextField;
    int32_t boxHint;
    int32_t repeatButtonHint;
    int32_t toggleHint;
    int32_t spareHint;
    int32_t sliderHint;
    int32_t groupHint;
    int32_t scrollViewHint;
    mrt::corlib::Stack* scrollViewStates;
    mrt::corlib::DateTime nextScrollStepTime;
    int32_t scrollRepeatControl;
    GUISkin* currentSkin;
    int32_t scrollTroughSide;
};

struct GUI : mrt::Object
{
    // The function of a window: called with the window's ID.
    struct WindowFunction : mrt::MulticastDelegate
    {
        void Invoke(int32_t id);
    };

    static GUIStatics* Statics();
    static void StaticConstructor();

    // The current skin; the getter checks for a GUI callback.
    static GUISkin* get_skin();
    static void set_skin(GUISkin* value);

    // Colours and flags of the native GUI state.
    static Color get_color();
    static void set_color(Color value);
    static void INTERNAL_get_color(Color& value);
    static void INTERNAL_set_color(Color& value);
    static void set_contentColor(Color value);
    static void INTERNAL_set_contentColor(Color& value);
    static void set_changed(bool value);
    static bool get_usePageScrollbars();
    static void InternalRepaintEditorWindow();

    // Timing of repeated scroll steps.
    static mrt::corlib::DateTime get_nextScrollStepTime();
    static void set_nextScrollStepTime(mrt::corlib::DateTime value);
    static int32_t get_scrollTroughSide();
    static void set_scrollTroughSide(int32_t value);

    // Fixed-rectangle controls.
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static void Label(Rect position, mrt::String* text, GUIStyle* style);
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void DoLabel(Rect position, GUIContent* content, void* style);
    static void INTERNAL_CALL_DoLabel(Rect& position, GUIContent* content, void* style);
    static bool Button(Rect position, mrt::String* text);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool DoButton(Rect position, GUIContent* content, void* style);
    static bool INTERNAL_CALL_DoButton(Rect& position, GUIContent* content, void* style);
    static bool DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, FocusType focusType);
    static bool Toggle(Rect position, bool value, GUIContent* content, GUIStyle* style);
    static bool DoToggle(Rect position, int32_t id, bool value, GUIContent* content, void* style);
    static bool INTERNAL_CALL_DoToggle(Rect& position, int32_t id, bool value, GUIContent* content, void* style);

    // Sliders and scrollbars (GUISlider.cpp).
    static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle* slider,
                                  GUIStyle* thumb);
    static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider,
                        GUIStyle* thumb, bool horiz, int32_t id);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                     GUIStyle* style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                   GUIStyle* style);
    static float Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider,
                          GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton, bool horiz);
    static bool ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style);

    // Clipping groups and scroll views (GUIScrollView.cpp).
    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style);
    static void EndGroup();
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar,
                                   GUIStyle* background);
    static void EndScrollView(bool handleScrollWheel);

    // Windows.
    static Rect Window(int32_t id, Rect clientRect, WindowFunction* func, GUIContent* text, GUIStyle* style);
    static Rect DoWindow(int32_t id, Rect clientRect, WindowFunction* func, GUIContent* title, GUIStyle* style,
                         GUISkin* skin, bool forceRectOnLayout);
    static Rect INTERNAL_CALL_DoWindow(int32_t id, Rect& clientRect, WindowFunction* func, GUIContent* title,
                                       GUIStyle* style, GUISkin* skin, bool forceRectOnLayout);
    // Called by the window core for each window during each GUI event.
    static void CallWindowDelegate(WindowFunction* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);

    // The text field (GUITextField.cpp): a press inside opens the on-screen
    // keyboard for the field; each repaint shows the keyboard's text, cut to
    // maxLength (-1: no limit), keeps it in content.text and sets changed
    // when the keyboard is done. With a secure text the field draws
    // maskChar for every character.
    static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                            GUIStyle* style, mrt::String* secureText, char16_t maskChar);
};
} // namespace QuarnEngine

#define QUARN_GUI_INTERNAL_CALLS(X)                                                                                    \
    X(GUI_INTERNAL_get_color, "QuarnEngine.GUI::INTERNAL_get_color(QuarnEngine.Color&)")                              \
    X(GUI_INTERNAL_set_color, "QuarnEngine.GUI::INTERNAL_set_color(QuarnEngine.Color&)")                              \
    X(GUI_INTERNAL_set_contentColor, "QuarnEngine.GUI::INTERNAL_set_contentColor(QuarnEngine.Color&)")                \
    X(GUI_set_changed, "QuarnEngine.GUI::set_changed(System.Boolean)")                                                \
    X(GUI_INTERNAL_CALL_DoLabel,                                                                                       \
      "QuarnEngine.GUI::INTERNAL_CALL_DoLabel(QuarnEngine.Rect&,QuarnEngine.GUIContent,System.IntPtr)")               \
    X(GUI_INTERNAL_CALL_DoButton,                                                                                      \
      "QuarnEngine.GUI::INTERNAL_CALL_DoButton(QuarnEngine.Rect&,QuarnEngine.GUIContent,System.IntPtr)")              \
    X(GUI_INTERNAL_CALL_DoToggle, "QuarnEngine.GUI::INTERNAL_CALL_DoToggle(QuarnEngine.Rect&,System.Int32,"           \
                                  "System.Boolean,QuarnEngine.GUIContent,System.IntPtr)")                             \
    X(GUI_get_usePageScrollbars, "QuarnEngine.GUI::get_usePageScrollbars()")                                          \
    X(GUI_InternalRepaintEditorWindow, "QuarnEngine.GUI::InternalRepaintEditorWindow()")                              \
    X(GUI_INTERNAL_CALL_DoWindow,                                                                                      \
      "QuarnEngine.GUI::INTERNAL_CALL_DoWindow(System.Int32,QuarnEngine.Rect&,QuarnEngine.GUI/WindowFunction,"        \
      "QuarnEngine.GUIContent,QuarnEngine.GUIStyle,QuarnEngine.GUISkin,System.Boolean)")

namespace icall
{
void GUI_INTERNAL_get_color(QuarnEngine::Color* value);
void GUI_INTERNAL_set_color(QuarnEngine::Color* value);
void GUI_INTERNAL_set_contentColor(QuarnEngine::Color* value);
void GUI_set_changed(int32_t value);
void GUI_INTERNAL_CALL_DoLabel(QuarnEngine::Rect* position, QuarnEngine::GUIContent* content, void* style);
int32_t GUI_INTERNAL_CALL_DoButton(QuarnEngine::Rect* position, QuarnEngine::GUIContent* content, void* style);
int32_t GUI_INTERNAL_CALL_DoToggle(QuarnEngine::Rect* position, int32_t id, int32_t value,
                                   QuarnEngine::GUIContent* content, void* style);
int32_t GUI_get_usePageScrollbars();
void GUI_InternalRepaintEditorWindow();
QuarnEngine::Rect GUI_INTERNAL_CALL_DoWindow(int32_t id, QuarnEngine::Rect* clientRect,
                                             QuarnEngine::GUI::WindowFunction* func, QuarnEngine::GUIContent* title,
                                             QuarnEngine::GUIStyle* style, QuarnEngine::GUISkin* skin,
                                             int32_t forceRectOnLayout);
} // namespace icall

QUARN_GUI_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list above.
void RegisterGUIInternalCalls();
