// The text field of the managed GUI over the on-screen keyboard, and the
// per-field state object that remembers which keyboard belongs to which field.
#include "scriptapi/gui/GUITextField.h"
#include "gui/GUIEventRecord.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/GUIUtility.h"
#include <vector>

namespace QuarnEngine
{
namespace
{

int32_t Length(const mrt::String* text) { return text != nullptr ? text->length : 0; }

// The text cut to maxLength units when maxLength is 0 or more and the text is
// longer; otherwise the text itself.
mrt::String* CutToMaxLength(mrt::String* text, int32_t maxLength)
{
    if (maxLength < 0 || Length(text) <= maxLength)
        return text;
    return mrt::StringNewUtf16(text->chars, maxLength);
}

// The empty string padded with the mask character to the text's length.
mrt::String* Masked(const mrt::String* text, char16_t maskChar)
{
    const std::vector<char16_t> units(static_cast<size_t>(Length(text)), maskChar);
    return mrt::StringNewUtf16(units.data(), static_cast<int32_t>(units.size()));
}
} // namespace

void TextFieldState::Constructor() { keyboardOnScreen = nullptr; }

void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                      GUIStyle* style, mrt::String* secureText, char16_t maskChar)
{
    if (content == nullptr || style == nullptr)
        mrt::RaiseNullReference();
    content->m_Text = CutToMaxLength(content->m_Text, maxLength);
    GUIUtility::CheckOnGUI();
    TextFieldState* state = GUIUtility::GetStateObject<TextFieldState>(id);
    Event* current = Event::CurrentOrRaise();

    switch (current->get_rawType())
    {
        case kGUIMouseDown:
        {
            if (!position.Contains(current->get_mousePosition()))
                break;
            GUIUtility::set_hotControl(id);
            GUIStatics* statics = Statics();
            if (statics->hotTextField != -1 && statics->hotTextField != id)
            {
                // The other field's keyboard is abandoned, not destroyed: the
                // finalizer of its wrapper frees the native object.
                GUIUtility::GetStateObject<TextFieldState>(statics->hotTextField)->keyboardOnScreen = nullptr;
            }
            statics->hotTextField = id;
            if (GUIUtility::get_keyboardControl() != id)
                GUIUtility::set_keyboardControl(id);
            state->keyboardOnScreen = TouchScreenKeyboard::Open(secureText != nullptr ? secureText : content->m_Text, 0,
                                                                true, multiline, secureText != nullptr);
            current->Use();
            break;
        }
        case kGUIRepaint:
        {
            if (TouchScreenKeyboard* keyboard = state->keyboardOnScreen)
            {
                content->m_Text = CutToMaxLength(keyboard->get_text(), maxLength);
                if (keyboard->get_done())
                {
                    state->keyboardOnScreen = nullptr;
                    set_changed(true);
                }
            }
            mrt::String* text = content->m_Text;
            if (secureText != nullptr)
                content->m_Text = Masked(text, maskChar);
            style->Draw(position, content, id, false);
            content->m_Text = text;
            break;
        }
        default:
            break;
    }
}

MRT_CLASS(TextFieldState, mrt::Object, kQuarnEngineImage, "QuarnEngine", "TextFieldState")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("keyboardOnScreen", &TextFieldState::keyboardOnScreen, mrt::kFieldPublic);
    c.Method<&TextFieldState::Constructor>(".ctor", kManagedSpecial);
}
} // namespace QuarnEngine
