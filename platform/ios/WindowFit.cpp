/*
 * Works out how large a window may be, fits frames into it, maps window positions back to points
 * and shrinks frames by averaging. The functions keep no state. WindowRoom takes the frame margin
 * off a screen area, and its result can serve as the room for FitWindowToRoom.
 */
#include "platform/ios/WindowFit.h"
#include <algorithm>
#include <cstring>

namespace ios
{
namespace
{
// Room for the window manager's frame: a border each side and a title bar.
constexpr int kFrameMarginWidth = 32;
constexpr int kFrameMarginHeight = 64;

// The margin is at most an eighth of the size, so small areas keep most of their room: with margin
// 32, 1280 gives 1248 but 80 gives 70.
int LessMargin(int size, int margin)
{
    return std::max(1, size - std::min(margin, size / 8));
}
}

WindowSize WindowRoom(int areaWidth, int areaHeight)
{
    return WindowSize{LessMargin(areaWidth, kFrameMarginWidth), LessMargin(areaHeight, kFrameMarginHeight)};
}

WindowSize FitWindowToRoom(int frameWidth, int frameHeight, const WindowSize& room)
{
    // Sizes below 1 count as 1, which keeps the divisions valid; 64 bits hold the products.
    const int64_t fw = std::max(1, frameWidth), fh = std::max(1, frameHeight);
    const int64_t rw = std::max(1, room.width), rh = std::max(1, room.height);
    if (fw <= rw && fh <= rh)
        return WindowSize{int(fw), int(fh)};
    // The axis that is shorter of room takes the room's size; the other one
    // follows the frame's aspect, rounded (which never passes the room).
    int64_t width = rw, height = rh;
    // Compares rw / fw with rh / fh without dividing. A 2048 x 1536 frame in a 1248 x 736 room is
    // bound by height, so the width is 2048 * 736 / 1536, rounded to 981.
    if (rw * fh <= rh * fw)
        height = (fh * rw * 2 + fw) / (fw * 2);
    else
        width = (fw * rh * 2 + fh) / (fh * 2);
    return WindowSize{int(std::max<int64_t>(1, width)), int(std::max<int64_t>(1, height))};
}

double WindowToPoints(double windowPosition, int windowSize, double contentPoints)
{
    return windowSize > 0 ? windowPosition * contentPoints / double(windowSize) : 0.0;
}

void ScaleFrameDown(const uint8_t* rgba, int frameWidth, int frameHeight, int width, int height,
                    std::vector<uint8_t>* out)
{
    out->resize(size_t(std::max(0, width)) * size_t(std::max(0, height)) * 4u);
    if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return;
    if (width == frameWidth && height == frameHeight)
    {
        std::memcpy(out->data(), rgba, out->size());
        return;
    }
    // The frame columns (rows) that window column (row) i covers: at least
    // one, within the frame.
    struct Span
    {
        int first, end;
    };
    // Neighbouring spans meet without gaps when shrinking: 5 columns into 2 give 0..2 and 2..5,
    // ends excluded. The maximum keeps a span from being empty.
    auto spans = [](int frameSize, int size) {
        std::vector<Span> all(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
        {
            const int first = std::min(frameSize - 1, int(int64_t(i) * frameSize / size));
            const int end = std::min(frameSize, int(int64_t(i + 1) * frameSize / size));
            all[size_t(i)] = Span{first, std::max(first + 1, end)};
        }
        return all;
    };
    const std::vector<Span> columns = spans(frameWidth, width), rows = spans(frameHeight, height);
    std::vector<uint32_t> sums(size_t(width) * 4u);
    for (int y = 0; y < height; ++y)
    {
        std::fill(sums.begin(), sums.end(), 0u);
        const Span row = rows[size_t(y)];
        // Adds up the frame rows under this window row, channel by channel, before dividing once.
        for (int sy = row.first; sy < row.end; ++sy)
        {
            const uint8_t* line = rgba + size_t(sy) * size_t(frameWidth) * 4u;
            for (int x = 0; x < width; ++x)
            {
                uint32_t* sum = &sums[size_t(x) * 4u];
                for (int sx = columns[size_t(x)].first; sx < columns[size_t(x)].end; ++sx)
                    for (size_t c = 0; c < 4; ++c)
                        sum[c] += line[size_t(sx) * 4u + c];
            }
        }
        uint8_t* target = out->data() + size_t(y) * size_t(width) * 4u;
        for (int x = 0; x < width; ++x)
        {
            // Pixels in the covered block, at least 1. Adding half of it rounds to nearest: 10 and
            // 13 give (23 + 1) / 2 = 12.
            const uint32_t count = uint32_t(columns[size_t(x)].end - columns[size_t(x)].first) * uint32_t(row.end - row.first);
            for (size_t c = 0; c < 4; ++c)
                target[size_t(x) * 4u + c] = uint8_t((sums[size_t(x) * 4u + c] + count / 2) / count);
        }
    }
}
}
