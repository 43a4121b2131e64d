#include "gfx/metal/GfxDeviceMetal.h"

GfxDevice* GfxDeviceMetal::Create()
{
    // The Metal device is not part of this build yet: no device.
    return nullptr;
}
