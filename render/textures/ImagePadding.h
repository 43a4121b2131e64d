#pragma once
#include "render/textures/Image.h"
#include <cstdint>

// Padding of images placed in the corner of a larger one, for uploads to
// devices that need larger sizes than the data has.

// The image holds a valid width x height area in its top-left corner: in
// each valid row the last valid pixel is repeated to the right edge, and
// every row below the valid area becomes a copy of the last valid row so
// extended. An empty valid area (or a format without a pixel size) leaves
// the image as it is.
void PadImageEdges(const ImageReference& image, int validWidth, int validHeight);

// Copies a block-compressed image into the corner of a larger one, row of
// 4 x 4 blocks by row of blocks: 8 bytes per block for formats 10, 34, 35,
// 41, 42, 45 and 46, 16 for any other. With zeroFill the rest of each
// destination block row and the block rows below the source are zeroed.
// Reads stay within the source's image size and writes within the
// destination's (CalculateImageSize of each): block bytes the source does
// not hold read as zero, and a destination smaller than the source takes
// only what fits.
void PadCompressedImage(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                        int destinationWidth, int destinationHeight, bool zeroFill);
inline void CopyBlockImageWithPadding(int format, const uint8_t* source, int sourceWidth, int sourceHeight,
                                      uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    PadCompressedImage(format, source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight,
                       zeroFill);
}
