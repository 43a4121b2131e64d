/*
 * Fills the space around an image that sits in the corner of a larger one. Uncompressed images are
 * padded in place by repeating edge pixels; block-compressed ones are copied across in whole 4 x 4
 * blocks, with zeros as the optional filling. Neither function allocates or reports an error:
 * unusable input leaves the destination untouched.
 */
#include "render/textures/ImagePadding.h"
#include <algorithm>
#include <cstring>

void PadImageEdges(const ImageReference& image, int validWidth, int validHeight)
{
    const int pixelSize = GetBytesFromTextureFormat(image.GetFormat());
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int w = std::min(validWidth, width);
    const int h = std::min(validHeight, height);
    // An empty valid area has no last pixel or row to repeat.
    if (pixelSize == 0 || !image.HasData() || w <= 0 || h <= 0)
        return;
    for (int y = 0; y < h; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + size_t(w - 1) * size_t(pixelSize);
        for (int x = w; x < width; ++x)
            std::memcpy(row + size_t(x) * size_t(pixelSize), last, size_t(pixelSize));
    }
    // The columns must be filled before this point: the copies below take the full image width, so
    // the corner beyond both edges gets its pixels from the already extended last row.
    const uint8_t* lastRow = image.GetRowPtr(h - 1);
    for (int y = h; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(width) * size_t(pixelSize));
}

namespace
{
int BlockBytes(int format)
{
    switch (format)
    {
    case 10: case 34: case 35: case 41: case 42: case 45: case 46:
        return 8;
    default:
        return 16;
    }
}

// Rounds up, so a partly covered block counts whole: 4 gives 1, 5 gives 2, and sizes of zero or
// less give 0.
int BlockCount(int size)
{
    return size > 0 ? (size + 3) / 4 : 0;
}
} // namespace

void PadCompressedImage(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                        int destinationWidth, int destinationHeight, bool zeroFill)
{
    if (destination == nullptr)
        return;
    const int64_t blockBytes = BlockBytes(format);
    const int64_t sourceSize = source != nullptr ? CalculateImageSize(sourceWidth, sourceHeight, format) : 0;
    const int64_t destinationSize = CalculateImageSize(destinationWidth, destinationHeight, format);
    const int64_t sourceRowBlocks = BlockCount(sourceWidth);
    const int64_t sourceRows = BlockCount(sourceHeight);
    const int64_t destinationRowBlocks = BlockCount(destinationWidth);
    const int64_t destinationRows = BlockCount(destinationHeight);
    const int64_t copiedBlocks = std::min(sourceRowBlocks, destinationRowBlocks);

    // Writes [offset, offset + size) of the destination from src (zeros for
    // null), clipped to the destination and, for source bytes, the source.
    auto write = [&](int64_t offset, const uint8_t* src, int64_t srcOffset, int64_t size) {
        size = std::min(size, destinationSize - offset);
        if (size <= 0)
            return;
        int64_t available = 0;
        // An offset past the end of the source makes the difference negative; the clamp turns it
        // into 0 and the whole range is zeroed instead.
        if (src != nullptr)
            available = std::clamp<int64_t>(sourceSize - srcOffset, 0, size);
        if (available > 0)
            std::memcpy(destination + offset, src + srcOffset, size_t(available));
        if (available < size)
            std::memset(destination + offset + available, 0, size_t(size - available));
    };

    for (int64_t row = 0; row < destinationRows; ++row)
    {
        // Rows start at different offsets on the two sides. With 8-byte blocks, 2 source and 4
        // destination blocks per row, row 1 reads 16 bytes from offset 16, writes them at 32, and
        // zeroFill clears 16 more from 48.
        const int64_t rowOffset = row * destinationRowBlocks * blockBytes;
        if (row < sourceRows)
        {
            write(rowOffset, source, row * sourceRowBlocks * blockBytes, copiedBlocks * blockBytes);
            if (zeroFill)
                write(rowOffset + copiedBlocks * blockBytes, nullptr, 0, (destinationRowBlocks - copiedBlocks) * blockBytes);
        }
        else if (zeroFill)
        {
            write(rowOffset, nullptr, 0, destinationRowBlocks * blockBytes);
        }
        else
        {
            break;
        }
    }
}
