#pragma once
#include "render/textures/TextureFormat.h"
#include <cstddef>
#include <cstdint>

// Reads up to count bytes into destination; returns how many it read.
typedef size_t (*ImageReadFunction)(void* reader, void* destination, size_t count);

// Bytes held in memory, read front to back.
struct ImageMemorySource
{
    const uint8_t* next = nullptr;
    uint32_t bytesLeft = 0;
};
// The read function of a memory source: copies min(count, bytes left) and
// advances.
size_t ReadFromMemorySource(void* source, void* destination, size_t count);

// Decodes one image file: the header (its size) when the reader is set, the
// pixels on Decode. Any failure sets the error flag and the size 0 x 0;
// after that nothing is decoded. The libraries recover from errors by a long
// jump, so the functions that call them hold no object with a destructor.
class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;
    // Stores the reader and reads the header.
    virtual void SetReader(void* reader, ImageReadFunction read);
    virtual void ReadHeader() = 0;
    // Writes the image's rows into destination, rowBytes apart (bottom row
    // first when flipping), in the pixel layout of format.
    virtual void Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) = 0;

    // Decodes from bytes in memory (they must outlive the decoder); a null
    // pointer is an error.
    void SetMemorySource(const uint8_t* data, uint32_t size);

    bool HasError() const { return m_Error; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    // For the library callbacks: reads through the reader.
    size_t Read(void* destination, size_t count) const
    {
        return m_ReadFunction != nullptr ? m_ReadFunction(m_Reader, destination, count) : 0;
    }

protected:
    void SetFailed()
    {
        m_Error = true;
        m_Width = 0;
        m_Height = 0;
    }

    bool m_Error = false;
    int m_Width = 0;
    int m_Height = 0;
    void* m_Reader = nullptr;
    ImageReadFunction m_ReadFunction = nullptr;
    ImageMemorySource m_MemorySource;
};

struct PngDecoderState;
struct JpegDecoderState;

// PNG through libpng, into RGBA32, ARGB32 or BGRA32: every colour type and
// bit depth becomes 8-bit RGB with alpha (opaque where the file has none),
// gamma is corrected to a screen gamma of 2.0, CRC errors are ignored.
class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) override;

private:
    void DestroyRecords();
    PngDecoderState* m_State = nullptr;
    // Reports CRC errors instead of ignoring them; never set in this system.
    bool m_StrictCRC = false;
};

// JPEG through libjpeg (API 62 with the extended colour spaces), into RGB24,
// RGBA32, ARGB32, BGR24 or BGRA32. Data that ends early is closed with an
// end-of-image marker, so a truncated file decodes as far as it goes.
class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder();
    ~JpegDecoder() override;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) override;

private:
    void DestroyRecords();
    JpegDecoderState* m_State = nullptr;
};
