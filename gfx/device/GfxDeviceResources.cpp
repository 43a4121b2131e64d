#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceCallbacks.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/Shader.h"
#include "render/textures/Texture.h"

void GfxDevice::ReloadGraphicsResources(uint32_t flags)
{
    if ((flags & kReloadTextures) != 0)
        Texture::ReapplyAllTextureSettings(true, true);
    if ((flags & kReloadShaders) != 0)
        ReloadAllShaders();
    if ((flags & kReloadRenderTextures) != 0)
        RenderTexture::ReleaseAll();
    // Modules that keep device data of their own (font textures and the text
    // meshes built from them) make it again.
    if (flags != 0)
        InvokeGfxDeviceResourceCallbacks();
}
