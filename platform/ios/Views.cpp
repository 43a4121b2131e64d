/*
 * Keeps a tree of views with drawable layers, controllers that present one another, and windows
 * that each show a root controller. The links between them are raw pointers that own nothing, so
 * destructors undo them from the other side. A rotation runs from the device's orientation to the
 * key window, which asks its root controller, announces the new size, resizes and then runs the
 * steps the controller registered. The window list and key window are shared without a lock, so
 * calls must not overlap between threads.
 */
#include "platform/ios/Views.h"
#include "platform/ios/Device.h"
#include "platform/ios/GLContext.h"
#include <algorithm>
#include <cmath>

namespace ios
{
namespace
{
// Holds each window from its constructor to its destructor, in order of creation.
std::vector<Window*> gWindows;
Window* gKeyWindow = nullptr;

// Rotation of the interface for an orientation: portrait none, upside down
// half a turn, landscape right a quarter turn, landscape left minus one.
double RotationOf(int orientation)
{
    switch (orientation)
    {
        case kInterfaceOrientationPortraitUpsideDown: return M_PI;
        case kInterfaceOrientationLandscapeRight: return M_PI / 2;
        case kInterfaceOrientationLandscapeLeft: return -M_PI / 2;
        default: return 0.0;
    }
}
}  // namespace

AffineTransform AffineTransform::Rotation(double radians)
{
    // With the layout used here x becomes a*x + c*y + tx and y becomes b*x + d*y + ty, so a
    // quarter turn takes (1, 0) to (0, 1).
    AffineTransform t;
    t.a = std::cos(radians);
    t.b = std::sin(radians);
    t.c = -t.b;
    t.d = t.a;
    return t;
}

AffineTransform AffineTransform::Inverted() const
{
    const double det = a * d - b * c;
    // A matrix with no inverse is returned unchanged, which also avoids dividing by zero.
    if (det == 0)
        return *this;
    AffineTransform t;
    t.a = d / det;
    t.b = -b / det;
    t.c = -c / det;
    t.d = a / det;
    // The offset uses the inverted a to d, so those must be set first. Scaling by 2 with tx 10
    // takes x = 3 to 16; the inverse has a = 0.5 and tx = -5 and takes 16 back to 3.
    t.tx = -(t.a * tx + t.c * ty);
    t.ty = -(t.b * tx + t.d * ty);
    return t;
}

// Applies this transform first and the argument second. Moving by 10 and then scaling by 2 gives
// tx = 20; scaling first and then moving gives 10.
AffineTransform AffineTransform::Concat(const AffineTransform& then) const
{
    AffineTransform t;
    t.a = a * then.a + b * then.c;
    t.b = a * then.b + b * then.d;
    t.c = c * then.a + d * then.c;
    t.d = c * then.b + d * then.d;
    t.tx = tx * then.a + ty * then.c + then.tx;
    t.ty = tx * then.b + ty * then.d + then.ty;
    return t;
}

// ---------------------------------------------------------------------------
// View

View::View(double width, double height) : m_Width(width), m_Height(height) {}

View::~View()
{
    // Neither parent nor children are deleted; they only drop their pointers to this view, and the
    // children become tops of their own trees.
    RemoveFromSuperview();
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
}

void View::SetBounds(double width, double height)
{
    const bool changed = width != m_Width || height != m_Height;
    m_Width = width;
    m_Height = height;
    ResizeLayer();
    // Layout runs only on a real change and after the layer has its new size.
    if (changed)
        LayoutSubviews();
}

void View::SetContentScaleFactor(double scale)
{
    m_Scale = scale;
    ResizeLayer();
}

GLDrawable* View::Layer()
{
    // The drawable is made on first request, so views that never ask for one have none;
    // ResizeLayer does nothing until then.
    if (m_Layer == nullptr)
    {
        m_Layer = std::make_unique<GLDrawable>(0, 0);
        ResizeLayer();
    }
    return m_Layer.get();
}

void View::ResizeLayer()
{
    // Points times scale, rounded to whole pixels: 333 at scale 1.5 is 499.5 and becomes 500.
    if (m_Layer != nullptr)
        m_Layer->SetSize(int(std::lround(m_Width * m_Scale)), int(std::lround(m_Height * m_Scale)));
}

void View::AddSubview(View* view)
{
    if (view == nullptr || view == this)
        return;
    // Leaving the old parent first keeps a view in one list only, and once. Adding a present child
    // again therefore moves it to the end, which is the front.
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    std::vector<View*>& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

void View::BringSubviewToFront(View* view)
{
    auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (it == m_Subviews.end())
        return;
    m_Subviews.erase(it);
    m_Subviews.push_back(view);
}

Window* View::GetWindow()
{
    View* top = this;
    while (top->m_Superview != nullptr)
        top = top->m_Superview;
    // The top of the tree may be a plain view, so it counts as a window only when its address is
    // in gWindows; a detached tree yields null.
    auto it = std::find(gWindows.begin(), gWindows.end(), top);
    return it != gWindows.end() ? *it : nullptr;
}

// ---------------------------------------------------------------------------
// TransitionCoordinator, ViewController

void TransitionCoordinator::AnimateAlongside(std::function<void()> alongside, std::function<void()> completion)
{
    if (alongside)
        m_Alongside.push_back(std::move(alongside));
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void TransitionCoordinator::Finish()
{
    // All alongside steps run before the first completion. A step must not register more steps on
    // this coordinator, since that would grow a vector being iterated.
    for (auto& step : m_Alongside)
        step();
    for (auto& step : m_Completions)
        step();
    m_Alongside.clear();
    m_Completions.clear();
}

ViewController::~ViewController()
{
    // Both ends of a presentation and every window rooted here must let go, or they would keep a
    // pointer to a destroyed controller.
    if (m_Presenting != nullptr)
        m_Presenting->m_Presented = nullptr;
    if (m_Presented != nullptr)
        m_Presented->m_Presenting = nullptr;
    for (Window* window : gWindows)
        if (window->RootViewController() == this)
            window->SetRootViewController(nullptr);
}

bool ViewController::PresentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    // A controller presents at most one other and is presented by at most one; anything else is
    // refused before a callback runs.
    if (controller == nullptr || controller == this || m_Presented != nullptr || controller->m_Presenting != nullptr)
        return false;
    // Both links are set before the callbacks, which therefore see the presentation in place. The
    // completion runs before this returns, animated or not.
    m_Presented = controller;
    controller->m_Presenting = this;
    controller->ViewWillAppear(animated);
    controller->ViewDidAppear(animated);
    if (completion)
        completion();
    return true;
}

bool ViewController::DismissModalViewControllerAnimated(bool animated)
{
    ViewController* shown = m_Presented;
    if (shown == nullptr)
        return false;
    // Dismisses the controller presented by this one, not this one itself. The links still stand
    // during ViewWillDisappear and are gone by ViewDidDisappear.
    shown->ViewWillDisappear(animated);
    m_Presented = nullptr;
    shown->m_Presenting = nullptr;
    shown->ViewDidDisappear(animated);
    return true;
}

// ---------------------------------------------------------------------------
// Window

Window::Window(const Screen* screen)
    : View(0, 0), m_Screen(screen != nullptr ? screen : Screen::Main())
{
    if (m_Screen != nullptr)
        SetBounds(m_Screen->Width(), m_Screen->Height());
    gWindows.push_back(this);
}

Window::~Window()
{
    gWindows.erase(std::remove(gWindows.begin(), gWindows.end(), this), gWindows.end());
    if (gKeyWindow == this)
        gKeyWindow = nullptr;
}

void Window::SetRootViewController(ViewController* controller)
{
    if (m_Root == controller)
        return;
    ViewController* old = m_Root;
    if (old != nullptr)
    {
        old->ViewWillDisappear(false);
        // The old view is detached only if it is still directly in this window; it may have been
        // moved elsewhere.
        if (old->GetView() != nullptr && old->GetView()->Superview() == this)
            old->GetView()->RemoveFromSuperview();
        old->ViewDidDisappear(false);
    }
    // Set only after the old controller's callbacks, so during them the window still names the old
    // root.
    m_Root = controller;
    if (controller == nullptr)
        return;
    // The new controller takes the interface orientation the window is in.
    if (old != nullptr)
        controller->m_InterfaceOrientation = old->m_InterfaceOrientation;
    controller->ViewWillAppear(false);
    if (View* view = controller->GetView())
    {
        AddSubview(view);
        view->SetBounds(Width(), Height());
    }
    controller->ViewDidAppear(false);
}

void Window::MakeKeyAndVisible()
{
    SetHidden(false);
    gKeyWindow = this;
}

bool Window::IsKeyWindow() const { return gKeyWindow == this; }
Window* Window::KeyWindow() { return gKeyWindow; }
const std::vector<Window*>& Window::AllWindows() { return gWindows; }

bool Window::RotateInterfaceTo(int orientation)
{
    if (m_Root == nullptr || orientation < 1 || orientation > 4 || !m_Root->ShouldAutorotate())
        return false;
    // The mask has one bit per orientation number: orientation 3 tests the value 8. The range
    // check above keeps the shift valid.
    if ((m_Root->SupportedInterfaceOrientations() & (1u << orientation)) == 0)
        return false;
    const int from = m_Root->m_InterfaceOrientation;
    if (from == orientation)
        return false;
    // Bounds follow the orientation: portrait ones as tall as the screen.
    double width = m_Screen != nullptr ? m_Screen->Width() : Width();
    double height = m_Screen != nullptr ? m_Screen->Height() : Height();
    // With a screen, the size starts from the screen's and not from the current bounds, so going
    // from one landscape to the other gives 480 by 320 both times on a 320 by 480 screen.
    if (IsLandscapeInterfaceOrientation(orientation))
        std::swap(width, height);
    // Takes the shorter way round: from landscape left (-90 degrees) to upside down (180) the
    // difference is 270, which becomes -90.
    double turn = RotationOf(orientation) - RotationOf(from);
    if (turn > M_PI)
        turn -= 2 * M_PI;
    else if (turn < -M_PI)
        turn += 2 * M_PI;
    TransitionCoordinator coordinator(AffineTransform::Rotation(turn));
    // The controller hears of the new size while the old orientation and bounds still hold. The
    // steps it registers run in Finish, after the resize; the coordinator is a local, so it must
    // not be kept beyond this call.
    m_Root->ViewWillTransitionToSize(width, height, coordinator);
    m_Root->m_InterfaceOrientation = orientation;
    SetBounds(width, height);
    if (View* view = m_Root->GetView())
        view->SetBounds(width, height);
    coordinator.Finish();
    return true;
}

void AttemptRotationToDeviceOrientation()
{
    Device* device = Device::Current();
    Window* window = Window::KeyWindow();
    if (device == nullptr || window == nullptr)
        return;
    // Device and interface orientations share their numbers (1 to 4).
    const int orientation = int(device->Orientation());
    // Other device orientations leave the interface as it is, and the window may still refuse one
    // of these four.
    if (orientation >= 1 && orientation <= 4)
        window->RotateInterfaceTo(orientation);
}
}
