#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ios
{
class GLDrawable;
class Screen;
class ViewController;
class Window;

// A 2-D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform Rotation(double radians);
    AffineTransform Inverted() const;
    // This transform followed by then.
    AffineTransform Concat(const AffineTransform& then) const;
    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
};

// Interface orientations of the platform: 1 portrait, 2 portrait upside down,
// 3 landscape right, 4 landscape left (0 unknown). A mask has bit 1 << code.
enum InterfaceOrientation
{
    kInterfaceOrientationUnknown = 0,
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};
inline bool IsLandscapeInterfaceOrientation(int o) { return o == 3 || o == 4; }

// A rectangle of content in points. Its layer is the GL drawable that backs
// what it shows: its size in pixels follows the bounds times the content
// scale factor (rounded), applied to storage given after the change.
class View
{
public:
    View(double width, double height);
    virtual ~View();

    double Width() const { return m_Width; }
    double Height() const { return m_Height; }
    // New bounds size; the view lays itself out again when it changed.
    void SetBounds(double width, double height);
    double ContentScaleFactor() const { return m_Scale; }
    void SetContentScaleFactor(double scale);
    const AffineTransform& Transform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }
    int AutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(int mask) { m_AutoresizingMask = mask; }
    bool MultipleTouchEnabled() const { return m_MultipleTouch; }
    void SetMultipleTouchEnabled(bool on) { m_MultipleTouch = on; }
    bool ExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool on) { m_ExclusiveTouch = on; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }

    // The drawable behind the view, made on first use.
    GLDrawable* Layer();
    bool HasLayer() const { return m_Layer != nullptr; }

    View* Superview() const { return m_Superview; }
    const std::vector<View*>& Subviews() const { return m_Subviews; }
    // The view is moved from its former superview; the caller keeps ownership.
    void AddSubview(View* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(View* view);
    // The window the view is in (itself for a window), or null.
    Window* GetWindow();

    // Called when the bounds size changed (and on request).
    virtual void LayoutSubviews() {}

    View(const View&) = delete;
    View& operator=(const View&) = delete;

private:
    void ResizeLayer();

    double m_Width, m_Height;
    double m_Scale = 1.0;
    AffineTransform m_Transform;
    int m_AutoresizingMask = 0;
    bool m_MultipleTouch = false;
    bool m_ExclusiveTouch = false;
    bool m_Hidden = false;
    std::unique_ptr<GLDrawable> m_Layer;
    View* m_Superview = nullptr;
    std::vector<View*> m_Subviews;
};

// What a transition of the interface between two orientations tells the
// controllers: the rotation it applies and the work to run when it ends.
class TransitionCoordinator
{
public:
    explicit TransitionCoordinator(const AffineTransform& target) : m_Target(target) {}
    const AffineTransform& TargetTransform() const { return m_Target; }
    void AnimateAlongside(std::function<void()> alongside, std::function<void()> completion);
    // The host ends the transition: alongside work, then completions, in order.
    void Finish();

private:
    AffineTransform m_Target;
    std::vector<std::function<void()>> m_Alongside, m_Completions;
};

// Manages one view and the interface orientations it may take.
class ViewController
{
public:
    ViewController() = default;
    virtual ~ViewController();

    View* GetView() const { return m_View; }
    // The controller does not own the view.
    void SetView(View* view) { m_View = view; }
    int InterfaceOrientation() const { return m_InterfaceOrientation; }

    virtual bool ShouldAutorotate() const { return true; }
    // Portrait, landscape right and landscape left unless a controller says otherwise.
    virtual uint32_t SupportedInterfaceOrientations() const { return (1u << 1) | (1u << 3) | (1u << 4); }
    virtual void ViewWillAppear(bool) {}
    virtual void ViewDidAppear(bool) {}
    virtual void ViewWillDisappear(bool) {}
    virtual void ViewDidDisappear(bool) {}
    virtual void ViewWillTransitionToSize(double, double, TransitionCoordinator&) {}

    // Shows a controller modally over this one (the caller keeps owning
    // it); one at a time: a second presentation while one is shown is
    // refused. The completion runs once the controller has appeared.
    bool PresentViewController(ViewController* controller, bool animated, std::function<void()> completion);
    // Takes the modal controller away; false when none is shown.
    bool DismissModalViewControllerAnimated(bool animated);
    ViewController* PresentedViewController() const { return m_Presented; }
    ViewController* PresentingViewController() const { return m_Presenting; }

    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

private:
    friend class Window;
    View* m_View = nullptr;
    int m_InterfaceOrientation = kInterfaceOrientationPortrait;
    ViewController* m_Presented = nullptr;
    ViewController* m_Presenting = nullptr;
};

// A window on a screen. Its root view controller's view fills it. On the
// window back end a shown window appears on the display, and frames presented
// from the layer of a view in it are copied there.
class Window : public View
{
public:
    // A window over the screen's bounds (the main screen's when null).
    explicit Window(const Screen* screen);
    ~Window() override;

    const Screen* GetScreen() const { return m_Screen; }
    void SetScreen(const Screen* screen) { m_Screen = screen; }
    ViewController* RootViewController() const { return m_Root; }
    // The new controller's view gets the window's bounds and appears.
    void SetRootViewController(ViewController* controller);
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
    static Window* KeyWindow();
    static const std::vector<Window*>& AllWindows();

    // Turns the interface to the orientation when the root controller
    // autorotates and supports it: the controller is told the size and the
    // rotation, window and root view take the new bounds, then the
    // transition ends. True when it turned.
    bool RotateInterfaceTo(int orientation);

private:
    const Screen* m_Screen;
    ViewController* m_Root = nullptr;
};

// Asks the key window to turn to the device's current orientation.
void AttemptRotationToDeviceOrientation();
}
