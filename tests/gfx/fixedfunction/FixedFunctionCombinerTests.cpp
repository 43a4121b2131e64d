/*
 * Checks the shader text generated for fixed-function texture combiners, along with the alpha test
 * operators and the byte order of the shader keys. A packed combiner word, built by the ffwords
 * helpers, goes through WriteCombiner with a spelling table and a target, and the resulting
 * statement is compared character by character. The same word is written with the GLSL and the
 * Metal spelling, so the two languages must differ only in their names and types. Unknown
 * operations and unsupported sources still have to produce valid text, and the log capture shows
 * how they are reported.
 */
#include "FixedFunctionTestSupport.h"
#include "gfx/fixedfunction/FixedFunctionCombiners.h"
#include "tests/support/LogCapture.h"
#include <gtest/gtest.h>
#include <string>

using namespace ffwords;

namespace
{
class FixedFunctionCombinerTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeMemoryLabelIDs(); }

    static std::string Statement(const FixedFunctionSpelling& spelling, int stage, uint32_t word, CombinerTarget target)
    {
        // A fresh buffer per call, so the returned text is exactly one statement.
        FixedFunctionSource out = MakeFixedFunctionSource();
        WriteCombiner(spelling, out, stage, word, target);
        return std::string(out.c_str());
    }

    // The test framework builds a new fixture for each test, so messages from one test don't reach
    // the next.
    LogCapture m_Log;
};
}  // namespace

TEST_F(FixedFunctionCombinerTest, StatementsInBothLanguages)
{
    // A word packs the scale in bits 24 and up, the first source from bit 16, the operation from
    // bit 8 and the second source in the low byte. "multiply, scale 2" is 2 << 24 | 0 << 16 | 1 <<
    // 8 | 1 = 0x02000101.
    const struct
    {
        const char* what;
        // The stage number becomes the suffix of the constant colour's name: stage 2 reads
        // _glesTextureEnvColor2.
        int stage;
        // In a source byte the modifier sits above the two bits of the kind. Source(kTexture, 3)
        // is 1 | 3 << 2 = 13, which is written as one minus the texture with its alpha replicated.
        uint32_t word;
        // The target sets both the left side and the operand swizzle, because the widths must
        // agree. An alpha modifier becomes .aaaa for the whole colour and .aaa for the RGB part.
        CombinerTarget target;
        const char* glsl;
        const char* metal;
    } cases[] = {
        {"source alone, scale 1 has no suffix", 0, kDefaultColor, kCombinerTargetColor,
         "        color = (texture).rgba;\n", "        color = (texture).rgba;\n"},
        {"multiply, scale 2", 1, Word(1, Source(kPrevious), Source(kTexture), 2), kCombinerTargetRGB,
         "        color.rgb = (prev).rgb * (texture).rgb * float(2.0);\n",
         "        color.rgb = (prev).rgb * (texture).rgb * float(2.0);\n"},
        {"add of constant and vertex colour, scale 4", 2, Word(2, Source(kConstant), Source(kPrimary), 4), kCombinerTargetAlpha,
         "        color.a = ((_glesTextureEnvColor2).a + (v_color).a) * float(4.0);\n",
         "        color.a = ((mtl_u.textureEnvColor2).a + (mtl_i.v_color).a) * float(4.0);\n"},
        {"subtract of one-minus operands", 0, Word(4, Source(kPrevious, 2), Source(kTexture, 3)), kCombinerTargetColor,
         "        color = ((vec4(1.0) - prev).rgba - (vec4(1.0) - texture).aaaa);\n",
         "        color = ((float4(1.0) - prev).rgba - (float4(1.0) - texture).aaaa);\n"},
        {"alpha-replicated operands in the colour part", 0, Word(1, Source(kTexture, 1), Source(kPrevious, 3)), kCombinerTargetRGB,
         "        color.rgb = (texture).aaa * (vec4(1.0) - prev).aaa;\n",
         "        color.rgb = (texture).aaa * (float4(1.0) - prev).aaa;\n"},
        {"lerp factor is an alpha even in the colour part", 3, Lerp(Source(kTexture), Source(kPrevious), kConstant), kCombinerTargetRGB,
         "        color.rgb = mix((prev).rgb, (texture).rgb, (_glesTextureEnvColor3).a);\n",
         "        color.rgb = mix((prev).rgb, (texture).rgb, (mtl_u.textureEnvColor3).a);\n"},
        {"lerp by one minus the factor on the whole colour", 0, Lerp(Source(kTexture), Source(kPrimary), kTexture, true), kCombinerTargetColor,
         "        color = mix((v_color).rgba, (texture).rgba, (vec4(1.0) - texture).a);\n",
         "        color = mix((mtl_i.v_color).rgba, (texture).rgba, (float4(1.0) - texture).a);\n"},
        {"multiply-add takes the target's swizzle for its multiplier", 0, MultiplyAdd(Source(kTexture), kPrevious, Source(kPrimary)), kCombinerTargetRGB,
         "        color.rgb = ((texture).rgb * (prev).aaa + (v_color).rgb);\n",
         "        color.rgb = ((texture).rgb * (prev).aaa + (mtl_i.v_color).rgb);\n"},
        {"modifier 5 is the bare source", 0, Word(1, Source(kTexture, 5), Source(kPrevious)), kCombinerTargetColor,
         "        color = (texture) * (prev).rgba;\n", "        color = (texture) * (prev).rgba;\n"},
        {"unknown operation on the whole colour", 0, Word(3, Source(kTexture), Source(kPrevious)), kCombinerTargetColor,
         "        color = vec4(1.0);\n", "        color = float4(1.0);\n"},
        {"unknown operation on the colour part", 0, Word(6, Source(kTexture), Source(kPrevious)), kCombinerTargetRGB,
         "        color.rgb = vec3(1.0);\n", "        color.rgb = float3(1.0);\n"},
        {"unknown operation keeps the scale", 0, Word(7, Source(kTexture), Source(kPrevious), 2), kCombinerTargetAlpha,
         "        color.a = float(1.0) * float(2.0);\n", "        color.a = float(1.0) * float(2.0);\n"},
        {"operation codes above 8", 0, Word(9, Source(kTexture)), kCombinerTargetColor,
         "        color = vec4(1.0);\n", "        color = float4(1.0);\n"},
    };
    // In the lerp rows the second source is the first argument of mix, so a factor of 1 yields the
    // first source. Lerp(Source(kTexture), Source(kPrevious), kConstant) packs to 0x01018200: 0x80
    // marks the lerp and the low 2 selects the constant as factor. That factor stays a single .a
    // for any target here, while the multiply-add factor widens to .aaa for RGB.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Statement(kFixedFunctionGLSL, c.stage, c.word, c.target), c.glsl);
        EXPECT_EQ(Statement(kFixedFunctionMetal, c.stage, c.word, c.target), c.metal);
    }
}

TEST_F(FixedFunctionCombinerTest, UnknownOperationsAreReportedWithTheirCode)
{
    // 0x7F is the largest code without the 0x80 bit that lerp and multiply-add words carry. The
    // message shows codes in decimal, so it appears as 127.
    for (int operation : {3, 6, 7, 9, 0x7F})
    {
        m_Log.reports.clear();
        Statement(kFixedFunctionGLSL, 0, Word(operation, Source(kTexture)), kCombinerTargetColor);
        ASSERT_EQ(m_Log.reports.size(), 1u) << operation;
        EXPECT_EQ(m_Log.reports[0].message, "Error: Unknown combiner operation " + std::to_string(operation) + "\n");
        // The mode is a set of flags, so the error bit is masked out rather than comparing the
        // whole value.
        EXPECT_EQ(m_Log.reports[0].mode & LogModeError, LogModeError);
    }
    m_Log.reports.clear();
    // The bare numbers 1, 2 and 3 are valid source bytes with modifier 0: texture, constant and
    // vertex colour. These words cover the supported operations and must stay silent.
    for (uint32_t word : {kDefaultColor, kModulate, Word(2, 1, 2), Word(4, 1, 2), Lerp(1, 2, 3), MultiplyAdd(1, 2, 3)})
        Statement(kFixedFunctionMetal, 0, word, kCombinerTargetColor);
    EXPECT_TRUE(m_Log.reports.empty());
}

TEST_F(FixedFunctionCombinerTest, UnsupportedSourceIsPrintedAndWrittenAsTheNeutralVector)
{
    FixedFunctionSource glsl = MakeFixedFunctionSource();
    WriteCombinerSource(kFixedFunctionGLSL, glsl, 4, 3, kCombinerTargetRGB, 0);
    // The modifier is still applied to the replacement vector. With modifier 3 the neutral 1.0
    // turns into one minus one, so the operand evaluates to 0.
    EXPECT_EQ(std::string(glsl.c_str()), "(vec4(1.0) - vec4(1.0)).aaa");
    FixedFunctionSource metal = MakeFixedFunctionSource();
    WriteCombinerSource(kFixedFunctionMetal, metal, 7, 0, kCombinerTargetAlpha, 0);
    EXPECT_EQ(std::string(metal.c_str()), "(float4(1.0)).a");
    ASSERT_EQ(m_Log.console.size(), 2u);
    EXPECT_EQ(m_Log.console[0], "Error: Unsupported combiner source 4\n");
    EXPECT_EQ(m_Log.console[1], "Error: Unsupported combiner source 7\n");
    // A bad source is only printed to the console, unlike an unknown operation, which files a
    // report.
    EXPECT_TRUE(m_Log.reports.empty());
}

TEST_F(FixedFunctionCombinerTest, EqualWordsGiveOneStatementOtherwiseColourThenAlpha)
{
    FixedFunctionKey key = {};
    key.textureCount = 2;
    // Equal colour and alpha words allow one statement for all four components. Stage 1 below gets
    // different words and needs two.
    key.colorCombiner[0] = key.alphaCombiner[0] = kModulate;
    key.colorCombiner[1] = Word(2, Source(kPrevious), Source(kConstant));
    key.alphaCombiner[1] = Word(0, Source(kPrevious));

    FixedFunctionSource out = MakeFixedFunctionSource();
    WriteStageCombiners(kFixedFunctionGLSL, out, key, 0);
    EXPECT_EQ(std::string(out.c_str()), "        color = (texture).rgba * (prev).rgba;\n");
    // Emptied so that the next comparison sees the text of stage 1 alone.
    out.clear();
    WriteStageCombiners(kFixedFunctionMetal, out, key, 1);
    EXPECT_EQ(std::string(out.c_str()),
              "        color.rgb = ((prev).rgb + (mtl_u.textureEnvColor1).rgb);\n"
              "        color.a = (prev).a;\n");
}

TEST_F(FixedFunctionCombinerTest, AlphaTestOperatorsAreTheFailingComparison)
{
    // The operator tells when to discard, so it is the opposite of the comparison that lets a
    // pixel pass. Entry 2 holds ">=", which keeps pixels whose alpha is less than the reference.
    // Null means there is no comparison to write, as for 0, 1 and 8. The Metal strings carry their
    // own spaces.
    const char* const glsl[9] = {nullptr, nullptr, ">=", "!=", ">", "<=", "==", "<", nullptr};
    const char* const metal[9] = {nullptr, nullptr, " >= ", " != ", " > ", " <= ", " == ", " < ", nullptr};
    for (int function = 0; function <= 8; ++function)
    {
        SCOPED_TRACE(function);
        const char* g = GetAlphaTestDiscardOperator(kFixedFunctionGLSL, function);
        const char* m = GetAlphaTestDiscardOperator(kFixedFunctionMetal, function);
        // Null is turned into "none" first, since a std::string can't be built from a null pointer
        // and comparing raw pointers would not compare the text.
        EXPECT_EQ(g == nullptr ? std::string("none") : std::string(g), glsl[function] == nullptr ? "none" : glsl[function]);
        EXPECT_EQ(m == nullptr ? std::string("none") : std::string(m), metal[function] == nullptr ? "none" : metal[function]);
    }
    EXPECT_EQ(GetAlphaTestDiscardOperator(kFixedFunctionGLSL, 255), nullptr);
}

TEST(FixedFunctionKey, KeysOrderByTheirBytes)
{
    FixedFunctionKey a = {};
    FixedFunctionKey b = {};
    const FixedFunctionKeyBytesLess less;
    // Equal keys must not be less than each other in either direction, or an ordered container
    // would treat them as two entries.
    EXPECT_FALSE(less(a, b));
    EXPECT_FALSE(less(b, a));
    b.fogMode = 1;
    EXPECT_TRUE(less(a, b));
    EXPECT_FALSE(less(b, a));
    a.colorCombiner[0] = 1;   // the first differing byte decides
    // b still has the larger fogMode, yet it now sorts first: the combiner bytes come earlier in
    // the key and decide before fogMode is reached.
    EXPECT_TRUE(less(b, a));
    FixedFunctionKey copy = a;
    EXPECT_FALSE(less(copy, a));
    EXPECT_FALSE(less(a, copy));

    FixedFunctionKey lights = {};
    // Each light has four bits, with light 0 in the lowest. Light 2 is (0x210 >> 8) & 0xF = 2, and
    // light 7 reads the top four bits, here 0.
    lights.lightTypes = 0x00000210u;
    EXPECT_EQ(GetFixedFunctionLightType(lights, 0), 0);
    EXPECT_EQ(GetFixedFunctionLightType(lights, 1), 1);
    EXPECT_EQ(GetFixedFunctionLightType(lights, 2), 2);
    EXPECT_EQ(GetFixedFunctionLightType(lights, 7), 0);
}
