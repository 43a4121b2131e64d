#pragma once
#include "gfx/device/GfxDevice.h"

// The Metal device.
class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    // Creates and initialises the Metal device, or null.
    static GfxDevice* Create();
};
