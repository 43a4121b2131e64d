#include "render/shaders/lumaform/CombinerWord.h"
#include <gtest/gtest.h>

TEST(CombinerWord, UnpacksEveryForm)
{
    const struct
    {
        uint32_t word;
        CombinerWordParts parts;
    } cases[] = {
        // The parser's default colour word: the texture alone.
        {0x01010000u, {{1, 0, 0}, {0, 0, 0}, 0, 1}},
        // The default alpha word: the texture's alpha (second source byte 4: previous, alpha).
        {0x01050004u, {{1, 0, 0}, {1, 1, 0}, 0, 1}},
        // Multiply, one minus the texture's colour times the constant's alpha, doubled.
        {0x02090106u, {{1, 2, 0}, {2, 1, 0}, 1, 2}},
        // Subtract with scale 4.
        {0x04030401u, {{3, 1, 0}, {0, 0, 0}, 4, 4}},
        // Lerp by the constant (0x80 + 2): the factor is always an alpha.
        {0x01018200u, {{1, 0, 2}, {0, 0, 1}, 5, 1}},
        // Lerp by one minus the vertex colour (0x80 + 8 + 3).
        {0x01008B01u, {{0, 1, 3}, {0, 0, 3}, 5, 1}},
        // Multiply-add (0xA0 + 1): first times texture plus second.
        {0x0102A103u, {{2, 3, 1}, {0, 0, 1}, 8, 1}},
        // Scale 2, bit 15, bits 8-9 = 3, low byte 18: a lerp; bit 14 makes it a multiply-add.
        {0x02008300u | 18u, {{0, 2, 3}, {0, 4, 1}, 5, 2}},
        {0x0200C300u | 18u, {{0, 2, 3}, {0, 4, 1}, 8, 2}},
        // Bit 12 is the third source's second modifier bit.
        {0x01019200u, {{1, 0, 2}, {0, 0, 5}, 5, 1}},
        // Without bit 15 bits 8-15 are the operation, whatever its value.
        {0x01010300u, {{1, 0, 0}, {0, 0, 0}, 3, 1}},
        {0x01017F00u, {{1, 0, 0}, {0, 0, 0}, 127, 1}},
        {0xFFFC00FCu, {{0, 0, 0}, {63, 63, 0}, 0, 255}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        const CombinerWordParts parts = UnpackCombinerWord(c.word);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(parts.sources[i], c.parts.sources[i]) << "source " << i;
            EXPECT_EQ(parts.modifiers[i], c.parts.modifiers[i]) << "modifiers " << i;
        }
        EXPECT_EQ(parts.operation, c.parts.operation);
        EXPECT_EQ(parts.scale, c.parts.scale);
    }
}
