#pragma once
#include <cstdint>
#include <cstring>

// Colour of four floats (r, g, b, a).
struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
};

// Colour of four bytes r, g, b, a in that order. As one little-endian 32-bit
// word, r is bits 0-7, g 8-15, b 16-23 and a 24-31.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    uint32_t GetUInt32() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    static ColorRGBA32 FromUInt32(uint32_t word)
    {
        return ColorRGBA32(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24));
    }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is four bytes");

inline bool operator==(const ColorRGBA32& x, const ColorRGBA32& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
inline bool operator!=(const ColorRGBA32& x, const ColorRGBA32& y) { return !(x == y); }
