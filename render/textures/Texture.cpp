#include "render/textures/Texture.h"
#include "render/shaders/TexEnv.h"
#include <cmath>

Texture::~Texture()
{
    for (Lumaform::TexEnv* user : m_Users)
    {
        user->registeredTexture = nullptr;
        user->registrationIndex = 0;
    }
}

void Texture::AddUser(Lumaform::TexEnv* user)
{
    user->registeredTexture = this;
    user->registrationIndex = static_cast<int64_t>(m_Users.size());
    m_Users.push_back(user);
}

void Texture::RemoveUser(Lumaform::TexEnv* user, size_t index)
{
    if (index >= m_Users.size() || m_Users[index] != user)
        return;
    Lumaform::TexEnv* last = m_Users.back();
    m_Users[index] = last;
    last->registrationIndex = static_cast<int64_t>(index);
    m_Users.pop_back();
    user->registeredTexture = nullptr;
    user->registrationIndex = 0;
}

void Texture::NotifyMipBiasUsers()
{
    for (Lumaform::TexEnv* user : m_Users)
        user->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleUsers()
{
    for (Lumaform::TexEnv* user : m_Users)
        user->SetUVScale(m_UVScaleX, m_UVScaleY);
}

namespace
{
float GammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return powf((x + 0.055f) / 1.055f, 2.4f);
    return powf(x, 2.2f);
}
}  // namespace

Vector4f GetTextureDecodeValues(int lightmapFormat, bool srgb, float intensity)
{
    switch (lightmapFormat)
    {
        case 0: return Vector4f(srgb ? GammaToLinear(intensity) : intensity, 0.01f, 0.0f, 0.0f);
        case 1:
        case 7: return Vector4f(2.0f * intensity, 0.01f, 0.0f, 0.0f);
        case 2:
        case 5:
            return srgb ? Vector4f(34.493244f * GammaToLinear(intensity), 2.2f, 0.0f, 0.0f)
                        : Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
        case 4: return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}
