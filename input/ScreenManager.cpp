#include "input/ScreenManager.h"
#include "core/device/ApplicationQueries.h"
#include "core/device/DeviceIdentity.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "render/camera/RenderManager.h"
#include "scene/ObjectRegistry.h"
#include "input/LowerResBlitTexture.h"
#include <cmath>

namespace
{
ScreenManager* g_ScreenManager = nullptr;
IPhoneScreenRecord g_Screen;
}  // namespace

// The blit texture, unless the object registry has destroyed it since (the
// player's clean-up destroys every object before the screen manager goes).
LowerResBlitTexture* ScreenManager::LiveBlitTexture() const
{
    if (m_BlitTexture == nullptr)
        return nullptr;
    if (GetInstanceIDToObjectMap() != nullptr && FindObjectInInstanceIDMap(m_BlitTextureID) != m_BlitTexture)
        return nullptr;
    return m_BlitTexture;
}

ScreenManager::~ScreenManager()
{
    DestroySingleObject(LiveBlitTexture());
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    if (LowerResBlitTexture* existing = LiveBlitTexture())
        return existing;
    LowerResBlitTexture* texture = QuarnNew<LowerResBlitTexture>(kMemTexture, kMemTexture, kCreateObjectDefault);
    texture->AssignNewInstanceID();
    texture->ResetToDefaults();
    texture->AfterLoad(4);
    texture->SetHideFlags(61);
    m_BlitTexture = texture;
    m_BlitTextureID = texture->GetInstanceID();
    return texture;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 && m_RequestedRefreshRate == -1)
        return false;
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : IsFullScreen();
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : QueryCurrentResolution().refreshRate;
    SetResolutionImmediate(width, height, fullScreen, refreshRate);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

Resolution ScreenManager::QueryCurrentResolution() const
{
    Resolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 0;
    return resolution;
}

void ScreenManager::SetMouseInsideWindow(bool inside)
{
    m_MouseInsideWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetSize(float width, float height)
{
    m_Width = int(unsigned(width + 0.5f));
    m_Height = int(unsigned(height + 0.5f));
}

void ScreenManager::SetAutorotationAllowed(int orientationBits, bool allowed)
{
    if (allowed)
        m_AutorotationMask |= orientationBits;
    else
        m_AutorotationMask &= ~orientationBits;
    // The view controller re-evaluates its rotation from the mask when it
    // next asks; there is no view controller to nudge yet.
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetCursorLockMode(0);
}

void ScreenManagerIPhone::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    g_Screen.requestedWidth = width;
    g_Screen.requestedHeight = height;
    MatchRequestedSizeToOrientation(GetTargetOrientation());
}

Resolution ScreenManagerIPhone::QueryCurrentResolution() const
{
    Resolution resolution;
    resolution.width = g_Screen.screenWidth;
    resolution.height = g_Screen.screenHeight;
    resolution.refreshRate = 60;
    return resolution;
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return GetIdleTimerEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    SetIdleTimerEnabled(timeout != -1);
}

int ScreenManagerIPhone::GetWidth() const
{
    return g_Screen.screenWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return g_Screen.screenHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return LookupScreenDpi();
}

void ScreenManagerIPhone::SetRequestedOrientation(int orientation)
{
    ScreenManager::SetRequestedOrientation(orientation);
    g_Screen.requestedOrientation = orientation;
    MatchRequestedSizeToOrientation(orientation == kAutoRotation ? g_Screen.currentOrientation : orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    return g_Screen.currentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

IPhoneScreenRecord& GetIPhoneScreenRecord()
{
    return g_Screen;
}

void CreateScreenManager()
{
    if (g_ScreenManager == nullptr)
        g_ScreenManager = QuarnNew<ScreenManagerIPhone>(kMemManager);
}

void ReleaseScreenManager()
{
    QuarnDelete(g_ScreenManager, kMemManager);
    g_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    return *g_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}

void ApplyAutorotationSettings(ScreenManager& screen, bool portrait, bool portraitUpsideDown, bool landscapeRight,
                               bool landscapeLeft)
{
    screen.SetAutorotationAllowed(1, portrait);
    screen.SetAutorotationAllowed(2, portraitUpsideDown);
    screen.SetAutorotationAllowed(8, landscapeRight);
    screen.SetAutorotationAllowed(4, landscapeLeft);
}

void SetRequestedOrientationFromSettings(ScreenManager& screen, int defaultScreenOrientation)
{
    static const int kOrientations[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    if (defaultScreenOrientation >= 0 && defaultScreenOrientation <= 3)
        screen.SetRequestedOrientation(kOrientations[defaultScreenOrientation]);
}

void MatchRequestedSizeToOrientation(int orientation)
{
    int& width = g_Screen.requestedWidth;
    int& height = g_Screen.requestedHeight;
    if (width < 1 || height < 1)
        return;
    const bool portrait = orientation == kPortrait || orientation == kPortraitUpsideDown;
    const bool landscape = orientation == kLandscapeLeft || orientation == kLandscapeRight;
    if ((portrait && height < width) || (landscape && width < height))
        std::swap(width, height);
}

int UpdateScreenSizeAndOrientation(int width, int height, int orientation)
{
    g_Screen.currentOrientation = orientation;
    if (orientation == kOrientationUnknown)
        return kOrientationUnknown;
    int corrected = orientation;
    if ((orientation == kPortrait || orientation == kPortraitUpsideDown) && height < width)
        corrected = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if ((orientation == kLandscapeLeft || orientation == kLandscapeRight) && width < height)
        corrected = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    g_Screen.currentOrientation = corrected;
    MatchRequestedSizeToOrientation(corrected);
    if (g_Screen.requestedOrientation != kAutoRotation)
        g_Screen.requestedOrientation = corrected;
    g_Screen.screenWidth = g_Screen.requestedWidth > 0 ? g_Screen.requestedWidth : width;
    g_Screen.screenHeight = g_Screen.requestedHeight > 0 ? g_Screen.requestedHeight : height;
    return corrected;
}

void SetScreenSize(int width, int height)
{
    g_Screen.screenWidth = width;
    g_Screen.screenHeight = height;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
}

int GetTargetOrientation()
{
    return g_Screen.requestedOrientation == kAutoRotation ? g_Screen.currentOrientation : g_Screen.requestedOrientation;
}

bool IsAutorotating()
{
    return g_Screen.requestedOrientation == kAutoRotation;
}
