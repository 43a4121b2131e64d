/*
 * Keeps the engine's view, the screen size the engine knows and the main display's surface in
 * step. Layout records the new size and only marks the surface as stale; the rebuild happens
 * later, in didRotate or in recreateGLESSurfaceIfNeeded, and both go through recreateGLESSurface.
 * That method builds the surface from WantedSurface, hands the new buffers and size to the engine
 * and renders a frame into them. Touch and key events pass straight through to the engine's input.
 */
#include "shell/Classes/UI/QuarnView.h"
#include "core/math/ColorSpace.h"
#include "files/PlayerSettings.h"
#include "platform/ios/Device.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/Quarn/GlesHelper.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "shell/Classes/UI/OrientationSupport.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "playerservices/EngineServices.h"
#include "shell/platform/RenderPluginDelegate.h"
#include "shell/player/RenderingGlue.h"

namespace
{
// Stays 0 until InitializeForAPI stores the chosen API.
int gLayerAPI = 0;

// What the main display's surface should be now.
RenderingSurfaceParams WantedSurface(const QuarnDisplaySurfaceBase* surface)
{
    const IPhoneScreenRecord& screen = GetIPhoneScreenRecord();
    RenderingSurfaceParams params = {};
    // Width and height are each picked on their own: a positive requested size first, then a
    // positive screen size, then the size the surface has now. With no request and a screen width
    // of 1334, the width is 1334. Falling back to the present size means that an unknown screen
    // does not count as a change.
    params.renderWidth = screen.requestedWidth > 0 ? screen.requestedWidth
                         : screen.screenWidth > 0  ? screen.screenWidth
                                                   : int32_t(surface != nullptr ? surface->targetWidth : 0);
    params.renderHeight = screen.requestedHeight > 0 ? screen.requestedHeight
                          : screen.screenHeight > 0  ? screen.screenHeight
                                                     : int32_t(surface != nullptr ? surface->targetHeight : 0);
    // The quality settings carry no anti-aliasing level yet: no multisampling
    // unless the render delegate asks for it.
    params.msaaSampleCount = 0;
    params.srgb = GetActiveColorSpace() == 1 ? 1 : 0;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    params.disableDepthAndStencil = settings != nullptr && settings->disableDepthAndStencilBuffers ? 1 : 0;
    params.useVideoTextureCache = 0;
    return params;
}

void RenderFrameNow()
{
    // The callback may be unset, and calling an empty std::function would throw.
    QuarnAppUI& ui = GetQuarnAppUI();
    if (ui.renderFrame)
        ui.renderFrame();
}
}  // namespace

void QuarnRenderingView::InitializeForAPI(int api)
{
    gLayerAPI = api;
}

int QuarnRenderingView::LayerAPI() { return gLayerAPI; }

QuarnView* QuarnView::initFromMainScreen()
{
    const ios::Screen* screen = ios::Screen::Main();
    // The caller owns the new view. Without a main screen its size is 0 by 0.
    return new QuarnView(screen != nullptr ? screen->Width() : 0, screen != nullptr ? screen->Height() : 0,
                         ScreenScaleFactor(screen));
}

QuarnView::QuarnView(double width, double height, double scale) : QuarnRenderingView(width, height)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
    // The scale has to be set before onUpdateSurfaceSize, which reads it back to turn points into
    // pixels.
    SetContentScaleFactor(scale);
    onUpdateSurfaceSize(width, height);
}

void QuarnView::onUpdateSurfaceSize(double width, double height)
{
    // The stored size is in points, since LayoutSubviews compares it with Width and Height, while
    // the engine is told pixels: 375x667 at scale 2 is reported as 750x1334. The content
    // orientation is passed in and replaced by the answer.
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    const double scale = ContentScaleFactor();
    m_CurOrientation = UpdateScreenSizeAndOrientation(int(width * scale), int(height * scale), m_CurOrientation);
}

void QuarnView::LayoutSubviews()
{
    // The comparison has to come before onUpdateSurfaceSize, which overwrites the stored size. The
    // flag is only ever raised here, so a second layout at the same size does not lose a pending
    // rebuild.
    if (Width() != m_SurfaceWidth || Height() != m_SurfaceHeight)
        m_RecreateView = true;
    onUpdateSurfaceSize(Width(), Height());
}

void QuarnView::willRotateToOrientation(int to, int from)
{
    // The content is turned by the same angle as the interface, not simply set to the new code:
    // content at 3 during a change from 1 to 3 ends at 2. A from of 0 means there is no earlier
    // orientation to turn from, so the new one is taken as it is.
    if (from != 0)
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, RelativeRotation(from, to));
    else
        m_CurOrientation = to;
}

void QuarnView::didRotate()
{
    // A rotation that left the size unchanged needs no new surface.
    if (!m_RecreateView)
        return;
    recreateGLESSurface();
    QuarnAppUI& ui = GetQuarnAppUI();
    // When a main surface exists, recreateGLESSurface has already rendered one frame with
    // skipPresent set. This second frame runs with the flag clear.
    if (ui.applicationReady)
        RenderFrameNow();
}

void QuarnView::recreateGLESSurfaceIfNeeded()
{
    const QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    // With no GLES surface there is nothing to compare, so only the flag decides.
    if (surface == nullptr)
    {
        if (m_RecreateView)
            recreateGLESSurface();
        return;
    }
    const RenderingSurfaceParams wanted = WantedSurface(surface);
    // Sample counts are compared only where multisampling is supported; elsewhere a difference in
    // them does not cause a rebuild. Any other mismatch, or a raised flag, does.
    const bool same = uint32_t(wanted.renderWidth) == surface->targetWidth && uint32_t(wanted.renderHeight) == surface->targetHeight &&
                      wanted.disableDepthAndStencil == surface->disableDepthAndStencil &&
                      (!IsMultisamplingSupportedGLES() || wanted.msaaSampleCount == surface->msaaSampleCount) &&
                      wanted.srgb == surface->srgb;
    if (!m_RecreateView && same)
        return;
    recreateGLESSurface();
}

void QuarnView::recreateGLESSurface()
{
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    QuarnAppUI& ui = GetQuarnAppUI();
    if (main != nullptr && main->surface() != nullptr)
    {
        RenderingSurfaceParams params = WantedSurface(main->surface());
        // The delegate gets the parameters by pointer before the surface is built, so its changes
        // take effect in this rebuild.
        RenderPluginDelegate* delegate = GetAppRenderDelegate();
        if (delegate != nullptr && delegate->RespondsTo(RenderPluginDelegate::kOnBeforeMainDisplaySurfaceRecreate))
            delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
        main->recreateSurface(params);
        // Fetched again after the rebuild, so that the engine is given the new buffers and the
        // size actually obtained rather than the requested one. This comes before the delegate's
        // second call and before the frame, both of which may rely on it.
        QuarnDisplaySurfaceBase* surface = main->surface();
        // The engine renders into the new buffers at their size.
        QuarnSetBackBufferSurfaces(surface->engineColorBuffer, surface->engineDepthBuffer);
        SetScreenSize(int(surface->targetWidth), int(surface->targetHeight));
        if (delegate != nullptr && delegate->RespondsTo(RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate))
            delegate->OnAfterMainDisplaySurfaceRecreate();
        if (ui.applicationReady)
        {
            // The frame rendered for the new surface is not presented.
            ui.skipPresent = true;
            RenderFrameNow();
            ui.skipPresent = false;
        }
    }
    // Cleared even when there was no main surface to rebuild, so the request is dropped rather
    // than kept for later.
    m_RecreateView = false;
}

void QuarnView::TouchesBegan(const ios::TouchEvent& event)
{
    // A new touch belongs to the view it began in.
    for (const ios::TouchRef& touch : event.changed)
        if (touch != nullptr && touch->view == nullptr)
            touch->view = this;
    // Sent after the loop, so the touches already carry their view; one that had a view before
    // keeps it.
    ForwardTouchesBegan(event.changed, event);
}

void QuarnView::KeyChanged(const ios::KeyEvent& event)
{
    // A key without an engine name is not one the engine tracks.
    if (const int code = StringToKeyCode(event.key))
        InputSetKeyState(code, event.pressed);
}

void QuarnView::TouchesMoved(const ios::TouchEvent& event)
{
    ForwardTouchesMoved(event.changed, event);
}

void QuarnView::TouchesEnded(const ios::TouchEvent& event)
{
    ForwardTouchesEnded(event.changed, event);
}

void QuarnView::TouchesCancelled(const ios::TouchEvent& event)
{
    ForwardTouchesCancelled(event.changed, event);
}
