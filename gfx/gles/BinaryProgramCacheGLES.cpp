#include "gfx/gles/BinaryProgramCacheGLES.h"
#include "core/device/DeviceIdentity.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESApi.h"
#include <system_error>
#include <filesystem>

namespace
{
std::string gCacheFolder;
}

bool InitBinaryProgramCache()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.rendererString.find("Immersion") != std::string::npos || caps.gles.isVivante)
        return false;
    GLESApi* api = GetGLESApi();
    if (api == nullptr || api->gl.glGetProgramBinary == nullptr || api->gl.glProgramBinary == nullptr)
        return false;
    GLint formats = 0;
    api->gl.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0)
        return false;
    // Without a known caches folder there is nowhere to keep programs.
    const char* caches = GetCachesPath();
    if (caches == nullptr || caches[0] == '\0')
        return false;
    const std::string folder = std::string(caches) + "/QuarnShaderCache/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return false;
    gCacheFolder = folder;
    return true;
}

const std::string& GetBinaryProgramCacheFolder()
{
    return gCacheFolder;
}
