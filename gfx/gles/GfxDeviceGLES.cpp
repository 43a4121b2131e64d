#include "gfx/gles/GfxDeviceGLES.h"

GfxDevice* CreateGfxDeviceGLES(int requestedLevel)
{
    // The OpenGL ES device is not part of this build yet: no device.
    (void)requestedLevel;
    return nullptr;
}
