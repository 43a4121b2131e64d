/*
 * Builds PNG and JPEG files in memory from packed pixel rows. PNG bytes reach the caller's vector
 * through a libpng write callback, and a libpng error jumps back into the writer, which leaves
 * that vector empty. JPEG bytes gather in a buffer that libjpeg allocates and are copied out at
 * the end. TwoBands makes rows in the layout MakeJpeg takes.
 */
#pragma once
// PNG and JPEG files made at test time with libpng and libjpeg.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>
#include <vector>

namespace imagefixtures
{
// What to write: rows from the top of the picture, packed as libpng takes
// them for the colour type and bit depth.
struct PngSpec
{
    int width = 1, height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency; // tRNS: palette alphas
    double gamma = 0.0;               // gAMA when above 0
};

inline void AppendPng(png_structp png, png_bytep data, size_t size)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
// Nothing is buffered, but with a null flush callback libpng would use its own, which takes the io
// pointer for a FILE.
inline void FlushPng(png_structp) {}

// Empty on a libpng error.
inline void WritePng(const PngSpec& spec, std::vector<uint8_t>& out)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        // Bytes written before the error are already in out; without this a cut file would pass
        // for a whole one.
        out.clear();
        return;
    }
    png_set_write_fn(png, &out, &AppendPng, &FlushPng);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    if (spec.gamma > 0.0)
        png_set_gAMA(png, info, spec.gamma);
    // Writes the chunks set on info so far, so palette, transparency and gamma must be set before
    // it.
    png_write_info(png, info);
    // The row length follows from the data: 18 bytes over 2 rows give 9 a row. The height must not
    // be 0.
    const size_t rowBytes = spec.rows.size() / size_t(spec.height);
    std::vector<png_bytep> rows(size_t(spec.height));
    for (int y = 0; y < spec.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(spec.rows.data()) + size_t(y) * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

inline std::vector<uint8_t> MakePng(const PngSpec& spec)
{
    std::vector<uint8_t> out;
    WritePng(spec, out);
    return out;
}

// A baseline JPEG of RGB rows from the top of the picture.
inline std::vector<uint8_t> MakeJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality = 95,
                                     bool progressive = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // Set before the compressor is created, since creation can already report errors. This handler
    // exits the process on a fatal error, so there is no empty result as with MakePng.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // A null buffer of size 0 makes libjpeg allocate and grow its own, which the caller must free.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, and resets quality and progression, so it stays between those
    // settings.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data()) + size_t(info.next_scanline) * size_t(width) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(memory, memory + size);
    std::free(memory);
    return out;
}

// RGB rows, the top half one colour and the bottom half another.
inline std::vector<uint8_t> TwoBands(int width, int height, const uint8_t top[3], const uint8_t bottom[3])
{
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    // With an odd height the bottom band gets the extra row: of 5 rows, 2 are top and 3 bottom.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = y < height / 2 ? top[c] : bottom[c];
    return rgb;
}
} // namespace imagefixtures
