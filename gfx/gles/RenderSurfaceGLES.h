#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include <cstdint>

// A colour or depth surface of the OpenGL ES device: the storage of a render
// texture, a renderbuffer, or a stand-in for the context's default
// framebuffer.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    enum Flags : uint32_t
    {
        kMipmapped = 1u << 1,
        kSRGB = 1u << 2,
        kDepthCompare = 1u << 3,
        kNoStorage = 1u << 6,        // a placeholder without storage
        kAutoMipmaps = 1u << 7,
        kExternalStorage = 1u << 10,
    };
    enum { kLoadKeep = 0, kLoadDontCare = 2 };
    enum { kStoreKeep = 0, kStoreInvalidate = 1 };

    uint32_t flags = 0;
    bool backBuffer = false;      // stands for the context's default framebuffer
    uint32_t renderbuffer = 0;    // GL renderbuffer, 0 for a texture surface
    uint32_t texture = 0;         // GL texture the shell owns (its display targets), else 0
    uint32_t glFormat = 0;        // GL internal format
    int32_t dimension = 2;        // 2 two-dimensional, 3 volume, 4 cube
    bool ownsStorage = false;     // the device made the storage and deletes it with the surface

    bool HasStorage() const { return (flags & kNoStorage) == 0; }
};

// The GL texture of a surface: the one its texture ID's record holds, else
// the shell's own; 0 for a renderbuffer surface.
uint32_t GetSurfaceTextureGLES(const RenderSurfaceGLES& surface);

// What the shell tells about a surface it makes over its own GL objects.
struct RenderSurfaceDescription
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    uint32_t flags = 0;
};

// Creates (surface null) or updates in place an engine surface over a GL
// renderbuffer or a GL texture the shell owns (one of the two); the device
// never deletes them.
RenderSurfaceGLES* CreateRenderSurfaceRecordGLES(RenderSurfaceGLES* surface, bool color, uint32_t texture, uint32_t renderbuffer,
                                           uint32_t format, const RenderSurfaceDescription& description);
// A surface without storage of the description's size (surface null: a new one).
RenderSurfaceGLES* CreateDummyRenderSurfaceRecordGLES(RenderSurfaceGLES* surface, bool color, const RenderSurfaceDescription& description);
// Frees a surface made by the two functions above (none of its GL objects;
// a texture ID the surface was given is forgotten).
void DestroyRenderSurfaceRecordGLES(RenderSurfaceGLES* surface);
