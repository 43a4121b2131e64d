/*
 * Keeps the description of a render target, turns it into device surfaces on demand and binds them
 * for drawing. The setters edit the description and refuse changes once surfaces exist; Create
 * checks it against the device, adjusts what it can, and makes the colour, resolve and depth
 * surfaces that DestroySurfaces gives back. SetActive creates its target if needed and passes the
 * handles to SetActiveSurfaces, which fills one setup for BindRenderTargets. That step resolves
 * the outgoing multisampled target before it switches. Textures that ran AfterLoad share one list,
 * which ReleaseAll walks.
 */
#include "render/camera/RenderTexture.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/RenderManager.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/TextureFormat.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <climits>
#include <cmath>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(RenderTexture)

namespace
{
// Every render texture that ran its after-load step, most recent first.
List<RenderTexture>& GetRenderTextureList()
{
    // Built on the first call, so it does not depend on the order in which other statics are
    // constructed.
    static List<RenderTexture> list;
    return list;
}

// Clearing this frees nothing: Create then refuses, and SetActiveSurfaces sends every binding to
// the back buffer.
bool g_RenderTexturesEnabled = true;

// Bytes per pixel, indexed by colour format, so the order must follow the format values. If
// kFormatCount grows without a new entry here, the added format silently reads as 0 bytes.
const int kColorFormatBytes[RenderTexture::kFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8,
                                                            16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};

// value & (value - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero and
// negative values answer false.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
bool IsHalfFloatFormat(int format) { return format == 2 || format == 13 || format == 15; }

void Report(const char* message, int mode, int instanceID) { LogOutput(message, 0, "", 0, mode, instanceID, 0); }

// Whether the handle is (or stands for) one of the back buffer's surfaces.
bool IsBackBufferSurface(GfxDevice& device, RenderSurfaceHandle handle)
{
    // Callers read the size through handle.object once this answers false, so an invalid handle
    // has to answer true.
    return !handle.IsValid() || handle == device.GetBackBufferColorSurface() ||
           handle == device.GetBackBufferDepthSurface();
}

// Takes the surface's pending actions into the setup's bytes and resets
// them, so each applies to exactly one binding.
void TakeSurfaceActions(RenderSurfaceHandle handle, bool dontRestore, uint8_t& load, uint8_t& store)
{
    // These values stand when the handle has no surface object. With dontRestore set, the load
    // action stays 2 whatever the surface asked for, while the store action is still the surface's
    // own.
    load = dontRestore ? 2 : 0;
    store = 0;
    if (RenderSurfaceBase* surface = handle.object)
    {
        if (!dontRestore)
            load = surface->loadAction;
        store = surface->storeAction;
        surface->loadAction = surface->storeAction = 0;
    }
}
} // namespace

int RenderTexture::GetColorFormatBytes(int format)
{
    // An unknown format counts as 0 bytes instead of reading past the table.
    return format >= 0 && format < kFormatCount ? kColorFormatBytes[format] : 0;
}

RenderTexture::RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Texture(label, mode)
    , m_Width(256)
    , m_Height(256)
    , m_AntiAliasing(1)
    , m_VolumeDepth(1)
    , m_ColorFormat(kFormatARGB32)
    , m_DepthFormat(kDepth24)
    , m_Dimension(kDimension2D)
    , m_MipMap(false)
    , m_GenerateMips(true)
    , m_SRGB(false)
    , m_ContentsNotNeeded(false)
    , m_DepthSurfaceFlag(false)
    , m_DepthAsTexture(false)
    , m_RegisteredMemorySize(0)
    , m_ListNode(this)
{
    m_TextureSettings.m_WrapMode = 1;
    // This only reserves an ID. Create attaches a surface to it when the device can sample the
    // depth buffer of this texture.
    if (IsGfxDevice())
        m_DepthTexID = GetGfxDevice().CreateTextureID();
}

RenderTexture::~RenderTexture()
{
    // Only the ID goes back here; the surfaces and the list entry are dealt with in
    // ReleaseBeforeDelete, which has to run first.
    FreeTextureID(m_DepthTexID);
}

void RenderTexture::ReleaseBeforeDelete()
{
    // Release also clears the device's active texture if it is this one, so no pointer to the
    // object stays there after deletion.
    Release();
    // Once unlinked, ReleaseAll can no longer reach the object through its node.
    if (m_ListNode.IsInList())
        m_ListNode.RemoveFromList();
    UnregisterTextureID(m_DepthTexID);
    Texture::ReleaseBeforeDelete();
}

bool RenderTexture::IsEnabled() { return g_RenderTexturesEnabled && GetGraphicsCaps().hasRenderTextures; }
void RenderTexture::SetEnabled(bool enabled) { g_RenderTexturesEnabled = enabled; }

// The depth argument is fixed at 1, so a volume texture's own depth does not enter into the count.
int RenderTexture::CountMipmaps() const { return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1; }

bool RenderTexture::CanBeMipMapped() const
{
    // The general capability comes first; cube and volume textures can each be ruled out
    // separately on devices that have it.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasMipMappedRenderTextures &&
           !(m_Dimension == kDimensionCube && caps.hasBrokenMipMappedCubeRenderTextures) &&
           !(m_Dimension == kDimension3D && caps.hasBrokenMipMappedVolumeRenderTextures);
}

// True when the texture's readable content is the depth surface itself. Create then gives m_TexID
// to that surface, and the memory estimate counts no colour bytes.
bool RenderTexture::IsNativeDepthFormat() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (m_ColorFormat == kFormatDepth && caps.hasDepthTextures) ||
           (m_ColorFormat == kFormatShadowMap && caps.hasNativeShadowMaps);
}

// Shared guard of the setters: logs the message and answers true when the change must be dropped.
// Setters that compare with the current value first accept an unchanged value silently on a
// created texture; the width, height, format and sRGB setters report even then.
bool RenderTexture::RefuseWhenCreated(const char* message) const
{
    if (!IsCreated())
        return false;
    Report(message, LogModeError, GetInstanceID());
    return true;
}

// ---- Setters ------------------------------------------------------------------

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Can't resize already created RenderTexture"))
        return;
    // No range check here: a size below 1 is kept until AfterLoad raises it or Create refuses it.
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Can't resize already created RenderTexture"))
        return;
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // Checked before the comparison below, so a bad count is reported whether or not surfaces
    // exist.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        Report("Invalid antiAliasing value (must be 1, 2, 4 or 8)", LogModeError, GetInstanceID());
        return;
    }
    if (samples == m_AntiAliasing)
        return;
    if (RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (RefuseWhenCreated("Can't change depth format of already created RenderTexture"))
        return;
    // The range test relies on the depth formats being consecutive, from kDepthNone up to
    // kDepth24.
    if (format < kDepthNone || format > kDepth24)
    {
        Report("Invalid DepthBufferFormat!", LogModeError, 0);
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhenCreated("Can't change color format of already created RenderTexture"))
        return;
    // The default format becomes a concrete one as soon as there is a device. Without one it is
    // stored as it is and Create resolves it; kFormatDefaultHDR is left to Create in either case.
    if (format == kFormatDefault && IsGfxDevice())
        format = GetGfxDevice().GetDefaultRTFormat();
    if (format < 0 || format >= kFormatCount)
    {
        Report("Invalid RenderTextureFormat!", LogModeError, 0);
        return;
    }
    m_ColorFormat = format;
    // Going back to a colour format later does not restore the earlier anisotropy.
    if (IsDepthColorFormat())
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension)
        return;
    if (RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // A request the device cannot meet becomes false without a message. The answer depends on the
    // current dimension, so set the dimension before the mip flag.
    const bool value = mipMap && CanBeMipMapped();
    if (value == m_MipMap)
        return;
    if (RefuseWhenCreated("Setting mipmap mode of already render texture is not supported!"))
        return;
    m_MipMap = value;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips)
        return;
    if (RefuseWhenCreated("Can't change mipmap generation of already created RenderTexture"))
        return;
    // Manual mip generation and a depth buffer exclude each other on a mipmapped texture. The
    // request is turned back to true, which is the value already held, so the call changes nothing
    // but the log.
    if (!generate && m_MipMap && m_DepthFormat != kDepthNone)
    {
        Report("Mipmapped RenderTextures with manual mip generation can't have depth buffer", LogModeWarning,
               GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool srgb)
{
    if (RefuseWhenCreated("Can't change sRGB mode of already created RenderTexture"))
        return;
    // Without a device, the half-float format stands in for the default HDR format.
    const int defaultHDR = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : kFormatARGBHalf;
    // The flag sticks only in colour space 1 and for a format other than the default HDR one. Both
    // are read at this moment, so the colour format has to be set before this call.
    m_SRGB = srgb && GetActiveColorSpace() == 1 && m_ColorFormat != defaultHDR;
}

// ---- Loading ------------------------------------------------------------------

void RenderTexture::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    // Loaded fields have not been through the setters, so their limits are applied here: a width
    // of -5 becomes 1.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    // This bounds the count but does not make it a power of two: a loaded 3 stays 3, and Create
    // halves it to 1 if the formats do not take it.
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthColorFormat())
        m_MipMap = false;
    // Cube faces are square, and the width wins: 256 x 128 becomes 256 x 256. Create would refuse
    // unequal sides.
    if (m_Dimension == kDimensionCube)
        m_Height = m_Width;
    // Wrap mode 0 is kept only when both sides are powers of two; 300 x 256 is switched to 1.
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthColorFormat())
        m_TextureSettings.m_WrapMode = 1;
    // To the front of the list of render textures.
    List<RenderTexture>& list = GetRenderTextureList();
    // The step can run more than once for an object, and a node must leave its old place before it
    // is inserted again.
    if (m_ListNode.IsInList())
        m_ListNode.RemoveFromList();
    m_ListNode.InsertBefore(*list.Begin());
    UpdateTexelSize();
}

void RenderTexture::UpdateTexelSize()
{
    // Every update restores a scale of 1, so the whole texture is addressed.
    m_UVScaleX = m_UVScaleY = 1.0f;
    NotifyTexelSizeUsers();
    // With a zero side the previous texel size stays, which avoids a division by zero. Otherwise a
    // width of 256 gives 0.00390625. Both values come out positive, so a sign set by
    // CorrectVerticalTexelSize is lost here.
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
}

namespace
{
// a * b, saturated at INT64_MAX (the sizes come from data).
int64_t SaturatingMultiply(int64_t a, int64_t b)
{
    // The builtin reports overflow instead of wrapping. Callers pass values of zero or more, so
    // INT64_MAX is the right end to saturate at.
    int64_t result;
    return __builtin_mul_overflow(a, b, &result) ? INT64_MAX : result;
}
} // namespace

// Estimates the size from the description alone, so no surface has to exist. Example: 256 x 256 at
// 4 colour bytes with 4 depth bytes and one sample is 262144 + 262144 = 524288 bytes; with mips
// the colour part grows to 349525 and the total to 611669.
int64_t RenderTexture::GetRuntimeMemorySize() const
{
    // 64 bits throughout: 8 samples of a 4096 x 4096 texture with a 16-byte
    // format and a depth buffer already pass 4 GB. Sizes read from data that
    // do not fit saturate.
    const int64_t pixels = SaturatingMultiply(std::max(m_Width, 0), std::max(m_Height, 0));
    int64_t colorBytes = IsNativeDepthFormat() ? 0 : SaturatingMultiply(GetColorFormatBytes(m_ColorFormat), pixels);
    if (m_Dimension == kDimensionCube)
        colorBytes = SaturatingMultiply(colorBytes, 6);
    else if (m_Dimension == kDimension3D)
        colorBytes = SaturatingMultiply(colorBytes, std::max(m_VolumeDepth, 0));
    // The smaller levels add 1/4 + 1/16 + ..., close to a third of the top level. The test
    // subtracts on the right-hand side so that the sum is never formed when it would overflow.
    if (m_MipMap && GetGraphicsCaps().hasMipMappedRenderTextures)
        colorBytes = colorBytes > INT64_MAX - colorBytes / 3 ? INT64_MAX : colorBytes + colorBytes / 3;
    // Bytes per pixel by depth format; a format outside the table counts as 0.
    static const int kDepthBytes[] = {0, 2, 4};
    const int64_t depthBytes = SaturatingMultiply(
        m_DepthFormat >= 0 && m_DepthFormat <= kDepth24 ? kDepthBytes[m_DepthFormat] : 0, pixels);
    const int64_t perSample = colorBytes > INT64_MAX - depthBytes ? INT64_MAX : colorBytes + depthBytes;
    // The sample count multiplies colour and depth alike, so a negative count gives 0 in total.
    return SaturatingMultiply(std::max(m_AntiAliasing, 0), perSample);
}

// ---- Surfaces -----------------------------------------------------------------

bool RenderTexture::Create()
{
    // These two refusals are silent; the later ones log a reason.
    if (!IsEnabled() || !IsGfxDevice())
        return false;
    // Repeated calls are cheap, which lets GetCreatedTarget call Create on every binding.
    if (IsCreated())
        return true;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int id = GetInstanceID();
    DestroySurfaces();

    // The capability checks and the halving below rely on both sides being at least 1.
    if (m_Width < 1 || m_Height < 1)
    {
        Report("RenderTexture.Create failed: width & height must be larger than 0", LogModeError, id);
        return false;
    }
    if (m_Dimension == kDimensionCube && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height))
    {
        Report("RenderTexture.Create failed: cube maps must be power of two and width must match height", LogModeError,
               id);
        return false;
    }
    // An oversized power-of-two texture is shrunk until the device takes it; any other size fails
    // at once, since halving could leave fractions.
    while (!device.IsRenderTargetSizeSupported(m_Width, m_Height))
    {
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        {
            Report("RenderTexture.Create failed: requested size is too large.", LogModeError, id);
            return false;
        }
        if (caps.maxRenderTextureSize <= 3)
        {
            Report("RenderTexture.Create failed: maxRenderTextureSize is too small", LogModeError, id);
            return false;
        }
        // With a device limit of 4096, 16384 x 8192 goes to 8192 x 4096 and then 4096 x 2048.
        // Neither side ends below 4, so the loop settles at 4 x 4 at the latest.
        const int width = std::max(m_Width / 2, 4);
        const int height = std::max(m_Height / 2, 4);
        // A device that refuses even the smallest size would halve forever.
        if (width == m_Width && height == m_Height)
        {
            Report("RenderTexture.Create failed: maxRenderTextureSize is too small", LogModeError, id);
            return false;
        }
        // The smaller size replaces the requested one in the object and stays after Release.
        m_Width = width;
        m_Height = height;
    }
    // The default formats are resolved into a local; m_ColorFormat keeps the symbolic value, so a
    // later Create asks the device again.
    int format = m_ColorFormat;
    if (format == kFormatDefault)
        format = device.GetDefaultRTFormat();
    else if (format == kFormatDefaultHDR)
        format = device.GetDefaultHDRRTFormat();
    // The range test has to come first, because format indexes the capability arrays here and
    // below.
    if (format < 0 || format >= kFormatCount || !caps.supportsRenderTextureFormat[format])
    {
        Report("RenderTexture.Create failed: format unsupported.", LogModeError, id);
        return false;
    }
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!powerOfTwo && caps.npotRenderTextures == 0)
    {
        Report("RenderTexture.Create failed: non-power-of-two sizes not supported.", LogModeError, id);
        return false;
    }
    if (m_Dimension == kDimensionCube && (!caps.hasRenderToCubemap || IsDepthColorFormat()))
    {
        Report("RenderTexture.Create failed: cubemap not supported.", LogModeError, id);
        return false;
    }
    if (m_Dimension == kDimension3D && (!caps.has3DTextures || !caps.hasRenderTo3D))
    {
        Report("RenderTexture.Create failed: volume texture not supported.", LogModeError, id);
        return false;
    }
    const bool nativeDepth = IsNativeDepthFormat();
    // The depth surface carries the content of such a texture, so it cannot go without one. The
    // new depth format stays in the object.
    if (nativeDepth && m_DepthFormat == kDepthNone)
    {
        Report("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 "
               "bit depth buffer.",
               LogModeWarning, id);
        m_DepthFormat = kDepth16;
    }
    // The capability is asked again because a loaded mip flag has not been through SetMipMap.
    const bool mipMapped = m_MipMap && CanBeMipMapped() && powerOfTwo;

    // The sample count: the highest the formats take, halving down to 2; a
    // refused 2 renders single-sampled.
    int samples = std::clamp(m_AntiAliasing, 1, 8);
    if (!caps.hasMultiSampleRT)
        samples = 1;
    const uint32_t colorCounts =
        m_SRGB ? caps.renderTextureSampleCountsSRGB[format] : caps.renderTextureSampleCounts[format];
    // The clamp keeps a loaded depth format inside the three-entry range used here.
    const uint32_t depthCounts = caps.depthSampleCounts[std::clamp(m_DepthFormat, 0, 2)];
    // Bit n of a mask stands for n samples, and colour and depth must agree. Asked for 8, with
    // colour allowing 2 and 4 and depth allowing 2 and 8, only bit 2 is common: 8 and 4 are
    // refused and 2 is taken.
    while (samples > 1 && ((colorCounts & depthCounts) & (1u << samples)) == 0)
        samples = samples == 2 ? 1 : samples / 2;
    // Cube and volume targets are single-sampled whatever the masks allow.
    if (m_Dimension != kDimension2D)
        samples = 1;

    // The flags follow the granted sample count, not the requested one, so they are built after
    // the loop above.
    uint32_t colorFlags = 0;
    if (mipMapped && samples == 1)
        colorFlags |= 0x02;
    if (m_SRGB)
        colorFlags |= 0x04;
    if (mipMapped && m_GenerateMips)
        colorFlags |= 0x80;
    // Stays invalid unless a branch below makes the depth surface readable as a texture.
    TextureID depthTexture;
    m_DepthAsTexture = false;
    if (nativeDepth)
    {
        // The colour surface gets no texture ID here. With one sample m_TexID goes to the depth
        // surface instead, so sampling this texture reads depth.
        m_ColorHandle = device.CreateRenderColorSurface(TextureID(), m_Width, m_Height, samples, m_VolumeDepth,
                                                        m_Dimension, format, colorFlags | 0x40);
        if (samples == 1)
            depthTexture = m_TexID;
    }
    else if (samples > 1 && !caps.hasMultiSampleAutoResolve)
    {
        // The device does not resolve by itself, so there are two colour surfaces: the
        // multisampled one is drawn into and has no texture ID, and the single-sampled one owns
        // m_TexID. ResolveAntiAliasedSurface copies from the first to the second.
        m_ColorHandle = device.CreateRenderColorSurface(TextureID(), m_Width, m_Height, samples, m_VolumeDepth,
                                                        m_Dimension, format, colorFlags);
        m_ResolvedColorHandle = device.CreateRenderColorSurface(m_TexID, m_Width, m_Height, 1, m_VolumeDepth,
                                                                m_Dimension, format, colorFlags | 0x200);
    }
    else
    {
        // Drawing and sampling go through the same colour surface, either with one sample or with
        // the device resolving on its own.
        m_ColorHandle = device.CreateRenderColorSurface(m_TexID, m_Width, m_Height, samples, m_VolumeDepth,
                                                        m_Dimension, format, colorFlags);
        if (m_Dimension == kDimension2D && samples == 1 && m_DepthFormat != kDepthNone &&
            caps.hasSampleableRenderTextureDepth && !caps.hasBrokenRenderTextureDepthSampling)
        {
            // Colour keeps m_TexID, so readable depth needs the second ID. The flag set next tells
            // the registration below and ApplySettings that this ID is in use.
            depthTexture = m_DepthTexID;
            m_DepthAsTexture = true;
        }
    }
    uint32_t depthFlags = 0;
    if (m_ColorFormat == kFormatShadowMap)
        depthFlags |= 0x08;
    if (m_DepthSurfaceFlag)
        depthFlags |= 0x20;
    // Even without a depth buffer a depth surface is created, marked by this flag, because the
    // check below demands a valid depth handle.
    if (m_DepthFormat == kDepthNone && !depthTexture.IsValid())
        depthFlags |= 0x40;
    m_DepthHandle =
        device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);

    // Mirrors the branch that makes a resolve surface; the two conditions must change together.
    const bool resolveMissing = samples > 1 && !nativeDepth && !caps.hasMultiSampleAutoResolve &&
                                !m_ResolvedColorHandle.IsValid();
    if (!m_ColorHandle.IsValid() || !m_DepthHandle.IsValid() || resolveMissing)
    {
        Report("RenderTexture.Create failed", LogModeError, id);
        // Frees whichever surfaces did succeed. Memory is registered only after this point, so a
        // failed attempt adds nothing to the device's total.
        DestroySurfaces();
        m_DepthAsTexture = false;
        return false;
    }

    // The amount is remembered so that DestroySurfaces subtracts exactly what was added, even if
    // the description has changed by then.
    m_RegisteredMemorySize = GetRuntimeMemorySize();
    device.AddRenderTextureMemory(m_RegisteredMemorySize);
    RegisterTextureID(m_TexID, this);
    if (m_DepthAsTexture)
        RegisterTextureID(m_DepthTexID, this);
    if (m_ContentsNotNeeded)
    {
        device.ConfigureRenderSurface(m_ColorHandle, 2, -4, 0);
        device.ConfigureRenderSurface(m_DepthHandle, 2, -4, 0);
    }
    device.SetRenderSurfaceName(m_ColorHandle, GetName());
    device.SetRenderSurfaceName(m_DepthHandle, GetName());
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    // Has to follow the surface choice above, since it reads m_DepthAsTexture to decide whether
    // the depth texture gets the settings too.
    ApplySettings();
    // The halving loop may have changed the size since the last update.
    UpdateTexelSize();
    return true;
}

void RenderTexture::Release()
{
    // The release goes ahead despite the error. The device's record is cleared first, because
    // BindRenderTargets reads the active texture when it decides whether to resolve.
    if (IsGfxDevice() && GetGfxDevice().GetActiveRenderTexture() == this)
    {
        Report("Releasing render texture that is set to be RenderTexture.active!", LogModeError, GetInstanceID());
        GetGfxDevice().SetActiveRenderTexture(nullptr);
    }
    DestroySurfaces();
}

void RenderTexture::DestroySurfaces()
{
    // Without a device nothing can be freed, and the handles are left as they are.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (IsCreated())
    {
        device.AddRenderTextureMemory(-m_RegisteredMemorySize);
        m_RegisteredMemorySize = 0;
    }
    // Each handle is tested by itself: the resolve surface is often absent, and a failed Create
    // can leave any of them unset.
    if (m_ColorHandle.IsValid())
        device.DestroyRenderSurface(m_ColorHandle);
    if (m_ResolvedColorHandle.IsValid())
        device.DestroyRenderSurface(m_ResolvedColorHandle);
    if (m_DepthHandle.IsValid())
        device.DestroyRenderSurface(m_DepthHandle);
    // With the handles reset, a second call finds nothing left to destroy.
    m_ColorHandle.Reset();
    m_ResolvedColorHandle.Reset();
    m_DepthHandle.Reset();
}

void RenderTexture::ApplySettings()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The filter mode is overwritten in the settings themselves, so it stays 0 even if the colour
    // format changes later.
    if ((IsHalfFloatFormat(m_ColorFormat) && !caps.hasFilterableHalfFloatRenderTextures) ||
        (IsDepthColorFormat() && !caps.hasFilterableDepthRenderTextures))
        m_TextureSettings.m_FilterMode = 0;
    // Colour and readable depth share one settings object, so making depth readable turns
    // anisotropy off for the colour texture as well.
    if (IsDepthColorFormat() || m_DepthAsTexture)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.Apply(m_TexID, m_Dimension, HasMipMap(), GetSRGBFlag());
    if (m_DepthAsTexture)
        m_TextureSettings.Apply(m_DepthTexID, m_Dimension, HasMipMap(), GetSRGBFlag());
    NotifyMipBiasUsers();
}

void RenderTexture::ReleaseAll()
{
    // Binding the back buffer first clears the active texture, so no Release below reports that it
    // is still active.
    SetActive(nullptr);
    List<RenderTexture>& list = GetRenderTextureList();
    for (ListNode<RenderTexture>* node = list.Begin(); node != list.End();)
    {
        // The successor is read before the call, so the walk does not depend on this node
        // afterwards. Release does not unlink, so the textures stay listed and can be created
        // again.
        ListNode<RenderTexture>* next = node->GetNext();
        node->GetOwner()->Release();
        node = next;
    }
}

// ---- The active render target ---------------------------------------------------

RenderTexture* RenderTexture::GetActive()
{
    return IsGfxDevice() ? GetGfxDevice().GetActiveRenderTexture() : nullptr;
}

// Null stands for the back buffer: it comes back for a null texture, while render textures are
// disabled, and when Create fails.
RenderTexture* RenderTexture::GetCreatedTarget(RenderTexture* texture)
{
    if (texture == nullptr || !IsEnabled())
        return nullptr;
    texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = GetCreatedTarget(texture);
    RenderSurfaceHandle color, depth;
    if (target != nullptr)
    {
        color = target->m_ColorHandle;
        depth = target->m_DepthHandle;
        // A texture without mips has only level 0, so the requested level is ignored.
        mipLevel = target->HasMipMap() ? mipLevel : 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    // Passes target and not texture: if creation failed, the recorded active texture is null, in
    // step with the back buffer handles used.
    return SetActiveSurfaces(1, &color, depth, target, mipLevel, cubeFace, flags);
}

bool RenderTexture::SetActiveSurfaces(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                      RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    // While disabled, the caller's surfaces are replaced by the back buffer. backColor is a local
    // of the whole function, so the pointer to it stays valid through the loop below.
    if (!IsEnabled())
    {
        count = 1;
        colors = &backColor;
        depth = device.GetBackBufferDepthSurface();
    }
    // The count is raised to at least 1, so colors must always hold one readable entry.
    count = std::clamp(count, 1, int(kMaxSupportedRenderTargets));
    RenderTargetSetup setup;
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        // An invalid handle means the back buffer, for each colour slot and for depth below.
        setup.color[i] = colors[i].IsValid() ? colors[i] : backColor;
        TakeSurfaceActions(setup.color[i], (flags & kFlagDontRestoreColor) != 0, setup.colorLoadAction[i],
                           setup.colorStoreAction[i]);
    }
    setup.depth = depth.IsValid() ? depth : device.GetBackBufferDepthSurface();
    TakeSurfaceActions(setup.depth, (flags & kFlagDontRestoreDepth) != 0, setup.depthLoadAction,
                       setup.depthStoreAction);
    // Back buffer handles are filtered out before first is dereferenced in the other branch.
    if (IsBackBufferSurface(device, setup.color[0]))
        setup.mipLevel = 0;
    else
    {
        const RenderSurfaceBase* first = setup.color[0].object;
        const int mipCount = CalculateMipMapCount3D(first->width, first->height, 1);
        // If the count comes to 9, a request for 12 becomes 8 and -1 becomes 0. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp requires.
        setup.mipLevel = std::clamp(mipLevel, 0, std::max(mipCount - 1, 0));
    }
    setup.cubemapFace = cubeFace;
    // The setup has its own bit values, so the caller's flags are translated. BindRenderTargets
    // tests value 2 again for depth that is not restored.
    setup.flags = ((flags & kFlagDontRestoreColor) ? 1u : 0u) | ((flags & kFlagDontRestoreDepth) ? 2u : 0u) |
                  ((flags & kFlagPassThrough) ? 8u : 0u);
    return BindRenderTargets(texture, setup, flags);
}

bool RenderTexture::BindRenderTargets(RenderTexture* texture, const RenderTargetSetup& setup, uint32_t flags)
{
    // Volume textures are turned away before anything is bound, so the previous target stays in
    // place.
    if (texture != nullptr && texture->m_Dimension == kDimension3D)
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* active = device.GetActiveRenderTexture();
    // The outgoing texture is resolved when the first colour surface changes or depth is not
    // restored. It must happen before SetRenderTargets, while the old target is still bound.
    // Binding the same colour surface again with depth restored skips it.
    if ((device.GetActiveRenderColorSurface(0) != setup.color[0] || (setup.flags & 2) != 0) && active != nullptr &&
        active->m_AntiAliasing > 1)
        ResolveAntiAliasedSurface(active);
    device.SetRenderTargets(setup);
    device.SetActiveRenderTexture(texture);

    const bool backBuffer = IsBackBufferSurface(device, setup.color[0]);
    if ((flags & kFlagDontSetViewport) == 0)
    {
        RectInt viewport;
        if (backBuffer)
        {
            RenderViewport rounded;
            if (RenderManager* manager = GetRenderManagerPtr())
            {
                Camera* camera = manager->GetCurrentCamera();
                // While a camera is rendering, its own viewport applies, so returning to the back
                // buffer midway keeps a split-screen camera in its area. Otherwise the whole
                // window rectangle is used.
                rounded = camera != nullptr && camera->IsRendering() ? manager->GetCurrentViewport()
                                                                     : RectfToViewport(manager->GetWindowRect());
            }
            else if (const RenderSurfaceBase* surface = device.GetBackBufferColorSurface().object)
                rounded = RenderViewport{0, 0, surface->width, surface->height};
            viewport = RectInt(rounded.x, rounded.y, rounded.width, rounded.height);
            // Only back buffer rectangles go through this conversion; a texture's viewport starts
            // at 0, 0 and covers the whole level.
            FlipRectForDevice(device, viewport);
        }
        else
        {
            const RenderSurfaceBase* first = setup.color[0].object;
            // Each mip level halves the size: level 3 of 256 x 128 gives 32 x 16.
            viewport = RectInt(0, 0, first->width >> setup.mipLevel, first->height >> setup.mipLevel);
        }
        device.SetViewport(viewport);
    }
    // Drawing into a texture flips the projection on devices that do not use OpenGL's texture
    // coordinates; the back buffer is never flipped.
    device.SetInvertProjectionMatrix(!backBuffer && !device.UsesOpenGLTextureCoords());
    return true;
}

// A thinner path than SetActiveSurfaces: handles and mip level are used as given, and the active
// texture, viewport and projection flip are left alone. The flags are already in the setup's own
// bit values, not the kFlag ones.
bool SetRenderTargets(GfxDevice& device, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                      int mipLevel, int cubeFace, uint32_t flags)
{
    RenderTargetSetup setup;
    setup.colorCount = std::clamp(count, 1, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < setup.colorCount; ++i)
    {
        setup.color[i] = colors[i];
        // No override is passed, so each surface's own pending load action is used and then reset.
        TakeSurfaceActions(colors[i], false, setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth;
    TakeSurfaceActions(depth, false, setup.depthLoadAction, setup.depthStoreAction);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.flags = flags;
    device.SetRenderTargets(setup);
    return true;
}

void RenderTexture::ResolveAntiAliasedSurface(RenderTexture* texture)
{
    // Does nothing for textures without a separate resolve surface. For those with one, m_TexID
    // belongs to it, so sampling shows the earlier pixels until this has run.
    if (texture != nullptr && texture->m_ResolvedColorHandle.IsValid() && IsGfxDevice())
        GetGfxDevice().ResolveColorSurface(texture->m_ColorHandle, texture->m_ResolvedColorHandle);
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Slots 0 and 1 are colour and slot 2 is depth, which the loop below relies on. The back
    // buffer leaves slot 1 invalid, and it is skipped.
    RenderSurfaceHandle surfaces[3];
    if (texture != nullptr)
    {
        surfaces[0] = texture->m_ColorHandle;
        surfaces[1] = texture->m_ResolvedColorHandle;
        surfaces[2] = texture->m_DepthHandle;
    }
    else
    {
        surfaces[0] = device.GetBackBufferColorSurface();
        surfaces[2] = device.GetBackBufferDepthSurface();
    }
    for (int i = 0; i < 3; ++i)
        if ((i < 2 ? color : depth) && surfaces[i].IsValid())
            device.DiscardContents(surfaces[i]);
}

void RenderTexture::DiscardContentsIfCreated(RenderTexture* texture, bool color, bool depth)
{
    // Unlike DiscardContents, a null texture does nothing here instead of meaning the back buffer.
    if (texture != nullptr && texture->IsCreated())
        DiscardContents(texture, color, depth);
}

void RenderTexture::GrabPixels(RenderTexture* texture, int x, int y, int width, int height)
{
    if (texture == nullptr || !IsGfxDevice())
        return;
    if (!texture->IsCreated())
        texture->Create();
    // A multisampled texture takes the pixels into its resolve surface (when
    // the device resolves implicitly there is none: the colour surface).
    RenderSurfaceHandle destination = texture->m_ResolvedColorHandle.IsValid() && texture->m_AntiAliasing > 1
                                          ? texture->m_ResolvedColorHandle
                                          : texture->m_ColorHandle;
    // Also catches a Create that failed just above.
    if (!destination.IsValid())
        return;
    // The part left of the origin is cut off: x = -10 with width 100 becomes x = 0 with width 90.
    // The vertical side is treated the same way.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // The copy is never larger than the texture that receives it.
    width = std::min(width, texture->m_Width);
    height = std::min(height, texture->m_Height);
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(destination, texture->m_DepthHandle, x, y, width, height);
    device.IncrementGrabCount();
}

void RenderTexture::CorrectVerticalTexelSize(RenderTexture* texture, bool upright)
{
    if (texture == nullptr || !IsGfxDevice() || GetGfxDevice().UsesOpenGLTextureCoords())
        return;
    // Taking the absolute value first makes repeated calls harmless: at height 256 the result is
    // 0.00390625 or its negative, whatever the sign was before. Devices with OpenGL's texture
    // coordinates keep their value untouched.
    const float size = std::fabs(texture->m_TexelSizeY);
    texture->m_TexelSizeY = upright ? size : -size;
}

void RenderTexture::SetGlobalProperty(RenderTexture* texture, const FastPropertyName& name)
{
    // A scale of 1 and an offset of 0 leave the texture coordinates unchanged.
    GetGlobalShaderProperties().GetSheet().SetTextureWithScaleAndOffset(name, texture, 1.0f, 1.0f, 0.0f, 0.0f);
}
