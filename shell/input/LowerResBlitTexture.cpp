/*
 * Ends the registration of the texture's ID together with the object.
 */
#include "shell/input/LowerResBlitTexture.h"

LowerResBlitTexture::~LowerResBlitTexture()
{
    UnregisterTextureID(m_TexID);
}
