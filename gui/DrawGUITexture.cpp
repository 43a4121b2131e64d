/*
 * Draws a tinted, optionally bordered texture rectangle through the device's dynamic vertex
 * buffer. The two short overloads fill in defaults and end in the long one, which builds the
 * geometry on the stack, copies it into one chunk, binds the texture to the material and draws
 * that chunk once per pass. The chunk has to be released before the first draw, and the texture
 * has to be bound before the passes are set up. The fallback material is shared by all draws and
 * lives in a file-level pointer.
 */
#include "gui/DrawGUITexture.h"
#include "core/log/LogOutput.h"
#include "files/BuiltinResources.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/Texture.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const int kGUITextureHideFlags = 61;

// Looked up once; held by instance ID, so that a material destroyed since
// (an unload of every object) is made again instead of being used.
bool s_MaterialLookedUp = false;
PPtr<Quarn::Material> s_GUITextureMaterial;

// The GUI texture material: made from the built-in GUI texture shader on the
// first draw. Null when that shader could not be had.
Quarn::Material* GetGUITextureMaterial()
{
    if (Quarn::Material* material = s_GUITextureMaterial.Dereference())
        return material;
    // Two cases get past the first test. A null pointer after an earlier lookup means that the
    // lookup failed, and it is not tried again on every draw. A non-null pointer that no longer
    // resolves means that the material was destroyed, so the code goes on and makes a new one.
    if (s_MaterialLookedUp && s_GUITextureMaterial.IsNull())
        return nullptr;
    // Set before the shader is asked for, so that a missing shader is remembered as a failure too.
    s_MaterialLookedUp = true;
    s_GUITextureMaterial = PPtr<Quarn::Material>();
    Shader* shader = GetBuiltinResourceTable().GetResource<Shader>("Internal-GUITexture.shader");
    if (shader == nullptr)
        return nullptr;
    Quarn::Material* material = Quarn::Material::CreateObject(4, kMemShader);
    if (material != nullptr)
    {
        material->SetShaderPPtr(PPtr<Shader>(shader));
        material->SetHideFlags(kGUITextureHideFlags);
    }
    s_GUITextureMaterial = PPtr<Quarn::Material>(material);
    return material;
}

// A power of two has a single bit set, so subtracting 1 clears it and fills the bits below: 64 &
// 63 is 0, but 100 & 99 is 96. Zero would pass that test and is ruled out first.
bool IsPowerOfTwoSize(int size) { return size > 0 && (size & (size - 1)) == 0; }

// Binds the texture as "_MainTex" of the material. A 2-D texture whose
// width or height is not a power of two and that is stored at another size
// only fills part of its storage: its scale entry takes the ratio of its
// size to its stored size per axis (both reduced by the texture size limit
// when it has mip maps), so that texture coordinates 0..1 span its pixels.
void BindMainTexture(Quarn::Material& material, Texture& texture)
{
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    // Has to come before the entry is looked up below, since the scale is written into the entry
    // of this property.
    material.SetTexture(mainTex, &texture);
    if (texture.GetDimension() != Lumaform::kTexDim2D)
        return;
    int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    int storedWidth = texture.GetGLWidth(), storedHeight = texture.GetGLHeight();
    if ((IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height)) || (width == storedWidth && height == storedHeight))
        return;
    if (texture.HasMipMap())
    {
        const int limit = Texture::GetMasterTextureLimit();
        // Sizes are shifted as the mip levels are, and kept at 1 or more, so that a small texture
        // under a high limit neither vanishes nor divides by zero.
        width = std::max(width >> limit, 1);
        height = std::max(height >> limit, 1);
        storedWidth = std::max(storedWidth >> limit, 1);
        storedHeight = std::max(storedHeight >> limit, 1);
    }
    if (storedWidth <= 0 || storedHeight <= 0)
        return;
    Lumaform::PropertySheet* sheet = material.GetProperties();
    const Lumaform::PropertySheet::TexEnvEntry* entry = sheet != nullptr ? sheet->FindTexEnvEntry(mainTex) : nullptr;
    if (entry == nullptr || entry->texEnv == nullptr)
        return;
    // A 100 by 50 texture stored at 128 by 64 gets 0.78125 on both axes, times its own UV scale.
    // With a limit of 1 the sizes are 50 by 25 in 64 by 32, which gives the same ratio.
    entry->texEnv->SetUVScale(texture.GetUVScaleX() * float(width) / float(storedWidth),
                              texture.GetUVScaleY() * float(height) / float(storedHeight));
}

// Rounds halves upwards for either sign: 2.5 gives 3 and -2.5 gives -2.
float SnapToPixel(float a) { return std::floor(a + 0.5f); }

GUITextureVertex Vertex(float x, float y, float u, float v, ColorRGBA32 color)
{
    GUITextureVertex vertex;
    vertex.position = Vector3f(x, y, 0.0f);
    vertex.color = color;
    vertex.uv = Vector2f(u, v);
    return vertex;
}
} // namespace

void BuildGUITextureGeometry(const Rectf& screenRect, int textureWidth, int textureHeight, const Rectf& sourceRect,
                             int leftBorder, int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color,
                             GUITextureGeometry& out)
{
    // The edges are snapped, not the size, so two rectangles that share an edge still meet after
    // snapping. The width can change by this: x 10.4 with width 20.3 runs from 10 to 31, which is
    // 21 pixels.
    const float left = SnapToPixel(screenRect.x);
    const float right = SnapToPixel(screenRect.x + screenRect.width);
    const float top = SnapToPixel(screenRect.y);
    const float bottom = SnapToPixel(screenRect.y + screenRect.height);
    const float uLeft = sourceRect.x;
    const float uRight = sourceRect.x + sourceRect.width;
    const float vBottom = sourceRect.y;
    const float vTop = sourceRect.y + sourceRect.height;

    if (leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0)
    {
        // Screen y grows downwards while v grows upwards, so the bottom edge, with the larger y,
        // takes the smaller v. Vertices run left to right, bottom row first, and the grid below
        // keeps the same order.
        out.vertices[0] = Vertex(left, bottom, uLeft, vBottom, color);
        out.vertices[1] = Vertex(right, bottom, uRight, vBottom, color);
        out.vertices[2] = Vertex(left, top, uLeft, vTop, color);
        out.vertices[3] = Vertex(right, top, uRight, vTop, color);
        static const uint16_t kQuad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(out.indices, kQuad, sizeof(kQuad));
        out.vertexCount = 4;
        out.indexCount = 6;
        return;
    }

    // Texel sizes of the borders; a texture without a size gives no texels.
    const float texelU = textureWidth > 0 ? 1.0f / float(textureWidth) : 0.0f;
    const float texelV = textureHeight > 0 ? 1.0f / float(textureHeight) : 0.0f;
    // Border widths are pixels on the screen and texels in the texture. With the screen from 100
    // to 200, a texture 64 wide, the whole texture as source and borders of 8, the columns are x
    // 100, 108, 192, 200 and u 0, 0.125, 0.875, 1. Only the middle column stretches with the
    // rectangle.
    const float xs[4] = {left, left + float(leftBorder), right - float(rightBorder), right};
    const float us[4] = {uLeft, uLeft + float(leftBorder) * texelU, uRight - float(rightBorder) * texelU, uRight};
    const float ys[4] = {bottom, bottom - float(bottomBorder), top + float(topBorder), top};
    const float vs[4] = {vBottom, vBottom + float(bottomBorder) * texelV, vTop - float(topBorder) * texelV, vTop};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.vertices[row * 4 + column] = Vertex(xs[column], ys[row], us[column], vs[row], color);

    int index = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // k is the cell's bottom left vertex and k + 4 the one above it, which gives the
            // winding of the plain quad. The last cell has k = 10 and ends at vertex 15; nine
            // cells of 6 indices make 54.
            const uint16_t k = uint16_t(row * 4 + column);
            const uint16_t cell[6] = {k, uint16_t(k + 4), uint16_t(k + 1), uint16_t(k + 1), uint16_t(k + 4),
                                      uint16_t(k + 5)};
            std::memcpy(out.indices + index, cell, sizeof(cell));
            index += 6;
        }
    out.vertexCount = 16;
    out.indexCount = 54;
}

bool DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Quarn::Material* material)
{
    Quarn::Material* guiMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ReportError(LogModeError, __LINE__, "DrawGUITexture: texture is null");
        return false;
    }
    GUITextureGeometry geometry;
    BuildGUITextureGeometry(screenRect, texture->GetDataWidth(), texture->GetDataHeight(), sourceRect, leftBorder,
                            rightBorder, topBorder, bottomBorder, color, geometry);

    if (material == nullptr)
        material = guiMaterial;
    if (material == nullptr || !IsGfxDevice())
        return false;

    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    // The chunk is requested with the exact vertex and index counts, so the two copies below fill
    // it completely.
    if (!vbo.GetChunk(sizeof(GUITextureVertex), uint32_t(geometry.vertexCount), uint32_t(geometry.indexCount),
                      kPrimitiveTriangles, &vertices, &indices))
        return false;
    std::memcpy(vertices, geometry.vertices, sizeof(GUITextureVertex) * size_t(geometry.vertexCount));
    std::memcpy(indices, geometry.indices, sizeof(uint16_t) * size_t(geometry.indexCount));
    vbo.ReleaseChunk(uint32_t(geometry.vertexCount), uint32_t(geometry.indexCount));

    // This writes into the caller's own material when one was given, and the texture stays bound
    // there after the draw.
    BindMainTexture(*material, *texture);
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    GlobalShaderProperties& properties = GetGlobalShaderProperties();
    // Looked up per draw: the format manager is made again with the device.
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(kGUITextureChannelMask);
    VertexDeclaration* declaration =
        format != nullptr ? format->GetVertexDeclaration(kGUITextureChannelMask, nullptr) : nullptr;
    bool drawn = false;
    const int passCount = material->GetPassCount();
    // Each pass set-up counts on the device (Material::SetPass counts it).
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A pass that gives no channels is skipped. One pass that could be set up is enough for
        // the result to be true, and a material without passes gives false.
        if (const ChannelAssigns* channels = material->SetPass(pass, properties, subShader))
        {
            vbo.DrawChunk(*channels, declaration);
            drawn = true;
        }
    }
    return drawn;
}

bool DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Quarn::Material* material)
{
    return DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder,
                          bottomBorder, color, material);
}

bool DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Quarn::Material* material)
{
    // Four zero borders select the plain quad of 4 vertices.
    return DrawGUITexture(screenRect, texture, 0, 0, 0, 0, color, material);
}
