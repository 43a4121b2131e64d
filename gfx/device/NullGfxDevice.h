#pragma once
#include "gfx/device/GfxDevice.h"

// A device that renders nothing: it draws nothing, creates no GPU programs
// and answers every query with neutral values. The data builder runs on it
// with renderer type 4 ("no rendering"), on which the shader parser keeps
// every sub-program of a shader, so a shader loaded there resolves its
// dependencies and is written whole. Tests derive their recording devices
// from it and override what they watch.
class NullGfxDevice : public GfxThreadableDevice
{
public:
    explicit NullGfxDevice(GfxDeviceRenderer renderer = kGfxRendererNull);
    ~NullGfxDevice() override;

    void Clear(uint32_t, const ColorRGBAf&, float, int) override {}
    // One state object of each kind holds the last state asked for.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        m_Blend.sourceState = state;
        return &m_Blend;
    }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        m_Depth.sourceState = state;
        return &m_Depth;
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        m_Stencil.sourceState = state;
        return &m_Stencil;
    }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        m_Raster.sourceState = state;
        return &m_Raster;
    }
    void SetBlendState(const DeviceBlendState*, float) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetUserBackfaceMode(bool) override {}
    void SetForceCullMode(int) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetWorldMatrix(const Matrix4x4f&) override {}
    void SetViewMatrix(const Matrix4x4f&) override {}
    void SetProjectionMatrix(const Matrix4x4f&) override {}
    const Matrix4x4f& GetWorldViewMatrix() const override { return m_Identity; }
    const Matrix4x4f& GetWorldMatrix() const override { return m_Identity; }
    const Matrix4x4f& GetViewMatrix() const override { return m_Identity; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Identity; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_Identity; }
    void SetInvertFrontFace(bool) override {}
    void SetViewport(const RectInt&) override {}
    RectInt GetViewport() const override { return RectInt(); }
    void SetScissorRect(const RectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return RectInt(); }
    // Every pass builds its combiners; one valid handle stands for all.
    TextureCombinersHandle CreateTextureCombiners(int, const ParsedTextureStage*, const Lumaform::PropertySheet*, bool,
                                                  bool) override
    {
        return TextureCombinersHandle(this);
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override { combiners = TextureCombinersHandle(); }
    void SetTexture(ShaderType, int, int, TextureID, int, float) override {}
    void SetTextureParams(TextureID, int, int, int, int, bool, int) override {}
    void ApplyShaderProperties(const MaterialPropertyBlock&) override {}
    GpuProgram* CreateGpuProgram(const char*, GpuProgramCreationOutput&) override { return nullptr; }
    void SetShadersMainThread(Lumaform::SubProgram* const[kShaderTypeCount], const Lumaform::PropertySheet*,
                              const Lumaform::PropertySheet*) override {}
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroySubProgram(Lumaform::SubProgram* subProgram) override;
    void DisableLights(int) override {}
    void SetLight(int, const GfxVertexLight&) override {}
    void SetAmbient(const ColorRGBAf&) override {}

    RenderSurfaceHandle CreateRenderColorSurface(TextureID, int, int, int, int, int, int, uint32_t) override
    {
        return RenderSurfaceHandle();
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID, int, int, int, int, int, uint32_t) override
    {
        return RenderSurfaceHandle();
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override { surface = RenderSurfaceHandle(); }
    void SetRenderTargets(const RenderTargetSetup&) override {}
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int) const override { return RenderSurfaceHandle(); }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return RenderSurfaceHandle(); }
    int GetActiveRenderTargetCount() const override { return 0; }
    void ConfigureRenderSurface(RenderSurfaceHandle, int, int, int) override {}
    void UploadTexture2D(TextureID, int, const uint8_t*, size_t, int, int, int, int, uint32_t, int, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, size_t, int, int, int, int, uint32_t, int) override {}
    void UploadTexture3D(TextureID, const uint8_t*, size_t, int, int, int, int, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}

    bool IsDeviceReady() const override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    void RecreateAfterContextLoss() override {}
    DynamicVBO* CreateDynamicVBO() override { return nullptr; }

    // Shaders are taken on the main thread (and bound nowhere); the
    // threadable slots do nothing either.
    bool IsThreadableReady(int) override { return true; }
    void SetTextureCombinersThreadable(TextureCombinersHandle, const void*, const Vector4f*, const Vector4f*) override {}
    void SetShadersThreadable(GpuProgram* const[kShaderTypeCount], const GpuProgramParameters* const[kShaderTypeCount],
                              const uint8_t* const[kShaderTypeCount]) override
    {
    }

protected:
    Matrix4x4f m_Identity;
    DeviceBlendState m_Blend;
    DeviceDepthState m_Depth;
    DeviceStencilState m_Stencil;
    DeviceRasterState m_Raster;
};
