/*
 * Provides the automatically laid out GUI controls, groups, areas, windows and scroll views. A
 * control asks GUILayoutUtility for a rect that fits its content, style and options, then passes
 * that rect to the matching GUI call. Containers open a layout group, which becomes the target of
 * the calls that follow until the matching End call. The layout event is when containers store
 * their settings on the group; other events use what was stored. Text overloads go through the
 * shared GUIContent temporaries, so only one such text is live at a time.
 */
#include "scriptapi/gui/GUILayout.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/GUIClip.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUILayoutInternal.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/GUIUtility.h"
#include <string>

namespace QuarnEngine
{
namespace
{
// The current skin; none raises NullReferenceException.
GUISkin* Skin()
{
    GUISkin* skin = GUI::get_skin();
    if (skin == nullptr)
        mrt::RaiseNullReference();
    return skin;
}

mrt::SystemType* TypeOf(mrt::Class* klass) { return mrt::ClassGetTypeObject(klass); }

// A string of the two texts one after the other (null reads as empty).
mrt::String* Concat(mrt::String* a, mrt::String* b)
{
    std::u16string units;
    if (a != nullptr)
        units.append(a->chars, static_cast<size_t>(a->length));
    if (b != nullptr)
        units.append(b->chars, static_cast<size_t>(b->length));
    return mrt::StringNewUtf16(units.data(), static_cast<int32_t>(units.size()));
}

// Wraps a single option in the array form that GetRect takes; Space uses it.
GUILayoutOptionArray* OneOption(GUILayoutOption* option)
{
    GUILayoutOptionArray* options = mrt::ArrayNewOf<GUILayoutOption*>(mrt::GetClass<GUILayoutOption>(), 1);
    options->Items()[0] = option;
    return options;
}

// Text that sizes a horizontal slider laid out without width options.
const char* const kSliderSizingText = "mmmm";
// Suffixes of the names under which a scroll view style's own bars are found.
const char* const kVerticalBarSuffix = "VerticalScrollbar";
const char* const kHorizontalBarSuffix = "HorizontalScrollbar";

// Common body of the horizontal and vertical groups. The group it opens stays current until
// EndLayoutGroup, which both EndHorizontal and EndVertical call.
void BeginGroupOfDirection(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options, bool vertical)
{
    GUILayoutGroup* group = GUILayoutUtility::BeginLayoutGroup<GUILayoutGroup>(style, options);
    group->isVertical = vertical;
    // These are pointer comparisons with the shared none objects. A plain group draws no box, but
    // an empty content that is a different object still does.
    if (style != GUIStyle::get_none() || content != GUIContent::get_none())
        GUI::Box(group->rect, content, style);
}
} // namespace

// ---------------------------------------------------------------------------
// GUILayoutWindowCall

void GUILayoutWindowCall::Constructor(GUI::WindowFunction* inFunc, Rect inScreenRect, GUIContent*,
                                      GUILayoutOptionArray* inOptions, GUIStyle* inStyle)
{
    // The content argument is not kept, because GUILayout::DoWindow passes it to GUI::Window
    // itself.
    func = inFunc;
    screenRect = inScreenRect;
    options = inOptions;
    style = inStyle;
}

// Runs as the window's function in place of the caller's: it prepares the top-level layout group
// and then invokes the caller's function, whose controls are laid out in that group.
void GUILayoutWindowCall::DoWindow(int32_t windowID)
{
    GUILayoutGroup* topLevel = GUILayoutUtility::get_current()->topLevel;
    if (layout::CurrentEventType() == kGUILayout)
    {
        // The group is configured only in the layout event. For other events the stored settings
        // stand and the cursor is rewound, so the window's controls read their entries from the
        // start again.
        topLevel->resetCoords = true;
        topLevel->rect = screenRect;
        if (options != nullptr)
            GUILayoutItem::CallApplyOptions(topLevel, options);
        topLevel->isWindow = true;
        topLevel->windowID = windowID;
        topLevel->set_style(style);
    }
    else
        topLevel->RewindCursor();
    // A null window function is not rejected when the window is declared; it raises here, once the
    // window's contents are run.
    if (func == nullptr)
        mrt::RaiseNullReference();
    func->Invoke(windowID);
}

MRT_CLASS(GUILayoutWindowCall, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUILayoutWindowCall")
{
    c.Field("func", &GUILayoutWindowCall::func);
    c.Field("screenRect", &GUILayoutWindowCall::screenRect);
    c.Field("options", &GUILayoutWindowCall::options);
    c.Field("style", &GUILayoutWindowCall::style);
    c.Method<&GUILayoutWindowCall::Constructor>(".ctor", kManagedSpecial);
    // GUILayout::DoWindow looks this method up by name to build its delegate, so the name must
    // stay the same in both places.
    c.Method<&GUILayoutWindowCall::DoWindow>("DoWindow");
}

// ---------------------------------------------------------------------------
// GUILayout: controls

void GUILayout::Label(mrt::String* text, GUILayoutOptionArray* options)
{
    // The temporary is shared, so nothing between here and the drawing of the label may call the
    // text overloads of GUIContent::Temp again.
    DoLabel(GUIContent::Temp(text), Skin()->get_label(), options);
}

void GUILayout::Label(GUIContent* content, GUILayoutOptionArray* options)
{
    DoLabel(content, Skin()->get_label(), options);
}

// Pattern of the simple controls: the same content and style go to GetRect and to the GUI call, so
// the space reserved matches what is drawn.
void GUILayout::DoLabel(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options)
{
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    GUI::Label(rect, content, style);
}

bool GUILayout::Button(mrt::String* text, GUILayoutOptionArray* options)
{
    return DoButton(GUIContent::Temp(text), Skin()->get_button(), options);
}

bool GUILayout::Button(GUIContent* content, GUILayoutOptionArray* options)
{
    return DoButton(content, Skin()->get_button(), options);
}

bool GUILayout::DoButton(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options)
{
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    return GUI::Button(rect, content, style);
}

bool GUILayout::Toggle(bool value, mrt::String* text, GUILayoutOptionArray* options)
{
    return DoToggle(value, GUIContent::Temp(text), Skin()->get_toggle(), options);
}

// Keeps no state of its own. The caller passes the current value in and has to store the returned
// one for the next call.
bool GUILayout::DoToggle(bool value, GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options)
{
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    return GUI::Toggle(rect, value, content, style);
}

mrt::String* GUILayout::TextArea(mrt::String* text, GUILayoutOptionArray* options)
{
    return DoTextField(text, -1, true, Skin()->get_textArea(), options);
}

// Reserves space for the text, lets GUI::DoTextField edit it inside the shared temporary content
// and returns the text found there afterwards.
mrt::String* GUILayout::DoTextField(mrt::String* text, int32_t maxLength, bool multiline, GUIStyle* style,
                                    GUILayoutOptionArray* options)
{
    // The ID is taken before the layout step because the focus test below needs it, and the same
    // ID is then given to the field.
    const int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard);
    GUIContent* content = GUIContent::Temp(text);
    // While an input method composes text for this field the layout reserves
    // room for it too; the field itself edits only the committed text.
    const bool focused = GUIUtility::get_keyboardControl() == id;
    // Temp returns the same object each time, so this replaces the text in place. With "ab"
    // committed and "c" being composed, GetRect measures "abc".
    if (focused)
        content = GUIContent::Temp(Concat(text, Input::get_compositionString()));
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    // Puts the committed text back. Without it the field would receive "abc" from the measuring
    // step and take the composed part as already entered.
    if (focused)
        content = GUIContent::Temp(text);
    GUI::DoTextField(rect, id, content, multiline, maxLength, style, nullptr, u'\0');
    // Edits come back through the content, so it must be read before another Temp call replaces
    // its text.
    return content->get_text();
}

float GUILayout::HorizontalSlider(float value, float leftValue, float rightValue, GUILayoutOptionArray* options)
{
    GUISkin* skin = Skin();
    return DoHorizontalSlider(value, leftValue, rightValue, skin->get_horizontalSlider(),
                              skin->get_horizontalSliderThumb(), options);
}

float GUILayout::DoHorizontalSlider(float value, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb,
                                    GUILayoutOptionArray* options)
{
    // A slider has no text of its own, so a sample text measured in the slider style gives its
    // size. The text is never passed to the slider call.
    const Rect rect = GUILayoutUtility::GetRect(GUIContent::Temp(mrt::StringNew(kSliderSizingText)), slider, options);
    return GUI::HorizontalSlider(rect, value, leftValue, rightValue, slider, thumb);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, GUI::WindowFunction* func, mrt::String* text,
                       GUILayoutOptionArray* options)
{
    return DoWindow(id, screenRect, func, GUIContent::Temp(text), Skin()->get_window(), options);
}

// Wraps the caller's function in a GUILayoutWindowCall and gives GUI::Window a delegate to that
// object's DoWindow. This way the layout group is set up before the caller's code runs, and the
// call object carries the rect, options and style until then.
Rect GUILayout::DoWindow(int32_t id, Rect screenRect, GUI::WindowFunction* func, GUIContent* content, GUIStyle* style,
                         GUILayoutOptionArray* options)
{
    GUIUtility::CheckOnGUI();
    GUILayoutWindowCall* call = NewOrRaise<GUILayoutWindowCall>();
    call->Constructor(func, screenRect, content, options, style);
    // Looked up once, on the first window, and reused for later ones.
    static const mrt::MethodInfo* s_DoWindow =
        mrt::ClassFindMethod(mrt::GetClass<GUILayoutWindowCall>(), "DoWindow", 1, 1);
    GUI::WindowFunction* function = static_cast<GUI::WindowFunction*>(
        mrt::DelegateNew(mrt::GetClass<GUI::WindowFunction>(), call, s_DoWindow));
    return GUI::Window(id, screenRect, function, content, style);
}

// ---------------------------------------------------------------------------
// GUILayout: options

GUILayoutOption* GUILayout::Width(float width) { return GUILayoutOption::NewFloat(GUILayoutOption::fixedWidth, width); }

GUILayoutOption* GUILayout::Height(float height)
{
    return GUILayoutOption::NewFloat(GUILayoutOption::fixedHeight, height);
}

// ---------------------------------------------------------------------------
// GUILayout: groups, areas, spaces and scroll views

void GUILayout::BeginHorizontal(GUILayoutOptionArray* options)
{
    BeginHorizontal(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginHorizontal(GUIStyle* style, GUILayoutOptionArray* options)
{
    BeginHorizontal(GUIContent::get_none(), style, options);
}

// The other BeginHorizontal overloads end here, filling in the shared none objects for whatever
// they were not given.
void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options)
{
    BeginGroupOfDirection(content, style, options, false);
}

// Closes the current layout group whatever its direction, so pairing it with BeginHorizontal is up
// to the caller.
void GUILayout::EndHorizontal() { GUILayoutUtility::EndLayoutGroup(); }

void GUILayout::BeginVertical(GUILayoutOptionArray* options)
{
    BeginVertical(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginVertical(GUIStyle* style, GUILayoutOptionArray* options)
{
    BeginVertical(GUIContent::get_none(), style, options);
}

void GUILayout::BeginVertical(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options)
{
    BeginGroupOfDirection(content, style, options, true);
}

void GUILayout::EndVertical() { GUILayoutUtility::EndLayoutGroup(); }

void GUILayout::BeginArea(Rect screenRect) { BeginArea(screenRect, GUIContent::get_none(), GUIStyle::get_none()); }

// Opens a layout group that is placed at a fixed screen rect and not by its parent, then a GUI
// group that clips and offsets the contents. EndArea undoes both.
void GUILayout::BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    GUILayoutGroup* group = GUILayoutUtility::BeginLayoutArea(style, TypeOf(mrt::GetClass<GUILayoutGroup>()));
    if (layout::CurrentEventType() == kGUILayout)
    {
        group->resetCoords = true;
        // Equal minimum and maximum leave the layout no freedom, so the area gets exactly the
        // requested size.
        group->minWidth = group->maxWidth = screenRect.m_Width;
        group->minHeight = group->maxHeight = screenRect.m_Height;
        // Moves only the near corner and keeps the far edges the group already had. With a screen
        // rect at (10, 20) and a group rect reaching to (300, 150), the result starts at (10, 20)
        // and is 290 by 130.
        group->rect = Rect::MinMaxRect(screenRect.m_X, screenRect.m_Y, group->rect.get_xMax(), group->rect.get_yMax());
    }
    GUI::BeginGroup(group->rect, content, style);
}

// Counterpart of BeginArea: takes the area's group off the group stack, makes the one below it
// current again and removes the area's clip.
void GUILayout::EndArea()
{
    GUIUtility::CheckOnGUI();
    // For a used event it returns before touching either the group stack or the clip stack.
    if (layout::CurrentEventType() == layout::kUsedEvent)
        return;
    GUILayoutRecord* current = GUILayoutUtility::get_current();
    current->groupStack->Pop();
    // The pop must come first, so that Peek sees the enclosing group and not the area being
    // closed. The cast raises if that entry is not a layout group.
    current->topLevel = static_cast<GUILayoutGroup*>(
        mrt::CastClass(current->groupStack->Peek(), mrt::GetClass<GUILayoutGroup>()));
    GUIClip::Pop();
}

// Reserves empty room along the direction of the current group. Space(10) asks for 0 by 10 with a
// height option of 10 in a vertical group, and for 10 by 0 with a width option of 10 in a
// horizontal one.
void GUILayout::Space(float pixels)
{
    GUIUtility::CheckOnGUI();
    GUIStyle* space = GUILayoutUtility::get_spaceStyle();
    if (GUILayoutUtility::get_current()->topLevel->isVertical)
        GUILayoutUtility::GetRect(0.0f, pixels, space, OneOption(Height(pixels)));
    else
        GUILayoutUtility::GetRect(pixels, 0.0f, space, OneOption(Width(pixels)));
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, GUILayoutOptionArray* options)
{
    GUISkin* skin = Skin();
    return BeginScrollView(scrollPosition, false, false, skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                           skin->get_scrollView(), options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, GUIStyle* style)
{
    return BeginScrollView(scrollPosition, style, static_cast<GUILayoutOptionArray*>(nullptr));
}

// Derives the bar styles from the name of the background style. For a style named "list" it looks
// for "listVerticalScrollbar" and "listHorizontalScrollbar" in the skin, and each one that is
// missing falls back on its own to the skin's standard bar.
Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, GUIStyle* style, GUILayoutOptionArray* options)
{
    if (style == nullptr)
        mrt::RaiseNullReference();
    mrt::String* name = style->get_name();
    GUISkin* skin = Skin();
    GUIStyle* vertical = skin->FindStyle(Concat(name, mrt::StringNew(kVerticalBarSuffix)));
    if (vertical == nullptr)
        vertical = skin->get_verticalScrollbar();
    GUIStyle* horizontal = skin->FindStyle(Concat(name, mrt::StringNew(kHorizontalBarSuffix)));
    if (horizontal == nullptr)
        horizontal = skin->get_horizontalScrollbar();
    return BeginScrollView(scrollPosition, false, false, horizontal, vertical, style, options);
}

// All BeginScrollView overloads end here. It opens a scroll layout group for the contents and then
// the GUI scroll view that shows them. The returned position is the one to pass in next time,
// since none is stored here.
Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background,
                                   GUILayoutOptionArray* options)
{
    GUIUtility::CheckOnGUI();
    // Options are withheld from this call and applied below. If the group that comes back is not a
    // scroll group, IsInstance gives null, which raises a null reference instead of a cast error.
    GUIScrollLayoutGroup* group = static_cast<GUIScrollLayoutGroup*>(mrt::IsInstance(
        GUILayoutUtility::BeginLayoutGroup(background, nullptr, TypeOf(mrt::GetClass<GUIScrollLayoutGroup>())),
        mrt::GetClass<GUIScrollLayoutGroup>()));
    if (group == nullptr)
        mrt::RaiseNullReference();
    if (layout::CurrentEventType() == kGUILayout)
    {
        group->resetCoords = true;
        group->isVertical = true;
        // Stretching both ways is the default. The caller's options are applied after these
        // assignments so that they can override them.
        group->stretchWidth = 1;
        group->stretchHeight = 1;
        group->verticalBarStyle = verticalScrollbar;
        group->horizontalBarStyle = horizontalScrollbar;
        group->showsVerticalBar = alwaysShowVertical;
        group->showsHorizontalBar = alwaysShowHorizontal;
        GUILayoutItem::CallApplyOptions(group, options);
    }
    // The group's rect is the visible window, and its client size, starting at (0, 0), is the
    // whole area that can be scrolled over.
    return GUI::BeginScrollView(group->rect, scrollPosition, Rect(0.0f, 0.0f, group->clientWidth, group->clientHeight),
                                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                background);
}

void GUILayout::EndScrollView() { EndScrollView(true); }

// Closes both things BeginScrollView opened: the layout group, so later controls go to the
// enclosing group, and the GUI scroll view, which gets the wheel flag.
void GUILayout::EndScrollView(bool handleScrollWheel)
{
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndScrollView(handleScrollWheel);
}

namespace
{
constexpr uint16_t kStaticMethod = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;

// Returns its argument unchanged. Naming F explicitly selects one overload of a function, and
// constexpr lets the result serve as a template argument.
template<class F>
constexpr F Overload(F f)
{
    return f;
}
} // namespace

// Overloads share one script name and are told apart by signature, so each needs its own entry
// with the exact pointer type. Methods with a single C++ form are registered directly; giving one
// of them a second overload would make its plain address ambiguous here.
MRT_CLASS(GUILayout, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUILayout")
{
    using Options = GUILayoutOptionArray*;
    c.Method<Overload<void (*)(mrt::String*, Options)>(&GUILayout::Label)>("Label", kStaticMethod);
    c.Method<Overload<void (*)(GUIContent*, Options)>(&GUILayout::Label)>("Label", kStaticMethod);
    c.Method<&GUILayout::DoLabel>("DoLabel", kStaticMethod);
    c.Method<Overload<bool (*)(mrt::String*, Options)>(&GUILayout::Button)>("Button", kStaticMethod);
    c.Method<Overload<bool (*)(GUIContent*, Options)>(&GUILayout::Button)>("Button", kStaticMethod);
    c.Method<&GUILayout::DoButton>("DoButton", kStaticMethod);
    c.Method<&GUILayout::Toggle>("Toggle", kStaticMethod);
    c.Method<&GUILayout::DoToggle>("DoToggle", kStaticMethod);
    c.Method<&GUILayout::TextArea>("TextArea", kStaticMethod);
    c.Method<&GUILayout::DoTextField>("DoTextField", kStaticMethod);
    c.Method<&GUILayout::HorizontalSlider>("HorizontalSlider", kStaticMethod);
    c.Method<&GUILayout::DoHorizontalSlider>("DoHorizontalSlider", kStaticMethod);
    c.Method<&GUILayout::Window>("Window", kStaticMethod);
    c.Method<&GUILayout::DoWindow>("DoWindow", kStaticMethod);
    c.Method<&GUILayout::Width>("Width", kStaticMethod);
    c.Method<&GUILayout::Height>("Height", kStaticMethod);
    c.Method<Overload<void (*)(Options)>(&GUILayout::BeginHorizontal)>("BeginHorizontal", kStaticMethod);
    c.Method<Overload<void (*)(GUIStyle*, Options)>(&GUILayout::BeginHorizontal)>("BeginHorizontal", kStaticMethod);
    c.Method<Overload<void (*)(GUIContent*, GUIStyle*, Options)>(&GUILayout::BeginHorizontal)>("BeginHorizontal",
                                                                                                kStaticMethod);
    c.Method<&GUILayout::EndHorizontal>("EndHorizontal", kStaticMethod);
    c.Method<Overload<void (*)(Options)>(&GUILayout::BeginVertical)>("BeginVertical", kStaticMethod);
    c.Method<Overload<void (*)(GUIStyle*, Options)>(&GUILayout::BeginVertical)>("BeginVertical", kStaticMethod);
    c.Method<Overload<void (*)(GUIContent*, GUIStyle*, Options)>(&GUILayout::BeginVertical)>("BeginVertical",
                                                                                              kStaticMethod);
    c.Method<&GUILayout::EndVertical>("EndVertical", kStaticMethod);
    c.Method<Overload<void (*)(Rect)>(&GUILayout::BeginArea)>("BeginArea", kStaticMethod);
    c.Method<Overload<void (*)(Rect, GUIContent*, GUIStyle*)>(&GUILayout::BeginArea)>("BeginArea", kStaticMethod);
    c.Method<&GUILayout::EndArea>("EndArea", kStaticMethod);
    c.Method<&GUILayout::Space>("Space", kStaticMethod);
    c.Method<Overload<Vector2 (*)(Vector2, Options)>(&GUILayout::BeginScrollView)>("BeginScrollView", kStaticMethod);
    c.Method<Overload<Vector2 (*)(Vector2, GUIStyle*)>(&GUILayout::BeginScrollView)>("BeginScrollView", kStaticMethod);
    c.Method<Overload<Vector2 (*)(Vector2, GUIStyle*, Options)>(&GUILayout::BeginScrollView)>("BeginScrollView",
                                                                                              kStaticMethod);
    c.Method<Overload<Vector2 (*)(Vector2, bool, bool, GUIStyle*, GUIStyle*, GUIStyle*, Options)>(
        &GUILayout::BeginScrollView)>("BeginScrollView", kStaticMethod);
    c.Method<Overload<void (*)()>(&GUILayout::EndScrollView)>("EndScrollView", kStaticMethod);
    c.Method<Overload<void (*)(bool)>(&GUILayout::EndScrollView)>("EndScrollView", kStaticMethod);
}

// Pulls the layout classes into every program that registers the API.
void LinkGUILayoutClasses() {}
} // namespace QuarnEngine
