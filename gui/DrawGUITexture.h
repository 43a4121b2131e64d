#pragma once
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include <cstdint>

class Texture;
namespace Quarn
{
class Material;
}

// One vertex of a GUI texture quad: position (z always 0), packed colour and
// the first texture coordinate; 24 bytes.
struct GUITextureVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUITextureVertex) == 24, "GUI texture vertex");

// The vertex channels of a GUI texture draw: position, colour and the first
// texture coordinate.
const uint32_t kGUITextureChannelMask = 13;

// The geometry of one GUI texture draw: a quad (4 vertices, 6 indices) or,
// with any border, a grid of nine cells (16 vertices, 54 indices).
struct GUITextureGeometry
{
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    int vertexCount = 0;
    int indexCount = 0;
};

// Builds the geometry of a draw of the source rectangle (in texture
// coordinates) of a texture of the given pixel size into the screen rectangle,
// snapped to whole pixels, with fixed borders in pixels (left, right, top,
// bottom) that keep their size while the middle stretches.
void BuildGUITextureGeometry(const Rectf& screenRect, int textureWidth, int textureHeight, const Rectf& sourceRect,
                             int leftBorder, int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color,
                             GUITextureGeometry& out);

// Draws a textured, tinted rectangle with the material (the GUI texture
// material when null). A null texture reports "DrawGUITexture: texture is
// null" and draws nothing. Answers whether the rectangle was drawn.
bool DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Quarn::Material* material);
// The whole texture (source rectangle 0, 0, 1, 1), with borders.
bool DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Quarn::Material* material);
// The whole texture without borders.
bool DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Quarn::Material* material);
