// PNG encoding through libpng. libpng leaves a failing call by a long jump
// back to the encoder: that function keeps only plain values between the
// jump point and the library calls.
#include "render/textures/PNGEncoder.h"
#include "files/FileSystem.h"
#include "render/textures/Image.h"
#include <algorithm>
#include <csetjmp>
#include <png.h>

namespace
{
// Travels through libpng as its io pointer, so that PNGWriteData can reach the caller's append
// function.
struct PNGOutput
{
    void* output;
    PNGAppendFunction append;
};

// A refused append becomes a libpng error: png_error does not return but jumps to the recovery
// point in EncodeImageToPNG, which then returns false.
void PNGWriteData(png_structp png, png_bytep data, size_t length)
{
    const PNGOutput* output = static_cast<const PNGOutput*>(png_get_io_ptr(png));
    if (!output->append(output->output, data, length))
        png_error(png, "Write Error");
}

// Must exist though it has nothing to do: given a null flush function, libpng would install its
// stdio one, which treats the io pointer as a FILE.
void PNGFlush(png_structp) {}

// Grows the buffer to at least 1.5 times its capacity, then appends.
bool AppendToBuffer(void* output, const void* data, size_t size)
{
    dynamic_array<uint8_t>& buffer = *static_cast<dynamic_array<uint8_t>*>(output);
    const size_t needed = buffer.size() + size;
    // With 4000 bytes held in a capacity of 4096, appending 200 needs 4200 and reserves 6144, so
    // many small writes cause few reallocations.
    if (needed > buffer.capacity() && !buffer.reserve(std::max(needed, buffer.capacity() + buffer.capacity() / 2)))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    buffer.insert(buffer.end(), bytes, bytes + size);
    return true;
}
} // namespace

bool EncodeImageToPNG(const uint8_t* rows, int width, int height, int rowBytes, TextureFormat format, void* output,
                      PNGAppendFunction append)
{
    // The sizes are cast to unsigned further down, where a negative one would turn into a huge
    // image.
    if (rows == nullptr || width <= 0 || height <= 0 || append == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PNGOutput target = {output, append};
    // Returns 0 when armed and nonzero after a libpng error. The variables used in this branch are
    // not changed between arming and a jump, so their values are still defined here.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &target, &PNGWriteData, &PNGFlush);
    png_set_compression_level(png, 1);
    const int colorType = format == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // For 3 rows of 16 bytes the offsets written are 32, 16 and 0, which turns the bottom-up
    // storage into PNG's top-down order.
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, rows + size_t(row) * size_t(rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ConvertImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& buffer)
{
    if (!image.HasData())
        return false;
    const TextureFormat target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    // Declared outside the branch because source may point to it until the encoding is done.
    Image converted;
    const ImageReference* source = &image;
    if (image.GetFormat() != target)
    {
        converted.ReformatImage(image.GetWidth(), image.GetHeight(), target, true);
        if (!converted.HasData())
            return false;
        ImageReference::BlitSameSize(image, converted, ImageReference::kBlitCopy);
        source = &converted;
    }
    buffer.reserve(4096);
    // The buffer may arrive with content: this marks where the PNG starts, so that dropping a
    // failed one keeps the earlier bytes.
    const size_t before = buffer.size();
    // A failed encoding keeps none of the bytes it had appended: a cut-off
    // file is no PNG.
    if (!EncodeImageToPNG(source->GetImageData(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), target,
                          &buffer, &AppendToBuffer))
        buffer.resize_uninitialized(before);
    return !buffer.empty();
}

bool ImageToPNGFile(const ImageReference& image, const std::string& path)
{
    // Starts empty, so a failed encoding leaves it empty, ConvertImageToPNG returns false and the
    // file is not written.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (!ConvertImageToPNG(image, buffer))
        return false;
    return WriteBufferToFile(buffer.data(), buffer.size(), path);
}
