#pragma once
// QuarnEngine.GUILayout: the automatic-layout form of the immediate-mode
// controls. Each control takes layout options instead of a rectangle: on the
// layout event it registers an item, on later events it gets the arranged
// rectangle and runs the fixed-rectangle control of GUI. Groups, free areas,
// spaces and scroll views open and close layout groups.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUILayoutGroup.h"
#include "scriptapi/gui/GUILayoutOption.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/Vector2.h"
#include <cstdint>

namespace QuarnEngine
{
struct GUIStyle;
struct GUIContent;

// QuarnEngine.GUILayoutWindowCall: one GUILayout.Window call; its DoWindow is
// the window function GUI.Window stores, which lays the window's top-level
// group out at the window's rectangle and then runs the script's function.
struct GUILayoutWindowCall : mrt::Object
{
    GUI::WindowFunction* func;
    Rect screenRect;
    GUILayoutOptionArray* options;
    GUIStyle* style;

    // The title is not kept.
    void Constructor(GUI::WindowFunction* inFunc, Rect inScreenRect, GUIContent* title, GUILayoutOptionArray* inOptions,
                     GUIStyle* inStyle);
    void DoWindow(int32_t windowID);
};

struct GUILayout : mrt::Object
{
    // Controls.
    static void Label(mrt::String* text, GUILayoutOptionArray* options);
    static void Label(GUIContent* content, GUILayoutOptionArray* options);
    static void DoLabel(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options);
    static bool Button(mrt::String* text, GUILayoutOptionArray* options);
    static bool Button(GUIContent* content, GUILayoutOptionArray* options);
    static bool DoButton(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options);
    static bool Toggle(bool value, mrt::String* text, GUILayoutOptionArray* options);
    static bool DoToggle(bool value, GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options);
    static mrt::String* TextArea(mrt::String* text, GUILayoutOptionArray* options);
    static mrt::String* DoTextField(mrt::String* text, int32_t maxLength, bool multiline, GUIStyle* style,
                                    GUILayoutOptionArray* options);
    static float HorizontalSlider(float value, float leftValue, float rightValue, GUILayoutOptionArray* options);
    static float DoHorizontalSlider(float value, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb,
                                    GUILayoutOptionArray* options);
    static Rect Window(int32_t id, Rect screenRect, GUI::WindowFunction* func, mrt::String* text,
                       GUILayoutOptionArray* options);
    static Rect DoWindow(int32_t id, Rect screenRect, GUI::WindowFunction* func, GUIContent* content, GUIStyle* style,
                         GUILayoutOptionArray* options);

    // Options.
    static GUILayoutOption* Width(float width);
    static GUILayoutOption* Height(float height);

    // Groups, areas, spaces and scroll views.
    static void BeginHorizontal(GUILayoutOptionArray* options);
    static void BeginHorizontal(GUIStyle* style, GUILayoutOptionArray* options);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options);
    static void EndHorizontal();
    static void BeginVertical(GUILayoutOptionArray* options);
    static void BeginVertical(GUIStyle* style, GUILayoutOptionArray* options);
    static void BeginVertical(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options);
    static void EndVertical();
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style);
    static void EndArea();
    static void Space(float pixels);
    static Vector2 BeginScrollView(Vector2 scrollPosition, GUILayoutOptionArray* options);
    static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle* style);
    static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle* style, GUILayoutOptionArray* options);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background,
                                   GUILayoutOptionArray* options);
    static void EndScrollView();
    static void EndScrollView(bool handleScrollWheel);
};

// Pulls the layout classes into a program (call from the API's registration).
void LinkGUILayoutClasses();

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GUILayoutWindowCall, func) == 16 && offsetof(GUILayoutWindowCall, screenRect) == 24 &&
              offsetof(GUILayoutWindowCall, options) == 40 && offsetof(GUILayoutWindowCall, style) == 48);
#pragma GCC diagnostic pop
} // namespace QuarnEngine
