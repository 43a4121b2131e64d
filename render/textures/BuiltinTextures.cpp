#include "render/textures/BuiltinTextures.h"

namespace
{
TextureID s_DefaultTextureIDs[6];
}

TextureID BuiltinTextures::GetDefaultTextureIDByDimension(int dimension)
{
    return dimension >= 0 && dimension < 6 ? s_DefaultTextureIDs[dimension] : TextureID();
}

void BuiltinTextures::SetDefaultTextureIDByDimension(int dimension, TextureID id)
{
    if (dimension >= 0 && dimension < 6)
        s_DefaultTextureIDs[dimension] = id;
}
