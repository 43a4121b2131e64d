/*
 * Builds a Shot from a run's output and picture, and judges from its pixels whether a player could
 * read the named texts. ShotAt takes log and layout from the same capture position, so both belong
 * to the frame in the picture. ExpectReadable walks the layout's texts, gets each one's backdrop
 * from Behind and passes it with the text's ink to Contrast. Layout coordinates grow upwards while
 * pixel rows start at the top; At does that conversion for the functions that count colours.
 */
#include "Shot.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace playertest
{
bool Near(const RGB& a, const RGB& b, int by)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > by)
            return false;
    return true;
}

RGB Shot::At(int x, int y) const
{
    // The row is flipped: in a picture 100 pixels high, y = 0 reads row 99 and y = 99 reads row 0.
    // Coordinates are not checked here, so ColoursIn and Behind clamp theirs to the picture first.
    const size_t i = (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
    return RGB{pixels[i], pixels[i + 1], pixels[i + 2]};
}

bool Shot::InText(int x, int y, int margin) const
{
    for (const ShownText& t : layout.texts)
        if (x >= t.x - margin && x <= t.x + t.width + margin && y >= t.y - margin && y <= t.y + t.height + margin)
            return true;
    return false;
}

std::map<RGB, int> Shot::ColoursIn(const ShownText& t) const
{
    std::map<RGB, int> counts;
    // The far ends are exclusive: a text at x = 10.5 and 20 wide counts columns 10 to 29.
    for (int y = std::max(0, int(t.y)); y < int(t.y + t.height) && y < height; ++y)
        for (int x = std::max(0, int(t.x)); x < int(t.x + t.width) && x < width; ++x)
            ++counts[At(x, y)];
    return counts;
}

Shot ShotAt(const std::string& output, size_t captured, const fs::path& picture)
{
    Shot shot;
    shot.log = output.substr(0, captured);
    shot.layout = ReadLayout(output, captured);
    shot.pixels = ReadPNG(picture, shot.width, shot.height);
    return shot;
}

double Contrast(const RGB& a, const RGB& b)
{
    auto luminance = [](const RGB& c) {
        double sum = 0;
        const double weight[3] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i)
        {
            // Channels are made linear before they are weighted, since relative luminance is
            // defined on linear light.
            const double v = c[i] / 255.0;
            sum += weight[i] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the argument order does not matter; white on black gives
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RGB Behind(const Shot& shot, const ShownText& t)
{
    std::map<RGB, int> counts;
    const int x0 = int(t.x) - 6, x1 = int(t.x + t.width) + 6, y0 = int(t.y) - 6, y1 = int(t.y + t.height) + 6;
    for (int y = std::max(0, y0); y <= std::min(shot.height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(shot.width - 1, x1); ++x)
        {
            // Leaves a frame four pixels thick: for a text at x = 100 and 50 wide, columns 94 to
            // 97 and 153 to 156 count over the full height, and those between only near the top
            // and bottom.
            if (x > x0 + 3 && x < x1 - 3 && y > y0 + 3 && y < y1 - 3)
                continue;
            if (!shot.InText(x, y, 1))
                ++counts[shot.At(x, y)];
        }
    // Black is the answer when no pixel was counted; on a tie the smaller colour in map order
    // stays, as the comparison is strict.
    RGB behind = {0, 0, 0};
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most)
            std::tie(behind, most) = std::tie(colour, count);
    return behind;
}

namespace
{
bool Overlap(const ShownText& a, const ShownText& b)
{
    // Rectangles that merely touch do not overlap: one from 0 to 10 and one starting at 10 pass.
    return !(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y);
}
} // namespace

void ExpectReadable(const Shot& shot, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        int shown = 0;
        for (const ShownText& t : shot.layout.texts)
        {
            if (t.name != name)
                continue;
            ++shown;
            const std::string what = "\"" + t.name + "\" (" + t.text + ")";
            EXPECT_GE(t.height, 12.0f) << what << " is " << t.height << " pixels tall";
            EXPECT_LE(t.magnified, 1.5f) << what << " is magnified " << t.magnified;
            EXPECT_TRUE(t.x >= 0 && t.y >= 0 && t.x + t.width <= float(shot.width) &&
                        t.y + t.height <= float(shot.height))
                << what << " leaves the screen: " << t.x << "," << t.y << " " << t.width << "x" << t.height;
            // Compared by address, not by name, so two texts that share a name are still checked
            // against each other.
            for (const ShownText& other : shot.layout.texts)
                if (&other != &t && Overlap(t, other))
                    ADD_FAILURE() << what << " overlaps \"" << other.name << "\" (" << other.text << ")";
            const RGB behind = Behind(shot, t);
            EXPECT_GE(Contrast(t.ink, behind), 3.0) << what << " in " << t.ink[0] << "," << t.ink[1] << ","
                                                    << t.ink[2] << " over " << behind[0] << "," << behind[1] << ","
                                                    << behind[2];
        }
        EXPECT_GT(shown, 0) << "\"" << name << "\" is not shown";
    }
}
} // namespace playertest
