/*
 * Builds, turns and tears down the main window, the engine's view and the view controllers that
 * hold it. The functions share one QuarnAppUI record: CreateMainDisplayUI fills it and calls
 * createUI, showGameUI swaps the splash screen for the game, and DestroyMainDisplayUI empties it.
 * CheckViewBeforeRepaint compares the engine's orientation request with the current state and,
 * when they differ, moves the view to another controller. Slot 0 of viewControllerForOrientation
 * holds the autorotating controller, slots 1 to 4 the ones locked to one orientation.
 */
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "core/log/LogOutput.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/Host.h"
#include "platform/ios/Views.h"
#include "platform/ios/WindowBackendX11.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerFrame.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/Classes/UI/OrientationSupport.h"
#include "shell/Classes/UI/QuarnView.h"
#include "shell/Classes/UI/QuarnViewController.h"
#include "shell/Classes/UI/SplashScreen.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include "playerservices/PlayerPause.h"

// AddViewEventObserver and RemoveViewEventObserver each list these six names; a name added to the
// first list has to be in the second too, or a registration stays behind.
const char* const kQuarnViewWillAppear = "kQuarnViewWillAppear";
const char* const kQuarnViewDidAppear = "kQuarnViewDidAppear";
const char* const kQuarnViewWillDisappear = "kQuarnViewWillDisappear";
const char* const kQuarnViewDidDisappear = "kQuarnViewDidDisappear";
const char* const kQuarnInterfaceWillChangeOrientation = "kQuarnInterfaceWillChangeOrientation";
const char* const kQuarnInterfaceDidChangeOrientation = "kQuarnInterfaceDidChangeOrientation";

namespace
{
RenderPluginDelegate* gRenderDelegate = nullptr;

QuarnAppUI& MakeUI()
{
    // A function-local static is built on first use, so static initialisers elsewhere can reach
    // the record at any time.
    static QuarnAppUI ui;
    // The default frame is put back whenever the slot is empty; a function set by other code stays
    // in place.
    if (!ui.renderFrame)
        ui.renderFrame = [] {
            if (GetPlayerPause() == 0)
                RenderOneFrame();
        };
    return ui;
}

// Touches of the main-view set are located in the engine's view.
const ios::View* MainTouchView() { return GetQuarnAppUI().quarnView; }
// Registered during static initialisation; the function itself is called later and reads whichever
// view exists then.
const bool g_TouchMainViewSourceSet = (SetTouchMainViewSource(&MainTouchView), true);
}  // namespace

QuarnAppUI& GetQuarnAppUI() { return MakeUI(); }
RenderPluginDelegate* GetAppRenderDelegate() { return gRenderDelegate; }
void SetAppRenderDelegate(RenderPluginDelegate* delegate) { gRenderDelegate = delegate; }

QuarnView* createQuarnView() { return QuarnView::initFromMainScreen(); }

ios::ViewController* createAutorotatingQuarnViewController() { return new QuarnDefaultViewController(); }

// The caller owns the new controller. Codes outside 1 to 4 are reported and give null.
ios::ViewController* createQuarnViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
        case 1: return new QuarnPortraitOnlyViewController();
        case 2: return new QuarnPortraitUpsideDownOnlyViewController();
        case 3: return new QuarnLandscapeRightOnlyViewController();
        case 4: return new QuarnLandscapeLeftOnlyViewController();
        default:
            ReportError(LogModeAssert, __LINE__, "bad UIInterfaceOrientation provided");
            return nullptr;
    }
}

ios::ViewController* createRootViewControllerForOrientation(int orientation)
{
    // Index 0 belongs to the autorotating controller, so a locked one must never be cached there.
    if (orientation == 0)
    {
        ReportError(LogModeAssert, __LINE__, "Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    // Out-of-range codes go straight to the factory, which reports them and answers null, so they
    // never index the array.
    if (orientation < 0 || orientation > 4)
        return createQuarnViewControllerForOrientation(orientation);
    std::unique_ptr<ios::ViewController>& slot = GetQuarnAppUI().viewControllerForOrientation[orientation];
    // Made on first use and kept: asking for 1, 3 and 1 again creates two controllers and returns
    // the first one twice.
    if (slot == nullptr)
        slot.reset(createQuarnViewControllerForOrientation(orientation));
    return slot.get();
}

ios::ViewController* createRootViewController()
{
    QuarnAppUI& ui = GetQuarnAppUI();
    ios::ViewController* controller;
    if (IsAutorotating())
    {
        if (ui.viewControllerForOrientation[0] == nullptr)
            ui.viewControllerForOrientation[0].reset(createAutorotatingQuarnViewController());
        controller = ui.viewControllerForOrientation[0].get();
    }
    else
        controller = createRootViewControllerForOrientation(EngineToPlatformOrientation(GetTargetOrientation()));
    // 0 means no orientation is known yet. The first root controller supplies it, and after that
    // the rotation functions keep it up to date.
    if (ui.curOrientation == 0 && controller != nullptr)
        updateAppOrientation(controller->InterfaceOrientation());
    return controller;
}

void willStartWithViewController(ios::ViewController* controller)
{
    QuarnAppUI& ui = GetQuarnAppUI();
    ui.quarnView->SetContentScaleFactor(ScreenScaleFactor(ios::Screen::Main()));
    ui.quarnView->SetAutoresizingMask(18);
    ui.rootView = ui.quarnView;
    controller->SetView(ui.rootView);
}

void willTransitionToViewController(ios::ViewController* to, ios::ViewController* from)
{
    // The view leaves the old controller before it enters the new one, so the two never hold it
    // together, and passing the same controller twice still ends with the view attached.
    if (from != nullptr)
        from->SetView(nullptr);
    to->SetView(GetQuarnAppUI().rootView);
}

void transitionToViewController(ios::ViewController* controller)
{
    QuarnAppUI& ui = GetQuarnAppUI();
    // A null controller, as from a bad orientation code, leaves the present one holding the view.
    if (controller == nullptr)
        return;
    ios::ViewController* old = ui.rootController;
    willTransitionToViewController(controller, old);
    ui.rootController = controller;
    if (ui.window != nullptr)
    {
        // The old controller no longer has the view; the window hands the
        // view on to the new one.
        ui.window->SetRootViewController(controller);
    }
    if (ui.rootView != nullptr)
        ui.rootView->LayoutSubviews();
}

void updateAppOrientation(int orientation)
{
    QuarnAppUI& ui = GetQuarnAppUI();
    ui.curOrientation = orientation;
    if (ui.quarnView != nullptr)
    {
        ui.quarnView->willRotateToOrientation(orientation, 0);
        ui.quarnView->didRotate();
    }
}

void interfaceWillChangeOrientationTo(int orientation)
{
    QuarnAppUI& ui = GetQuarnAppUI();
    const int old = int(ui.curOrientation);
    // Stored before the view is told; the old value is passed along because the record no longer
    // has it.
    ui.curOrientation = orientation;
    if (ui.quarnView != nullptr)
        ui.quarnView->willRotateToOrientation(orientation, old);
}

void interfaceDidChangeOrientationFrom(int)
{
    if (QuarnView* view = GetQuarnAppUI().quarnView)
        view->didRotate();
}

void orientInterface(int orientation)
{
    QuarnAppUI& ui = GetQuarnAppUI();
    // A request for the current orientation is still work when the autorotating controller is the
    // root: it must give way to the locked one.
    const bool autorotatingRoot = ui.rootController != nullptr && ui.rootController == ui.viewControllerForOrientation[0].get();
    if (orientation == ui.curOrientation && !autorotatingRoot)
        return;
    // Outstanding GPU work has finished by the time the new controller takes
    // over: every GL call of this host completes in order on the main thread.
    const int old = int(ui.curOrientation);
    interfaceWillChangeOrientationTo(orientation);
    ios::ViewController* controller = createRootViewControllerForOrientation(orientation);
    // The window's interface turns with the controller it is locked to.
    if (ui.window != nullptr && controller != nullptr && ui.rootController != nullptr)
    {
        ios::View* view = ui.rootView;
        const ios::Screen* screen = ui.window->GetScreen();
        if (screen != nullptr && view != nullptr)
        {
            double width = screen->Width(), height = screen->Height();
            // A screen reporting 320 by 480 gives bounds of 480 by 320 for orientation 3,
            // landscape right. Window and view get the same size.
            if (ios::IsLandscapeInterfaceOrientation(orientation))
                std::swap(width, height);
            ui.window->SetBounds(width, height);
            view->SetBounds(width, height);
        }
    }
    transitionToViewController(controller);
    interfaceDidChangeOrientationFrom(old);
}

void orientQuarn(int engineOrientation)
{
    orientInterface(EngineToPlatformOrientation(engineOrientation));
}

// Repaint comes through here each time, so the settled cases return early: an autorotating root
// already in place returns below, and a locked orientation that already matches returns inside
// orientInterface.
void checkOrientationRequest()
{
    QuarnAppUI& ui = GetQuarnAppUI();
    if (IsAutorotating())
    {
        if (ui.rootController != nullptr && ui.rootController == ui.viewControllerForOrientation[0].get())
            return;
        // Autorotation was switched on while another controller was the root; after the swap the
        // interface is asked to follow the device at once.
        transitionToViewController(createRootViewController());
        ios::AttemptRotationToDeviceOrientation();
        return;
    }
    orientQuarn(GetTargetOrientation());
}

void createUI()
{
    QuarnAppUI& ui = GetQuarnAppUI();
    if (ui.quarnView == nullptr)
        ReportError(LogModeAssert, __LINE__, "_quarnView should be inited at this point");
    if (ui.window == nullptr)
        ReportError(LogModeAssert, __LINE__, "_window should be inited at this point");
    // The reports above are not relied on to stop the program, and the code below dereferences
    // both pointers.
    if (ui.quarnView == nullptr || ui.window == nullptr)
        return;
    ui.rootController = createRootViewController();
    if (ui.rootController != nullptr)
        willStartWithViewController(ui.rootController);
    if (ui.rootView == nullptr)
        ReportError(LogModeAssert, __LINE__, "_rootView  should be inited at this point");
    if (ui.rootController == nullptr)
        ReportError(LogModeAssert, __LINE__, "_rootController should be inited at this point");
    ui.window->MakeKeyAndVisible();
    ShowSplashScreen(ui.window);
    // -1 stands for no indicator and stays when the host or the information key is missing; a
    // style of 0 already shows one.
    int style = -1;
    if (ios::Host* host = ios::Host::Current())
        if (const ios::Value* value = host->MainBundle().ObjectForInfoDictionaryKey("Quarn_LoadingActivityIndicatorStyle"))
            style = value->IntValue();
    if (style >= 0)
        ShowActivityIndicator(SplashScreen::Instance(), style);
}

void showGameUI()
{
    QuarnAppUI& ui = GetQuarnAppUI();
    HideActivityIndicator();
    HideSplashScreen();
    if (ui.quarnView != nullptr)
        ui.quarnView->recreateGLESSurface();
    if (ui.window != nullptr && ui.rootView != nullptr)
    {
        ui.window->SetRootViewController(ui.rootController);
        ui.window->AddSubview(ui.rootView);
        ui.window->BringSubviewToFront(ui.rootView);
    }
    ui.applicationReady = true;
    // While skipPresent is set NotifyPresent returns early, so this frame is drawn into the new
    // surface without being shown; clearing the flag afterwards lets later frames through.
    if (ui.skipPresent)
    {
        if (ui.renderFrame)
            ui.renderFrame();
        ui.skipPresent = false;
    }
    CheckViewBeforeRepaint();
}

void CheckViewBeforeRepaint()
{
    // Goes first, because a turn can resize the view and the surface check should see the final
    // size.
    checkOrientationRequest();
    if (QuarnView* view = GetQuarnAppUI().quarnView)
        view->recreateGLESSurfaceIfNeeded();
}

void CreateMainDisplayUI()
{
    QuarnAppUI& ui = GetQuarnAppUI();
    // A second call changes nothing until DestroyMainDisplayUI has released the window.
    if (ui.ownedWindow != nullptr)
        return;
    QuarnRenderingView::InitializeForAPI(QuarnSelectedRenderingAPI());
    ui.ownedWindow = std::make_unique<ios::Window>(ios::Screen::Main());
    ui.ownedView.reset(createQuarnView());
    // ownedWindow and ownedView hold the objects; window and quarnView are plain pointers to them
    // for the rest of the code.
    ui.window = ui.ownedWindow.get();
    ui.quarnView = ui.ownedView.get();
    if (DisplayManager::Existing() == nullptr)
        DisplayManager::Initialize();
    DisplayManager::Instance()->mainDisplay()->createWithWindow(ui.window, ui.quarnView);
    // The main view receives the screen's touches and the keyboard's keys.
    if (ios::Host* host = ios::Host::Current())
    {
        host->Input().SetTouchResponder(ui.quarnView);
        host->Input().SetKeyResponder(ui.quarnView);
    }
    createUI();
}

bool ShowMainDisplayInWindow(std::string* reason)
{
    QuarnAppUI& ui = GetQuarnAppUI();
    if (ui.window == nullptr || ui.quarnView == nullptr)
    {
        if (reason != nullptr)
            *reason = "the main window and view are not made yet";
        return false;
    }
    std::string title = "Quarn";
    if (ios::Host* host = ios::Host::Current())
        if (const ios::Value* name = host->MainBundle().ObjectForInfoDictionaryKey("CFBundleName"))
            title = name->StringValue();
    // The window is shown only if the back end has started.
    return ios::StartWindowBackend(reason) && ios::ShowWindowOnDisplay(ui.window, ui.quarnView, title, reason);
}

void DestroyMainDisplayUI()
{
    QuarnAppUI& ui = GetQuarnAppUI();
    HideActivityIndicator();
    HideSplashScreen();
    ios::StopWindowBackend();
    DestroyMainDisplay();
    // The window lets go of its root controller before the loop deletes the controllers.
    if (ui.window != nullptr)
        ui.window->SetRootViewController(nullptr);
    for (auto& controller : ui.viewControllerForOrientation)
        controller.reset();
    ui.rootController = nullptr;
    ui.rootView = nullptr;
    if (ios::Host* host = ios::Host::Current(); host != nullptr && ui.quarnView != nullptr)
    {
        // Input must stop pointing at the view before ownedView frees it.
        host->Input().SetTouchResponder(nullptr);
        host->Input().SetKeyResponder(nullptr);
    }
    ui.quarnView = nullptr;
    ui.window = nullptr;
    // The plain pointers are cleared by now, and the view goes before the window that contains it.
    ui.ownedView.reset();
    ui.ownedWindow.reset();
    // Back to the starting values, so that CreateMainDisplayUI can build everything again; the 0
    // makes createRootViewController adopt an orientation afresh.
    ui.curOrientation = 0;
    ui.applicationReady = false;
    ui.skipPresent = false;
}

// ---------------------------------------------------------------------------

void AddViewEventObserver(ViewEventObserver* observer)
{
    ios::Host* host = ios::Host::Current();
    if (host == nullptr || observer == nullptr)
        return;
    // The order must follow the ViewEventObserver::Event values, since the loop casts its index to
    // the event.
    static const char* const kNames[ViewEventObserver::kEventCount] = {
        kQuarnViewDidDisappear, kQuarnViewWillDisappear, kQuarnViewDidAppear, kQuarnViewWillAppear,
        kQuarnInterfaceWillChangeOrientation, kQuarnInterfaceDidChangeOrientation};
    for (int i = 0; i < ViewEventObserver::kEventCount; ++i)
    {
        const auto event = ViewEventObserver::Event(i);
        // The block keeps a bare pointer, so an observer must be removed before it is destroyed.
        // Events it does not handle get no registration.
        if (observer->Handles(event))
            host->DefaultCenter().AddObserver(observer, kNames[i], nullptr,
                                              [observer, event](const ios::Notification&) { observer->OnViewEvent(event); });
    }
}

void RemoveViewEventObserver(ViewEventObserver* observer)
{
    ios::Host* host = ios::Host::Current();
    if (host == nullptr || observer == nullptr)
        return;
    // Handles is not asked here, so removal covers all six names whatever the observer would
    // answer by then.
    for (const char* name : {kQuarnViewDidDisappear, kQuarnViewWillDisappear, kQuarnViewDidAppear, kQuarnViewWillAppear,
                             kQuarnInterfaceWillChangeOrientation, kQuarnInterfaceDidChangeOrientation})
        host->DefaultCenter().RemoveObserver(observer, name);
}
