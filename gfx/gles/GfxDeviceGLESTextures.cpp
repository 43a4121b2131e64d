/*
 * Ties engine texture handles to GL texture names through a record per texture, and keeps both in
 * step across uploads, deletion and registration of outside textures. The upload methods first
 * call PrepareTextureUpload, which supplies the record and its GL name and queues a needed
 * barrier, then pass that name to the free upload functions. Deletion also resets the unit
 * bindings cached in m_State. Labels and native queries only read what is already there.
 */
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/FramebufferGLES.h"
#include "gfx/gles/GlslGpuProgramGLES.h"
#include "gfx/gles/TexturesGLES.h"
#include <algorithm>

// The OpenGL ES device's texture uploads, deletion, native textures and
// object names.

// ---------------------------------------------------------------------------
// Textures

uint32_t GfxDeviceGLES::PrepareTextureUpload(TextureID texture, int dimension)
{
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record == nullptr)
        return 0;
    // The GL object is made on the first upload only; a name that is already set, for instance by
    // RegisterNativeTexture, is kept.
    if (record->name == 0)
        record->name = m_Api.CreateTexture(dimension);
    // glFinish waits for the GPU to complete all earlier work, so one call covers the further
    // uploads for as long as the flag stays set.
    if (GetGraphicsCaps().gles.finishBeforeTextureUpload && IsGLESName(record->name) && !m_FinishedBeforeUpload)
    {
        m_Api.gl.glFinish();
        m_FinishedBeforeUpload = true;
    }
    // The texture was written after the last barrier of this kind: a write stamp of 12 against a
    // barrier stamp of 9 queues the bit, against 12 it does not. Nothing is issued here.
    if (record->writeStamp > m_State.barrierStamps[7])
        m_State.pendingBarriers |= GLESEnums::BarrierBit(7);
    return record->name;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                                    int format, int mipCount, uint32_t, int, int colorSpace)
{
    const uint32_t name = PrepareTextureUpload(texture, dimension);
    UploadTextureGLES(*this, name, dimension, format, data, dataSize, dataSize, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                           int width, int height, int format, int colorSpace)
{
    const uint32_t name = PrepareTextureUpload(texture, 2);
    UploadTextureSubData2DGLES(*this, name, mipLevel, x, y, width, height, format, data, dataSize, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                                      int format, int mipCount, uint32_t, int colorSpace)
{
    const uint32_t name = PrepareTextureUpload(texture, 4);
    // The second size is that of one face, which is why the 2D and 3D uploads pass the whole size
    // twice. A negative value becomes 0, since the cast alone would turn it into a huge number.
    UploadTextureGLES(*this, name, 4, format, data, dataSize, size_t(std::max(faceDataSize, 0)), size, size, 1, mipCount,
                      colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                                    int format, int mipCount, uint32_t)
{
    const uint32_t name = PrepareTextureUpload(texture, 3);
    UploadTextureGLES(*this, name, 3, format, data, dataSize, dataSize, width, height, depth, mipCount, 0);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    uint32_t name = record->name;
    const int units = std::min(int(DeviceStateGLES::kTextureUnitCount), GetGraphicsCaps().maxTexUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        // GL may hand out a deleted name again. A unit still remembering it could then pass for
        // one that has the new texture bound, so matching units go back to -1.
        TextureUnitStateGLES& state = m_State.textures[unit];
        if (state.textureID == int32_t(name))
        {
            state.textureID = -1;
            state.dimension = 0;
        }
    }
    RemoveTextureRecordGLES(texture);
    m_Api.DeleteTexture(name);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture))
        record->name = uint32_t(nativeTexture);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture belongs to whoever registered it.
    RemoveTextureRecordGLES(texture);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record != nullptr && IsGLESName(record->name) && name != nullptr)
        m_Api.ObjectLabel(kGLESObjectTexture, record->name, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    const RenderSurfaceGLES* record = static_cast<const RenderSurfaceGLES*>(surface.object);
    if (record == nullptr || !record->HasStorage() || name == nullptr)
        return;
    // The texture takes precedence; the renderbuffer is labelled only when the surface has no
    // texture name.
    if (const uint32_t texture = GetSurfaceTextureGLES(*record))
        m_Api.ObjectLabel(kGLESObjectTexture, texture, name);
    else if (record->renderbuffer != 0)
        m_Api.ObjectLabel(kGLESObjectRenderbuffer, record->renderbuffer, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    const GlslGpuProgramGLES* glsl = dynamic_cast<const GlslGpuProgramGLES*>(program);
    if (glsl != nullptr && glsl->GetGLProgram() != 0 && name != nullptr)
        m_Api.ObjectLabel(kGLESObjectProgram, glsl->GetGLProgram(), name);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // The pointer carries the 32-bit GL name as a number and must not be dereferenced. A texture
    // without a record gives null.
    return reinterpret_cast<void*>(uintptr_t(record != nullptr ? record->name : 0));
}

uint32_t GfxDeviceGLES::GetNativeTextureID(TextureID texture)
{
    return uint32_t(reinterpret_cast<uintptr_t>(GetNativeTexturePointer(texture)));
}

