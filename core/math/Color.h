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

    // Serialized as type "ColorRGBA" (version 2) with the one unsigned int
    // "rgba" (the word of GetUInt32). The four bytes keep their stored order
    // in data of the other byte order too, so a reader that swapped the word
    // (transfer flag 0x200) has it swapped back, and a writer of that order
    // swaps it first.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const uint32_t kSwapEndianFlag = 0x200;
        transfer.SetVersion(2);
        uint32_t word = GetUInt32();
        // A writer of the other byte order reverses the word: reversed
        // beforehand, the bytes are stored as r, g, b, a there too.
        if (transfer.IsWriting() && (transfer.GetFlags() & kSwapEndianFlag) != 0)
            word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
        transfer.Transfer(word, "rgba");
        if (transfer.IsReading() && transfer.DidReadLastField())
        {
            if ((transfer.GetFlags() & kSwapEndianFlag) != 0)
                word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
            *this = FromUInt32(word);
        }
    }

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
    // Each channel clamped to 0..1, times 255, plus 0.5, truncated (NaN gives 0).
    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& c)
    {
        auto byte = [](float v) { return v > 0.0f ? uint8_t((v < 1.0f ? v : 1.0f) * 255.0f + 0.5f) : uint8_t(0); };
        return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is four bytes");

inline bool operator==(const ColorRGBA32& x, const ColorRGBA32& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
inline bool operator!=(const ColorRGBA32& x, const ColorRGBA32& y) { return !(x == y); }
// A colour times a colour in bytes: each channel of c becomes (c × (m + 1)) >> 8: 255 keeps it, 0 clears it.
inline ColorRGBA32 MultiplyColorBytes(const ColorRGBA32& c, const ColorRGBA32& m)
{
    auto channel = [](uint8_t a, uint8_t b) { return uint8_t((uint32_t(a) * (uint32_t(b) + 1u)) >> 8); };
    return ColorRGBA32(channel(c.r, m.r), channel(c.g, m.g), channel(c.b, m.b), channel(c.a, m.a));
}
