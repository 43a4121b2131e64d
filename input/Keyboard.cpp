#include "input/Keyboard.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "platform/ios/Device.h"
#include "platform/ios/Host.h"
#include "input/ShellViewHost.h"
#include "input/TouchInput.h"
#include <cmath>

namespace
{
KeyboardDelegate* g_Keyboard = nullptr;
bool g_HideInput = false;
bool g_HideInputPending = false;

// Toolbar height and the gap the input area keeps above the keyboard's top.
const double kToolbarHeight = 48.0;
// Room the toolbar leaves beside the single-line field for Done and Cancel.
const double kToolbarButtonsWidth = 154.0;
}

void KeyboardDelegate::Initialize()
{
    if (g_Keyboard != nullptr)
    {
        ReportError(LogModeAssert, 99, "[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    g_Keyboard = QuarnNew<KeyboardDelegate>(kMemInput);
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (g_Keyboard == nullptr)
        g_Keyboard = QuarnNew<KeyboardDelegate>(kMemInput);
    return g_Keyboard;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return g_Keyboard;
}

void KeyboardDelegate::Destroy()
{
    KeyboardDelegate* keyboard = g_Keyboard;
    g_Keyboard = nullptr;
    if (keyboard != nullptr)
        QuarnDelete(keyboard, kMemInput);
}

void KeyboardDelegate::StartReorientation()
{
    if (g_Keyboard == nullptr || !g_Keyboard->m_Active)
        return;
    ShellViewHost& host = GetShellViewHost();
    host.BeginAnimationTransaction();
    g_Keyboard->hideUI();
    host.CommitAnimationTransaction();
    g_Keyboard->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_Keyboard == nullptr || !g_Keyboard->m_Rotating)
        return;
    ShellViewHost& host = GetShellViewHost();
    host.BeginAnimationTransaction();
    g_Keyboard->showUI();
    host.CommitAnimationTransaction();
    g_Keyboard->m_Rotating = false;
}

KeyboardDelegate::KeyboardDelegate()
    : m_TextView(ios::TextInput::Kind::View, ios::Rect2D{0, 480, 480, 30}),
      m_TextField(ios::TextInput::Kind::Field, ios::Rect2D{0, 0, 120, 30}),
      m_Toolbar(ios::Rect2D{0, 160, 320, 64})
{
    if (g_Keyboard != nullptr)
        ReportError(LogModeAssert, 114, "You can have only one instance of KeyboardDelegate");

    m_TextView.fontSize = 18.0;
    m_TextView.SetHidden(true);
    m_TextView.delegate = this;

    m_TextField.borderStyle = 3;      // rounded rectangle
    m_TextField.fontSize = 20.0;
    m_TextField.clearButtonMode = 1;  // while editing
    m_TextField.delegate = this;

    m_Toolbar.SetHidden(false);
    // Touches on the toolbar never reach the engine.
    SetViewTouchMode(&m_Toolbar, 0);

    if (ios::Host* host = ios::Host::Current())
    {
        m_ObservedHost = host;
        ios::NotificationCenter& center = host->DefaultCenter();
        center.AddObserver(this, ios::kKeyboardDidShowNotification, nullptr,
                           [this](const ios::Notification& n) { keyboardDidShow(n); });
        center.AddObserver(this, ios::kKeyboardWillHideNotification, nullptr,
                           [this](const ios::Notification& n) { keyboardWillHide(n); });
        center.AddObserver(this, ios::kKeyboardDidChangeFrameNotification, nullptr,
                           [this](const ios::Notification& n) { keyboardDidChangeFrame(n); });
    }
}

KeyboardDelegate::~KeyboardDelegate()
{
    if (m_ObservedHost != nullptr && m_ObservedHost == ios::Host::Current())
        m_ObservedHost->DefaultCenter().RemoveObserver(this);
    ClearViewTouchMode(&m_Toolbar);
}

void KeyboardDelegate::setKeyboardParams(const KeyboardParams& params)
{
    if (m_Active)
        hide();
    m_InitialText = params.text != nullptr ? params.text : "";
    m_Multiline = params.multiline;
    m_KeyboardType = params.keyboardType;

    // The toolbar items: Done and Cancel, after the field for single-line input.
    ios::ToolbarItem doneItem{ios::kBarButtonSystemItemDone, nullptr, [this]() { textInputDone(); }};
    ios::ToolbarItem cancelItem{ios::kBarButtonSystemItemCancel, nullptr, [this]() { textInputCancel(); }};
    if (m_Multiline)
    {
        m_TextView.text = m_InitialText;
        m_TextView.keyboardType = params.keyboardType;
        m_TextView.autocorrectionType = params.autocorrectionType;
        m_TextView.secureTextEntry = params.secure;
        m_TextView.keyboardAppearance = params.keyboardAppearance;
        m_TextView.inputAccessoryView = &m_Toolbar;
        m_Toolbar.SetItems({doneItem, cancelItem});
        m_InputView = &m_TextView;
        m_EditView = &m_TextView;
    }
    else
    {
        m_TextField.placeholder = params.placeholder != nullptr ? params.placeholder : "";
        m_TextField.text = m_InitialText;
        m_TextField.keyboardType = params.keyboardType;
        m_TextField.autocorrectionType = params.autocorrectionType;
        m_TextField.secureTextEntry = params.secure;
        m_TextField.keyboardAppearance = params.keyboardAppearance;
        m_Toolbar.SetItems({ios::ToolbarItem{ios::kBarButtonCustomView, &m_TextField, nullptr}, doneItem, cancelItem});
        m_InputView = &m_TextField;
        m_EditView = &m_Toolbar;
    }
    shouldHideInput(g_HideInput);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::hide()
{
    hideUI();
    m_Done = true;
}

void KeyboardDelegate::showUI()
{
    if (m_EditView == nullptr || m_InputView == nullptr)
        return;
    // Shown once the keyboard's place is known (positionInput).
    m_EditView->SetHidden(true);
    GetShellViewHost().AddToMainView(*m_EditView);
    m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::hideUI()
{
    if (m_InputView != nullptr)
        m_InputView->ResignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
}

void KeyboardDelegate::systemHideKeyboard()
{
    // Only a text view can itself be first responder as the edit view.
    m_Active = m_EditView != nullptr && m_EditView == m_InputView && m_InputView->IsFirstResponder();
    if (m_EditView != nullptr)
        m_EditView->SetHidden(true);
    m_Area = ios::Rect2D{};
}

void KeyboardDelegate::updateInputHidden()
{
    if (g_HideInputPending)
    {
        shouldHideInput(g_HideInput);
        g_HideInputPending = false;
    }
    m_TextField.returnKeyType = m_InputHidden ? ios::kReturnKeyDone : ios::kReturnKeyDefault;
    if (m_EditView != nullptr)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView != nullptr)
        m_InputView->SetHidden(m_InputHidden);
}

void KeyboardDelegate::shouldHideInput(bool hide)
{
    if (!hide)
    {
        m_InputHidden = false;
        return;
    }
    // Number pad, phone pad and name-phone pad have no return key: their
    // input area stays.
    switch (m_KeyboardType)
    {
    case ios::kKeyboardTypeDefault:
    case ios::kKeyboardTypeASCIICapable:
    case ios::kKeyboardTypeNumbersAndPunctuation:
    case ios::kKeyboardTypeURL:
    case ios::kKeyboardTypeEmailAddress:
        m_InputHidden = true;
        break;
    default:
        m_InputHidden = false;
        break;
    }
}

void KeyboardDelegate::positionInput(const ios::Rect2D& keyboardRect, float x, float y)
{
    ShellViewHost& host = GetShellViewHost();
    if (m_Multiline)
    {
        double height = host.ScreenDpi() > 300.0f ? 75.0 : 100.0;
        m_EditView->SetFrame(ios::Rect2D{0.0, y - kToolbarHeight, keyboardRect.width, height});
    }
    else
    {
        double statusBar = std::trunc(host.StatusBarHeight());
        m_EditView->SetFrame(ios::Rect2D{0.0, y - kToolbarHeight - statusBar, keyboardRect.width, kToolbarHeight});
        ios::Rect2D field = m_InputView->Frame();
        field.width = keyboardRect.width - kToolbarButtonsWidth;
        m_InputView->SetFrame(field);
    }
    m_Area = ios::Rect2D{x, y, keyboardRect.width, keyboardRect.height};
    updateInputHidden();
}

ios::Rect2D KeyboardDelegate::queryArea() const
{
    if (m_EditView == nullptr || m_EditView->IsHidden())
        return m_Area;
    return ios::UnionRect(m_Area, m_EditView->Frame());
}

std::string KeyboardDelegate::getText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_Multiline ? m_TextView.text : m_TextField.text;
}

void KeyboardDelegate::setText(const std::string& text)
{
    SetInputText(m_Multiline ? m_TextView : m_TextField, text);
}

void KeyboardDelegate::SetInputText(ios::TextInput& input, const std::string& text)
{
    // System versions 7.x need the text put in through the selection.
    std::string version = GetShellViewHost().SystemVersion();
    if (ios::CompareVersions(version, "7.0") >= 0 && ios::CompareVersions(version, "8.0") < 0)
        setTextWorkaround(input, text);
    input.text = text;
}

void KeyboardDelegate::setTextWorkaround(ios::TextInput& input, const std::string& text)
{
    input.SelectAll();
    input.InsertText(text);
}

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    m_Canceled = true;
    hide();
}

bool KeyboardDelegate::textFieldShouldReturn(ios::TextInput&)
{
    hide();
    return true;
}

bool KeyboardDelegate::EndFrameInMainView(const ios::Notification& notification, ios::Rect2D* rect) const
{
    const ios::Value* end = notification.userInfo.Find(ios::kKeyboardFrameEndUserInfoKey);
    ios::Rect2D frame;
    if (end == nullptr || !ios::RectFromValue(*end, &frame))
        return false;
    *rect = GetShellViewHost().ConvertFromWindowToMainView(frame);
    return true;
}

void KeyboardDelegate::keyboardDidShow(const ios::Notification& notification)
{
    ios::Rect2D rect;
    if (!notification.userInfo.IsDictionary() || m_InputView == nullptr || !EndFrameInMainView(notification, &rect))
        return;
    positionInput(rect, static_cast<float>(rect.x), static_cast<float>(rect.y));
    m_Active = true;
}

void KeyboardDelegate::keyboardDidChangeFrame(const ios::Notification& notification)
{
    ios::Rect2D rect;
    if (!notification.userInfo.IsDictionary() || m_InputView == nullptr || !EndFrameInMainView(notification, &rect))
        return;
    m_Active = true;
    if (rect.y >= GetShellViewHost().MainViewBounds().height)
        systemHideKeyboard();
    else
        positionInput(rect, static_cast<float>(rect.x), static_cast<float>(rect.y));
}

void KeyboardDelegate::keyboardWillHide(const ios::Notification& notification)
{
    if (!notification.userInfo.IsDictionary() || m_InputView == nullptr)
        return;
    systemHideKeyboard();
}

void KeyboardOpen(unsigned keyboardType, unsigned autocorrection, int multiline, int secure, unsigned alert,
                  const char* text, const char* placeholder)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    params.keyboardType = keyboardType;
    params.autocorrectionType = autocorrection == 0 ? ios::kAutocorrectionNo : ios::kAutocorrectionDefault;
    params.keyboardAppearance = alert == 0 ? ios::kKeyboardAppearanceDefault : ios::kKeyboardAppearanceAlert;
    params.multiline = multiline != 0;
    params.secure = secure != 0;
    KeyboardDelegate::Instance()->setKeyboardParams(params);
}

void KeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->show();
}

void KeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->hide();
}

void KeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance()->setText(text != nullptr ? text : "");
}

std::string KeyboardGetText()
{
    return KeyboardDelegate::Instance()->getText();
}

bool KeyboardIsDone()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->done();
}

void KeyboardSetInputHidden(int flag)
{
    g_HideInput = flag != 0;
    g_HideInputPending = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard != nullptr && keyboard->active())
        keyboard->updateInputHidden();
}

bool KeyboardInputHiddenRequest()
{
    return g_HideInput;
}

bool KeyboardInputHiddenPending()
{
    return g_HideInputPending;
}

void KeyboardResetInputHiddenRequest()
{
    g_HideInput = false;
    g_HideInputPending = false;
}
