#include "render/shaders/lumaform/LumaformBuild.h"
#include "gfx/device/GraphicsCaps.h"
#include <cstring>

int LumaformIsPlatformExcluded(int renderer, const char* platform)
{
    if (platform == nullptr)
        return 0;
    const char* name = nullptr;
    switch (renderer)
    {
        case 0: name = "opengl"; break;
        case 1: name = "d3d9"; break;
        case 2: name = "d3d11"; break;
        case 3: name = "ps3"; break;
        case 6: name = "xbox360"; break;
        case 12: name = "psp2"; break;
        case 13: name = "ps4"; break;
        case 14: name = "xboxone"; break;
        case 8:
        case 11:
        case 17:
        {
            // The OpenGL ES device: any of its accepted program-platform names.
            const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
            for (int i = 0; i < gles.platformTagCount; ++i)
                if (gles.platformTags[i] != nullptr && std::strstr(platform, gles.platformTags[i]) != nullptr)
                    return 0;
            return 1;
        }
        default:
            return 0;
    }
    return std::strstr(platform, name) != nullptr ? 0 : 1;
}
