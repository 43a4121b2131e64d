/*
 * Shows the launch picture and a busy indicator over the window while the application starts.
 * ShowSplashScreen makes a controller, whose create reads the Info dictionary into the shared
 * gSettings, builds the splash view and puts it in front in the window. The settings then decide
 * the picture's name, the allowed rotations and whether the picture is swapped or turned when the
 * interface rotates. The splash, its controller and the indicator are single objects owned by the
 * globals here, and the matching Hide functions release them.
 */
#include "shell/Classes/UI/SplashScreen.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/Device.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "shell/Classes/UI/OrientationSupport.h"
#include <algorithm>
#include <cstdio>

namespace
{
// Filled by SplashScreenController::create and kept after the splash is hidden, so
// GetSplashSettings still answers then.
SplashSettings gSettings;
std::unique_ptr<SplashScreen> gSplash;
std::unique_ptr<SplashScreenController> gController;
std::unique_ptr<ActivityIndicator> gIndicator;

bool SystemAtLeast(const char* version)
{
    const ios::Device* device = ios::Device::Current();
    return device != nullptr && device->SystemVersionAtLeast(version);
}

// Either side may match, so the test gives the same result in portrait and landscape. The
// comparison is exact, in points.
bool HasSize(double w, double h, double size) { return w == size || h == size; }
}  // namespace

SplashSettings ReadSplashSettings()
{
    // Without a host the default settings are returned.
    SplashSettings s;
    ios::Host* host = ios::Host::Current();
    if (host == nullptr)
        return s;
    const ios::Bundle& bundle = host->MainBundle();
    if (const ios::Value* list = bundle.ObjectForInfoDictionaryKey("UISupportedInterfaceOrientations"); list != nullptr && list->IsArray())
        for (const ios::Value& item : list->Items())
        {
            const std::string& name = item.StringValue();
            // Each flag gathers over the whole list, so order and duplicates do not matter and
            // unknown names are ignored.
            s.portrait |= name == "UIInterfaceOrientationPortrait";
            s.portraitUpsideDown |= name == "UIInterfaceOrientationPortraitUpsideDown";
            s.landscapeRight |= name == "UIInterfaceOrientationLandscapeRight";
            s.landscapeLeft |= name == "UIInterfaceOrientationLandscapeLeft";
        }
    s.phone = host->CurrentDevice().Idiom() == ios::UserInterfaceIdiom::Phone;
    const ios::Screen& screen = host->MainScreen();
    // A 414x736 phone screen uses a picture per orientation, a 375x667 one does not; anything but
    // a phone does.
    s.perOrientationImages = !s.phone || HasSize(screen.Width(), screen.Height(), 736);
    const ios::Value* storyboard = bundle.ObjectForInfoDictionaryKey("UILaunchStoryboardName");
    // The name must match exactly for the device kind; any other storyboard name falls back to
    // pictures.
    s.storyboard = SystemAtLeast("8.0") && storyboard != nullptr &&
                   storyboard->StringValue() == (s.phone ? "LaunchScreen-iPhone" : "LaunchScreen-iPad");
    s.landscapeOnlyStoryboard = s.storyboard && !s.portrait && !s.portraitUpsideDown;
    return s;
}

std::string LaunchImageName(const SplashSettings& s, double w, double h, double screenScale, bool system7, int o)
{
    std::string orientationPart;
    if (s.perOrientationImages)
    {
        const bool anyPortrait = s.portrait || s.portraitUpsideDown;
        const bool anyLandscape = s.landscapeRight || s.landscapeLeft;
        // Portrait is chosen when it is supported and either the device is not in 3 or 4 or no
        // landscape is supported. With both kinds supported, 3 gives "-Landscape"; with portrait
        // alone, 3 still gives "-Portrait". If the list named no orientation, the result is
        // "-Landscape".
        orientationPart = anyPortrait && ((o != 3 && o != 4) || !anyLandscape) ? "-Portrait" : "-Landscape";
    }
    std::string systemPart = system7 ? "-700" : "";
    char name[256];
    if (s.phone)
    {
        // Scales above 3 are treated as 3. A 375x667 screen at scale 2 gives
        // "LaunchImage-800-667h@2x", and at scale 3 the same name, because the 667 size is held at
        // "@2x". A 414x736 screen at scale 3 in portrait gives "LaunchImage-800-Portrait-736h@3x".
        const double scale = std::min(screenScale, 3.0);
        std::string scalePart = scale <= 1 ? "" : scale <= 2 ? "@2x" : "@3x";
        std::string sizePart;
        if (HasSize(w, h, 568))
            sizePart = "-568h";
        else if (HasSize(w, h, 667))
        {
            sizePart = "-667h";
            systemPart = "-800";
            if (screenScale > 2)
                scalePart = "@2x";
        }
        else if (HasSize(w, h, 736))
        {
            sizePart = "-736h";
            systemPart = "-800";
        }
        snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", systemPart.c_str(), orientationPart.c_str(), sizePart.c_str(),
                 scalePart.c_str());
    }
    else
    {
        // Here the scale stops at 2 and the size plays no part: portrait at scale 2 with system7
        // set gives "LaunchImage-700-Portrait@2x~ipad".
        const double scale = std::min(screenScale, 2.0);
        const std::string scalePart = scale <= 1 ? "" : "@2x";
        snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", systemPart.c_str(), orientationPart.c_str(), scalePart.c_str());
    }
    return name;
}

// ---------------------------------------------------------------------------

SplashScreen* SplashScreen::Instance() { return gSplash.get(); }

void SplashScreen::updateOrientation(int o)
{
    ios::Host* host = ios::Host::Current();
    if (host == nullptr)
        return;
    if (gSettings.storyboard)
    {
        // Launch storyboards are not loaded on this host: the view stands in
        // for its first top-level object and shows nothing.
        if (m_XibView == nullptr)
        {
            m_XibView = std::make_unique<ios::View>(Width(), Height());
            AddSubview(m_XibView.get());
        }
        return;
    }
    const ios::Screen& screen = host->MainScreen();
    const std::string name = LaunchImageName(gSettings, screen.Width(), screen.Height(), screen.Scale(),
                                             host->CurrentDevice().SystemVersionAtLeast("7.0"), o);
    // The image view is made once and reused, so later orientation changes only replace its name
    // and pixels.
    if (m_ImageView == nullptr)
    {
        m_ImageView = std::make_unique<ImageView>();
        AddSubview(m_ImageView.get());
    }
    m_ImageView->name = name;
    // The old picture is dropped before the new one is looked up; otherwise a missing file would
    // leave the previous orientation's picture on show.
    m_ImageView->pixels.clear();
    m_ImageView->pixelWidth = m_ImageView->pixelHeight = 0;
    // A missing picture leaves the view empty.
    const std::string path = host->MainBundle().PathForResource(name, "png");
    std::string reason;
    if (!path.empty())
        ios::ReadPNGFile(path, &m_ImageView->pixels, &m_ImageView->pixelWidth, &m_ImageView->pixelHeight, &reason);
    // Gives a newly made image view its bounds.
    LayoutSubviews();
}

void SplashScreen::LayoutSubviews()
{
    if (m_XibView != nullptr)
        m_XibView->SetBounds(Width(), Height());
    else if (m_ImageView != nullptr)
        m_ImageView->SetBounds(Width(), Height());
}

void SplashScreen::FreeSubviews()
{
    m_ImageView.reset();
    m_XibView.reset();
}

SplashScreenController* SplashScreenController::Instance() { return gController.get(); }

uint32_t SplashScreenController::SupportedInterfaceOrientations() const
{
    // Bit 1 << orientation, as in the other controllers: portrait and landscape right together
    // give 2 | 8 = 10. The flags are read after create has narrowed them.
    return (gSettings.portrait ? 2u : 0u) | (gSettings.portraitUpsideDown ? 4u : 0u) | (gSettings.landscapeRight ? 8u : 0u) |
           (gSettings.landscapeLeft ? 16u : 0u);
}

void SplashScreenController::create(ios::Window* window)
{
    // Comes first, as every later step here reads the settings, including the supported
    // orientations the window may ask this controller for.
    gSettings = ReadSplashSettings();
    const ios::Screen* screen = ios::Screen::Main();
    gSplash = std::make_unique<SplashScreen>(screen != nullptr ? screen->Width() : 0, screen != nullptr ? screen->Height() : 0);
    gSplash->SetContentScaleFactor(screen != nullptr ? screen->Scale() : 1.0);
    if (gSettings.perOrientationImages)
        gSplash->SetAutoresizingMask(18);
    else if (gSettings.portrait || gSettings.portraitUpsideDown)
        gSettings.landscapeLeft = gSettings.landscapeRight = false;
    // When both landscape orientations remain with a storyboard, only the right one is kept.
    if (gSettings.landscapeRight && gSettings.storyboard)
        gSettings.landscapeLeft = false;
    SetView(gSplash.get());
    if (window != nullptr)
    {
        window->AddSubview(gSplash.get());
        window->SetRootViewController(this);
        window->BringSubviewToFront(gSplash.get());
    }
    gSplash->updateOrientation(PlatformToEngineOrientation(InterfaceOrientation()));
    // Separate pictures follow the current orientation. A landscape-only storyboard is laid out
    // for 3, and everything else for 1: with the interface at 3 on system 8.0, the view is turned
    // by -90 degrees to stay portrait.
    const int o = gSettings.perOrientationImages ? InterfaceOrientation() : gSettings.landscapeOnlyStoryboard ? 3 : 1;
    ApplyOrientationToView(this, gSplash.get(), o);
}

void SplashScreenController::ViewWillTransitionToSize(double, double, ios::TransitionCoordinator& coordinator)
{
    const int o = OrientationAfterTransform(InterfaceOrientation(), coordinator.TargetTransform());
    // Separate pictures are swapped before the animation begins; a single picture is instead
    // turned back in the completion, since ApplyOrientationToView works from the controller's
    // current orientation.
    if (gSettings.perOrientationImages && gSplash != nullptr)
        gSplash->updateOrientation(PlatformToEngineOrientation(o));
    coordinator.AnimateAlongside([] {}, [this] {
        if (!gSettings.perOrientationImages && gSplash != nullptr)
            ApplyOrientationToView(this, gSplash.get(), 1);
    });
}

void ActivityIndicator::show(ios::View* parent)
{
    // The parent is stored before the layout, which centres the indicator in it. With a null
    // parent it is marked as animating but gets no position.
    m_Parent = parent;
    if (parent != nullptr)
        parent->AddSubview(this);
    m_Animating = true;
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    if (m_Parent != nullptr)
    {
        // A parent of 320x480 puts the centre at 160, 240. The values are worked out afresh at
        // each layout, so they follow a resized parent.
        centerX = m_Parent->Width() * 0.5;
        centerY = m_Parent->Height() * 0.5;
    }
}

const SplashSettings& GetSplashSettings() { return gSettings; }

void ShowSplashScreen(ios::Window* window)
{
    // Any earlier splash is taken down first, so repeated calls leave just one.
    HideSplashScreen();
    gController = std::make_unique<SplashScreenController>();
    gController->create(window);
}

void HideSplashScreen()
{
    if (gSplash != nullptr)
    {
        // The splash is detached while it still exists, then the controller goes before the view
        // it was given through SetView. With nothing shown, the call has no effect.
        gSplash->RemoveFromSuperview();
        gSplash->FreeSubviews();
    }
    gController.reset();
    gSplash.reset();
}

void ShowActivityIndicator(ios::View* view, int style)
{
    // A negative style means no indicator, and while one exists further calls are ignored, even
    // with another view or style.
    if (gIndicator != nullptr || style < 0)
        return;
    gIndicator = std::make_unique<ActivityIndicator>(style);
    const ios::Screen* screen = ios::Screen::Main();
    gIndicator->SetContentScaleFactor(screen != nullptr ? screen->Scale() : 1.0);
    gIndicator->show(view);
}

void HideActivityIndicator()
{
    if (gIndicator == nullptr)
        return;
    gIndicator->stopAnimating();
    gIndicator->RemoveFromSuperview();
    // Resetting the pointer is what lets the next ShowActivityIndicator make a new one.
    gIndicator.reset();
}

ActivityIndicator* GetActivityIndicator() { return gIndicator.get(); }
