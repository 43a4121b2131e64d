#pragma once
// Web views and buttons of the peripheral stand-ins: a web view records the
// requests and page texts it is asked to load and reports to its delegate; a
// button keeps its type, title and background and runs its action when tests
// tap it. Main thread only.
#include "platform/ios/PeripheralView.h"
#include <functional>
#include <string>

namespace ios
{
class WebView;

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView& view) = 0;
    virtual void webViewDidFinishLoad(WebView& view) = 0;
    // errorDescription: the error's localized description.
    virtual void webViewDidFailLoadWithError(WebView& view, const std::string& errorDescription) = 0;
};

class WebView : public PeripheralView
{
public:
    explicit WebView(const Rect2D& frame) : PeripheralView(frame) {}

    bool HasWhiteBackground() const { return m_WhiteBackground; }
    void SetWhiteBackground(bool white) { m_WhiteBackground = white; }
    bool ScalesPageToFit() const { return m_ScalesPageToFit; }
    void SetScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }
    WebViewDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(WebViewDelegate* delegate) { m_Delegate = delegate; }

    // A request for the URL; the last one is kept.
    void LoadRequest(const std::string& url) { m_RequestURL = url; ++m_Loads; }
    // A page given as text, with its base URL ("" for none).
    void LoadHTMLString(const std::string& html, const std::string& baseURL)
    {
        m_HTML = html;
        m_BaseURL = baseURL;
        ++m_Loads;
    }
    const std::string& RequestURL() const { return m_RequestURL; }
    const std::string& HTML() const { return m_HTML; }
    const std::string& BaseURL() const { return m_BaseURL; }
    int LoadCount() const { return m_Loads; }

private:
    bool m_WhiteBackground = false;
    bool m_ScalesPageToFit = false;
    WebViewDelegate* m_Delegate = nullptr;
    std::string m_RequestURL;
    std::string m_HTML;
    std::string m_BaseURL;
    int m_Loads = 0;
};

// Control events of a button's action.
const int kControlEventTouchUpInside = 64;
// Button types.
const int kButtonTypeRoundedRect = 1;

class Button : public PeripheralView
{
public:
    Button(int type, const Rect2D& frame) : PeripheralView(frame), m_Type(type) {}

    int Type() const { return m_Type; }
    const std::string& NormalTitle() const { return m_Title; }
    void SetNormalTitle(const std::string& title) { m_Title = title; }
    bool HasClearBackground() const { return m_ClearBackground; }
    void SetClearBackground(bool clear) { m_ClearBackground = clear; }
    // The action run for the control event (one action per button).
    void SetAction(int controlEvent, std::function<void()> action)
    {
        m_ActionEvent = controlEvent;
        m_Action = std::move(action);
    }
    int ActionEvent() const { return m_ActionEvent; }
    // A control event: runs the action when it is the one registered.
    void SendControlEvent(int controlEvent)
    {
        if (controlEvent == m_ActionEvent && m_Action)
            m_Action();
    }

private:
    int m_Type;
    std::string m_Title;
    bool m_ClearBackground = false;
    int m_ActionEvent = 0;
    std::function<void()> m_Action;
};

namespace Inject
{
// The user lifts a finger inside the button.
inline void TapButton(Button& button)
{
    button.SendControlEvent(kControlEventTouchUpInside);
}
// The page of the web view fails to load with the error's description.
inline void FailWebViewLoad(WebView& view, const std::string& errorDescription)
{
    if (WebViewDelegate* delegate = view.Delegate())
        delegate->webViewDidFailLoadWithError(view, errorDescription);
}
}
}
