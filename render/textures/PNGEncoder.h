#pragma once
#include "core/memory/DynamicArray.h"
#include "render/textures/TextureFormat.h"
#include <cstddef>
#include <cstdint>
#include <string>

class ImageReference;

// Appends size bytes to the output; false when they could not be kept.
typedef bool (*PNGAppendFunction)(void* output, const void* data, size_t size);

// Writes an 8-bit PNG of the rows (colour type RGB for RGB24 rows, RGBA
// for any other format, whose rows must then hold RGBA32 pixels) through the
// append function, at zlib level 1. Rows are stored bottom row first: the
// last row is written first, at the top of the file. False on any libpng
// error.
bool EncodeImageToPNG(const uint8_t* rows, int width, int height, int rowBytes, TextureFormat format, void* output,
                      PNGAppendFunction append);
// Encodes the image as RGBA when its format has alpha, else RGB (converting
// it first where its layout differs) into the buffer; true when bytes came out.
bool ConvertImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& buffer);
// The PNG of the image written to the file; false when encoding or writing
// failed.
bool ImageToPNGFile(const ImageReference& image, const std::string& path);
