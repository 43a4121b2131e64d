#pragma once
#include "core/memory/MemoryLabels.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/textures/TextureFormat.h"
#include <cstdint>

class Cubemap;
class Texture2D;
class Texture3D;

// The small textures the engine generates at start-up so that shaders
// always have something to sample: plain colours, a flat normal map, the
// default texture of each dimension, the light falloff ramp, the halo disc,
// a random-rotation pattern, ordered-dither masks and a specular lookup
// table. They are run-time objects (hide flags 61) referred to by instance
// ID, made once after the graphics device exists, and kept until the
// render settings class is cleaned up.
class BuiltinTextures
{
public:
    // Creates every texture, fills the defaults table and gives the
    // device's built-in texture slots their defaults. Once per process: a
    // later call does nothing. Without a graphics device nothing is made
    // (and a call after the device exists still creates them).
    static void Create();
    // Back to the state of static initialisation: references and defaults
    // 0, the random generator seeded again, not created. The textures are
    // left to their owner, the object registry. For a process that brings
    // the engine up more than once.
    static void Reset();
    // Destroys every texture of the set that still exists (one destroyed
    // elsewhere is skipped), then Reset. The render settings class's
    // clean-up.
    static void Destroy();

    // The textures (null before creation or once destroyed).
    static Texture2D* GetWhiteTexture();
    static Texture2D* GetBlackTexture();
    static Texture2D* GetAttenuationTexture();
    static Texture2D* GetHaloTexture();
    static Cubemap* GetBlackCubeTexture();
    static TextureID GetBlackTextureID();
    static TextureID GetBlackCubeTextureID();

    // The device texture of the default texture of a dimension (0 none .. 5
    // any); 0 when there is none or the dimension is outside 0..5.
    static TextureID GetDefaultTextureIDByDimension(int dimension);
    // Fills one entry of the table.
    static void SetDefaultTextureIDByDimension(int dimension, TextureID id);
};

// Fill functions of the generic builders: the pixel's first byte and its
// coordinates with the image size.
typedef void (*BuiltinPixelFill8)(uint8_t* pixel, int x, int y, int width, int height);
typedef void (*BuiltinPixelFill16)(uint16_t* pixel, int x, int y, int width, int height);
// A cube face pixel by its direction from the centre.
typedef void (*BuiltinCubePixelFill)(uint8_t* pixel, float x, float y, float z);
typedef void (*BuiltinVoxelFill)(uint8_t* pixel, int x, int y, int z, int width, int height, int depth);

// A run-time texture filled pixel by pixel (rows from y = 0, x from 0 in a
// row), its mip chain rebuilt when it has one, and uploaded. The 16-bit form
// writes one value per pixel.
Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinPixelFill8 fill,
                                  int colorSpace, bool mipMaps);
Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinPixelFill16 fill,
                                  int colorSpace, bool mipMaps);
// A run-time cubemap of edge x edge faces without mip maps, filled face by
// face, uploaded with clamped edges.
Cubemap* CreateBuiltinCubemap(const char* name, int edge, TextureFormat format, BuiltinCubePixelFill fill, int colorSpace);
// A run-time volume texture without mip maps, filled z, then y, then x, and
// applied.
Texture3D* CreateBuiltinTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                  BuiltinVoxelFill fill, int colorSpace);
// Made from code: allocated under the label, constructed, given a run-time
// instance ID, reset to defaults and given the after-load call of the mode.
Cubemap* CreateCubemapObject(MemLabelIdentifier label, int loadMode);
Texture3D* CreateTexture3DObject(MemLabelIdentifier label, int loadMode);
