#include "gfx/gles/RenderSurfaceGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/gles/TexturesGLES.h"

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
    // A texture ID given to the shell's texture earlier follows the new name.
    if (TextureRecordGLES* record = FindTextureRecordGLES(surface->textureID))
        record->name = texture;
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
    RemoveTextureRecordGLES(surface->textureID);
    surface->textureID = TextureID();
    return surface;
}

uint32_t GetSurfaceTextureGLES(const RenderSurfaceGLES& surface)
{
    if (const TextureRecordGLES* record = FindTextureRecordGLES(surface.textureID))
        return record->name;
    return surface.texture;
}

void DestroyRenderSurfaceRecordGLES(RenderSurfaceGLES* surface)
{
    if (surface != nullptr)
        RemoveTextureRecordGLES(surface->textureID);
    QuarnDelete(surface, kMemGfxDevice);
}
