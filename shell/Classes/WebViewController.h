#pragma once
// A page of the web with a close button below it, laid out for a screen 320
// points wide. Nothing in the player opens one by itself; a caller that does
// gets the page over the key window until the user closes it, and the player
// runs again when it is closed.
#include "platform/ios/WebView.h"
#include <memory>
#include <string>

class WebViewController : public ios::WebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    // Shows the web view and the button over the key window with the status
    // bar, and loads the URL.
    void load(const std::string& url);
    // The close button: both views leave the window, the status bar hides and
    // the player runs.
    void action();

    void webViewDidStartLoad(ios::WebView& view) override;
    void webViewDidFinishLoad(ios::WebView& view) override;
    // Shows the error's description in the web view.
    void webViewDidFailLoadWithError(ios::WebView& view, const std::string& errorDescription) override;

    ios::WebView& webView() { return *m_webView; }
    ios::Button& closeButton() { return *m_closeButton; }

private:
    std::unique_ptr<ios::WebView> m_webView;
    std::unique_ptr<ios::Button> m_closeButton;
};
