#pragma once
#include <functional>
#include <memory>
#include <string>

namespace ios { class View; class ViewController; class Window; }
class QuarnView;
class RenderPluginDelegate;

// View and orientation notifications, posted with the root view controller.
extern const char* const kQuarnViewWillAppear;
extern const char* const kQuarnViewDidAppear;
extern const char* const kQuarnViewWillDisappear;
extern const char* const kQuarnViewDidDisappear;
extern const char* const kQuarnInterfaceWillChangeOrientation;
extern const char* const kQuarnInterfaceDidChangeOrientation;

// The application controller's user interface: window, the engine's view,
// the root controllers by orientation, and the shell flags these read.
struct QuarnAppUI
{
    QuarnView* quarnView = nullptr;
    ios::Window* window = nullptr;
    ios::View* rootView = nullptr;
    ios::ViewController* rootController = nullptr;
    std::unique_ptr<ios::ViewController> viewControllerForOrientation[5];
    long curOrientation = 0;
    bool applicationReady = false;
    bool skipPresent = false;
    // Renders one frame at once (the frame body unless the player is paused);
    // tests may replace it.
    std::function<void()> renderFrame;
    // Made by CreateMainDisplayUI and owned here.
    std::unique_ptr<ios::Window> ownedWindow;
    std::unique_ptr<QuarnView> ownedView;
};
QuarnAppUI& GetQuarnAppUI();

// The application's render delegate (null: none).
RenderPluginDelegate* GetAppRenderDelegate();
void SetAppRenderDelegate(RenderPluginDelegate* delegate);

// Builds the main display's window and view at launch: the rendering view
// class is set for the selected API, the application window and the
// QuarnView over the main screen are made, the display manager is
// initialised and its main display adopts them, then the user interface is
// built (root controller, splash screen, activity indicator). Call once,
// after the rendering API was selected. Undone by DestroyMainDisplayUI.
void CreateMainDisplayUI();
void DestroyMainDisplayUI();
// With a display (the window back end, X11 through DISPLAY): shows the main
// window made by CreateMainDisplayUI in a real window; presented frames of
// the main view appear there. False with the reason when there is no
// display or no main window yet. The caller pumps the window's events
// (ios::PumpWindowEvents) once per frame.
bool ShowMainDisplayInWindow(std::string* reason);

QuarnView* createQuarnView();
ios::ViewController* createAutorotatingQuarnViewController();
ios::ViewController* createQuarnViewControllerForOrientation(int orientation);
ios::ViewController* createRootViewControllerForOrientation(int orientation);
ios::ViewController* createRootViewController();
void willStartWithViewController(ios::ViewController* controller);
void willTransitionToViewController(ios::ViewController* to, ios::ViewController* from);
void transitionToViewController(ios::ViewController* controller);
void updateAppOrientation(int orientation);
void interfaceWillChangeOrientationTo(int orientation);
void interfaceDidChangeOrientationFrom(int orientation);
void orientInterface(int orientation);
void orientQuarn(int engineOrientation);
void checkOrientationRequest();
void createUI();
void showGameUI();

// Per repaint, before the frame: the engine's orientation request, then the
// main view's surface check.
void CheckViewBeforeRepaint();

// Objects that handle view events: registered for each of the six
// notifications whose handler they implement.
class ViewEventObserver
{
public:
    virtual ~ViewEventObserver() = default;
    enum Event { kViewDidDisappear, kViewWillDisappear, kViewDidAppear, kViewWillAppear, kInterfaceWillChangeOrientation,
                 kInterfaceDidChangeOrientation, kEventCount };
    virtual bool Handles(Event event) const = 0;
    virtual void OnViewEvent(Event event) = 0;
};
void AddViewEventObserver(ViewEventObserver* observer);
void RemoveViewEventObserver(ViewEventObserver* observer);
