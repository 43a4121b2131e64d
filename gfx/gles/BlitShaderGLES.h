#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include <cstdint>

class GfxDeviceGLES;

// The small program the shell uses to copy a texture to the screen: a
// full-screen quad sampling "tex" with alpha forced to 1, its two buffers and
// the render states it draws with.
struct BlitShaderGLES
{
    uint32_t program = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    int32_t textureLocation = -1;
    const DeviceDepthState* depthState = nullptr;
    const DeviceStencilState* stencilState = nullptr;
    const DeviceBlendState* blendState = nullptr;
    const DeviceRasterState* rasterState = nullptr;

    // Builds the program, once; true when it exists. The buffers and states
    // are made only with a program.
    bool Create(GfxDeviceGLES& device);
    // Draws the texture of the ID over the whole framebuffer that is bound,
    // through the device's states and texture binding.
    void Draw(GfxDeviceGLES& device, TextureID texture);
    // Deletes the program and buffers and forgets the states.
    void Destroy();
};
