// The interface pictures of the default content: every kind, at the sizes
// the content shows them, is a picture and not a plain square.
#include "tools/make-data/Pictures.h"
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>

namespace
{
// How much of the picture is see-through, solid, and in how many colours.
struct Census
{
    int clear = 0, solid = 0;
    std::set<std::tuple<int, int, int>> colours;
};

Census Count(const Pictures::Picture& picture)
{
    Census census;
    for (const Pictures::Pixel& p : picture.pixels)
    {
        if (p.a == 0)
            ++census.clear;
        if (p.a == 255)
        {
            ++census.solid;
            census.colours.insert({p.r / 16, p.g / 16, p.b / 16});
        }
    }
    return census;
}
} // namespace

TEST(Pictures, EveryKindIsDrawnWithAClearEdgeAndSeveralColoursAtEachSizeShown)
{
    const Pictures::Pixel ink = Pictures::Ink(200, 110, 220);
    // Sizes (in pixels) the content shows them at: the front warning and
    // the shop's coin, the drawer's toggles, the emblem, the item pictures,
    // the drawer's handle and the shop's "New" tag.
    const std::pair<int, int> sizes[] = {{45, 45}, {83, 83}, {200, 200}, {213, 160}, {80, 120}, {80, 47}};
    for (const std::string& kind : Pictures::Kinds())
        for (const auto& [width, height] : sizes)
            for (bool on : {true, false})
            {
                SCOPED_TRACE(kind + " " + std::to_string(width) + "x" + std::to_string(height) + (on ? " on" : " off"));
                Pictures::Request request;
                request.kind = kind;
                request.ink = ink;
                request.on = on;
                const Pictures::Picture picture = Pictures::Paint(request, width, height);
                ASSERT_EQ(picture.width, width);
                ASSERT_EQ(picture.height, height);
                const Census census = Count(picture);
                EXPECT_GT(census.clear, 0) << "no see-through pixel";
                EXPECT_GT(census.solid, width * height / 5) << "hardly anything drawn";
                EXPECT_GE(census.colours.size(), 2u) << "one colour only";
                // The corners are see-through: the picture is not a square.
                for (auto [x, y] : {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}})
                    EXPECT_EQ(picture.At(x, y).a, 0) << "corner " << x << "," << y;
            }
}

TEST(Pictures, OnAndOffLookDifferentAndAnUnknownKindIsNoPicture)
{
    for (const char* kind : {"pause", "note", "speaker", "star", "trophy", "gear"})
    {
        SCOPED_TRACE(kind);
        Pictures::Request on;
        on.kind = kind;
        on.ink = Pictures::Ink(230, 120, 90);
        Pictures::Request off = on;
        off.on = false;
        const Pictures::Picture a = Pictures::Paint(on, 64, 64), b = Pictures::Paint(off, 64, 64);
        int differ = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            differ += a.pixels[i].r != b.pixels[i].r || a.pixels[i].g != b.pixels[i].g || a.pixels[i].b != b.pixels[i].b;
        EXPECT_GT(differ, 64 * 64 / 10);
    }
    Pictures::Request unknown;
    unknown.kind = "no such picture";
    EXPECT_TRUE(Pictures::Paint(unknown, 32, 32).pixels.empty());
    EXPECT_EQ(Pictures::PixelsFor(0.62f), 83);
}
