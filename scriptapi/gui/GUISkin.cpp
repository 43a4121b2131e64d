/*
 * Keeps a set of GUI styles that are looked up by name without regard to case. RebuildStyleTable
 * fills in missing standard styles, enters them in a new table and puts the custom styles on top;
 * Apply calls it on enabling and after a change of font or custom styles, and lookups call it if
 * there is no table yet. MakeCurrent installs a skin with its font as the default and then
 * notifies the delegate. The current skin, that delegate and the fallback error style are static,
 * so skins share them. The rest registers the classes, and which fields are stored, with the
 * managed runtime.
 */
#include "scriptapi/gui/GUISkin.h"
#include "gui/GUIState.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/GUIStyleState.h"
#include "scriptapi/text/FontBindings.h"
#include <cstdio>
#include <string>

namespace QuarnEngine
{
namespace
{
// The twenty standard styles in registration order with their fixed names.
struct StandardStyle
{
    // A pointer to member, so that one loop can read and fill the same field in whichever skin it
    // runs on.
    GUIStyle* GUISkin::*field;
    const char* name;
};
// The names serve as lookup keys and are also written into the styles. The style table keeps
// insertion order, so this is also the order in which GetEnumerator yields the standard styles.
const StandardStyle kStandardStyles[] = {
    {&GUISkin::m_Box, "box"},
    {&GUISkin::m_Button, "button"},
    {&GUISkin::m_Toggle, "toggle"},
    {&GUISkin::m_Label, "label"},
    {&GUISkin::m_Window, "window"},
    {&GUISkin::m_TextField, "textfield"},
    {&GUISkin::m_TextArea, "textarea"},
    {&GUISkin::m_HorizontalSlider, "horizontalslider"},
    {&GUISkin::m_HorizontalSliderThumb, "horizontalsliderthumb"},
    {&GUISkin::m_VerticalSlider, "verticalslider"},
    {&GUISkin::m_VerticalSliderThumb, "verticalsliderthumb"},
    {&GUISkin::m_HorizontalScrollbar, "horizontalscrollbar"},
    {&GUISkin::m_HorizontalScrollbarThumb, "horizontalscrollbarthumb"},
    {&GUISkin::m_HorizontalScrollbarLeftButton, "horizontalscrollbarleftbutton"},
    {&GUISkin::m_HorizontalScrollbarRightButton, "horizontalscrollbarrightbutton"},
    {&GUISkin::m_VerticalScrollbar, "verticalscrollbar"},
    {&GUISkin::m_VerticalScrollbarThumb, "verticalscrollbarthumb"},
    {&GUISkin::m_VerticalScrollbarUpButton, "verticalscrollbarupbutton"},
    {&GUISkin::m_VerticalScrollbarDownButton, "verticalscrollbardownbutton"},
    {&GUISkin::m_ScrollView, "scrollview"},
};

std::string ToUtf8(mrt::String* s)
{
    // Null counts as empty, so GetStyle can build its message without testing the name first.
    if (s == nullptr || s->length <= 0)
        return std::string();
    // Four bytes per UTF-16 unit is more than enough, as a unit needs at most three and a
    // surrogate pair four in total. The string is then cut to the length actually written.
    std::string utf8(size_t(s->length) * 4, '\0');
    utf8.resize(mrt::Utf16ToUtf8(s->chars, size_t(s->length), utf8.data()));
    return utf8;
}

// Ordinal comparison without regard to case (simple case folding of the
// Latin letters of the basic and supplement blocks).
char16_t FoldCase(char16_t c)
{
    // In both blocks the capital lies 32 below the small letter: 0xE9 becomes 0xC9. 0xF7 is the
    // division sign; folded, it would equal the multiplication sign at 0xD7.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 32);
    // Characters outside the two ranges stay as they are, so letters of other scripts match just
    // in the same case.
    return c;
}

bool EqualsIgnoreCase(const mrt::String* a, const mrt::String* b)
{
    // Neither string may be null here: Set and Find check their key first, and Set keeps null keys
    // out of the table. Folding maps one unit to one unit, so strings of different length cannot
    // match.
    if (a->length != b->length)
        return false;
    for (int32_t i = 0; i < a->length; ++i)
        if (FoldCase(a->chars[i]) != FoldCase(b->chars[i]))
            return false;
    return true;
}

void RaiseArgumentNull()
{
    mrt::RaiseFromName(mrt::GetClass<mrt::corlib::ArgumentNullException>()->image, "System", "ArgumentNullException",
                       "Argument cannot be null.\nParameter name: key");
}
} // namespace

// --- GUISkinSettings ---

void GUISkinSettings::Constructor()
{
    // Starting values for a new skin. The fields are registered as stored, so a loaded skin can
    // bring its own.
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);
}

// --- GUISkinStyleTable ---

GUISkinStyleTable* GUISkinStyleTable::New()
{
    GUISkinStyleTable* table = NewOrRaise<GUISkinStyleTable>();
    // Room for the twenty standard names and twelve more before Set has to grow the arrays. The
    // two arrays run in parallel and must keep the same length.
    table->m_Keys = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 32);
    table->m_Values = mrt::ArrayNewOf<GUIStyle*>(mrt::GetClass<GUIStyle>(), 32);
    table->m_Count = 0;
    return table;
}

void GUISkinStyleTable::Set(mrt::String* key, GUIStyle* style)
{
    if (key == nullptr)
        RaiseArgumentNull();
    // A name that is already present keeps its place and its first spelling, and just the style
    // changes: setting "Button" after "button" replaces the style under the key "button".
    for (int32_t i = 0; i < m_Count; ++i)
        if (EqualsIgnoreCase(m_Keys->Items()[i], key))
        {
            m_Values->Items()[i] = style;
            return;
        }
    // Both arrays double together, from 32 to 64 at the thirty-third name. The fields are switched
    // after the copy, so the old entries can be read until then.
    if (m_Count == m_Keys->Length())
    {
        const int32_t capacity = m_Count * 2;
        auto* keys = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), capacity);
        auto* values = mrt::ArrayNewOf<GUIStyle*>(mrt::GetClass<GUIStyle>(), capacity);
        for (int32_t i = 0; i < m_Count; ++i)
        {
            keys->Items()[i] = m_Keys->Items()[i];
            values->Items()[i] = m_Values->Items()[i];
        }
        m_Keys = keys;
        m_Values = values;
    }
    // New entries go at the end, which gives the enumerator its order.
    m_Keys->Items()[m_Count] = key;
    m_Values->Items()[m_Count] = style;
    ++m_Count;
}

GUIStyle* GUISkinStyleTable::Find(mrt::String* key) const
{
    if (key == nullptr)
        RaiseArgumentNull();
    // A linear search from the front; names are unique under the case rule because Set replaces
    // instead of adding a second entry.
    for (int32_t i = 0; i < m_Count; ++i)
        if (EqualsIgnoreCase(m_Keys->Items()[i], key))
            return m_Values->Items()[i];
    return nullptr;
}

// --- GUISkinStyleEnumerator ---

bool GUISkinStyleEnumerator::MoveNext()
{
    // The index starts at -1, so the first call moves to entry 0. With 20 entries, a call at index
    // 19 finds 20 >= 20 and ends the walk.
    if (m_Table == nullptr || m_Index + 1 >= m_Table->m_Count)
    {
        // Parks the index just past the last entry, so get_Current raises after the end and
        // further calls keep returning false.
        m_Index = m_Table != nullptr ? m_Table->m_Count : 0;
        return false;
    }
    ++m_Index;
    return true;
}

mrt::Object* GUISkinStyleEnumerator::get_Current()
{
    // Covers the time before the first MoveNext (index -1), the time after the end, and an
    // enumerator without a table.
    if (m_Table == nullptr || m_Index < 0 || m_Index >= m_Table->m_Count)
        mrt::RaiseFromName(mrt::GetClass<mrt::corlib::InvalidOperationException>()->image, "System",
                           "InvalidOperationException", "Operation is not valid due to the current state of the object");
    // Yields the style and not its key. RebuildStyleTable makes a new table instead of changing
    // the old one, so a walk already under way goes on over the styles it began with.
    return m_Table->m_Values->Items()[m_Index];
}

void GUISkinStyleEnumerator::Reset() { m_Index = -1; }

// --- GUISkin ---

GUISkinStatics* GetGUISkinStatics() { return mrt::StaticFields<GUISkinStatics>(mrt::GetClass<GUISkin>()); }

void GUISkin::SkinChangedCallback::Invoke() { mrt::InvokeDelegate(this, nullptr); }

// The settings are made before the base constructor runs, the order that C# gives to field
// initialisers.
void GUISkin::Constructor()
{
    GUISkinSettings* settings = NewOrRaise<GUISkinSettings>();
    settings->Constructor();
    m_Settings = settings;
    ScriptableObject::Constructor();
    // One empty slot rather than null: Apply then logs nothing, and RebuildStyleTable skips the
    // null entry.
    m_CustomStyles = mrt::ArrayNewOf<GUIStyle*>(mrt::GetClass<GUIStyle>(), 1);
}

void GUISkin::OnEnable() { Apply(); }

void GUISkin::set_font(Font* value)
{
    m_Font = value;
    // The GUI's default font follows at once when this skin is in use; for another skin the font
    // waits until MakeCurrent.
    if (GetGUISkinStatics()->current == this)
        GUIStyle::SetDefaultFont(value);
    Apply();
}

void GUISkin::set_customStyles(mrt::ArrayOf<GUIStyle*>* value)
{
    // Null is accepted: Apply logs it and the table is then built from the standard styles alone.
    // Changing an element of the array in place does not come through here and leaves the table as
    // it was.
    m_CustomStyles = value;
    Apply();
}

void GUISkin::Apply()
{
    // The message is a notice and not a stop; the rebuild follows in either case.
    if (m_CustomStyles == nullptr)
        Debug::Log(mrt::StringNew("customStyles is null"));
    RebuildStyleTable();
}

void GUISkin::RebuildStyleTable()
{
    // Missing styles are created first, because the loop below uses the fields without a null
    // test.
    for (const StandardStyle& standard : kStandardStyles)
        if (this->*standard.field == nullptr)
            this->*standard.field = GUIStyle::New();
    // Starts from an empty table, so names of custom styles that have been removed do not linger.
    GUISkinStyleTable* table = GUISkinStyleTable::New();
    m_Styles = table;
    for (const StandardStyle& standard : kStandardStyles)
    {
        mrt::String* name = mrt::StringNew(standard.name);
        GUIStyle* style = this->*standard.field;
        table->Set(name, style);
        // Overwrites whatever name the style had, so a style's own name agrees with its key.
        style->set_name(name);
    }
    if (m_CustomStyles != nullptr)
    {
        // Runs after the standard styles, so a custom style named "button" wins in FindStyle while
        // the m_Button field keeps the standard one. Of two custom styles with the same name, the
        // later wins.
        for (int32_t i = 0; i < m_CustomStyles->Length(); ++i)
        {
            GUIStyle* custom = m_CustomStyles->Items()[i];
            // Empty slots are allowed, but a style with a null name makes Set raise and ends the
            // rebuild at that point.
            if (custom != nullptr)
                table->Set(custom->get_name(), custom);
        }
    }
    // The error style is shared by the skins, so setting it up again on a rebuild does no more
    // than repeat the same values: stretched height and red text.
    GUIStyle* error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
}

GUIStyle* GUISkin::FindStyle(mrt::String* styleName)
{
    // Uses the engine's own null comparison instead of a pointer test, and returns before the
    // object's fields are read.
    if (Object::CompareObjects(this, nullptr))
    {
        Debug::LogError(mrt::StringNew("GUISkin is NULL"));
        return nullptr;
    }
    // The table is not a stored field, so a skin can have its styles without having a table yet.
    if (m_Styles == nullptr)
        RebuildStyleTable();
    return m_Styles->Find(styleName);
}

// Falls back to the error style where FindStyle gives null, so an unknown name shows up on screen
// instead of failing at the caller. A null name on a live skin still raises, from the table's
// Find.
GUIStyle* GUISkin::GetStyle(mrt::String* styleName)
{
    GUIStyle* style = FindStyle(styleName);
    if (style != nullptr)
        return style;
    // The skin's name is read just when the skin passes the null comparison, since FindStyle also
    // returns null for one that does not.
    std::string message = "Unable to find style '" + ToUtf8(styleName) + "' in skin '" +
                          (Object::CompareObjects(this, nullptr) ? std::string() : ToUtf8(get_name())) + "' ";
    const GUIState* state = GetGUIStatePtr();
    // The lookup may happen with no GUI state or no current event; the message then reports the
    // ignore type.
    const GUIEventRecord* event = state != nullptr ? state->GetCurrentEventPtr() : nullptr;
    // Long enough for the fixed text of 11 characters, a 32-bit number of up to 11 and the
    // terminator, 23 in all.
    char type[32];
    std::snprintf(type, sizeof(type), "event type %d", event != nullptr ? int(event->type) : int(kGUIIgnore));
    message += type;
    Debug::LogWarning(mrt::StringNewLen(message.data(), message.size()));
    return get_error();
}

mrt::corlib::IEnumerator* GUISkin::GetEnumerator()
{
    if (m_Styles == nullptr)
        RebuildStyleTable();
    GUISkinStyleEnumerator* enumerator = NewOrRaise<GUISkinStyleEnumerator>();
    // The enumerator holds the table itself and not the skin; -1 places it before the first entry.
    enumerator->m_Table = m_Styles;
    enumerator->m_Index = -1;
    // A managed interface reference is the plain object pointer, so no adjustment is needed; the
    // class is registered below as implementing IEnumerator.
    return reinterpret_cast<mrt::corlib::IEnumerator*>(enumerator);
}

void GUISkin::MakeCurrent()
{
    GUISkinStatics* s = GetGUISkinStatics();
    // Skin and default font are set before the callback runs, so a listener that asks for the
    // current skin gets the new one.
    s->current = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (s->m_SkinChanged != nullptr)
        s->m_SkinChanged->Invoke();
}

GUIStyle* GUISkin::get_error()
{
    GUISkinStatics* s = GetGUISkinStatics();
    // Created on first request and kept in the statics. Its colour and stretching are set by
    // RebuildStyleTable, not here.
    if (s->ms_Error == nullptr)
        s->ms_Error = GUIStyle::New();
    return s->ms_Error;
}

GUISkin* GUISkin::GetCurrent() { return GetGUISkinStatics()->current; }

namespace
{
// The attributes of a method that fills an interface slot and cannot be overridden further.
const uint16_t kVirtualFinal = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodFinal | mrt::kMethodHideBySig;
} // namespace

MRT_CLASS(GUISkinSettings, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUISkinSettings")
{
    // Stored inside the skin that holds them, every field of them.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed | mrt::kTypeAttrSerializable);
    // The fields are private, and the serializer takes private fields just when they carry this
    // attribute.
    const std::initializer_list<mrt::ClassResolver> kStored = {mrt::Attr<SerializeField>()};
    c.Field("m_DoubleClickSelectsWord", &GUISkinSettings::m_DoubleClickSelectsWord, mrt::kFieldPrivate, kStored);
    c.Field("m_TripleClickSelectsLine", &GUISkinSettings::m_TripleClickSelectsLine, mrt::kFieldPrivate, kStored);
    c.Field("m_CursorColor", &GUISkinSettings::m_CursorColor, mrt::kFieldPrivate, kStored);
    c.Field("m_CursorFlashSpeed", &GUISkinSettings::m_CursorFlashSpeed, mrt::kFieldPrivate, kStored);
    c.Field("m_SelectionColor", &GUISkinSettings::m_SelectionColor, mrt::kFieldPrivate, kStored);
    c.Method<&GUISkinSettings::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GUISkinSettings::get_doubleClickSelectsWord>("get_doubleClickSelectsWord", kManagedSpecial);
    c.Method<&GUISkinSettings::get_tripleClickSelectsLine>("get_tripleClickSelectsLine", kManagedSpecial);
    c.Method<&GUISkinSettings::get_cursorColor>("get_cursorColor", kManagedSpecial);
    c.Method<&GUISkinSettings::get_cursorFlashSpeed>("get_cursorFlashSpeed", kManagedSpecial);
    c.Method<&GUISkinSettings::get_selectionColor>("get_selectionColor", kManagedSpecial);
}

MRT_CLASS(GUISkinStyleTable, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUISkin/StyleTable")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("m_Keys", &GUISkinStyleTable::m_Keys, mrt::kFieldPrivate);
    c.Field("m_Values", &GUISkinStyleTable::m_Values, mrt::kFieldPrivate);
    c.Field("m_Count", &GUISkinStyleTable::m_Count, mrt::kFieldPrivate);
}

MRT_CLASS(GUISkinStyleEnumerator, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUISkin/StyleEnumerator")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    // The three methods below carry the names of the interface's members, by which the runtime
    // matches them; renaming one would break the match.
    c.Implements<mrt::corlib::IEnumerator>();
    c.Field("m_Table", &GUISkinStyleEnumerator::m_Table, mrt::kFieldPrivate);
    c.Field("m_Index", &GUISkinStyleEnumerator::m_Index, mrt::kFieldPrivate);
    c.Method<&GUISkinStyleEnumerator::MoveNext>("MoveNext", kVirtualFinal);
    c.Method<&GUISkinStyleEnumerator::get_Current>("get_Current", kVirtualFinal | mrt::kMethodSpecialName);
    c.Method<&GUISkinStyleEnumerator::Reset>("Reset", kVirtualFinal);
}

MRT_CLASS(GUISkin::SkinChangedCallback, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine",
          "GUISkin/SkinChangedCallback")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&GUISkin::SkinChangedCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual |
                                                                  mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    // The signature has to agree with Invoke above, which takes nothing and returns nothing.
    mrt::RegisterAsyncInvoke<void()>(c);
}

MRT_CLASS(GUISkin, ScriptableObject, kQuarnEngineImage, "QuarnEngine", "GUISkin")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    // The font, the styles, the custom styles and the text-editing settings
    // are stored with the skin.
    const std::initializer_list<mrt::ClassResolver> kStored = {mrt::Attr<SerializeField>()};
    // These names are also what stored skin data is matched by, so renaming a field string would
    // lose the value saved under the old one.
    c.Field("m_Font", &GUISkin::m_Font, mrt::kFieldPrivate, kStored);
    c.Field("m_Box", &GUISkin::m_Box, mrt::kFieldPrivate, kStored);
    c.Field("m_Button", &GUISkin::m_Button, mrt::kFieldPrivate, kStored);
    c.Field("m_Toggle", &GUISkin::m_Toggle, mrt::kFieldPrivate, kStored);
    c.Field("m_Label", &GUISkin::m_Label, mrt::kFieldPrivate, kStored);
    c.Field("m_TextField", &GUISkin::m_TextField, mrt::kFieldPrivate, kStored);
    c.Field("m_TextArea", &GUISkin::m_TextArea, mrt::kFieldPrivate, kStored);
    c.Field("m_Window", &GUISkin::m_Window, mrt::kFieldPrivate, kStored);
    c.Field("m_HorizontalSlider", &GUISkin::m_HorizontalSlider, mrt::kFieldPrivate, kStored);
    c.Field("m_HorizontalSliderThumb", &GUISkin::m_HorizontalSliderThumb, mrt::kFieldPrivate, kStored);
    c.Field("m_VerticalSlider", &GUISkin::m_VerticalSlider, mrt::kFieldPrivate, kStored);
    c.Field("m_VerticalSliderThumb", &GUISkin::m_VerticalSliderThumb, mrt::kFieldPrivate, kStored);
    c.Field("m_HorizontalScrollbar", &GUISkin::m_HorizontalScrollbar, mrt::kFieldPrivate, kStored);
    c.Field("m_HorizontalScrollbarThumb", &GUISkin::m_HorizontalScrollbarThumb, mrt::kFieldPrivate, kStored);
    c.Field("m_HorizontalScrollbarLeftButton", &GUISkin::m_HorizontalScrollbarLeftButton, mrt::kFieldPrivate, kStored);
    c.Field("m_HorizontalScrollbarRightButton", &GUISkin::m_HorizontalScrollbarRightButton, mrt::kFieldPrivate, kStored);
    c.Field("m_VerticalScrollbar", &GUISkin::m_VerticalScrollbar, mrt::kFieldPrivate, kStored);
    c.Field("m_VerticalScrollbarThumb", &GUISkin::m_VerticalScrollbarThumb, mrt::kFieldPrivate, kStored);
    c.Field("m_VerticalScrollbarUpButton", &GUISkin::m_VerticalScrollbarUpButton, mrt::kFieldPrivate, kStored);
    c.Field("m_VerticalScrollbarDownButton", &GUISkin::m_VerticalScrollbarDownButton, mrt::kFieldPrivate, kStored);
    c.Field("m_ScrollView", &GUISkin::m_ScrollView, mrt::kFieldPrivate, kStored);
    c.Field("m_CustomStyles", &GUISkin::m_CustomStyles, mrt::kFieldPrivate, kStored);
    c.Field("m_Settings", &GUISkin::m_Settings, mrt::kFieldPrivate, kStored);
    // Left without the stored attribute: the table is derived from the fields above and can be
    // rebuilt from them.
    c.Field("m_Styles", &GUISkin::m_Styles, mrt::kFieldPrivate);
    c.StaticField("ms_Error", &GUISkinStatics::ms_Error, mrt::kFieldPrivate);
    c.StaticField("m_SkinChanged", &GUISkinStatics::m_SkinChanged, mrt::kFieldPrivate);
    c.StaticField("current", &GUISkinStatics::current, mrt::kFieldPrivate);
    c.Method<&GUISkin::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GUISkin::OnEnable>("OnEnable", mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&GUISkin::get_font>("get_font", kManagedSpecial);
    c.Method<&GUISkin::set_font>("set_font", kManagedSpecial);
// Registers the getter and setter pair of one style property; the property name supplies both the
// C++ member and the managed name, so the two cannot drift apart.
#define QUARN_GUISKIN_REGISTER_STYLE(property)                                                                         \
    c.Method<&GUISkin::get_##property>("get_" #property, kManagedSpecial);                                             \
    c.Method<&GUISkin::set_##property>("set_" #property, kManagedSpecial);
    QUARN_GUISKIN_REGISTER_STYLE(box)
    QUARN_GUISKIN_REGISTER_STYLE(button)
    QUARN_GUISKIN_REGISTER_STYLE(toggle)
    QUARN_GUISKIN_REGISTER_STYLE(label)
    QUARN_GUISKIN_REGISTER_STYLE(textField)
    QUARN_GUISKIN_REGISTER_STYLE(textArea)
    QUARN_GUISKIN_REGISTER_STYLE(window)
    QUARN_GUISKIN_REGISTER_STYLE(horizontalSlider)
    QUARN_GUISKIN_REGISTER_STYLE(horizontalSliderThumb)
    QUARN_GUISKIN_REGISTER_STYLE(verticalSlider)
    QUARN_GUISKIN_REGISTER_STYLE(verticalSliderThumb)
    QUARN_GUISKIN_REGISTER_STYLE(horizontalScrollbar)
    QUARN_GUISKIN_REGISTER_STYLE(horizontalScrollbarThumb)
    QUARN_GUISKIN_REGISTER_STYLE(horizontalScrollbarLeftButton)
    QUARN_GUISKIN_REGISTER_STYLE(horizontalScrollbarRightButton)
    QUARN_GUISKIN_REGISTER_STYLE(verticalScrollbar)
    QUARN_GUISKIN_REGISTER_STYLE(verticalScrollbarThumb)
    QUARN_GUISKIN_REGISTER_STYLE(verticalScrollbarUpButton)
    QUARN_GUISKIN_REGISTER_STYLE(verticalScrollbarDownButton)
    QUARN_GUISKIN_REGISTER_STYLE(scrollView)
#undef QUARN_GUISKIN_REGISTER_STYLE
    c.Method<&GUISkin::get_customStyles>("get_customStyles", kManagedSpecial);
    c.Method<&GUISkin::set_customStyles>("set_customStyles", kManagedSpecial);
    c.Method<&GUISkin::get_settings>("get_settings", kManagedSpecial);
    // Registered with family access, so managed code outside the class and its subclasses cannot
    // call it directly; MakeCurrent below is treated the same way.
    c.Method<&GUISkin::Apply>("Apply", mrt::kMethodFamily | mrt::kMethodHideBySig);
    c.Method<&GUISkin::RebuildStyleTable>("RebuildStyleTable", mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&GUISkin::FindStyle>("FindStyle");
    c.Method<&GUISkin::GetStyle>("GetStyle");
    c.Method<&GUISkin::GetEnumerator>("GetEnumerator");
    c.Method<&GUISkin::MakeCurrent>("MakeCurrent", mrt::kMethodFamily | mrt::kMethodHideBySig);
    c.Method<&GUISkin::get_error>("get_error", kManagedSpecial | mrt::kMethodStatic);
}

// Does nothing when called, but a reference to it from another file makes the linker take in this
// one, and with it the registrations above.
void LinkGUISkinClass() {}
} // namespace QuarnEngine
