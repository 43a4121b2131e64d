// The web page with its close button: layout, showing over the key window,
// closing (the player runs again) and the error page.
#include "PeripheryTestSupport.h"
#include "shell/Classes/WebViewController.h"

namespace
{
using WebViewControllerTest = PeripheryTest;

TEST_F(WebViewControllerTest, ShowsThePageAndClosesIntoARunningPlayer)
{
    WebViewController controller;
    ios::WebView& page = controller.webView();
    ios::Button& close = controller.closeButton();
    // Page and button meet without a gap: the page starts at y 16 and is 432 high, so it ends at
    // 448, where the button's 32 rows run on to 480.
    EXPECT_EQ(page.Frame(), (ios::Rect2D{0, 16, 320, 432}));
    EXPECT_TRUE(page.HasWhiteBackground());
    EXPECT_TRUE(page.ScalesPageToFit());
    EXPECT_EQ(close.Frame(), (ios::Rect2D{0, 448, 320, 32}));
    EXPECT_EQ(close.Type(), ios::kButtonTypeRoundedRect);
    EXPECT_EQ(close.NormalTitle(), "Close");
    EXPECT_TRUE(close.HasClearBackground());
    EXPECT_EQ(close.ActionEvent(), ios::kControlEventTouchUpInside);

    controller.load("https://example.org/help");
    EXPECT_EQ(page.Superview(), m_View.KeyWindowToken());
    EXPECT_EQ(close.Superview(), m_View.KeyWindowToken());
    EXPECT_FALSE(m_View.IsStatusBarHidden());
    EXPECT_EQ(page.RequestURL(), "https://example.org/help");

    // Paused by hand first, since the running state expected below would otherwise prove nothing
    // about the tap.
    SetPlayerPause(kPlayerPaused);
    ios::Inject::TapButton(close);
    // One tap has to take both views off the window, hide the status bar and let the player run.
    EXPECT_EQ(page.Superview(), nullptr);
    EXPECT_EQ(close.Superview(), nullptr);
    EXPECT_TRUE(m_View.IsStatusBarHidden());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}

TEST_F(WebViewControllerTest, AFailedLoadShowsTheErrorInThePage)
{
    WebViewController controller;
    controller.load("https://example.org/missing");
    // The failure is injected after the load, and its description must come back word for word
    // behind the line break of the error HTML.
    ios::Inject::FailWebViewLoad(controller.webView(), "The host is unreachable.");
    EXPECT_EQ(controller.webView().HTML(),
              "<html><center><font size=+5 color='red'>An error occurred:<br>The host is unreachable.</font></center></html>");
    EXPECT_EQ(controller.webView().BaseURL(), "");
}
}  // namespace
