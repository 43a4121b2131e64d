#pragma once
#include "platform/ios/Views.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the splash screen knows about the application and the device, read
// once when it is created.
struct SplashSettings
{
    bool portrait = false, portraitUpsideDown = false, landscapeRight = false, landscapeLeft = false;
    bool phone = true;
    bool perOrientationImages = false;
    bool storyboard = false;
    bool landscapeOnlyStoryboard = false;
};

// Reads the supported orientations ("UISupportedInterfaceOrientations") and
// the launch storyboard name ("UILaunchStoryboardName") from the Info
// dictionary of the running host, with its device and main screen.
SplashSettings ReadSplashSettings();
// The name of the launch picture for engine orientation o on a screen of the
// given size in points and scale ("LaunchImage" with system, orientation,
// size and scale parts; "~ipad" on tablets).
std::string LaunchImageName(const SplashSettings& settings, double screenWidth, double screenHeight, double scale,
                            bool system7OrLater, int orientation);

// A view showing a picture (RGBA rows from top to bottom; empty when the
// picture could not be read).
class ImageView : public ios::View
{
public:
    ImageView() : ios::View(0, 0) {}
    std::string name;
    std::vector<uint8_t> pixels;
    int pixelWidth = 0, pixelHeight = 0;
};

// Covers the window with the launch picture while the engine starts.
class SplashScreen : public ios::View
{
public:
    SplashScreen(double width, double height) : ios::View(width, height) {}
    static SplashScreen* Instance();

    // Chooses the launch picture for the engine orientation and shows it.
    void updateOrientation(int orientation);
    void LayoutSubviews() override;
    void FreeSubviews();

    ImageView* imageView() const { return m_ImageView.get(); }
    ios::View* xibView() const { return m_XibView.get(); }

private:
    std::unique_ptr<ImageView> m_ImageView;
    std::unique_ptr<ios::View> m_XibView;
};

class SplashScreenController : public ios::ViewController
{
public:
    static SplashScreenController* Instance();
    // Builds the splash view over the window and makes it the window's root.
    void create(ios::Window* window);
    bool ShouldAutorotate() const override { return true; }
    uint32_t SupportedInterfaceOrientations() const override;
    void ViewWillTransitionToSize(double width, double height, ios::TransitionCoordinator& coordinator) override;
};

// A spinning indicator centred on a view.
class ActivityIndicator : public ios::View
{
public:
    explicit ActivityIndicator(int style) : ios::View(20, 20), m_Style(style) {}
    void show(ios::View* parent);
    void LayoutSubviews() override;
    int style() const { return m_Style; }
    bool animating() const { return m_Animating; }
    void stopAnimating() { m_Animating = false; }
    double centerX = 0, centerY = 0;

private:
    int m_Style;
    bool m_Animating = false;
    ios::View* m_Parent = nullptr;
};

const SplashSettings& GetSplashSettings();
void ShowSplashScreen(ios::Window* window);
void HideSplashScreen();
// Style -1 (or below) shows none; a second call while one is shown does nothing.
void ShowActivityIndicator(ios::View* view, int style);
void HideActivityIndicator();
ActivityIndicator* GetActivityIndicator();
