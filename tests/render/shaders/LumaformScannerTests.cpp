/*
 * Runs the scanner alone, without the grammar, and compares its tokens with expected strings. The
 * fixture lends the global parse state a string pool and an error list, Scan turns a text into one
 * line of words, and the tests hold tables of texts and results. Token strings live in the pool
 * until they are freed, and TearDown checks that none is left. Several cases depend on scanner
 * conditions, where an earlier keyword changes how the next words are read.
 */
#include "LumaformGrammar.h"
#include "core/memory/MemoryMacros.h"
#include "core/memory/StackAllocator.h"
#include "core/utility/StringUtility.h"
#include "render/shaders/lumaform/LumaformParseState.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "tests/render/shaders/LumaformDump.h"
#include <climits>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace
{
// The spelling of a name has a meaning for Scan: one with an underscore, such as CULL_MODE, marks
// a token whose integer value is printed, and one without, such as Color, a bare keyword. A token
// missing from the table prints as TOKEN and its code.
const std::map<int, const char*>& TokenNames()
{
    static const std::map<int, const char*> names = {
        {TOK_IDENTIFIER, "IDENTIFIER"}, {TOK_STRING, "STRING"}, {TOK_BRACKETED, "BRACKETED"}, {TOK_NUMBER, "NUMBER"},
        {TOK_CULL_MODE, "CULL_MODE"}, {TOK_BLEND_FACTOR, "BLEND_FACTOR"}, {TOK_BLEND_OPERATION, "BLEND_OPERATION"},
        {TOK_TEXTURE_DIMENSION, "TEXTURE_DIMENSION"}, {TOK_COMBINE_SOURCE, "COMBINE_SOURCE"}, {TOK_TEXGEN_MODE, "TEXGEN_MODE"},
        {TOK_BIND_TARGET, "BIND_TARGET"}, {TOK_COMPARE_FUNC, "COMPARE_FUNC"}, {TOK_COLOR_MASK_BITS, "COLOR_MASK_BITS"},
        {TOK_FOG_MODE, "FOG_MODE"}, {TOK_STENCIL_OP, "STENCIL_OP"}, {TOK_COLOR_MATERIAL_MODE, "COLOR_MATERIAL_MODE"},
        {TOK_SHADER, "Shader"}, {TOK_SUBSHADER, "SubShader"}, {TOK_COLOR, "Color"}, {TOK_ZTEST, "ZTest"}, {TOK_ON, "On"},
        {TOK_OFF, "Off"}, {TOK_BIND, "Bind"}, {TOK_COLORMASK, "ColorMask"}, {TOK_COLORMATERIAL, "ColorMaterial"},
        {TOK_OFFSET, "Offset"}, {TOK_SETTEXTURE, "SetTexture"}, {TOK_COMBINE, "Combine"}, {TOK_ONE, "One"},
        {TOK_STENCIL, "Stencil"}, {TOK_STENCILPASS, "StencilPass"}, {TOK_PASS, "Pass"}, {TOK_FOG, "Fog"}, {TOK_MODE, "Mode"},
        {TOK_FLOAT, "Float"}, {TOK_TEXGEN, "TexGen"},
    };
    return names;
}

// Scans a whole text into "token value @line" words; the end shows as "END"
// with its code when it is not 0.
class LumaformScanner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scanner reaches pool and error list through the global parse state, so both must be
        // in place before the first Scan.
        m_Pool = QuarnNew<StackAllocator>(kMemShader, 32768, "ALLOC_TEMP_STRINGS");
        GetLumaformParseState().stringPool = m_Pool;
        GetLumaformParseState().errors = &m_Errors;
    }
    void TearDown() override
    {
        // The global pointers are cleared before the pool is deleted and before m_Errors goes away
        // with the fixture, so the parse state does not keep pointing at them.
        GetLumaformParseState().stringPool = nullptr;
        GetLumaformParseState().errors = nullptr;
        // Fails when a scanned string was not given back, which includes strings the scanner drops
        // by itself, like the one skipped after ColorMaterial.
        EXPECT_TRUE(m_Pool->IsEmpty());
        QuarnDelete(m_Pool, kMemShader);
    }

    std::string Scan(const std::string& text)
    {
        std::string out;
        LumaformScanBegin(text.data(), text.size());
        for (;;)
        {
            // Left unset on purpose of speed or not, it is read below only for tokens that carry a
            // value.
            LUMAFORMYYSTYPE value;
            const int token = LumaformScan(&value);
            if (!out.empty())
                out += " ";
            const int line = GetLumaformParseState().line;
            // Zero is the end of the text. A negative code also stops the loop and is printed, so
            // the byte 0x80 gives END-128 and what follows it is not scanned.
            if (token <= 0)
            {
                out += token == 0 ? "END" : FormatString("END%d", token);
                out += FormatString("@%d", line);
                break;
            }
            auto name = TokenNames().find(token);
            // Codes below 256 are the characters themselves, such as '{' or ','.
            if (token < 256)
                out += FormatString("'%c'", char(token));
            else
                out += name != TokenNames().end() ? name->second : FormatString("TOKEN%d", token).c_str();
            switch (token)
            {
                case TOK_IDENTIFIER:
                case TOK_STRING:
                case TOK_BRACKETED:
                    // The text is copied into out before the string goes back to the pool. Freeing
                    // it at once means that no token string outlives its turn of the loop.
                    out += FormatString("(%s)", value.str);
                    LumaformFreePoolString(value.str);
                    break;
                case TOK_NUMBER:
                    out += "=" + lumaformtest::Number(value.number);
                    break;
                default:
                    // The underscore test picks out the tokens with an integer value, for example
                    // CULL_MODE but not Cull.
                    if (token >= 256 && name != TokenNames().end() && std::string(name->second).find('_') != std::string::npos)
                        out += FormatString("=%d", value.integer);
                    break;
            }
            out += FormatString("@%d", line);
        }
        // The loop has a single way out, so each LumaformScanBegin is paired with this call.
        LumaformScanEnd();
        return out;
    }

    ShaderErrors m_Errors;
    StackAllocator* m_Pool = nullptr;
};

TEST_F(LumaformScanner, TokensValuesAndLines)
{
    const struct
    {
        // A std::string and not a bare pointer, because one case has a zero byte in the middle and
        // needs its length of 3.
        std::string text;
        std::string tokens;
    } cases[] = {
        // Keywords in any case; Less is a compare function only after ZTest.
        {"SubShader SUBSHADER subshader", "SubShader@1 SubShader@1 SubShader@1 END@1"},
        {"ZTEST less ztest LESS Less", "ZTest@1 COMPARE_FUNC=2@1 ZTest@1 COMPARE_FUNC=2@1 IDENTIFIER(Less)@1 END@1"},
        {"_Color Colorful Color", "IDENTIFIER(_Color)@1 IDENTIFIER(Colorful)@1 Color@1 END@1"},
        // Two-word combine sources need exactly one blank.
        {"SetTexture Previous Alpha", "SetTexture@1 COMBINE_SOURCE=4@1 END@1"},
        {"SetTexture Previous  Alpha", "SetTexture@1 COMBINE_SOURCE=0@1 IDENTIFIER(Alpha)@1 END@1"},
        {"[Enum(One,Two)] [_MainTex]", "BRACKETED(Enum(One,Two))@1 BRACKETED(_MainTex)@1 END@1"},
        {"[1abc]", "'['@1 NUMBER=1@1 IDENTIFIER(abc)@1 ']'@1 END@1"},
        {"-.5 1. +1 1e5", "NUMBER=-0.5@1 NUMBER=1@1 '+'@1 NUMBER=1@1 NUMBER=1@1 IDENTIFIER(e5)@1 END@1"},
        {"2D", "TEXTURE_DIMENSION=2@1 END@1"},
        // Block comments nest; a closing slash may open the next level.
        {"a /* x /* y */ z */ b", "IDENTIFIER(a)@1 IDENTIFIER(b)@1 END@1"},
        {"/* a /* b */* c */ d */ e", "IDENTIFIER(e)@1 END@1"},
        {"/* 1\r\n2\n3\r4 */ x", "IDENTIFIER(x)@4 END@4"},
        // The color-mask condition ends at Off.
        {"ColorMask Off Offset 0, 0", "ColorMask@1 Off@1 Offset@1 NUMBER=0@1 ','@1 NUMBER=0@1 END@1"},
        {"ColorMask RGB0", "ColorMask@1 COLOR_MASK_BITS=14@1 END@1"},
        {"ColorMask rgba", "ColorMask@1 COLOR_MASK_BITS=15@1 END@1"},
        {"ColorMask 0", "ColorMask@1 COLOR_MASK_BITS=0@1 END@1"},
        {"ColorMask RGB1", "ColorMask@1 IDENTIFIER(RGB1)@1 END@1"},
        {"ColorMask 01", "ColorMask@1 NUMBER=1@1 END@1"},
        // Only the two keywords count in the color-material condition.
        {"ColorMaterial { Shader \"x\n\" } Emission Shader", "ColorMaterial@1 COLOR_MATERIAL_MODE=1@2 Shader@2 END@2"},
        {"ColorMaterial AmbientAndDiffuse", "ColorMaterial@1 COLOR_MATERIAL_MODE=2@1 END@1"},
        // The bind condition's Color is a bind target.
        {"Bind \"color\", color Color", "Bind@1 STRING(color)@1 ','@1 BIND_TARGET=1@1 Color@1 END@1"},
        {"Bind \"a\", TexCoord7 Bind \"b\", ATTR15", "Bind@1 STRING(a)@1 ','@1 BIND_TARGET=11@1 Bind@1 STRING(b)@1 ','@1 BIND_TARGET=27@1 END@1"},
        // Line directives: the break that ends one is not counted.
        {"#LINE 20\nx", "IDENTIFIER(x)@20 END@20"},
        {"#LINE 2 0\nx", "IDENTIFIER(x)@20 END@20"},
        {"#LINE\nx", "IDENTIFIER(x)@0 END@0"},
        {"#LINE20", "IDENTIFIER(#LINE20)@1 END@1"},
        {"#line 99999999999999999999\nx", FormatString("IDENTIFIER(x)@%d END@%d", INT_MAX, INT_MAX)},
        // Strings keep their line breaks and count them.
        {"\"a\nb\nc\" x", "STRING(a\nb\nc)@3 IDENTIFIER(x)@3 END@3"},
        // CR LF, LF CR, CR and LF are one line each.
        {"a\r\nb\n\rc\rd\ne", "IDENTIFIER(a)@1 IDENTIFIER(b)@2 IDENTIFIER(c)@3 IDENTIFIER(d)@4 IDENTIFIER(e)@5 END@5"},
        {"a // x \"\nb", "IDENTIFIER(a)@1 IDENTIFIER(b)@2 END@2"},
        // Stencil and fog keep their own words until "}".
        {"Stencil { Pass Keep } Pass", "Stencil@1 '{'@1 StencilPass@1 STENCIL_OP=0@1 '}'@1 Pass@1 END@1"},
        {"Fog { Mode Exp2 } Mode", "Fog@1 '{'@1 Mode@1 FOG_MODE=3@1 '}'@1 IDENTIFIER(Mode)@1 END@1"},
        // A byte of 128 or more is a negative code; a zero byte ends the text.
        {"a \x80 b", "IDENTIFIER(a)@1 END-128@1"},
        {std::string("a\0b", 3), "IDENTIFIER(a)@1 END@1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
    // Checked once for all cases: even the negative byte and the oversized line number record no
    // message.
    EXPECT_EQ(lumaformtest::DumpMessages(m_Errors), "");
}

TEST_F(LumaformScanner, DirectivesAndUnclosedCommentsRecordMessages)
{
    const struct
    {
        const char* text;
        const char* tokens;
        const char* messages;
    } cases[] = {
        {"a\n\n\n\n\n\n#warning some text \nb", "IDENTIFIER(a)@1 IDENTIFIER(b)@8 END@8", "warning 7: some text \n"},
        {"#error\tbad\r\nb", "IDENTIFIER(b)@2 END@2", "error 1: bad\n"},
        {"#warning(x)\nb", "IDENTIFIER(b)@2 END@2", "warning 1: (x)\n"},
        {"#warningX", "IDENTIFIER(#warningX)@1 END@1", ""},
        {"a #warning", "IDENTIFIER(a)@1 END@1", "error 1: Parse error: #warning not terminated\n"},
        {"#warning   \nb", "END@1", "error 1: Parse error: #warning not terminated\n"},
        {"#error text", "END@1", "error 1: Parse error: #error not terminated\n"},
        {"a\n/* open /* */ \n", "IDENTIFIER(a)@1 END@3", "error 3: Parse error: Block comment not closed (EOF in comment)\n"},
    };
    for (const auto& c : cases)
    {
        // The list is shared by all cases, so each must start with it empty for its messages to be
        // compared alone.
        m_Errors.Clear();
        EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
        EXPECT_EQ(lumaformtest::DumpMessages(m_Errors), c.messages) << c.text;
    }
}
}  // namespace
