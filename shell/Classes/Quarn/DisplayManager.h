#pragma once
#include "platform/metal/Metal.h"
#include "playerservices/DisplayQueries.h"
#include "shell/Classes/Quarn/RenderingSurfaceParams.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct RenderSurfaceBase;
namespace ios
{
class GLContext;
class GLDrawable;
class Screen;
class View;
class Window;
}

// The part of a display surface common to both APIs.
struct QuarnDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer = nullptr;
    RenderSurfaceBase* engineDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* videoTextureCache = nullptr;
    void* videoTexture = nullptr;
    void* videoPixelBuffer = nullptr;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    uint32_t systemWidth = 0;
    uint32_t systemHeight = 0;
    int32_t msaaSampleCount = 0;
    int32_t useVideoTextureCache = 0;
    int32_t srgb = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t allowScreenshot = 0;
    int32_t api = 0;
};

// The OpenGL ES display surface: the drawable (the view's layer), the
// display's context and the GL objects made over them.
struct QuarnDisplaySurfaceGLES : QuarnDisplaySurfaceBase
{
    ios::GLDrawable* layer = nullptr;
    ios::GLContext* context = nullptr;
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorRenderbuffer = 0;
    uint32_t targetFramebuffer = 0;
    uint32_t targetColorTexture = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaColorRenderbuffer = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};

// The Metal display surface: the device chosen at start-up, the display's
// command queue, and the layer, drawable and textures of the Metal surfaces.
struct QuarnDisplaySurfaceMTL : QuarnDisplaySurfaceBase
{
    mtl::Ref<mtl::MetalLayer> layer;
    mtl::Ref<mtl::Device> device;
    mtl::Ref<mtl::CommandQueue> commandQueue;
    mtl::Ref<mtl::Drawable> drawable;
    mtl::Ref<mtl::Texture> systemColorTexture;
    mtl::Ref<mtl::Texture> targetColorRT;
    mtl::Ref<mtl::Texture> targetAAColorRT;
    mtl::Ref<mtl::Texture> depthTexture;
    mtl::Ref<mtl::Texture> stencilTexture;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};

// One screen of the device with its window, view and display surface.
class DisplayConnection
{
public:
    // init: keeps the screen; no view and no surface yet.
    explicit DisplayConnection(const ios::Screen* screen);
    // Destroys the surface's GL objects and engine buffers, then the record;
    // a window and view this connection made go with it.
    ~DisplayConnection();

    const ios::Screen* screen() const { return m_Screen; }
    ios::Window* window() const { return m_Window; }
    ios::View* view() const { return m_View; }
    double screenWidth() const { return m_ScreenWidth; }
    double screenHeight() const { return m_ScreenHeight; }
    QuarnDisplaySurfaceBase* surface() const { return m_Surface; }
    // The record typed for OpenGL ES; an assertion on a Metal surface.
    QuarnDisplaySurfaceGLES* surfaceGLES() const;
    // The record typed for Metal; an assertion on an OpenGL ES surface.
    QuarnDisplaySurfaceMTL* surfaceMTL() const;

    // Adopts the main display's window and view (the application
    // controller's; this connection does not own them).
    void createWithWindow(ios::Window* window, ios::View* view);
    // A window and a view of the screen's bounds for an external screen (an
    // assertion for the main screen); shown right away when asked.
    void createView(bool useForRendering, bool showRightAway = true);
    void shouldShowWindow(bool show);
    // Makes the surface record once: the layer, and a context in the share
    // group of the context made at the API choice.
    void initRendering();
    // Re-creates what the request and the view's current size make due.
    void recreateSurface(RenderingSurfaceParams params);
    // Resolves and presents the frame, then applies a pending resolution request.
    void present();
    // Takes effect after the next present.
    void requestRenderingResolution(double width, double height);

    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

private:
    void recreateSurfaceMTL(const RenderingSurfaceParams& params);
    // What a re-creation must make again.
    struct SurfaceChanges
    {
        bool system = false;
        bool target = false;
        bool depth = false;
    };
    // Takes the system size from the view and the target size and flags from
    // the parameters into the surface record; answers what changed.
    SurfaceChanges applySurfaceParams(QuarnDisplaySurfaceBase& surface, const RenderingSurfaceParams& params,
                                      bool multisampling);

    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1, m_RequestedHeight = -1;
    const ios::Screen* m_Screen;
    ios::Window* m_Window = nullptr;
    ios::View* m_View = nullptr;
    double m_ScreenWidth = 0, m_ScreenHeight = 0;
    QuarnDisplaySurfaceBase* m_Surface = nullptr;
    std::unique_ptr<ios::Window> m_OwnedWindow;
    std::unique_ptr<ios::View> m_OwnedView;
};

// The displays of the device: one connection per screen.
class DisplayManager
{
public:
    // Creates the instance; a second call is an assertion failure.
    static void Initialize();
    // The instance, created on first call.
    static DisplayManager* Instance();
    // The instance when one exists, else null.
    static DisplayManager* Existing();
    // Destroys the instance and every connection.
    static void Destroy();

    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    int displayCount() const { return int(m_Connections.size()); }
    DisplayConnection* display(const ios::Screen* screen) const;
    bool displayAvailable(const ios::Screen* screen) const { return display(screen) != nullptr; }
    // Each connection that has a surface, in the order screens were registered.
    void enumerateDisplays(const std::function<void(DisplayConnection*)>& block) const;
    void startFrameRendering();
    void endFrameRendering();
    void present();
    void registerScreen(const ios::Screen* screen);
    void screenDidConnect(const ios::Screen* screen);
    void screenDidDisconnect(const ios::Screen* screen);
    void updateDisplayListInQuarn();

    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

private:
    DisplayManager();
    ~DisplayManager();

    std::vector<std::pair<const ios::Screen*, std::unique_ptr<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// The screen's native scale when it has one, else its scale.
float ScreenScaleFactor(const ios::Screen* screen);

// The entry points for the engine are playerservices/DisplayQueries.h.
// Gives the screen's display a view and a surface when it has none yet.
void PrepareDisplayForRendering(const ios::Screen* screen);
// The main display surface's context (the same answer from both names).
ios::GLContext* GetMainDisplayGLESContext();
ios::GLContext* GetMainEAGLContext();
// Frame start of every display that has a surface (nothing for OpenGL ES).
void StartFrameRendering();
// Prints "Requesting Resolution: %ux%u\n" and asks the screen manager for the size.
void RequestMainDisplayResolution(unsigned width, unsigned height);
// The rendering size of the main display for the player setting
// `targetResolution`, from the main display's screen size in pixels.
void QueryTargetResolution(int* width, int* height);

// The main display as the engine's start-up sees it.

// The main view's layer (the main display is set up first when needed).
ios::GLDrawable* GetMainDisplayLayer();
// The main display's surface; null before rendering starts on it.
QuarnDisplaySurfaceGLES* GetMainDisplaySurfaceGLES();
// The main display's Metal surface record, or null.
QuarnDisplaySurfaceMTL* GetMainDisplaySurfaceMTL();
// The rendering size comes from QueryTargetResolution; it is requested from
// the screen and the main display's surface record is made. When no
// application window and view were adopted yet, the main display makes its
// own of the main screen's size.
void InitMainDisplayRendering(int* width, int* height);
// The main display's recreateSurface with the request (the default: system
// size, no multisampling, depth and stencil by the player setting).
void RecreateMainDisplaySurface(const RenderingSurfaceParams& params);
void RecreateMainDisplaySurface();
// Present of every display that has a surface, then their frame end.
void PresentDisplays();
// Destroys every display with its surface, GL objects and layer.
void DestroyMainDisplay();
