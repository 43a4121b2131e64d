#pragma once
#include "platform/ios/Views.h"

// The root view controllers of the application: they post the view
// life-cycle notifications and run the interface's rotation.
class QuarnViewControllerBase : public ios::ViewController
{
public:
    bool ShouldAutorotate() const override { return true; }
    // "UIStatusBarHidden" of the Info dictionary (hidden when missing), read once.
    static bool prefersStatusBarHidden();
    // 1 for "UIStatusBarStyleBlackOpaque" or "UIStatusBarStyleBlackTranslucent", else 0; read once.
    static int preferredStatusBarStyle();
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewWillTransitionToSize(double width, double height, ios::TransitionCoordinator& coordinator) override;
};

// Used while the engine asks for automatic rotation: the orientations it allows.
class QuarnDefaultViewController : public QuarnViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() const override;
};

// Locked to one interface orientation.
class QuarnFixedOrientationViewController : public QuarnViewControllerBase
{
public:
    explicit QuarnFixedOrientationViewController(int orientation) : m_Orientation(orientation) {}
    uint32_t SupportedInterfaceOrientations() const override { return 1u << m_Orientation; }
    void ViewWillAppear(bool animated) override;
    int orientation() const { return m_Orientation; }

private:
    int m_Orientation;
};

struct QuarnPortraitOnlyViewController : QuarnFixedOrientationViewController
{
    QuarnPortraitOnlyViewController() : QuarnFixedOrientationViewController(1) {}
};
struct QuarnPortraitUpsideDownOnlyViewController : QuarnFixedOrientationViewController
{
    QuarnPortraitUpsideDownOnlyViewController() : QuarnFixedOrientationViewController(2) {}
};
struct QuarnLandscapeLeftOnlyViewController : QuarnFixedOrientationViewController
{
    QuarnLandscapeLeftOnlyViewController() : QuarnFixedOrientationViewController(4) {}
};
struct QuarnLandscapeRightOnlyViewController : QuarnFixedOrientationViewController
{
    QuarnLandscapeRightOnlyViewController() : QuarnFixedOrientationViewController(3) {}
};
