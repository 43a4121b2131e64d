/*
 * Declares the player settings and holds the template that moves them to and from stored data.
 * Each member's initialiser is the value a new object starts with, and Transfer visits the fields
 * in a fixed order, nesting AspectRatios through its own Transfer. After reading, old resolution
 * numbers are converted and several enumerations are checked against their ranges, so damaged
 * values become defaults before other code uses them. Other subsystems read the public fields
 * directly, while the accessors add device or range handling where the raw value is not enough.
 */
#pragma once
#include "core/math/Vector2.h"
#include "render/textures/Texture2D.h"
#include "scene/GlobalGameManager.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/StoredValueChecks.h"
#include <string>
#include <vector>

// The aspect ratios the standalone player offers.
struct AspectRatios
{
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;
    bool m_Others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored names are ratios such as 4:3, which cannot be C++ identifiers, so they differ
        // from the members and must be kept as they are for old data to match.
        transfer.Transfer(m_4_3, "4:3");
        transfer.Transfer(m_5_4, "5:4");
        transfer.Transfer(m_16_10, "16:10");
        transfer.Transfer(m_16_9, "16:9");
        transfer.Transfer(m_Others, "Others");
        // Five flags in a row can leave the stream off a boundary; aligning here lets whatever
        // follows this struct start on one.
        transfer.Align();
    }
};

// The project's player-wide settings: screen and orientation defaults,
// rendering path and colour space, bundle identity, the default cursor, and
// options of other platforms kept only so that the data round-trips.
class PlayerSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(PlayerSettings, GlobalGameManager)
public:
    // Passed to SetVersion. Transfer does not branch on it: old data is recognised by field name
    // and, for targetResolution, by value.
    enum { kTransferVersion = 7 };

    PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // Class hooks: the allowed old field names; the default cursor once all
    // classes are initialised.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass() {}

    // Loaded from a file (mode bits 1 or 2) with a graphics device: the
    // default cursor is applied.
    void AfterLoad(int loadMode) override;
    // Rendering path into 0..3, colour space into 0..1.
    void CheckConsistency() override;

    // Orientation 0..3: portrait, portrait upside down, landscape right,
    // landscape left. Others are reported and give false.
    bool GetAutorotationAllowed(int orientation) const;
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    // Returns the stored number as it is. CheckConsistency clamps only m_RenderingPath, so the
    // range of this one rests on the check in Transfer.
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    // The stored colour space (0 gamma, 1 linear) when the device can render
    // in linear space (sRGB support), else 0.
    int GetEffectiveColorSpace() const;
    // Makes defaultCursor with cursorHotspot the engine's default cursor.
    void ApplyDefaultCursor();

    // Defined below the class in this header, so that each transfer function type can instantiate
    // it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // Read directly by the shell, the screen set-up, the device set-up and
    // the preload manager.
    bool AndroidProfiler = false;
    // 0 to 3 are the fixed orientations in GetAutorotationAllowed's numbering and 4 is automatic.
    // Do not pass 4 to that method: it reports an error and gives false.
    int defaultScreenOrientation = 4;
    int targetDevice = 2;
    // In the current numbering once Transfer has run; see ConvertOldTargetResolution.
    int targetResolution = 0;
    // Samples a second. Transfer accepts 0 to 100.
    int accelerometerFrequency = 60;
    std::string companyName;
    std::string productName;
    // A reference that ApplyDefaultCursor resolves when it runs. Assigning a new texture here has
    // no effect on the cursor until that method is called again.
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot = Vector2f(0.0f, 0.0f);
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 960;
    int defaultScreenHeightWeb = 600;
    // 1 is forward rendering, also the value a damaged setting falls back to.
    int m_RenderingPath = 1;
    int m_MobileRenderingPath = 1;
    // The stored choice, not necessarily the one in use; GetEffectiveColorSpace takes the device
    // into account.
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_Stereoscopic3D = false;
    int iosShowActivityIndicatorOnLoading = -1;
    int androidShowActivityIndicatorOnLoading = -1;
    // -1 exits, 0 suspends and 1 runs on when the application resigns.
    int iosAppInBackgroundBehavior = 0;
    int displayResolutionDialog = 1;
    // This flag and the next three answer GetAutorotationAllowed for orientations 0, 1, 2 and 3,
    // in this order.
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    int macFullscreenMode = 2;
    int d3d9FullscreenMode = 1;
    int d3d11FullscreenMode = 1;
    unsigned int xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int xboxOneResolution = 0;
    PPtr<Texture2D> ps3SplashScreen;
    int videoMemoryForVertexBuffers = 0;
    int psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    AspectRatios m_SupportedAspectRatios;
    // Older data names this field iPhoneBundleIdentifier and the next one iPhoneBundleVersion;
    // InitializeClass registers both conversions.
    std::string bundleIdentifier = "com.Company.ProductName";
    std::string bundleVersion = "1.0";
    std::vector<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;
    bool xboxOneDisableKinectGpuReservation = false;
    bool virtualRealitySupported = false;
    std::string cloudProjectId;
    std::string projectId;
    std::string projectName;
    std::string organizationId;
    bool cloudEnabled = false;
};

// Old data stored 2 and 1 for what are now 0 and 6.
inline int ConvertOldTargetResolution(int value)
{
    // For example 2 gives 0, 1 gives 6 and 5 stays 5. The results 0 and 6 map to themselves, so
    // converting an already converted value changes nothing.
    return value == 2 ? 0 : value == 1 ? 6 : value;
}

// The fastest the accelerometer samples (a second).
constexpr int kMaxAccelerometerFrequency = 100;

// One body serves every kind of transfer, so reading and writing cannot drift apart. The order of
// the calls and the places of Align are part of the stored layout: keep both when adding or moving
// a field, or positional data no longer lines up.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first in the layout, ahead of the version and the fields here.
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetResolution, "targetResolution");
    // Must follow the transfer of the field, since it works on the value just read. Afterwards
    // neither 1 nor 2 remains in the member.
    targetResolution = ConvertOldTargetResolution(targetResolution);
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot", 0x200000);
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    // Settings past their values are damage and read as the defaults: the
    // orientations (portrait, upside down, landscape right and left,
    // automatic), the rendering paths (vertex lit, forward, deferred
    // lighting, deferred shading), gamma or linear colour, the accelerometer
    // rates the device samples at, and what resigning does (exit, suspend,
    // run on).
    CheckStoredEnumeration(transfer, defaultScreenOrientation, "defaultScreenOrientation", 0, 4, 4);
    // The last three numbers are the lowest value, the highest and the fallback. A stored 3 is
    // kept, and a stored 4 or -1 becomes 1. Each check has to come after the transfer of its own
    // field.
    CheckStoredEnumeration(transfer, m_RenderingPath, "m_RenderingPath", 0, 3, 1);
    CheckStoredEnumeration(transfer, m_MobileRenderingPath, "m_MobileRenderingPath", 0, 3, 1);
    // Anything other than 0 or 1 falls back to gamma.
    CheckStoredEnumeration(transfer, m_ActiveColorSpace, "m_ActiveColorSpace", 0, 1, 0);
    // An excessive rate becomes the default and not the limit: 150 gives 60, while 100 is kept.
    CheckStoredEnumeration(transfer, accelerometerFrequency, "accelerometerFrequency", 0, kMaxAccelerometerFrequency, 60);
    // The range starts below zero here, so -1 is a valid choice; 2 gives 0.
    CheckStoredEnumeration(transfer, iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior", -1, 1, 0);
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    // Closes the run of seven flags above before the next group starts.
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored name contains spaces, unlike the member, and so does the next one. These strings
    // are the keys in existing data, so do not rename them to match the members.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    // Brings the position back to a boundary after the flags, so that the integers below start on
    // one.
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    // Only integers precede this, so there is normally nothing to pad, but the call stays part of
    // the layout.
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Align();
    transfer.Transfer(ps3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    // Runs AspectRatios::Transfer, which ends with its own Align, so none is needed before the
    // string that follows.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    // Stores references to the assets, in list order, rather than the assets' contents.
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(virtualRealitySupported, "virtualRealitySupported");
    transfer.Align();
    // The position is already aligned by the call above, so this one adds nothing to it.
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectId, "projectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

// The manager in slot 0 (no null check), and the same or null.
PlayerSettings& GetPlayerSettings();
// For code that can run before the settings exist, such as the class hook and the colour space
// callback.
PlayerSettings* GetPlayerSettingsPtr();
