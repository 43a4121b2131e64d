#pragma once
#include <vector>

class LowerResBlitTexture;

// Screen orientation codes; 5 only as a requested orientation.
enum ScreenOrientation
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// What scripts and the renderer know about the screen: its size in pixels,
// the content orientation, the orientations automatic rotation may use and a
// pending resolution request. One instance per process; main thread only.
class ScreenManager
{
public:
    ScreenManager() = default;
    // Destroys the blit texture when one was made.
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the request; it is applied after the next rendered frame.
    virtual void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Applies a pending request through SetResolutionImmediate (missing parts
    // from the current state) and clears it. False when nothing was pending.
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual std::vector<Resolution> GetResolutions() const { return {}; }
    virtual Resolution GetCurrentResolution() const { return QueryCurrentResolution(); }
    virtual Resolution QueryCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual int GetCursorLockMode() const { return 0; }
    virtual void SetCursorLockMode(int) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool GetMouseInsideWindow() const { return m_MouseInsideWindow; }
    // Stores it, then SetShowCursor(GetShowCursor()).
    virtual void SetMouseInsideWindow(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetRequestedOrientation() const { return m_RequestedOrientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // Rounded to the nearest pixel.
    virtual void SetSize(float width, float height);
    // Sets or clears the orientation bits of the autorotation mask.
    virtual void SetAutorotationAllowed(int orientationBits, bool allowed);

    int GetAutorotationMask() const { return m_AutorotationMask; }
    bool IsAutorotationAllowed(int orientation) const { return (m_AutorotationMask & (1 << (orientation - 1))) != 0; }
    // False also sets the cursor lock mode to 0.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }

    // The texture through which the colour surface is blitted to the system
    // buffers: made on first use (a run-time object with hide flags 61),
    // the same one after.
    LowerResBlitTexture* GetLowerResBlitTexture();

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_MouseInsideWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AutorotationMask = 0;
    int m_ScreenOrientation = kPortrait;
    int m_RequestedOrientation = kOrientationUnknown;
    LowerResBlitTexture* LiveBlitTexture() const;
    LowerResBlitTexture* m_BlitTexture = nullptr;
    int m_BlitTextureID = 0;
};

// The device's screen manager: size and orientation come from the screen
// record that the main view updates whenever its surface changes.
class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate) override;
    bool SetResolutionImmediate(int, int, bool, int) override { return true; }
    Resolution QueryCurrentResolution() const override;
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void SetRequestedOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    // Prints a console line and changes nothing: the view decides the orientation.
    void SetScreenOrientation(int orientation) override;
};

// The screen record of the device (all 0 at process start).
struct IPhoneScreenRecord
{
    int screenWidth = 0;
    int screenHeight = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;
    int currentOrientation = 0;
    int requestedOrientation = 0;
};
IPhoneScreenRecord& GetIPhoneScreenRecord();

void CreateScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();

// The autorotation bits from the player settings' four flags.
void ApplyAutorotationSettings(ScreenManager& screen, bool portrait, bool portraitUpsideDown, bool landscapeRight,
                               bool landscapeLeft);
// Settings value 0 -> portrait, 1 -> upside down, 2 -> landscape right,
// 3 -> landscape left; above 3 nothing.
void SetRequestedOrientationFromSettings(ScreenManager& screen, int defaultScreenOrientation);
// Portrait orientations keep a requested size at least as tall as wide,
// landscape ones at least as wide as tall.
void MatchRequestedSizeToOrientation(int orientation);
// The main view's surface changed: corrects the orientation against the
// surface's aspect, records it and the screen size; answers the corrected
// orientation (0 changes nothing else).
int UpdateScreenSizeAndOrientation(int width, int height, int orientation);
// After the main surface was re-created: the screen size and the render
// manager's window rectangle.
void SetScreenSize(int width, int height);
// The requested orientation, or the current one while rotating automatically.
int GetTargetOrientation();
bool IsAutorotating();
