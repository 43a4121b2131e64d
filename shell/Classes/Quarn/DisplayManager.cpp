#include "shell/Classes/Quarn/DisplayManager.h"
#include "core/device/DeviceIdentity.h"
#include "shell/player/ShellGlue.h"
#include "core/log/LogOutput.h"
#include "files/PlayerSettings.h"
#include "platform/ios/Device.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "platform/ios/Views.h"
#include "render/camera/Camera.h"
#include "shell/Classes/Quarn/GlesHelper.h"
#include "shell/Classes/Quarn/MetalHelper.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "input/ScreenManager.h"
#include <cmath>

namespace
{
DisplayManager* gInstance = nullptr;

bool IsGLES(int api) { return api == apiOpenGLES2 || api == apiOpenGLES3; }

bool DisableDepthAndStencilSetting()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

// The main display's window and plain view, made when the engine starts
// rendering before the application controller handed over its own.
std::unique_ptr<ios::Window> gFallbackWindow;
std::unique_ptr<ios::View> gFallbackView;

DisplayConnection* MainDisplayWithView()
{
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    if (main != nullptr && main->view() == nullptr)
    {
        const ios::Screen* screen = ios::Screen::Main();
        gFallbackWindow = std::make_unique<ios::Window>(screen);
        gFallbackView = std::make_unique<ios::View>(gFallbackWindow->Width(), gFallbackWindow->Height());
        gFallbackView->SetContentScaleFactor(ScreenScaleFactor(screen));
        gFallbackWindow->AddSubview(gFallbackView.get());
        main->createWithWindow(gFallbackWindow.get(), gFallbackView.get());
    }
    return main;
}
}  // namespace

float ScreenScaleFactor(const ios::Screen* screen)
{
    if (screen == nullptr)
        return 1.0f;
    return float(screen->NativeScale() > 0 ? screen->NativeScale() : screen->Scale());
}

// ---------------------------------------------------------------------------
// DisplayConnection

DisplayConnection::DisplayConnection(const ios::Screen* screen) : m_Screen(screen)
{
    // The screen's mode is its preferred one: its size in pixels.
    if (screen != nullptr)
    {
        m_ScreenWidth = screen->Width() * screen->Scale();
        m_ScreenHeight = screen->Height() * screen->Scale();
    }
}

DisplayConnection::~DisplayConnection()
{
    if (m_Surface != nullptr)
    {
        if (IsGLES(m_Surface->api))
        {
            QuarnDisplaySurfaceGLES* surface = surfaceGLES();
            DestroySystemRenderingSurfaceGLES(surface);
            DestroyRenderingSurfaceGLES(surface);
            DestroySharedDepthbufferGLES(surface);
            {
                EAGLContextScope scope(surface);
                DestroyEngineRenderBuffersGLES(surface);
            }
            if (ios::GLContext::Current() == surface->context)
                ios::GLContext::SetCurrent(nullptr);
            delete surface->context;
            delete surface;
        }
        else if (m_Surface->api == apiMetal)
        {
            QuarnDisplaySurfaceMTL* surface = surfaceMTL();
            DestroySystemRenderingSurfaceMTL(surface);
            DestroyRenderingSurfaceMTL(surface);
            DestroySharedDepthbufferMTL(surface);
            DestroyEngineRenderBuffersMTL(surface);
            delete surface;
        }
        else
            delete m_Surface;
        m_Surface = nullptr;
    }
    m_View = nullptr;
    m_Window = nullptr;
    m_OwnedView.reset();
    m_OwnedWindow.reset();
}

QuarnDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
        ReportError(LogModeAssert, __LINE__, "_surface->api != apiMetal");
    return static_cast<QuarnDisplaySurfaceGLES*>(m_Surface);
}

QuarnDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    if (m_Surface != nullptr && m_Surface->api != apiMetal)
        ReportError(LogModeAssert, __LINE__, "_surface->api == apiMetal");
    return static_cast<QuarnDisplaySurfaceMTL*>(m_Surface);
}

void DisplayConnection::createWithWindow(ios::Window* window, ios::View* view)
{
    m_Window = window;
    m_View = view;
    if (view != nullptr)
    {
        // Rounded half away from zero in single precision, then scaled.
        const float scale = float(view->ContentScaleFactor());
        m_ScreenWidth = double(std::roundf(float(view->Width())) * scale);
        m_ScreenHeight = double(std::roundf(float(view->Height())) * scale);
    }
}

void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    (void)useForRendering;   // every view of this host can be rendered into
    if (m_Screen == ios::Screen::Main())
    {
        ReportError(LogModeAssert, __LINE__, "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (m_View == nullptr)
    {
        m_OwnedWindow = std::make_unique<ios::Window>(m_Screen);
        m_OwnedView = std::make_unique<ios::View>(m_OwnedWindow->Width(), m_OwnedWindow->Height());
        m_OwnedView->SetContentScaleFactor(ScreenScaleFactor(m_Screen));
        createWithWindow(m_OwnedWindow.get(), m_OwnedView.get());
    }
    if (showRightAway)
    {
        m_Window->AddSubview(m_View);
        m_Window->MakeKeyAndVisible();
    }
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    m_Window->SetHidden(!show);
    m_Window->SetScreen(show ? m_Screen : nullptr);
}

void DisplayConnection::initRendering()
{
    if (m_Surface != nullptr)
        return;
    const int api = QuarnSelectedRenderingAPI();
    if (api == apiMetal)
    {
        mtl::Device* device = static_cast<mtl::Device*>(GetMetalDevice());
        if (device == nullptr)
        {
            ReportError(LogModeError, __LINE__, "DisplayConnection: no Metal device for the display surface");
            return;
        }
        QuarnDisplaySurfaceMTL* surface = new QuarnDisplaySurfaceMTL();
        surface->device = device;
        surface->commandQueue = device->newCommandQueue();
        // The view's layer of the Metal kind.
        surface->layer = mtl::MakeRef<mtl::MetalLayer>();
        surface->api = api;
        m_Surface = surface;
        return;
    }
    if (!IsGLES(api))
    {
        ReportError(LogModeError, __LINE__, "DisplayConnection: no display surface can be made for rendering API %d", api);
        return;
    }
    QuarnDisplaySurfaceGLES* surface = new QuarnDisplaySurfaceGLES();
    surface->layer = m_View != nullptr ? m_View->Layer() : nullptr;
    surface->context = CreateSharedEAGLContext(GetMainEAGLContextForAPI(), api);
    surface->api = api;
    m_Surface = surface;
}

DisplayConnection::SurfaceChanges DisplayConnection::applySurfaceParams(QuarnDisplaySurfaceBase& surface,
                                                                     const RenderingSurfaceParams& params,
                                                                     bool multisampling)
{
    // The system size: the view's bounds times the screen's scale factor.
    const float scale = ScreenScaleFactor(m_Screen);
    const double systemWidth = m_View != nullptr ? m_View->Width() * scale : 0;
    const double systemHeight = m_View != nullptr ? m_View->Height() * scale : 0;
    m_ScreenWidth = systemWidth;
    m_ScreenHeight = systemHeight;
    const uint32_t newSystemWidth = uint32_t(systemWidth), newSystemHeight = uint32_t(systemHeight);
    SurfaceChanges due;
    due.system = newSystemWidth != surface.systemWidth || newSystemHeight != surface.systemHeight;
    const bool msaaChanged = multisampling && params.msaaSampleCount != surface.msaaSampleCount;
    // The target size: the requested one, else the system size.
    const uint32_t targetWidth = params.renderWidth > 0 ? uint32_t(params.renderWidth) : newSystemWidth;
    const uint32_t targetHeight = params.renderHeight > 0 ? uint32_t(params.renderHeight) : newSystemHeight;
    if (targetWidth != surface.targetWidth || targetHeight != surface.targetHeight || due.system)
        due.target = due.depth = true;
    else
    {
        due.target = msaaChanged || (params.useVideoTextureCache != 0) != (surface.useVideoTextureCache != 0);
        due.depth = msaaChanged || (params.disableDepthAndStencil != 0) != (surface.disableDepthAndStencil != 0);
    }
    surface.disableDepthAndStencil = params.disableDepthAndStencil;
    surface.systemWidth = newSystemWidth;
    surface.systemHeight = newSystemHeight;
    surface.targetWidth = targetWidth;
    surface.targetHeight = targetHeight;
    surface.msaaSampleCount = multisampling ? params.msaaSampleCount : 0;
    surface.useVideoTextureCache = params.useVideoTextureCache;
    surface.srgb = params.srgb;
    return due;
}

void DisplayConnection::recreateSurfaceMTL(const RenderingSurfaceParams& params)
{
    QuarnDisplaySurfaceMTL* surface = surfaceMTL();
    const SurfaceChanges due = applySurfaceParams(*surface, params, IsMultisamplingSupportedMTL());
    const bool systemChanged = due.system, targetDue = due.target, depthDue = due.depth;
    const uint32_t newSystemWidth = surface->systemWidth, newSystemHeight = surface->systemHeight;
    // Between frames the surface holds no drawable texture, so the layer is
    // configured on every re-creation. Its drawables have the system size.
    const bool systemDue = systemChanged || !surface->systemColorTexture;
    if (systemDue)
    {
        surface->layer->drawableWidth = int(newSystemWidth);
        surface->layer->drawableHeight = int(newSystemHeight);
        CreateSystemRenderingSurfaceMTL(surface);
    }
    if (targetDue)
        CreateRenderingSurfaceMTL(surface);
    if (depthDue)
        CreateSharedDepthbufferMTL(surface);
    if (systemDue || targetDue || depthDue)
        CreateEngineRenderBuffersMTL(surface);
}

void DisplayConnection::recreateSurface(RenderingSurfaceParams params)
{
    initRendering();
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
    {
        recreateSurfaceMTL(params);
        return;
    }
    QuarnDisplaySurfaceGLES* surface = static_cast<QuarnDisplaySurfaceGLES*>(m_Surface);
    if (surface == nullptr || !IsGLES(surface->api) || surface->context == nullptr || surface->layer == nullptr)
        return;
    // 2-6. The sizes and what must be made again.
    const SurfaceChanges due = applySurfaceParams(*surface, params, IsMultisamplingSupportedGLES());
    const bool systemChanged = due.system, targetDue = due.target, depthDue = due.depth;
    const uint32_t newSystemWidth = surface->systemWidth, newSystemHeight = surface->systemHeight;
    // 7, 8. The layer's storage takes the system size.
    const bool systemDue = systemChanged || surface->systemFramebuffer == 0;
    if (systemDue)
    {
        surface->layer->SetSize(int(newSystemWidth), int(newSystemHeight));
        CreateSystemRenderingSurfaceGLES(surface);
    }
    if (targetDue)
        CreateRenderingSurfaceGLES(surface);
    if (depthDue)
        CreateSharedDepthbufferGLES(surface);
    if (systemDue || targetDue || depthDue)
    {
        EAGLContextScope scope(surface);
        CreateEngineRenderBuffersGLES(surface);
    }
}

void DisplayConnection::present()
{
    if (m_Surface == nullptr)
        return;
    if (IsGLES(m_Surface->api))
    {
        PreparePresentGLES(surfaceGLES());
        PresentGLES(surfaceGLES());
    }
    else if (m_Surface->api == apiMetal)
    {
        PreparePresentMTL(surfaceMTL());
        PresentMTL(surfaceMTL());
    }
    if (m_NeedRecreateSurface)
    {
        RenderingSurfaceParams params;
        params.msaaSampleCount = m_Surface->msaaSampleCount;
        params.renderWidth = int32_t(m_RequestedWidth);
        params.renderHeight = int32_t(m_RequestedHeight);
        params.srgb = m_Surface->srgb;
        params.disableDepthAndStencil = m_Surface->disableDepthAndStencil;
        params.useVideoTextureCache = m_Surface->videoTextureCache != nullptr;
        recreateSurface(params);
        m_NeedRecreateSurface = false;
        m_RequestedWidth = m_Surface->targetWidth;
        m_RequestedHeight = m_Surface->targetHeight;
    }
}

void DisplayConnection::requestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

// ---------------------------------------------------------------------------
// DisplayManager

DisplayManager::DisplayManager()
{
    if (ios::Host* host = ios::Host::Current())
    {
        host->DefaultCenter().AddObserver(this, ios::kScreenDidConnectNotification, nullptr, [this](const ios::Notification& n) {
            screenDidConnect(static_cast<const ios::Screen*>(n.object));
        });
        host->DefaultCenter().AddObserver(this, ios::kScreenDidDisconnectNotification, nullptr, [this](const ios::Notification& n) {
            screenDidDisconnect(static_cast<const ios::Screen*>(n.object));
        });
    }
    for (const ios::Screen* screen : ios::Screen::Screens())
        registerScreen(screen);
    m_MainDisplay = display(ios::Screen::Main());
}

DisplayManager::~DisplayManager()
{
    if (ios::Host* host = ios::Host::Current())
        host->DefaultCenter().RemoveObserver(this);
    m_MainDisplay = nullptr;
    m_Connections.clear();
}

void DisplayManager::Initialize()
{
    if (gInstance != nullptr)
    {
        ReportError(LogModeAssert, __LINE__, "[DisplayManager Initialize] called after creating handler");
        return;
    }
    gInstance = new DisplayManager();
}

DisplayManager* DisplayManager::Instance()
{
    if (gInstance == nullptr)
        gInstance = new DisplayManager();
    return gInstance;
}

DisplayManager* DisplayManager::Existing() { return gInstance; }

void DisplayManager::Destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

DisplayConnection* DisplayManager::display(const ios::Screen* screen) const
{
    for (const auto& entry : m_Connections)
        if (entry.first == screen)
            return entry.second.get();
    return nullptr;
}

void DisplayManager::enumerateDisplays(const std::function<void(DisplayConnection*)>& block) const
{
    for (const auto& entry : m_Connections)
        if (entry.second->surface() != nullptr)
            block(entry.second.get());
}

void DisplayManager::startFrameRendering()
{
    enumerateDisplays([](DisplayConnection* display) {
        if (IsGLES(display->surface()->api))
            StartFrameRenderingGLES(display->surfaceGLES());
        else if (display->surface()->api == apiMetal)
            StartFrameRenderingMTL(display->surfaceMTL());
    });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplays([](DisplayConnection* display) {
        if (IsGLES(display->surface()->api))
            EndFrameRenderingGLES(display->surfaceGLES());
        else if (display->surface()->api == apiMetal)
            EndFrameRenderingMTL(display->surfaceMTL());
    });
}

void DisplayManager::present()
{
    enumerateDisplays([](DisplayConnection* display) { display->present(); });
}

void DisplayManager::registerScreen(const ios::Screen* screen)
{
    if (screen == nullptr)
        return;
    for (auto& entry : m_Connections)
        if (entry.first == screen)
        {
            entry.second = std::make_unique<DisplayConnection>(screen);
            return;
        }
    m_Connections.emplace_back(screen, std::make_unique<DisplayConnection>(screen));
}

void DisplayManager::screenDidConnect(const ios::Screen* screen)
{
    registerScreen(screen);
    updateDisplayListInQuarn();
}

void DisplayManager::screenDidDisconnect(const ios::Screen* screen)
{
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->first != screen)
            continue;
        // Cameras rendering into the display's buffers are switched back to
        // the back buffer by the engine once its cameras exist; the buffers
        // themselves go with the connection.
        if (it->second.get() == m_MainDisplay)
            m_MainDisplay = nullptr;
        m_Connections.erase(it);
        break;
    }
    updateDisplayListInQuarn();
}

void DisplayManager::updateDisplayListInQuarn()
{
    DisplayListChanged(this);
}

// ---------------------------------------------------------------------------
// Entry points

int GetDisplayCount()
{
    return DisplayManager::Instance()->displayCount();
}

namespace
{
// Cameras learn the display count from here; asking creates no manager.
int ExistingDisplayCount()
{
    const DisplayManager* displays = DisplayManager::Existing();
    return displays != nullptr ? displays->displayCount() : 0;
}

const bool g_DisplayCountSourceSet = (SetDisplayCountSource(&ExistingDisplayCount), true);
}

bool IsDisplayAvailable(const ios::Screen* screen)
{
    return DisplayManager::Instance()->displayAvailable(screen);
}

bool IsKnownDisplay(const ios::Screen* screen)
{
    const DisplayManager* manager = DisplayManager::Existing();
    return manager != nullptr && screen != nullptr && manager->display(screen) != nullptr;
}

void PrepareDisplayForRendering(const ios::Screen* screen)
{
    DisplayConnection* display = DisplayManager::Instance()->display(screen);
    if (display == nullptr)
        return;
    if (display->view() == nullptr)
    {
        if (display == DisplayManager::Instance()->mainDisplay())
            MainDisplayWithView();
        else
            display->createView(true);
    }
    QuarnDisplaySurfaceBase* surface = display->surface();
    const bool missing = surface == nullptr || (IsGLES(surface->api) && display->surfaceGLES()->systemFramebuffer == 0) ||
                         (surface->api == apiMetal && !display->surfaceMTL()->layer);
    if (!missing)
        return;
    RenderingSurfaceParams params = {0, -1, -1, 0, DisableDepthAndStencilSetting() ? 1 : 0, 0};
    display->recreateSurface(params);
    if (IsGLES(QuarnSelectedRenderingAPI()))
    {
        if (ios::GLContext* context = GetMainDisplayGLESContext())
            ios::GLContext::SetCurrent(context);
        if (QuarnDisplaySurfaceGLES* main = GetMainDisplaySurfaceGLES())
            StartFrameRenderingGLES(main);
    }
    else if (QuarnDisplaySurfaceMTL* main = GetMainDisplaySurfaceMTL())
        StartFrameRenderingMTL(main);
}

void GetDisplaySystemSize(const ios::Screen* screen, int* width, int* height)
{
    PrepareDisplayForRendering(screen);
    DisplayConnection* display = DisplayManager::Instance()->display(screen);
    QuarnDisplaySurfaceBase* surface = display != nullptr ? display->surface() : nullptr;
    *width = surface != nullptr ? int(surface->systemWidth) : 0;
    *height = surface != nullptr ? int(surface->systemHeight) : 0;
}

void GetDisplayRenderingBuffers(const ios::Screen* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    PrepareDisplayForRendering(screen);
    DisplayConnection* display = DisplayManager::Instance()->display(screen);
    QuarnDisplaySurfaceBase* surface = display != nullptr ? display->surface() : nullptr;
    if (color != nullptr)
        *color = surface != nullptr ? surface->engineColorBuffer : nullptr;
    if (depth != nullptr)
        *depth = surface != nullptr ? surface->engineDepthBuffer : nullptr;
}

void SetDisplayRenderingResolution(const ios::Screen* screen, int width, int height)
{
    PrepareDisplayForRendering(screen);
    DisplayManager* manager = DisplayManager::Instance();
    DisplayConnection* display = manager->display(screen);
    if (display == nullptr)
        return;
    if (display == manager->mainDisplay())
        RequestMainDisplayResolution(unsigned(width), unsigned(height));
    else
        display->requestRenderingResolution(width, height);
}

ios::GLContext* GetMainDisplayGLESContext()
{
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    return surface != nullptr ? surface->context : nullptr;
}

ios::GLContext* GetMainEAGLContext()
{
    return GetMainDisplayGLESContext();
}

void StartFrameRendering()
{
    if (DisplayManager* manager = DisplayManager::Existing())
        manager->startFrameRendering();
}

void RequestMainDisplayResolution(unsigned width, unsigned height)
{
    PrintConsole("Requesting Resolution: %ux%u\n", width, height);
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(int(width), int(height), true, 0);
}

ios::GLDrawable* GetMainDisplayLayer()
{
    DisplayConnection* main = MainDisplayWithView();
    return main != nullptr && main->view() != nullptr ? main->view()->Layer() : nullptr;
}

QuarnDisplaySurfaceMTL* GetMainDisplaySurfaceMTL()
{
    DisplayManager* manager = DisplayManager::Existing();
    DisplayConnection* main = manager != nullptr ? manager->mainDisplay() : nullptr;
    if (main == nullptr || main->surface() == nullptr || main->surface()->api != apiMetal)
        return nullptr;
    return main->surfaceMTL();
}

QuarnDisplaySurfaceGLES* GetMainDisplaySurfaceGLES()
{
    DisplayManager* manager = DisplayManager::Existing();
    DisplayConnection* main = manager != nullptr ? manager->mainDisplay() : nullptr;
    if (main == nullptr || main->surface() == nullptr || !IsGLES(main->surface()->api))
        return nullptr;
    return main->surfaceGLES();
}

void QueryTargetResolution(int* width, int* height)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    ComputeTargetResolution(settings != nullptr ? settings->targetResolution : 0, LookupDeviceGeneration(),
                            main != nullptr ? main->screenWidth() : 0.0, main != nullptr ? main->screenHeight() : 0.0, width, height);
}

void InitMainDisplayRendering(int* width, int* height)
{
    DisplayConnection* main = MainDisplayWithView();
    QueryTargetResolution(width, height);
    RequestMainDisplayResolution(unsigned(*width), unsigned(*height));
    if (main != nullptr)
        main->initRendering();
}

void RecreateMainDisplaySurface(const RenderingSurfaceParams& params)
{
    if (DisplayConnection* main = MainDisplayWithView())
        main->recreateSurface(params);
}

void RecreateMainDisplaySurface()
{
    RenderingSurfaceParams params = {0, -1, -1, 0, DisableDepthAndStencilSetting() ? 1 : 0, 0};
    RecreateMainDisplaySurface(params);
}

void PresentDisplays()
{
    if (DisplayManager* manager = DisplayManager::Existing())
    {
        manager->present();
        manager->endFrameRendering();
    }
}

void DestroyMainDisplay()
{
    DisplayManager::Destroy();
    gFallbackView.reset();
    gFallbackWindow.reset();
}
