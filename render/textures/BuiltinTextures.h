#pragma once
#include "gfx/device/GfxDeviceTypes.h"

// The engine's generated textures. What is here is the table of default
// textures by dimension (0 none .. 5 any), which the built-in texture
// creation fills; every entry is 0 until then.
class BuiltinTextures
{
public:
    // The device texture of the default texture of a dimension; 0 when there
    // is none or the dimension is outside 0..5.
    static TextureID GetDefaultTextureIDByDimension(int dimension);
    // Fills one entry of the table (the built-in texture creation).
    static void SetDefaultTextureIDByDimension(int dimension, TextureID id);
};
