/*
 * Models the one on-screen keyboard: a shared object remembers which text input holds it, turns
 * key presses into edits of that input's text and posts show and hide notifications through the
 * current host. Inputs and toolbars are referred to by plain pointers, so their destructors take
 * them out of the shared object. The functions in Inject act on whatever input or toolbar is
 * current when they are called.
 */
#include "platform/ios/SoftKeyboard.h"
#include "platform/ios/Host.h"
#include <algorithm>

namespace ios
{
const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace
{
void PostKeyboardNotification(const char* name, const Rect2D& endFrame)
{
    Host* host = Host::Current();
    if (host == nullptr)
        return;
    Value info = Value::MakeDictionary();
    info.Set(kKeyboardFrameEndUserInfoKey, RectToValue(endFrame));
    host->DefaultCenter().Post(name, nullptr, info);
}
}

TextInput::TextInput(Kind kind, const Rect2D& frame) : PeripheralView(frame), m_Kind(kind) {}

TextInput::~TextInput()
{
    SoftKeyboard::Shared().Resign(this);
}

bool TextInput::BecomeFirstResponder()
{
    SoftKeyboard::Shared().MakeFirstResponder(this);
    return true;
}

bool TextInput::ResignFirstResponder()
{
    SoftKeyboard::Shared().Resign(this);
    return true;
}

bool TextInput::IsFirstResponder() const
{
    return SoftKeyboard::Shared().FirstResponder() == this;
}

void TextInput::InsertText(const std::string& inserted)
{
    // There is no insertion point: text goes to the end, or replaces everything while all of it is
    // selected.
    if (m_AllSelected)
        text = inserted;
    else
        text += inserted;
    m_AllSelected = false;
}

Toolbar::Toolbar(const Rect2D& frame) : PeripheralView(frame)
{
    SoftKeyboard::Shared().m_Toolbars.push_back(this);
}

Toolbar::~Toolbar()
{
    auto& toolbars = SoftKeyboard::Shared().m_Toolbars;
    toolbars.erase(std::remove(toolbars.begin(), toolbars.end(), this), toolbars.end());
}

bool Toolbar::Press(int systemItem)
{
    for (const ToolbarItem& item : m_Items)
    {
        if (item.systemItem == systemItem && item.customView == nullptr)
        {
            if (item.action)
                item.action();
            return true;
        }
    }
    return false;
}

SoftKeyboard& SoftKeyboard::Shared()
{
    static SoftKeyboard keyboard;
    return keyboard;
}

Rect2D SoftKeyboard::Frame() const
{
    const Screen* screen = Screen::Main();
    double width = screen != nullptr ? screen->Width() : 320.0;
    double height = screen != nullptr ? screen->Height() : 480.0;
    // The same whether the keyboard is showing or not. Without a screen and at height 216 it lies
    // at y = 480 - 216 = 264.
    return Rect2D{0.0, height - m_Height, width, m_Height};
}

// While the keyboard shows, the current input's accessory toolbar wins, attached to a view or not;
// otherwise it is the earliest created toolbar that has a superview and is not hidden.
Toolbar* SoftKeyboard::VisibleToolbar() const
{
    if (m_FirstResponder != nullptr && m_FirstResponder->inputAccessoryView != nullptr && m_Visible)
        return m_FirstResponder->inputAccessoryView;
    for (Toolbar* toolbar : m_Toolbars)
        if (toolbar->Superview() != nullptr && !toolbar->IsHidden())
            return toolbar;
    return nullptr;
}

void SoftKeyboard::Reset()
{
    m_FirstResponder = nullptr;
    m_ShiftHeld = false;
    m_TakenKeys.clear();
    m_Visible = false;
    // A did-show still queued in the run loop now finds a different serial and posts nothing.
    // Reset posts nothing itself, and the toolbars stay listed.
    ++m_ShowSerial;
    m_Height = 216.0;
}

void SoftKeyboard::MakeFirstResponder(TextInput* input)
{
    if (m_FirstResponder == input)
        return;
    m_FirstResponder = input;
    // Passing the keyboard from one input to another posts neither hide nor show.
    if (m_Visible)
        return;
    // The keyboard animates in: did-show comes on a later turn, and only when
    // the input still holds the keyboard then.
    m_Visible = true;
    // From serial 0, showing, hiding and showing again within one turn gives 1, 2 and 3; of the
    // two queued tasks only the one holding 3 posts.
    uint64_t serial = ++m_ShowSerial;
    if (Host* host = Host::Current())
    {
        host->MainRunLoop().Post([this, serial]() {
            if (serial == m_ShowSerial && m_Visible && m_FirstResponder != nullptr)
                PostKeyboardNotification(kKeyboardDidShowNotification, Frame());
        });
    }
}

void SoftKeyboard::Resign(TextInput* input)
{
    if (m_FirstResponder != input || input == nullptr)
        return;
    m_FirstResponder = nullptr;
    if (!m_Visible)
        return;
    m_Visible = false;
    ++m_ShowSerial;
    Rect2D gone = Frame();
    // One height further down: a frame at 264 with height 216 ends at 480, just below the screen.
    gone.y += gone.height;
    PostKeyboardNotification(kKeyboardWillHideNotification, gone);
}

bool SoftKeyboard::HardwareKey(const std::string& key, bool pressed)
{
    // The X11 back end names keys by their key symbols, the input scripts by
    // the engine's names.
    const bool shift = key == "left shift" || key == "right shift" || key == "Shift_L" || key == "Shift_R";
    // Followed even when no input has the keyboard, so a shift already held counts once one does.
    if (shift)
        m_ShiftHeld = pressed;
    const auto taken = std::find(m_TakenKeys.begin(), m_TakenKeys.end(), key);
    if (!pressed)
    {
        // A release is taken if its press was, even when the input gave up the keyboard in
        // between.
        if (taken == m_TakenKeys.end())
            return false;
        m_TakenKeys.erase(taken);
        return true;
    }
    TextInput* input = m_FirstResponder;
    if (input == nullptr)
        return false;
    // Noted before the key acts, since return may make the input resign. A repeated press is
    // listed once, so one release clears it.
    if (taken == m_TakenKeys.end())
        m_TakenKeys.push_back(key);
    if (key == "return" || key == "Return" || key == "enter" || key == "KP_Enter")
        return Inject::KeyboardPressReturn();
    if (key == "backspace" || key == "BackSpace")
    {
        // The last character, with the continuation bytes of its UTF-8 form.
        std::string& text = input->text;
        // For the three bytes E2 82 AC this loop drops AC and 82, and the pop after it drops E2.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty())
            text.pop_back();
    }
    else if (key == "space")
        input->InsertText(" ");
    else if (key.size() == 1 && key[0] >= 0x20 && key[0] < 0x7F)
    {
        const char c = m_ShiftHeld && key[0] >= 'a' && key[0] <= 'z' ? char(key[0] - 'a' + 'A') : key[0];
        input->InsertText(std::string(1, c));
    }
    // Keys with no effect on the text are taken too while an input holds the keyboard.
    return true;
}

namespace Inject
{
bool KeyboardTypeText(const std::string& text)
{
    TextInput* input = SoftKeyboard::Shared().FirstResponder();
    if (input == nullptr)
        return false;
    input->InsertText(text);
    return true;
}

bool KeyboardPressReturn()
{
    TextInput* input = SoftKeyboard::Shared().FirstResponder();
    if (input == nullptr)
        return false;
    // Only the View kind gets a line break; otherwise the text is left alone here and the delegate
    // is told. The answer is true even without a delegate.
    if (input->GetKind() == TextInput::Kind::View)
        input->InsertText("\n");
    else if (input->delegate != nullptr)
        input->delegate->TextFieldShouldReturn(*input);
    return true;
}

bool KeyboardHardwareKey(const std::string& key, bool pressed)
{
    return SoftKeyboard::Shared().HardwareKey(key, pressed);
}

bool KeyboardPressToolbarItem(int systemItem)
{
    Toolbar* toolbar = SoftKeyboard::Shared().VisibleToolbar();
    return toolbar != nullptr && toolbar->Press(systemItem);
}

void KeyboardChangeFrame(const Rect2D& endFrame)
{
    PostKeyboardNotification(kKeyboardDidChangeFrameNotification, endFrame);
}

void KeyboardHideBySystem()
{
    SoftKeyboard& keyboard = SoftKeyboard::Shared();
    Rect2D gone = keyboard.Frame();
    gone.y += gone.height;
    // The input stays first responder and the keyboard still counts as visible, so a later Resign
    // posts will-hide again.
    PostKeyboardNotification(kKeyboardWillHideNotification, gone);
}
}
}
