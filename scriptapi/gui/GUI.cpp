// Natives of the GUI state and control calls of GUI, the managed GUI class
// (skin, colours, labels, buttons, toggles, boxes, repeat buttons, windows)
// and its registration. Sliders are in GUISlider.cpp, groups and scroll views
// in GUIScrollView.cpp.
#include "scriptapi/gui/GUI.h"
#include "gui/GUIEventRecord.h"
#include "gui/GUIContent.h"
#include "gui/GUIState.h"
#include "gui/GUIStyle.h"
#include "gui/IMGUIUtils.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/EngineClock.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUILayout.h"
#include "scriptapi/gui/GUILayoutOption.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include <cstring>
#include <string>

namespace
{
// The native style behind a style pointer; null raises NullReferenceException.
const ::GUIStyle& NativeStyle(void* style)
{
    return *static_cast<const ::GUIStyle*>(CheckNotNullOrRaise(style));
}

// Only the four floats are copied, so the native controls work on their own rectangle and cannot
// change the managed one through this call.
Rectf ToRectf(const QuarnEngine::Rect* r) { return Rectf(r->m_X, r->m_Y, r->m_Width, r->m_Height); }
} // namespace

namespace icall
{
// The colour goes back through the pointer instead of the return value. GUI::get_color passes the
// address of a local, which has to be filled before this call returns.
void GUI_INTERNAL_get_color(QuarnEngine::Color* value)
{
    const ColorRGBAf& c = GetGUIState().color;
    *value = QuarnEngine::Color(c.r, c.g, c.b, c.a);
}

void GUI_INTERNAL_set_color(QuarnEngine::Color* value)
{
    // All four channels are copied by value into the shared GUI state, so a later change to the
    // caller's colour has no effect until it is set again.
    GetGUIState().color = ColorRGBAf(value->r, value->g, value->b, value->a);
}

void GUI_INTERNAL_set_contentColor(QuarnEngine::Color* value)
{
    GetGUIState().contentColor = ColorRGBAf(value->r, value->g, value->b, value->a);
}

// Any non-zero value is stored as 1, so the native flag holds just 0 or 1. An argument of 5, for
// example, is stored as 1.
void GUI_set_changed(int32_t value) { GetGUIState().changed = value != 0 ? 1 : 0; }

void GUI_INTERNAL_CALL_DoLabel(QuarnEngine::Rect* position, QuarnEngine::GUIContent* content, void* style)
{
    // The style is resolved in a statement of its own. C++ leaves the order in which call
    // arguments are evaluated open, and this way a null style raises before the content is
    // converted.
    const ::GUIStyle& native = NativeStyle(style);
    IMGUI::DoLabel(GetGUIState(), ToRectf(position), MonoGUIContentToTempNative(content), native);
}

int32_t GUI_INTERNAL_CALL_DoButton(QuarnEngine::Rect* position, QuarnEngine::GUIContent* content, void* style)
{
    const ::GUIStyle& native = NativeStyle(style);
    // The native bool is turned into the 32-bit form that crosses the internal call boundary.
    // INTERNAL_CALL_DoButton turns it back with a test against zero.
    return ScriptingBool(IMGUI::DoButton(GetGUIState(), ToRectf(position), MonoGUIContentToTempNative(content), native));
}

// Unlike the button native, this one is given its control ID, because GUI::Toggle has already
// requested one. The result is the toggle's value after the current event, not a click flag.
int32_t GUI_INTERNAL_CALL_DoToggle(QuarnEngine::Rect* position, int32_t id, int32_t value,
                                   QuarnEngine::GUIContent* content, void* style)
{
    const ::GUIStyle& native = NativeStyle(style);
    return ScriptingBool(
        IMGUI::DoToggle(GetGUIState(), ToRectf(position), id, value != 0, MonoGUIContentToTempNative(content), native));
}

// The answer is constant, so GUI::get_usePageScrollbars yields true whatever the GUI state holds.
int32_t GUI_get_usePageScrollbars() { return 1; }

// The body is empty: the managed method can be called through its slot, but the call has no
// effect.
void GUI_InternalRepaintEditorWindow() {}

QuarnEngine::Rect GUI_INTERNAL_CALL_DoWindow(int32_t id, QuarnEngine::Rect* clientRect,
                                             QuarnEngine::GUI::WindowFunction* func, QuarnEngine::GUIContent* title,
                                             QuarnEngine::GUIStyle* style, QuarnEngine::GUISkin* skin,
                                             int32_t forceRectOnLayout)
{
    // The function, style and skin are passed on as managed objects, while the title is converted
    // to native content first. The style is therefore not checked by NativeStyle here, as it is
    // for labels, buttons and toggles.
    const Rectf r = IMGUI::DoWindow(GetGUIState(), id, ToRectf(clientRect), reinterpret_cast<ScriptingObjectPtr>(func),
                                    MonoGUIContentToTempNative(title), reinterpret_cast<ScriptingObjectPtr>(style),
                                    reinterpret_cast<ScriptingObjectPtr>(skin), forceRectOnLayout != 0, false);
    // The resulting rectangle is returned by value and clientRect is left as it was, so a caller
    // that wants the window to keep a new position must store the result.
    return QuarnEngine::Rect(r.x, r.y, r.width, r.height);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

namespace
{

// The runtime's string hash of a fixed ASCII name: the control-ID hints are
// made from it.
int32_t StableStringHash(const char* text)
{
    // Each char becomes one UTF-16 unit, so "Box" gives three units. This is a plain widening and
    // not a UTF-8 decode, which is why the names must stay ASCII.
    const std::u16string units(text, text + std::strlen(text));
    return mrt::StringHashCode(units.data(), int32_t(units.size()));
}

// This catches a null style object, while NativeStyle later catches a style object whose native
// pointer is null. Both checks are needed, since reading m_Ptr from a null object would already be
// an invalid access.
void* StylePointer(GUIStyle* style)
{
    if (style == nullptr)
        mrt::RaiseNullReference();
    return style->m_Ptr;
}
} // namespace

// The argument array holds the address of the ID, not the ID itself. That address is a parameter
// of this frame, so it stays valid for the length of the call.
void GUI::WindowFunction::Invoke(int32_t id)
{
    void* args[] = {&id};
    mrt::InvokeDelegate(this, args);
}

// This points at the live static storage of the class and not at a copy, so writes made through it
// are seen by later controls.
GUIStatics* GUI::Statics() { return mrt::StaticFields<GUIStatics>(mrt::GetClass<GUI>()); }

// Sets the statics whose starting value is not zero. The fields left out here,
// scrollRepeatControl, currentSkin and scrollTroughSide, keep the zero or null that static storage
// starts with, so there is no current skin until set_skin has run.
void GUI::StaticConstructor()
{
    GUIStatics* s = static_cast<GUIStatics*>(mrt::GetClass<GUI>()->staticFields);
    s->scrollStepSize = 10.0f;
    s->hotTextField = -1;
    // The hints depend on the exact spelling of these names, including the lower-case first letter
    // of "scrollView". Changing a name changes the hint that is passed when control IDs are
    // requested.
    s->boxHint = StableStringHash("Box");
    s->repeatButtonHint = StableStringHash("RepeatButton");
    s->toggleHint = StableStringHash("Toggle");
    s->spareHint = StableStringHash("Spare");
    s->sliderHint = StableStringHash("Slider");
    s->groupHint = StableStringHash("BeginGroup");
    s->scrollViewHint = StableStringHash("scrollView");
    // Allocation and construction are separate steps. The stack is stored in the statics only
    // after its constructor has run, so other code does not find a half-built one there.
    auto* stack = static_cast<mrt::corlib::Stack*>(mrt::ObjectNew(mrt::GetClass<mrt::corlib::Stack>()));
    if (stack == nullptr)
        mrt::RaiseNullReference();
    stack->Constructor();
    s->scrollViewStates = stack;
    // Starting from the present moment means that no waiting time is pending before the first
    // scroll step.
    s->nextScrollStepTime = EngineClock::get_now();
}

GUISkin* GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    return Statics()->currentSkin;
}

void GUI::set_skin(GUISkin* value)
{
    GUIUtility::CheckOnGUI();
    // The test uses the engine's object conversion, not a plain pointer comparison, so an object
    // that converts to false is replaced by the default skin just as null is. Passing null is thus
    // the way to go back to the default.
    if (!QuarnEngine::Object::op_Implicit(value))
        value = GUIUtility::GetDefaultSkin();
    Statics()->currentSkin = value;
    // Without a built-in skin there is nothing to make current; controls that
    // need the skin raise NullReferenceException.
    if (value != nullptr)
        value->MakeCurrent();
}

Color GUI::get_color()
{
    Color value;
    INTERNAL_get_color(value);
    return value;
}
// The parameter is a by-value copy, which gives the INTERNAL_ form a variable whose address it can
// pass to the native.
void GUI::set_color(Color value) { INTERNAL_set_color(value); }
void GUI::INTERNAL_get_color(Color& value) { QUARN_ICALL(GUI_INTERNAL_get_color)(&value); }
void GUI::INTERNAL_set_color(Color& value) { QUARN_ICALL(GUI_INTERNAL_set_color)(&value); }
void GUI::set_contentColor(Color value) { INTERNAL_set_contentColor(value); }
void GUI::INTERNAL_set_contentColor(Color& value) { QUARN_ICALL(GUI_INTERNAL_set_contentColor)(&value); }
void GUI::set_changed(bool value) { QUARN_ICALL(GUI_set_changed)(ScriptingBool(value)); }
bool GUI::get_usePageScrollbars() { return QUARN_ICALL(GUI_get_usePageScrollbars)() != 0; }
void GUI::InternalRepaintEditorWindow() { QUARN_ICALL(GUI_InternalRepaintEditorWindow)(); }

// These values are static, so one step time and one trough side are shared by all scroll controls
// and not kept per control.
mrt::corlib::DateTime GUI::get_nextScrollStepTime() { return Statics()->nextScrollStepTime; }
void GUI::set_nextScrollStepTime(mrt::corlib::DateTime value) { Statics()->nextScrollStepTime = value; }
int32_t GUI::get_scrollTroughSide() { return Statics()->scrollTroughSide; }
void GUI::set_scrollTroughSide(int32_t value) { Statics()->scrollTroughSide = value; }

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // The ID is requested for each event, although it is used only for drawing. IDs depend on the
    // sequence of requests, so skipping this outside repaint would shift the IDs of the controls
    // that follow.
    const int32_t id = GUIUtility::GetControlID(Statics()->boxHint, FocusType::Passive);
    if (Event::CurrentOrRaise()->get_type() == kGUIRepaint)
    {
        // The style is needed only for drawing, so a null style raises during repaint and passes
        // unnoticed in other events.
        if (style == nullptr)
            mrt::RaiseNullReference();
        style->Draw(position, content, id, false);
    }
}

// Both label forms end in one path: text is wrapped as content, the style object is reduced to its
// native pointer, and the INTERNAL_CALL_ form passes the address of the by-value rectangle to the
// native.
void GUI::Label(Rect position, mrt::String* text, GUIStyle* style) { Label(position, GUIContent::Temp(text), style); }
void GUI::Label(Rect position, GUIContent* content, GUIStyle* style) { DoLabel(position, content, StylePointer(style)); }
void GUI::DoLabel(Rect position, GUIContent* content, void* style) { INTERNAL_CALL_DoLabel(position, content, style); }
void GUI::INTERNAL_CALL_DoLabel(Rect& position, GUIContent* content, void* style)
{
    QUARN_ICALL(GUI_INTERNAL_CALL_DoLabel)(&position, content, style);
}

bool GUI::Button(Rect position, mrt::String* text)
{
    // The skin is read straight from the statics, without the GUI callback check that get_skin
    // makes. It is null if no skin has been set, or if set_skin found no default one.
    GUISkin* skin = Statics()->currentSkin;
    if (skin == nullptr)
        mrt::RaiseNullReference();
    return Button(position, GUIContent::Temp(text), skin->get_button());
}
bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    return DoButton(position, content, StylePointer(style));
}
bool GUI::DoButton(Rect position, GUIContent* content, void* style)
{
    return INTERNAL_CALL_DoButton(position, content, style);
}
bool GUI::INTERNAL_CALL_DoButton(Rect& position, GUIContent* content, void* style)
{
    return QUARN_ICALL(GUI_INTERNAL_CALL_DoButton)(&position, content, style) != 0;
}

// Returns true on each repaint while the button is held with the pointer inside, and once more on
// a release inside. A press, three repaints and a release, all inside, give false, then true four
// times. The hot control carries the held state from one event to the next.
bool GUI::DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, FocusType focusType)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(Statics()->repeatButtonHint, focusType, position);
    Event* current = Event::CurrentOrRaise();
    switch (current->GetTypeForControl(id))
    {
        case kGUIMouseDown:
            // A press makes this control hot and consumes the event but still reports false; the
            // first true comes with the next repaint. A press outside is left unused for other
            // controls.
            if (position.Contains(current->get_mousePosition()))
            {
                GUIUtility::set_hotControl(id);
                current->Use();
            }
            return false;
        case kGUIMouseUp:
            // A release counts only if the press was taken by this control. Otherwise the event is
            // left unused, so that the control that is hot can still handle it.
            if (GUIUtility::get_hotControl() != id)
                return false;
            // The hot control is cleared even when the pointer has left the rectangle. Without
            // this the button would go on reporting true on repaints after the release.
            GUIUtility::set_hotControl(0);
            current->Use();
            return position.Contains(current->get_mousePosition());
        case kGUIRepaint:
            if (style == nullptr)
                mrt::RaiseNullReference();
            style->Draw(position, content, id);
            // Both conditions are needed. Dragging out of the rectangle pauses the repeat while
            // the control stays hot, and dragging back in resumes it without a new press.
            return id == GUIUtility::get_hotControl() && position.Contains(current->get_mousePosition());
        default:
            return false;
    }
}

bool GUI::Toggle(Rect position, bool value, GUIContent* content, GUIStyle* style)
{
    // The ID is requested before the style is checked, so a null style raises only after the ID
    // has been taken.
    const int32_t id = GUIUtility::GetControlID(Statics()->toggleHint, FocusType::Native, position);
    return DoToggle(position, id, value, content, StylePointer(style));
}
bool GUI::DoToggle(Rect position, int32_t id, bool value, GUIContent* content, void* style)
{
    return INTERNAL_CALL_DoToggle(position, id, value, content, style);
}
bool GUI::INTERNAL_CALL_DoToggle(Rect& position, int32_t id, bool value, GUIContent* content, void* style)
{
    return QUARN_ICALL(GUI_INTERNAL_CALL_DoToggle)(&position, id, ScriptingBool(value), content, style) != 0;
}

Rect GUI::Window(int32_t id, Rect clientRect, WindowFunction* func, GUIContent* text, GUIStyle* style)
{
    // The skin current at this moment is passed along with the function, because the contents are
    // drawn through CallWindowDelegate, which is given its skin as an argument. get_skin also
    // makes this call subject to the GUI callback check.
    return DoWindow(id, clientRect, func, text, style, get_skin(), true);
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, WindowFunction* func, GUIContent* title, GUIStyle* style,
                   GUISkin* skin, bool forceRectOnLayout)
{
    return INTERNAL_CALL_DoWindow(id, clientRect, func, title, style, skin, forceRectOnLayout);
}

Rect GUI::INTERNAL_CALL_DoWindow(int32_t id, Rect& clientRect, WindowFunction* func, GUIContent* title,
                                 GUIStyle* style, GUISkin* skin, bool forceRectOnLayout)
{
    return QUARN_ICALL(GUI_INTERNAL_CALL_DoWindow)(id, &clientRect, func, title, style, skin,
                                                   ScriptingBool(forceRectOnLayout));
}

// Runs one window's function inside the layout record of that window. The record is selected
// first, layout groups are opened and resolved only in the layout event, and the window's skin is
// current only while the function runs.
void GUI::CallWindowDelegate(WindowFunction* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    GUILayoutUtility::SelectRecord(id, true);
    GUISkin* saved = get_skin();
    if (Event::CurrentOrRaise()->get_type() == kGUILayout)
    {
        GUILayoutOptionArray* options = nullptr;
        // With forceRect set, the layout is pinned to the given size: a 200 by 150 window gets the
        // two options Width(200) and Height(150). Otherwise options stays null and no size is
        // imposed.
        if (forceRect != 0)
        {
            options = mrt::ArrayNewOf<GUILayoutOption*>(mrt::GetClass<GUILayoutOption>(), 2);
            options->Items()[0] = GUILayout::Width(width);
            options->Items()[1] = GUILayout::Height(height);
        }
        GUILayoutUtility::BeginWindowLayout(id, style, options);
    }
    // The previous skin was saved above, before this line replaces it. A null skin selects the
    // default one.
    set_skin(skin);
    if (func == nullptr)
        mrt::RaiseNullReference();
    func->Invoke(id);
    // The event type is asked for again instead of being remembered, since the window function is
    // script code and may have used the event or made another one current. LayoutAll must come
    // after the function, when its layout entries have been added.
    if (Event::CurrentOrRaise()->get_type() == kGUILayout)
        GUILayoutUtility::LayoutAll();
    // Restoring goes through set_skin and not a plain write to the statics, because the skin must
    // also be made current again through MakeCurrent.
    set_skin(saved);
}

MRT_CLASS(GUIScrollState, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIScrollState")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic);
    c.Field("position", &GUIScrollState::position);
    c.Field("visibleRect", &GUIScrollState::visibleRect);
    c.Field("viewRect", &GUIScrollState::viewRect);
    c.Field("scrollPosition", &GUIScrollState::scrollPosition);
    c.Field("apply", &GUIScrollState::apply);
}

// The slash in the registered name marks a type nested in GUI, which is the form the DoWindow
// signature in the internal call list uses too.
MRT_CLASS(GUI::WindowFunction, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine", "GUI/WindowFunction")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&GUI::WindowFunction::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                                         mrt::kMethodHideBySig);
    // The signature given here has to match that of Invoke: one 32-bit ID and no result.
    mrt::RegisterAsyncInvoke<void(int32_t)>(c);
}

// Registers the whole class in one place, including the slider, scroll view and text field methods
// defined elsewhere. A new static field or method has to be added here as well to be visible to
// the runtime.
MRT_CLASS(GUI, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUI")
{
    c.StaticField("scrollStepSize", &GUIStatics::scrollStepSize, kFieldPrivate);
    c.StaticField("hotTextField", &GUIStatics::hotTextField, kFieldPrivate);
    c.StaticField("boxHint", &GUIStatics::boxHint, kFieldPrivate);
    c.StaticField("repeatButtonHint", &GUIStatics::repeatButtonHint, kFieldPrivate);
    c.StaticField("toggleHint", &GUIStatics::toggleHint, kFieldPrivate);
    c.StaticField("spareHint", &GUIStatics::spareHint, kFieldPrivate);
    c.StaticField("sliderHint", &GUIStatics::sliderHint, kFieldPrivate);
    c.StaticField("groupHint", &GUIStatics::groupHint, kFieldPrivate);
    c.StaticField("scrollViewHint", &GUIStatics::scrollViewHint, kFieldPrivate);
    c.StaticField("scrollViewStates", &GUIStatics::scrollViewStates, kFieldPrivate);
    c.StaticField("nextScrollStepTime", &GUIStatics::nextScrollStepTime, kFieldPrivate);
    c.StaticField("scrollRepeatControl", &GUIStatics::scrollRepeatControl, kFieldPrivate);
    c.StaticField("currentSkin", &GUIStatics::currentSkin, kFieldPrivate);
    c.StaticField("scrollTroughSide", &GUIStatics::scrollTroughSide, kFieldPrivate);
    // The static constructor is registered with the class so that the runtime can run it; nothing
    // in the controls here calls it directly.
    c.StaticConstructor<&GUI::StaticConstructor>();

    c.Method<&GUI::get_skin>("get_skin", kManagedSpecial);
    c.Method<&GUI::set_skin>("set_skin", kManagedSpecial);
    c.Method<&GUI::get_color>("get_color", kManagedSpecial);
    c.Method<&GUI::set_color>("set_color", kManagedSpecial);
    c.Method<&GUI::INTERNAL_get_color>("INTERNAL_get_color", kManagedPrivate);
    c.Method<&GUI::INTERNAL_set_color>("INTERNAL_set_color", kManagedPrivate);
    c.Method<&GUI::set_contentColor>("set_contentColor", kManagedSpecial);
    c.Method<&GUI::INTERNAL_set_contentColor>("INTERNAL_set_contentColor", kManagedPrivate);
    c.Method<&GUI::set_changed>("set_changed", kManagedSpecial);
    c.Method<&GUI::get_usePageScrollbars>("get_usePageScrollbars", kManagedSpecial);
    c.Method<&GUI::InternalRepaintEditorWindow>("InternalRepaintEditorWindow", kManagedPrivate);
    c.Method<&GUI::get_nextScrollStepTime>("get_nextScrollStepTime", kManagedSpecial);
    c.Method<&GUI::set_nextScrollStepTime>("set_nextScrollStepTime", kManagedSpecial);
    c.Method<&GUI::get_scrollTroughSide>("get_scrollTroughSide", kManagedSpecial);
    c.Method<&GUI::set_scrollTroughSide>("set_scrollTroughSide", kManagedSpecial);

    c.Method<&GUI::Box>("Box");
    // Label and Button are overloaded, so the cast picks the function whose address is taken. Both
    // overloads are registered under the same name and differ only in their parameters.
    c.Method<static_cast<void (*)(Rect, mrt::String*, GUIStyle*)>(&GUI::Label)>("Label");
    c.Method<static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&GUI::Label)>("Label");
    c.Method<&GUI::DoLabel>("DoLabel", kManagedPrivate);
    c.Method<&GUI::INTERNAL_CALL_DoLabel>("INTERNAL_CALL_DoLabel", kManagedPrivate);
    c.Method<static_cast<bool (*)(Rect, mrt::String*)>(&GUI::Button)>("Button");
    c.Method<static_cast<bool (*)(Rect, GUIContent*, GUIStyle*)>(&GUI::Button)>("Button");
    c.Method<&GUI::DoButton>("DoButton", kManagedPrivate);
    c.Method<&GUI::INTERNAL_CALL_DoButton>("INTERNAL_CALL_DoButton", kManagedPrivate);
    c.Method<&GUI::DoRepeatButton>("DoRepeatButton", kManagedPrivate);
    c.Method<&GUI::Toggle>("Toggle");
    c.Method<&GUI::DoToggle>("DoToggle", kManagedPrivate);
    c.Method<&GUI::INTERNAL_CALL_DoToggle>("INTERNAL_CALL_DoToggle", kManagedPrivate);

    c.Method<&GUI::HorizontalSlider>("HorizontalSlider");
    c.Method<&GUI::Slider>("Slider");
    c.Method<&GUI::HorizontalScrollbar>("HorizontalScrollbar");
    c.Method<&GUI::VerticalScrollbar>("VerticalScrollbar");
    c.Method<&GUI::Scroller>("Scroller", kManagedPrivate);
    c.Method<&GUI::ScrollerRepeatButton>("ScrollerRepeatButton", kManagedPrivate);

    c.Method<&GUI::BeginGroup>("BeginGroup");
    c.Method<&GUI::EndGroup>("EndGroup");
    c.Method<&GUI::BeginScrollView>("BeginScrollView");
    c.Method<&GUI::EndScrollView>("EndScrollView");

    c.Method<&GUI::Window>("Window");
    c.Method<&GUI::DoWindow>("DoWindow", kManagedPrivate);
    c.Method<&GUI::INTERNAL_CALL_DoWindow>("INTERNAL_CALL_DoWindow", kManagedPrivate);
    c.Method<&GUI::CallWindowDelegate>("CallWindowDelegate", kManagedPrivate);
    c.Method<&GUI::DoTextField>("DoTextField", kManagedPrivate);
}
} // namespace QuarnEngine

// The list expands to one registration per entry, pairing a native with its managed signature. The
// same list declares the call slots in the header, so an entry added there covers both and needs
// an icall function of the same name.
void RegisterGUIInternalCalls() { QUARN_GUI_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
