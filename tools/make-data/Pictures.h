// The interface's pictures of the default content: signs, icons and help
// pages drawn with smooth edges on a see-through surround, at the size they
// are shown. Pure pixel work (no engine types), so the pictures can be
// painted and checked on their own.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Pictures
{
struct Pixel
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
inline Pixel Ink(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    Pixel p;
    p.r = r;
    p.g = g;
    p.b = b;
    p.a = a;
    return p;
}

// A picture, rows from the foot up (as the content's textures are filled).
struct Picture
{
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    Pixel At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// What a picture is drawn for: its kind (the catalogue's key), its main
// colour, and whether it stands for a switch that is on.
struct Request
{
    std::string kind;
    Pixel ink;
    bool on = true;
};

// Paints the picture of the kind at the size; a kind the catalogue does not
// know answers an empty picture.
Picture Paint(const Request& request, int width, int height);

// Every kind the catalogue draws.
const std::vector<std::string>& Kinds();

// The pixel size of a side of the given length in interface units.
int PixelsFor(float units);
} // namespace Pictures
