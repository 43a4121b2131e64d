#include "input/LowerResBlitTexture.h"

LowerResBlitTexture::~LowerResBlitTexture()
{
    UnregisterTextureID(m_TexID);
}

void LowerResBlitTexture::SetTextureID(TextureID id)
{
    if (!m_BorrowsTextureID && m_TexID != id)
        FreeTextureID(m_TexID);
    m_TexID = id;
    m_BorrowsTextureID = true;
}

void LowerResBlitTexture::ReleaseBeforeDelete()
{
    if (m_BorrowsTextureID)
    {
        UnregisterTextureID(m_TexID);
        m_TexID = TextureID();
    }
    Texture::ReleaseBeforeDelete();
}
