#pragma once
#include "render/textures/TextureFormat.h"

class Cubemap;

// A cube map that receives the GI kit's cube-map output: size x size faces of
// the format, hidden and never saved, trilinear, named "Quarn GI cubemap",
// zeroed and uploaded. Null when the texture cannot be made (a size the
// cube map refuses, such as one above 16384).
Cubemap* CreateGICubemap(int size, TextureFormat format, int lightmapFormat, bool mipmaps);
