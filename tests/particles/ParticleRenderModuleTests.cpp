// The modules that shape what is drawn: colour, size and texture-sheet
// animation, and the render data the system prepares through them.
#include "ParticleModuleTestSupport.h"
#include "ParticleSystemTestSupport.h"
#include "core/math/ColorBlend.h"
#include "particles/ColorBySpeedModule.h"
#include "particles/ColorModule.h"
#include "particles/SizeBySpeedModule.h"
#include "particles/SizeModule.h"
#include "particles/UVModule.h"
#include <gtest/gtest.h>
#include <vector>

using namespace particletest;

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// A gradient from opaque black at time 0 to opaque white at the end.
void SetBlackToWhite(MinMaxGradient& gradient)
{
    // Key times are 16-bit, with 65535 as the end of the range. Colour and alpha have separate
    // times and counts for the same keys, so both sets are filled in. The state set at the end
    // makes the gradient read maxGradient instead of a fixed colour.
    Gradient& g = gradient.maxGradient;
    g.m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
    g.m_Keys[1] = kWhite;
    g.m_ColorTimes[0] = g.m_AlphaTimes[0] = 0;
    g.m_ColorTimes[1] = g.m_AlphaTimes[1] = 65535;
    g.m_NumColorKeys = g.m_NumAlphaKeys = 2;
    gradient.minMaxState = kMinMaxCurve;
}

// Both halves point along x, so they add up to the speed asked for: 6 becomes 3 + 3. A module that
// looked at one of them alone would see half the speed and land elsewhere in its range.
ParticleBuffer AtSpeeds(const std::vector<float>& speeds)
{
    ParticleBuffer particles = Particles(speeds.size());
    for (size_t i = 0; i < speeds.size(); ++i)
    {
        // Split between the own and the animated velocity: both count.
        particles.velocity[i] = Vector3f(speeds[i] * 0.5f, 0, 0);
        particles.animatedVelocity[i] = Vector3f(speeds[i] * 0.5f, 0, 0);
    }
    return particles;
}

TEST(ParticleColorModuleTest, LifetimeAndSpeedColoursMultiplyRoundingDown)
{
    // Mode 0 on white.
    {
        // The factor multiplies the colours handed in, here white, which leaves the factor itself
        // as the result. The particle buffer is const and keeps its stored colour.
        ColorModule module;
        module.gradient.maxColor = ColorRGBA32(255, 128, 0, 255);
        const ParticleBuffer particles = Particles(1);
        ColorRGBA32 colors[1] = {kWhite};
        module.Update(particles, colors, 0, 1);
        EXPECT_EQ(colors[0], ColorRGBA32(255, 128, 0, 255));
        EXPECT_EQ(particles.color[0], kWhite);
    }
    // Black to white at half the life.
    {
        ColorModule module;
        SetBlackToWhite(module.gradient);
        const ParticleBuffer particles = Particles(1, 0.5f);
        ColorRGBA32 colors[1] = {kWhite};
        module.Update(particles, colors, 0, 1);
        // Half of 255 is 127.5, and the result is rounded down to 127.
        EXPECT_EQ(colors[0], ColorRGBA32(127, 127, 127, 255));
    }
    // Mode 2: each particle blends the two colours by its own byte, for life.
    {
        ColorModule module;
        // For a gradient, the state named after two curves blends the fixed colours minColor and
        // maxColor.
        module.gradient.minMaxState = kMinMaxTwoCurves;
        module.gradient.minColor = ColorRGBA32(0, 0, 0, 255);
        module.gradient.maxColor = kWhite;
        for (float age : {0.1f, 0.9f})
        {
            const ParticleBuffer particles = Particles(2, age);
            ColorRGBA32 colors[2] = {kWhite, kWhite};
            module.Update(particles, colors, 0, 2);
            for (int i = 0; i < 2; ++i)
            {
                // The blend byte comes from the particle's seed and this module's offset, without
                // the age, so the same result is expected at 0.1 and at 0.9 of the life.
                const uint32_t b = ParticleRandomColorByte(particles.randomSeed[i], kParticleRandomColor);
                const ColorRGBA32 m = ColorRGBA32::FromUInt32(BlendColorWords(ColorRGBA32(0, 0, 0, 255).GetUInt32(), kWhite.GetUInt32(), b));
                EXPECT_EQ(colors[i], MultiplyColorBytes(kWhite, m));
            }
            EXPECT_NE(colors[0], colors[1]);
        }
    }
    // By speed over (2, 4): start at 1, middle at 3, end at 9.
    {
        ColorBySpeedModule module;
        SetBlackToWhite(module.gradient);
        // The speed is mapped as (speed − 2) / 2 and held within 0 to 1: speed 3 gives 0.5, while
        // 1 and 9 fall on the black and the white end.
        module.range = Vector2f(2.0f, 4.0f);
        const ParticleBuffer particles = AtSpeeds({1.0f, 3.0f, 9.0f});
        ColorRGBA32 colors[3] = {kWhite, kWhite, kWhite};
        module.Update(particles, colors, 0, 3);
        EXPECT_EQ(colors[0], ColorRGBA32(0, 0, 0, 255));
        EXPECT_EQ(colors[1], ColorRGBA32(127, 127, 127, 255));
        EXPECT_EQ(colors[2], kWhite);
    }
}

// PrepareRenderData copies colour and size into the output arrays and applies the enabled modules
// to the copies. Only the entries from the first index up to the end index are written, and the
// particles keep their own values, so preparing twice does not multiply twice.
TEST_F(ParticleSystemTest, RenderDataRunsTheColourSizeAndSheetModules)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        Quiet(s);
        s.GetColorModule().enabled = true;
        s.GetColorModule().gradient.maxColor = ColorRGBA32(200, 200, 200, 255);
        s.GetColorBySpeedModule().enabled = true;
        s.GetColorBySpeedModule().gradient.maxColor = ColorRGBA32(128, 128, 128, 255);
        s.GetSizeModule().enabled = true;
        SetConstant(s.GetSizeModule().curve, 2.0f);
        s.GetSizeBySpeedModule().enabled = true;
        SetConstant(s.GetSizeBySpeedModule().curve, 3.0f);
    });
    ParticleBuffer particles = Particles(3);
    for (size_t i = 0; i < 3; ++i)
    {
        particles.color[i] = ColorRGBA32(100, 50, 255, 255);
        particles.size[i] = 0.5f;
    }
    // Zeroed arrays make a write to entry 0, which lies outside the prepared range, visible.
    ColorRGBA32 colors[3] = {};
    float sizes[3] = {};
    ParticleRenderData output;
    output.colors = colors;
    output.sizes = sizes;
    output.capacity = 3;
    system.PrepareRenderData(particles, output, 1, 3);
    // Each multiplication rounds down: 100 × 201 >> 8 = 78, 78 × 129 >> 8 = 39, ...
    EXPECT_EQ(colors[1], ColorRGBA32(39, 19, 100, 255));
    EXPECT_EQ(colors[2], ColorRGBA32(39, 19, 100, 255));
    EXPECT_EQ(sizes[2], 0.5f * 2.0f * 3.0f);
    EXPECT_EQ(colors[0], ColorRGBA32(0, 0, 0, 0)); // outside the range
    EXPECT_EQ(particles.color[1], ColorRGBA32(100, 50, 255, 255));
    EXPECT_EQ(particles.size[1], 0.5f);
    EXPECT_EQ(output.frames, nullptr);

    // With the sheet module the frames are made for the capacity, zero below
    // the range; without it, existing frames of the range read 0.
    system.GetUVModule().enabled = true;
    SetConstant(system.GetUVModule().frameOverTime, 0.5f);
    system.PrepareRenderData(particles, output, 1, 3);
    ASSERT_NE(output.frames, nullptr);
    EXPECT_EQ(output.frames[0], 0.0f);
    EXPECT_EQ(output.frames[1], 0.5f);
    // The frames array from the earlier call is still there, so its 0.5 has to be overwritten with
    // 0, or the old frame would go on being drawn.
    system.GetUVModule().enabled = false;
    system.PrepareRenderData(particles, output, 1, 3);
    EXPECT_EQ(output.frames[1], 0.0f);
    int tilesX = 0, tilesY = 0;
    // While the module is disabled the sheet counts as a single tile, whatever tilesX holds.
    system.GetUVModule().tilesX = 4;
    system.GetUVModuleFrameSettings(tilesX, tilesY);
    EXPECT_EQ(tilesX, 1);
    system.GetUVModule().enabled = true;
    system.GetUVModuleFrameSettings(tilesX, tilesY);
    EXPECT_EQ(tilesX, 4);

    // Sorting swaps whole entries.
    colors[1] = ColorRGBA32(1, 2, 3, 4);
    sizes[1] = 7.0f;
    output.frames[1] = 0.25f;
    // Colour, size and frame of a particle have to move together; an array left out of the swap
    // would give one particle the values of another.
    output.element_swap(1, 2);
    EXPECT_EQ(colors[2], ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(sizes[2], 7.0f);
    EXPECT_EQ(output.frames[2], 0.25f);
}

TEST(ParticleSizeModuleTest, SizeFactorsOverAgeAndSpeed)
{
    // A negative constant gives size 0.
    {
        SizeModule module;
        // The factor is held at 0 from below; without that the sizes would become −2 and −6.
        SetConstant(module.curve, -2.0f);
        const ParticleBuffer particles = Particles(2);
        float sizes[2] = {1.0f, 3.0f};
        module.Update(particles, sizes, 0, 2);
        EXPECT_EQ(sizes[0], 0.0f);
        EXPECT_EQ(sizes[1], 0.0f);
    }
    // By speed over (2, 10) with a curve from 1 to 3.
    {
        SizeBySpeedModule module;
        SetLine(module.curve, 1.0f, 3.0f);
        // The speed is mapped as (speed − 2) / 8 and held within 0 to 1: speed 6 gives 0.5 and so
        // the size 2, speed 20 stays at the curve's end, 3.
        module.range = Vector2f(2.0f, 10.0f);
        const ParticleBuffer particles = AtSpeeds({0.0f, 2.0f, 6.0f, 10.0f, 20.0f});
        float sizes[5] = {1, 1, 1, 1, 1};
        module.Update(particles, sizes, 0, 5);
        const float expected[5] = {1.0f, 1.0f, 2.0f, 3.0f, 3.0f};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(sizes[i], expected[i], 1e-5f) << i;
    }
    // Random between two constants: one seed gives one blend per module.
    {
        SizeModule overAge;
        SizeBySpeedModule bySpeed;
        // Between the constants 0 and 1 the factor is the random draw itself. Each module draws
        // with its own offset from the same seed, and the second multiplies what the first left in
        // sizes, so the expected size is the product of two different draws.
        SetTwoConstants(overAge.curve, 0.0f, 1.0f);
        SetTwoConstants(bySpeed.curve, 0.0f, 1.0f);
        ParticleBuffer particles = Particles(3);
        particles.randomSeed[2] = particles.randomSeed[0];
        float sizes[3] = {1, 1, 1};
        overAge.Update(particles, sizes, 0, 3);
        bySpeed.Update(particles, sizes, 0, 3);
        const uint32_t seed = particles.randomSeed[0];
        EXPECT_NEAR(sizes[0], ParticleRandom(seed, kParticleRandomSize) * ParticleRandom(seed, kParticleRandomSizeBySpeed), 1e-6f);
        EXPECT_EQ(sizes[0], sizes[2]);
        EXPECT_NE(sizes[0], sizes[1]);
    }
}

TEST(ParticleUVModuleTest, SheetPositionsAndTheirLimits)
{
    struct Case
    {
        const char* name;
        int animationType;
        float cycles;
        int tilesX, tilesY, rowIndex;
        bool line; // a 0-to-1 curve, else the constant 0.5
        float age;
        float expected;
    } cases[] = {
        {"defaults: frame 0", UVModule::kWholeSheet, 1.0f, 1, 1, 0, false, 0.3f, -1.0f},
        {"two cycles of a rising curve", UVModule::kWholeSheet, 2.0f, 1, 1, 0, true, 0.75f, 0.5f},
        {"one row of a 4 x 4 sheet", UVModule::kSingleRow, 1.0f, 4, 4, 1, false, 0.3f, 0.375f},
    };
    for (const Case& c : cases)
    {
        UVModule module;
        // A negative expected value marks the case that leaves frameOverTime at its default; the
        // position checked for it is 0.
        if (c.expected >= 0.0f)
        {
            if (c.line)
                SetLine(module.frameOverTime, 0.0f, 1.0f);
            else
                SetConstant(module.frameOverTime, 0.5f);
        }
        module.animationType = c.animationType;
        module.cycles = c.cycles;
        module.tilesX = c.tilesX;
        module.tilesY = c.tilesY;
        module.rowIndex = c.rowIndex;
        module.randomRow = false;
        const ParticleBuffer particles = Particles(2, c.age);
        // Starting at −1, outside the sheet, shows an entry that was never written.
        float positions[2] = {-1, -1};
        module.ComputeSheetPositions(particles, positions, 0, 2);
        EXPECT_NEAR(positions[1], c.expected < 0.0f ? 0.0f : c.expected, 1e-5f) << c.name;
    }

    // The limits of the stored values.
    struct Limits
    {
        float cycles;
        int tiles, rowIndex, type;
        float cyclesRead;
        int tilesRead, rowRead, typeRead;
    } limits[] = {
        {2.7f, 0, 9, -1, 2.0f, 1, 0, 0},
        {0.5f, -3, -2, 5, 1.0f, 1, 0, 1},
        {3.0f, 4, 9, 1, 3.0f, 4, 3, 1},
    };
    // Cycles drop to a whole number of at least 1, so 2.7 becomes 2 and 0.5 becomes 1. Tiles are
    // at least 1, and the row is limited by the tile count after its own correction: row 9 becomes
    // 3 with 4 tiles, but 0 when 0 tiles have been raised to 1.
    for (const Limits& l : limits)
    {
        UVModule module;
        module.cycles = l.cycles;
        module.tilesX = module.tilesY = l.tiles;
        module.rowIndex = l.rowIndex;
        module.animationType = l.type;
        module.frameOverTime.scalar = 3.0f;
        module.CheckConsistency();
        EXPECT_EQ(module.cycles, l.cyclesRead);
        EXPECT_EQ(module.tilesX, l.tilesRead);
        EXPECT_EQ(module.tilesY, l.tilesRead);
        EXPECT_EQ(module.rowIndex, l.rowRead);
        EXPECT_EQ(module.animationType, l.typeRead);
        EXPECT_EQ(module.frameOverTime.scalar, 1.0f);
    }

    // A random row whose draw is exactly 1 stays on the last row.
    uint32_t seed = 0;
    // Seeds are tried in turn until one draws exactly 1, the upper end of the random range. Four
    // rows × 1 would give row 4, one past the last.
    while (ParticleRandom(seed, kParticleRandomUVRow) != 1.0f)
        ++seed;
    // The randomRow flag is left at its default here, and the row is drawn from the particle's
    // seed.
    UVModule module;
    module.animationType = UVModule::kSingleRow;
    module.tilesX = module.tilesY = 4;
    SetConstant(module.frameOverTime, 0.5f);
    ParticleBuffer particles = Particles(1);
    particles.randomSeed[0] = seed;
    float position = -1.0f;
    module.ComputeSheetPositions(particles, &position, 0, 1);
    // The last row, 3, starts at 0.75, and half of its width of 0.25 is added, giving 0.875.
    EXPECT_NEAR(position, 0.75f + 0.5f * 0.25f, 1e-6f);
}
} // namespace
