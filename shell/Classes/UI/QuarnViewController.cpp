/*
 * Turns view controller callbacks into application notifications and drives interface rotation.
 * The life-cycle overrides post through Post, while a size transition is split into a "will
 * change" call before the animation and a "did change" call in its completion. The set of allowed
 * orientations comes from the subclass, as a mask with bit 1 << orientation, and gates each
 * transition.
 */
#include "shell/Classes/UI/QuarnViewController.h"
#include "core/log/LogOutput.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/Host.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "shell/Classes/UI/OrientationSupport.h"
#include "input/ScreenManager.h"

namespace
{
void Post(const char* name)
{
    // The notification's object is the application's root controller, not the controller whose
    // callback ran. Without a host nothing is posted.
    if (ios::Host* host = ios::Host::Current())
        host->DefaultCenter().Post(name, GetQuarnAppUI().rootController);
}

const ios::Value* InfoValue(const char* key)
{
    ios::Host* host = ios::Host::Current();
    return host != nullptr ? host->MainBundle().ObjectForInfoDictionaryKey(key) : nullptr;
}
}  // namespace

bool QuarnViewControllerBase::prefersStatusBarHidden()
{
    // The first call fixes the answer for the whole process, so a call made before a host exists
    // settles it as hidden.
    static const bool hidden = [] {
        const ios::Value* value = InfoValue("UIStatusBarHidden");
        return value == nullptr || value->BoolValue();
    }();
    return hidden;
}

int QuarnViewControllerBase::preferredStatusBarStyle()
{
    static const int style = [] {
        const ios::Value* value = InfoValue("UIStatusBarStyle");
        if (value == nullptr)
            return 0;
        const std::string& name = value->StringValue();
        return name == "UIStatusBarStyleBlackOpaque" || name == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
    }();
    return style;
}

void QuarnViewControllerBase::ViewWillAppear(bool) { Post(kQuarnViewWillAppear); }
void QuarnViewControllerBase::ViewDidAppear(bool) { Post(kQuarnViewDidAppear); }
void QuarnViewControllerBase::ViewWillDisappear(bool) { Post(kQuarnViewWillDisappear); }
void QuarnViewControllerBase::ViewDidDisappear(bool) { Post(kQuarnViewDidDisappear); }

void QuarnViewControllerBase::ViewWillTransitionToSize(double, double, ios::TransitionCoordinator& coordinator)
{
    const int from = InterfaceOrientation();
    // The target is derived from the transform: from 1 with a turn of 90 degrees gives 3, and bit
    // 1 << 3 = 8 must then be in the mask. Otherwise neither change call is made.
    const int to = OrientationAfterTransform(from, coordinator.TargetTransform());
    if (to < 1 || to > 4 || (SupportedInterfaceOrientations() & (1u << to)) == 0)
        return;
    interfaceWillChangeOrientationTo(to);
    // The old orientation is captured by value because the completion needs it after the interface
    // has turned. Layout runs first, so the view has recorded its new size by the time the change
    // is reported as done.
    coordinator.AnimateAlongside([] {}, [this, from] {
        if (ios::View* view = GetView())
            view->LayoutSubviews();
        interfaceDidChangeOrientationFrom(from);
    });
}

uint32_t QuarnDefaultViewController::SupportedInterfaceOrientations() const
{
    if (!IsAutorotating())
        ReportError(LogModeAssert, __LINE__, "QuarnDefaultViewController should be used only if quarn is set to autorotate");
    // Allowing 1 and 3 gives 2 | 8 = 10. Without a screen manager the mask stays 0, and the
    // transition check then refuses every turn.
    uint32_t mask = 0;
    if (ScreenManager* screen = GetScreenManagerPtr())
        for (int o = 1; o <= 4; ++o)
            if (screen->IsAutorotationAllowed(EngineToPlatformOrientation(o)))
                mask |= 1u << o;
    return mask;
}

void QuarnFixedOrientationViewController::ViewWillAppear(bool animated)
{
    // Runs before the base class posts the notification, so the orientation update comes first for
    // its receivers.
    updateAppOrientation(m_Orientation);
    QuarnViewControllerBase::ViewWillAppear(animated);
}
