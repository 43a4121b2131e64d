#pragma once
#include "core/utility/LinkedList.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/textures/Texture.h"
#include "serialize/StoredValueChecks.h"

struct FastPropertyName;

// A texture the graphics device renders into: a colour surface (optionally
// multisampled, then with a separate resolve surface) and a depth surface.
// Its description (size, formats, samples, mip maps, sRGB, dimension)
// changes only while no surface exists; Create makes the surfaces (also on
// first bind) and Release destroys them. Render textures are usable only
// while the device supports them and the global switch is on.
class RenderTexture : public Texture
{
    QUARN_DECLARE_OBJECT(RenderTexture, Texture)
public:
    // Colour formats with a role of their own.
    enum
    {
        kFormatARGB32 = 0,
        kFormatDepth = 1,
        kFormatARGBHalf = 2,
        kFormatShadowMap = 3,
        kFormatDefault = 7,
        kFormatDefaultHDR = 9,
        kFormatCount = 22,
    };
    // Depth formats: none, 16-bit, the larger depth buffer.
    enum { kDepthNone = 0, kDepth16 = 1, kDepth24 = 2 };
    enum { kDimension2D = 2, kDimension3D = 3, kDimensionCube = 4 };

    RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    // Frees the depth texture ID.
    ~RenderTexture() override;

    // Release, leave the global list, drop the depth texture ID, then Texture's.
    void ReleaseBeforeDelete() override;
    // Repairs the description (sizes at least 1, samples 1..8, depth formats
    // without mip maps, square cube maps, clamped wrapping where it must) and
    // joins the global list at its front.
    void AfterLoad(int loadMode) override;
    int64_t GetRuntimeMemorySize() const override;

    // Texture interface.
    int GetDimension() const override { return m_Dimension; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void ApplySettings() override;

    // Device support and the global switch (on unless turned off).
    static bool IsEnabled();
    static void SetEnabled(bool enabled);

    // Makes the surfaces; true when they exist afterwards. Failures are
    // reported and leave the texture described.
    bool Create();
    // The active texture is reported and left; then the surfaces go.
    void Release();
    void DestroySurfaces();
    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }

    // Setters refuse (with a message) to change a created texture.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool srgb);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    // Set by the temporary-buffer pool.
    void SetContentsNotNeeded(bool value) { m_ContentsNotNeeded = value; }
    void SetDepthSurfaceFlag(bool value) { m_DepthSurfaceFlag = value; }
    bool GetDepthSurfaceFlag() const { return m_DepthSurfaceFlag; }

    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool IsDepthAsTexture() const { return m_DepthAsTexture; }
    TextureID GetDepthTextureID() const { return m_DepthTexID; }

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }

    // Texel size (1/width, 1/height) and coordinate scale (1, 1).
    void UpdateTexelSize();

    // Makes the back buffer active and releases every listed render texture
    // (device loss: each is created again on its next use).
    static void ReleaseAll();

    // ---- The active render target ------------------------------------------
    // Bind flags of SetActive and SetActiveSurfaces.
    enum
    {
        kFlagDontSetViewport = 1 << 0,
        kFlagPassThrough = 1 << 1,       // becomes setup flag bit 3
        kFlagDontRestoreColor = 1 << 2,  // colour load actions "not needed"
        kFlagDontRestoreDepth = 1 << 3,  // depth load action "not needed"
    };
    // Binds the texture (created first when needed) or, for null or a texture
    // that cannot be created, the back buffer. The mip level counts only for
    // a mip-mapped texture.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, uint32_t flags = 0);
    // Binds several colour surfaces and one depth surface (a missing surface
    // is the back buffer's); `texture` is recorded as the active texture.
    static bool SetActiveSurfaces(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                  RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags);
    static bool BindRenderTargets(RenderTexture* texture, const RenderTargetSetup& setup, uint32_t flags);
    static RenderTexture* GetActive();
    // The texture with its surfaces made, or null when render textures are
    // not usable, none is given or it has neither surface.
    static RenderTexture* GetCreatedTarget(RenderTexture* texture);
    static void ResolveAntiAliasedSurface(RenderTexture* texture);
    // Marks the colour (and resolve) and / or depth contents as not needed;
    // null means the back buffer.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    // The same, only for a created texture.
    static void DiscardContentsIfCreated(RenderTexture* texture, bool color, bool depth);
    // Copies a rectangle of the current target into the texture.
    static void GrabPixels(RenderTexture* texture, int x, int y, int width, int height);
    // On devices with the texture origin at the top, the texel height is
    // positive when upright and negative otherwise.
    static void CorrectVerticalTexelSize(RenderTexture* texture, bool upright);
    // The texture as a global shader texture with scale (1, 1), offset (0, 0).
    static void SetGlobalProperty(RenderTexture* texture, const FastPropertyName& name);

    // Bytes per pixel of a colour format (0 outside 0..21).
    static int GetColorFormatBytes(int format);

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool IsDepthColorFormat() const { return m_ColorFormat == kFormatDepth || m_ColorFormat == kFormatShadowMap; }
    bool IsNativeDepthFormat() const;
    bool CanBeMipMapped() const;
    // Reports "message" with this texture as context when it is created.
    bool RefuseWhenCreated(const char* message) const;

    int m_Width;
    int m_Height;
    int m_AntiAliasing;
    int m_VolumeDepth;
    int m_ColorFormat;
    int m_DepthFormat;
    int m_Dimension;
    bool m_MipMap;
    bool m_GenerateMips;
    bool m_SRGB;
    bool m_ContentsNotNeeded;
    bool m_DepthSurfaceFlag;
    bool m_DepthAsTexture;
    TextureID m_DepthTexID;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolvedColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    // Bytes counted in the device's render-texture total while created.
    int64_t m_RegisteredMemorySize;
    ListNode<RenderTexture> m_ListNode;
};

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    // Formats past their values would make a surface the device has no
    // format for: they read as the defaults.
    CheckStoredEnumeration(transfer, m_DepthFormat, "m_DepthFormat", kDepthNone, kDepth24, int(kDepth24));
    CheckStoredEnumeration(transfer, m_ColorFormat, "m_ColorFormat", 0, kFormatCount - 1, int(kFormatARGB32));
}

class GfxDevice;
// Binds the surfaces on the device as they are (a missing surface is the
// device's back buffer), taking their pending load and store actions into the
// setup; no viewport and no change of the active render texture. The platform
// layer re-binds the back buffer with it.
bool SetRenderTargets(GfxDevice& device, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                      int mipLevel, int cubeFace, uint32_t flags);
