#pragma once
#include "platform/ios/Input.h"
#include "platform/ios/Views.h"

// A view the engine can render into: its layer is the GL drawable of the
// rendering API chosen at launch.
class QuarnRenderingView : public ios::View
{
public:
    using ios::View::View;
    // Called once at launch, before the view is made: OpenGL ES 2 and 3 give
    // GL layers; Metal has no layer class on this host.
    static void InitializeForAPI(int api);
    static int LayerAPI();
};

// The full-screen view the engine draws into. It follows its size in pixels
// and the orientation of its content, and re-creates the main display's
// surface when its size, the requested rendering size or the quality
// settings change. The touches it receives go to the engine's touch input,
// located in this view; the keys of a hardware keyboard to the engine's key
// table, by their key names.
class QuarnView : public QuarnRenderingView, public ios::TouchResponder, public ios::KeyResponder
{
public:
    // The main screen's bounds and scale factor.
    static QuarnView* initFromMainScreen();
    QuarnView(double width, double height, double scale = 1.0);

    void onUpdateSurfaceSize(double width, double height);
    void LayoutSubviews() override;
    void willRotateToOrientation(int to, int from);
    void didRotate();
    void recreateGLESSurfaceIfNeeded();
    void recreateGLESSurface();
    int contentOrientation() const { return m_CurOrientation; }

    void TouchesBegan(const ios::TouchEvent& event) override;
    void TouchesMoved(const ios::TouchEvent& event) override;
    void TouchesEnded(const ios::TouchEvent& event) override;
    void TouchesCancelled(const ios::TouchEvent& event) override;
    void KeyChanged(const ios::KeyEvent& event) override;
    bool needsRecreate() const { return m_RecreateView; }
    double surfaceWidth() const { return m_SurfaceWidth; }
    double surfaceHeight() const { return m_SurfaceHeight; }

private:
    double m_SurfaceWidth = 0, m_SurfaceHeight = 0;
    int m_CurOrientation = 0;
    bool m_RecreateView = false;
};
