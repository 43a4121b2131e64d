#pragma once
// Images for blitter tests, allocated to the exact byte (no padding after the
// last pixel) so that the address sanitizer catches any read past a source.
#include "render/textures/blit/BlitSurface.h"
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

// A row stride other than the packed one.
struct RowBytes
{
    uint64_t value;
};

class TestImage
{
public:
    TestImage(uint64_t width, uint64_t height, const blit::PixelFormatDescriptor& format, RowBytes stride = {0})
    {
        const uint64_t bpp = format.BytesPerPixel();
        const uint64_t rowBytes = stride.value != 0 ? stride.value : width * bpp;
        m_Size = rowBytes * (height - 1) + width * bpp;
        m_Data = static_cast<uint8_t*>(std::malloc(m_Size));
        std::memset(m_Data, 0xCD, m_Size);
        surface.InitView(width, height, rowBytes, format, m_Data);
    }
    TestImage(uint64_t width, uint64_t height, const blit::PixelFormatDescriptor& format,
              const std::vector<uint8_t>& pixels)
        : TestImage(width, height, format)
    {
        SetPixels(pixels);
    }
    ~TestImage() { std::free(m_Data); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    uint64_t PixelBytes() const { return surface.width * surface.format.BytesPerPixel(); }

    // The pixel bytes of every row, without row padding.
    std::vector<uint8_t> Pixels() const
    {
        std::vector<uint8_t> out;
        for (uint64_t y = 0; y < surface.height; ++y)
            out.insert(out.end(), Row(y), Row(y) + PixelBytes());
        return out;
    }
    void SetPixels(const std::vector<uint8_t>& pixels)
    {
        for (uint64_t y = 0; y < surface.height; ++y)
            std::memcpy(Row(y), pixels.data() + y * PixelBytes(), PixelBytes());
    }
    // Every byte, row padding included.
    std::vector<uint8_t> AllBytes() const { return std::vector<uint8_t>(m_Data, m_Data + m_Size); }
    void Randomise(std::mt19937& random)
    {
        for (uint64_t i = 0; i < m_Size; ++i)
            m_Data[i] = uint8_t(random());
    }
    uint8_t* Row(uint64_t y) const { return m_Data + y * surface.rowBytes; }

    blit::BlitSurface surface;

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
};

// A float image's pixels as bytes.
inline std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

inline std::vector<float> AsFloats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

inline std::vector<uint16_t> AsHalves(const std::vector<uint8_t>& bytes)
{
    std::vector<uint16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}
