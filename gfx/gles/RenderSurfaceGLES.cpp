#include "gfx/gles/RenderSurfaceGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"

namespace
{
void Describe(RenderSurfaceGLES& surface, bool color, const RenderSurfaceDescription& description)
{
    surface.colorSurface = color;
    surface.width = description.width;
    surface.height = description.height;
    surface.depth = description.depth;
    surface.samples = description.samples > 0 ? description.samples : 1;
    surface.dimension = 2;
    surface.loadAction = RenderSurfaceGLES::kLoadKeep;
    surface.storeAction = RenderSurfaceGLES::kStoreKeep;
    surface.ownsStorage = false;
}
}  // namespace

RenderSurfaceGLES* CreateRenderSurfaceRecordGLES(RenderSurfaceGLES* surface, bool color, uint32_t texture, uint32_t renderbuffer,
                                           uint32_t format, const RenderSurfaceDescription& description)
{
    if (surface == nullptr)
        surface = QuarnNew<RenderSurfaceGLES>(kMemGfxDevice);
    Describe(*surface, color, description);
    surface->flags = description.flags & ~uint32_t(RenderSurfaceGLES::kNoStorage);
    surface->renderbuffer = texture != 0 ? 0 : renderbuffer;
    surface->texture = texture;
    surface->glFormat = format;
    surface->textureID = TextureID();
    return surface;
}

RenderSurfaceGLES* CreateDummyRenderSurfaceRecordGLES(RenderSurfaceGLES* surface, bool color, const RenderSurfaceDescription& description)
{
    if (surface == nullptr)
        surface = QuarnNew<RenderSurfaceGLES>(kMemGfxDevice);
    Describe(*surface, color, description);
    surface->flags = RenderSurfaceGLES::kNoStorage;
    surface->renderbuffer = 0;
    surface->texture = 0;
    surface->glFormat = 0;
    surface->textureID = TextureID();
    return surface;
}

void DestroyRenderSurfaceRecordGLES(RenderSurfaceGLES* surface)
{
    QuarnDelete(surface, kMemGfxDevice);
}
