// PNG and JPEG decoding into textures. libpng and libjpeg leave a failing
// call by a long jump back to the decoder's recovery point: the functions
// that arm a jump and call the libraries keep only plain values, so nothing
// with a destructor is skipped, and free what they allocated on the way back.
#include "render/textures/ImageDecoder.h"
#include "core/memory/MemoryMacros.h"
#include "render/textures/Image.h"
#include "render/textures/Texture2D.h"
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

size_t ReadFromMemorySource(void* source, void* destination, size_t count)
{
    ImageMemorySource& memory = *static_cast<ImageMemorySource*>(source);
    const size_t copied = std::min(count, size_t(memory.bytesLeft));
    if (copied != 0)
        std::memcpy(destination, memory.next, copied);
    memory.next += copied;
    memory.bytesLeft -= uint32_t(copied);
    return copied;
}

void ImageDecoder::SetReader(void* reader, ImageReadFunction read)
{
    m_Reader = reader;
    m_ReadFunction = read;
    ReadHeader();
}

void ImageDecoder::SetMemorySource(const uint8_t* data, uint32_t size)
{
    if (data == nullptr)
    {
        SetFailed();
        return;
    }
    m_MemorySource.next = data;
    m_MemorySource.bytesLeft = size;
    SetReader(&m_MemorySource, &ReadFromMemorySource);
}

// --- PNG ---

struct PngDecoderState
{
    png_structp png;
    png_infop info;
    png_bytep* rows;
};

namespace
{
void PngReadData(png_structp png, png_bytep data, size_t length)
{
    const ImageDecoder* decoder = static_cast<const ImageDecoder*>(png_get_io_ptr(png));
    if (decoder->Read(data, length) != length)
        png_error(png, "Read Error");
}
} // namespace

PngDecoder::~PngDecoder()
{
    DestroyRecords();
}

void PngDecoder::DestroyRecords()
{
    if (m_State == nullptr)
        return;
    if (m_State->rows != nullptr)
        QUARN_FREE(kMemTexture, m_State->rows);
    if (m_State->png != nullptr)
        png_destroy_read_struct(&m_State->png, m_State->info != nullptr ? &m_State->info : nullptr, nullptr);
    QUARN_FREE(kMemTexture, m_State);
    m_State = nullptr;
}

void PngDecoder::ReadHeader()
{
    DestroyRecords();
    m_State = static_cast<PngDecoderState*>(QUARN_MALLOC(kMemTexture, sizeof(PngDecoderState)));
    if (m_State == nullptr)
    {
        SetFailed();
        return;
    }
    std::memset(m_State, 0, sizeof(PngDecoderState));
    m_State->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (m_State->png != nullptr)
        m_State->info = png_create_info_struct(m_State->png);
    if (m_State->png == nullptr || m_State->info == nullptr)
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    if (setjmp(png_jmpbuf(m_State->png)))
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    png_set_read_fn(m_State->png, this, &PngReadData);
    png_read_info(m_State->png, m_State->info);
    m_Width = int(png_get_image_width(m_State->png, m_State->info));
    m_Height = int(png_get_image_height(m_State->png, m_State->info));
}

void PngDecoder::Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format)
{
    if (m_Error || m_State == nullptr)
        return;
    if ((format != kTexFormatRGBA32 && format != kTexFormatARGB32 && format != kTexFormatBGRA32) || destination == nullptr)
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    png_structp png = m_State->png;
    png_infop info = m_State->info;
    m_State->rows = static_cast<png_bytep*>(QUARN_MALLOC(kMemTexture, sizeof(png_bytep) * size_t(std::max(m_Height, 1))));
    if (m_State->rows == nullptr)
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;

    // The channel order and an opaque alpha where the file has none.
    if (format == kTexFormatBGRA32)
    {
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == kTexFormatARGB32)
    {
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    else if (!hasAlpha)
    {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // 8 bits per channel.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (!m_StrictCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Palettes, small greys and transparency chunks expanded; grey to RGB.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double gamma = 0.0;
    if (png_get_gAMA(png, info, &gamma) != 0)
        png_set_gamma(png, 2.0, gamma);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int k = 0; k < m_Height; ++k)
        m_State->rows[k] = destination + size_t(flipVertically ? m_Height - 1 - k : k) * size_t(rowBytes);
    png_read_image(png, m_State->rows);
    png_read_end(png, nullptr);
    DestroyRecords();
}

// --- JPEG ---

// The decoder's error manager: libjpeg's, and where its error exit jumps
// back to. It is a field of the decoder's state, which the header names, so
// it has the same linkage.
struct JpegErrorManager
{
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

namespace
{
const size_t kJpegBufferSize = 65536;

struct JpegSourceManager
{
    jpeg_source_mgr manager;
    const ImageDecoder* decoder;
    JOCTET* buffer;
};
} // namespace

struct JpegDecoderState
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    bool created;
};

namespace
{
void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->recovery, 1);
}

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

boolean JpegFillInputBuffer(j_decompress_ptr info)
{
    JpegSourceManager& source = *reinterpret_cast<JpegSourceManager*>(info->src);
    size_t count = source.decoder->Read(source.buffer, kJpegBufferSize);
    if (count < kJpegBufferSize)
    {
        // The data ended: an end-of-image marker closes what arrived. The
        // buffer has room for it past a full block.
        source.buffer[count] = 0xFF;
        source.buffer[count + 1] = JPEG_EOI;
        count += 2;
    }
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = count;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *info->src;
    while (count > long(source.bytes_in_buffer))
    {
        count -= long(source.bytes_in_buffer);
        JpegFillInputBuffer(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= size_t(count);
}

bool JpegOutputColorSpace(TextureFormat format, J_COLOR_SPACE& space)
{
    switch (format)
    {
    case kTexFormatRGB24: space = JCS_RGB; return true;
    case kTexFormatRGBA32: space = JCS_EXT_RGBA; return true;
    case kTexFormatARGB32: space = JCS_EXT_ARGB; return true;
    case kTexFormatBGR24: space = JCS_EXT_BGR; return true;
    case kTexFormatBGRA32: space = JCS_EXT_BGRA; return true;
    default: return false;
    }
}
} // namespace

JpegDecoder::JpegDecoder()
{
    m_State = static_cast<JpegDecoderState*>(QUARN_MALLOC(kMemTexture, sizeof(JpegDecoderState)));
    if (m_State != nullptr)
        std::memset(m_State, 0, sizeof(JpegDecoderState));
}

JpegDecoder::~JpegDecoder()
{
    DestroyRecords();
    if (m_State != nullptr)
        QUARN_FREE(kMemTexture, m_State);
}

void JpegDecoder::DestroyRecords()
{
    if (m_State == nullptr || !m_State->created)
        return;
    jpeg_destroy_decompress(&m_State->info);
    m_State->created = false;
}

void JpegDecoder::ReadHeader()
{
    if (m_State == nullptr)
    {
        SetFailed();
        return;
    }
    DestroyRecords();
    jpeg_decompress_struct& info = m_State->info;
    info.err = jpeg_std_error(&m_State->error.manager);
    m_State->error.manager.error_exit = &JpegErrorExit;
    if (setjmp(m_State->error.recovery))
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    jpeg_create_decompress(&info);
    m_State->created = true;
    // The manager and its buffer (two spare bytes for the end marker) live
    // in the library's permanent pool and go with the record.
    JpegSourceManager* source = static_cast<JpegSourceManager*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegSourceManager)));
    source->buffer = static_cast<JOCTET*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, kJpegBufferSize + 2));
    source->decoder = this;
    source->manager.init_source = &JpegInitSource;
    source->manager.fill_input_buffer = &JpegFillInputBuffer;
    source->manager.skip_input_data = &JpegSkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JpegTermSource;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info.src = &source->manager;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_height == 0)
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    m_Width = int(info.image_width);
    m_Height = int(info.image_height);
}

void JpegDecoder::Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format)
{
    if (m_Error || m_State == nullptr || !m_State->created)
        return;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    if (!JpegOutputColorSpace(format, space) || destination == nullptr)
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    jpeg_decompress_struct& info = m_State->info;
    info.out_color_space = space;
    if (setjmp(m_State->error.recovery))
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    jpeg_start_decompress(&info);
    // The rows were sized from the header: output of another size would not fit.
    if (int(info.output_width) != m_Width || int(info.output_height) != m_Height)
    {
        DestroyRecords();
        SetFailed();
        return;
    }
    while (info.output_scanline < info.output_height)
    {
        const size_t row = flipVertically ? size_t(m_Height) - 1 - info.output_scanline : info.output_scanline;
        JSAMPROW rowPointer = destination + row * size_t(rowBytes);
        jpeg_read_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_decompress(&info);
    DestroyRecords();
}

// --- Loading into a texture ---

namespace
{
// The picture shown when an image does not decode: a red question mark on
// white, 8 x 8, rows from the top of the picture ('R' red).
const char* const kPlaceholderRows[8] = {
    "..RRRR..", ".RR..RR.", ".RR..RR.", "....RR..", "...RR...", "........", "...RR...", "...RR...",
};

void FillPlaceholder(uint8_t* pixels)
{
    // Storage row 0 is the bottom row of the picture.
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
        {
            const bool red = kPlaceholderRows[7 - row][x] == 'R';
            uint8_t* pixel = pixels + (row * 8 + x) * 3;
            pixel[0] = 255;
            pixel[1] = red ? 0 : 255;
            pixel[2] = red ? 0 : 255;
        }
}

// Decodes the data with the decoder into the texture as the target format,
// re-creating the texture unless it already holds an image of exactly the
// decoded size and format without mip levels.
bool TryDecodeInto(Texture2D& texture, ImageDecoder& decoder, const uint8_t* data, uint32_t size, TextureFormat target)
{
    decoder.SetMemorySource(data, size);
    if (decoder.HasError())
        return false;
    const int width = decoder.GetWidth();
    const int height = decoder.GetHeight();
    const SharedTextureData* current = texture.GetTexData();
    // The destination view takes its row stride from the texture: only a
    // texture of the same width and height may be reused.
    const bool reuse = current != nullptr && current->GetWidth() == width && current->GetHeight() == height &&
                       current->GetDataSize() == CalculateImageSize(width, height, target) &&
                       current->GetFormat() == target && current->GetImageCount() == 1;
    if (!reuse)
    {
        const uint32_t flags = (texture.HasMipMap() ? uint32_t(Texture2D::kMipmapMask) : 0u) | Texture2D::kNoInitialization;
        if (!texture.InitTexture(width, height, target, flags, 1, 0))
            return false;
    }
    ImageReference view;
    if (!texture.GetImageReference(view, 0, 0) || view.GetWidth() != width || view.GetHeight() != height)
        return false;
    decoder.Decode(view.GetImageData(), view.GetRowBytes(), true, target);
    return !decoder.HasError();
}
} // namespace

bool Texture2D::LoadImageFromMemory(const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    // No block compressor exists here: a texture asked to be compressed
    // takes the uncompressed image, as on a device without DXT support.
    (void)compress;
    UnshareTextureData();
    bool decoded = false;
    if (data != nullptr && size != 0 && size <= UINT32_MAX)
    {
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            decoded = TryDecodeInto(*this, decoder, data, uint32_t(size), kTexFormatRGB24);
        }
        else if (data[0] == 0x89)
        {
            PngDecoder decoder;
            decoded = TryDecodeInto(*this, decoder, data, uint32_t(size), kTexFormatARGB32);
        }
    }
    if (!decoded)
    {
        if (!InitTexture(8, 8, kTexFormatRGB24, 0, 1, 0))
            return false;
        FillPlaceholder(m_TexData->GetData());
    }
    if (markNonReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    RebuildMipsAndUpload();
    // Bytes that were given and did not decode are a failure, though the
    // placeholder shows; no bytes at all only ask for the placeholder.
    return decoded || data == nullptr || size == 0;
}
