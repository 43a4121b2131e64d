#pragma once
#include "platform/enlighten/EnlightenInterfaces.h"
#include "scene/PPtr.h"

class Cubemap;

// Gives the kit the six faces of an engine cube map and uploads it when the
// kit has written a solution. Owns the cube map: destroying the updater
// destroys it. Face memory is looked up when asked for, after the image is
// made private, so it is never a pointer into data a reload replaced.
class QuarnGPUCubeMapTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    QuarnGPUCubeMapTextureUpdater(Cubemap* texture, int32_t formatCode);
    // Runs the destructor and frees the updater; null does nothing.
    static void Release(QuarnGPUCubeMapTextureUpdater* updater);
    void Release() override { Release(this); }
    ~QuarnGPUCubeMapTextureUpdater() override;

    void* GetFaceData(int32_t face) override;
    int32_t GetRowPitch() override { return m_RowPitch; }
    int32_t GetSlicePitch() override { return -1; }
    int32_t GetMipCount() override { return m_MipCount; }
    // Uploads the faces as written (all mip levels, no rebuild).
    void Commit() override;
    void OnUpdateBegin() override {}
    void OnMarkedChanged() override {}
    void OnUpdateEnd() override {}
    bool IsFormat(int32_t formatCode) override { return formatCode == m_FormatCode; }

    const PPtr<Cubemap>& GetTexture() const { return m_Texture; }

private:
    PPtr<Cubemap> m_Texture;
    int32_t m_RowPitch;
    int32_t m_MipCount;
    int32_t m_FormatCode;
};

// The kit's handle of a GPU texture: owns its updater.
class QuarnGPUTexture : public Enlighten::IGpuTexture
{
public:
    explicit QuarnGPUTexture(QuarnGPUCubeMapTextureUpdater* updater) : m_Updater(updater) {}
    // Runs the deleting destructor; null does nothing.
    static void Release(QuarnGPUTexture* texture);
    void Release() override { Release(this); }
    ~QuarnGPUTexture() override;
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    QuarnGPUCubeMapTextureUpdater* m_Updater;
};

// Makes GPU textures for the kit's dynamic cube maps only; every other kind
// is answered with null.
class QuarnGPUTextureAllocator : public Enlighten::IGpuTextureAllocator
{
public:
    Enlighten::IGpuTexture* CreateTexture2D(int32_t, int32_t, int32_t) override { return nullptr; }
    Enlighten::IGpuTexture* CreateTexture3D(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    // A square six-face RGBA32 cube map with mip maps (CreateGICubemap),
    // whatever the format code, which only IsFormat reflects. Null, with
    // "Error allocating texture for dynamic cubemap." reported, when it
    // cannot be made.
    Enlighten::IGpuTexture* CreateCubeMapTexture(int32_t resolution, int32_t formatCode) override;
    Enlighten::IGpuTexture* CreateTextureArray(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
};
