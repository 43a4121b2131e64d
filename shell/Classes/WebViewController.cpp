/*
 * Shows a web page with a close button over the key window and sets the player running again when
 * it is closed. The constructor builds and wires both views without showing them; load() puts them
 * on screen, and a touch on the button runs action(), which only detaches them. The controller
 * owns both views until it is destroyed.
 */
#include "shell/Classes/WebViewController.h"
#include "input/ShellViewHost.h"
#include "playerservices/PlayerPause.h"

// The page spans y 16 to 448 (16 + 432) and the button 448 to 480, so they meet without
// overlapping.
WebViewController::WebViewController()
    : m_webView(std::make_unique<ios::WebView>(ios::Rect2D{0, 16, 320, 432})),
      m_closeButton(std::make_unique<ios::Button>(ios::kButtonTypeRoundedRect, ios::Rect2D{0, 448, 320, 32}))
{
    m_webView->SetWhiteBackground(true);
    m_webView->SetScalesPageToFit(true);
    m_webView->SetDelegate(this);
    m_closeButton->SetNormalTitle("Close");
    m_closeButton->SetClearBackground(true);
    m_closeButton->SetAction(ios::kControlEventTouchUpInside, [this] { action(); });
}

WebViewController::~WebViewController()
{
    // Cleared first, so that no delegate callback reaches this object while it is being destroyed.
    m_webView->SetDelegate(nullptr);
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
}

void WebViewController::load(const std::string& url)
{
    ShellViewHost& host = GetShellViewHost();
    host.AddToKeyWindow(*m_webView);
    host.AddToKeyWindow(*m_closeButton);
    host.SetStatusBarHidden(false);
    m_webView->LoadRequest(url);
}

void WebViewController::action()
{
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
    GetShellViewHost().SetStatusBarHidden(true);
    SetPlayerPause(kPlayerRunning);
}

void WebViewController::webViewDidStartLoad(ios::WebView&)
{
}

void WebViewController::webViewDidFinishLoad(ios::WebView&)
{
}

void WebViewController::webViewDidFailLoadWithError(ios::WebView& view, const std::string& errorDescription)
{
    view.LoadHTMLString("<html><center><font size=+5 color='red'>An error occurred:<br>" + errorDescription +
                            "</font></center></html>",
                        "");
}
