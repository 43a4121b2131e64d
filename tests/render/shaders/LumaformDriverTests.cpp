#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryMacros.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/shaders/lumaform/ChannelBindings.h"
#include "render/shaders/lumaform/LumaformParser.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "tests/render/shaders/LumaformDump.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
class LumaformDriver : public ::testing::Test
{
protected:
    // Parses and returns the dump of the tree ("null" when the parse failed);
    // the state stack is empty afterwards either way.
    std::string Parse(const std::string& text)
    {
        ParsedShader* shader = LumaformParserDriver(text.data(), text.size(), kGfxRendererMetal, m_Errors);
        EXPECT_EQ(LumaformStateDepth(), 0);
        const std::string dump = shader != nullptr ? lumaformtest::DumpShader(*shader) : "null";
        QuarnDelete(shader, kMemShader);
        return dump;
    }
    // Net heap blocks of the shader label's allocator over a parse of the
    // text, after a first parse has registered its names.
    int NetAllocations(const std::string& text)
    {
        Parse(text);
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemShader);
        const int before = allocator->GetNumberOfAllocations();
        Parse(text);
        return allocator->GetNumberOfAllocations() - before;
    }
    std::string Messages() const { return lumaformtest::DumpMessages(m_Errors); }

    ShaderErrors m_Errors;
};

std::string Nested(const char* open, const char* inner, int depth)
{
    std::string text = "Shader \"Deep\" { ";
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += " }";
    return text + " }";
}

TEST_F(LumaformDriver, FailedParsesReportAndLeaveNothingBehind)
{
    const struct
    {
        std::string text;
        const char* messages;
    } cases[] = {
        {"Shader \"X\" {\n SubShader {\n }\n}", "error 3: Parse error: syntax error\n"},
        {"Shader \"X\" { SubShader { Pass { } ZWrite Off\n} }", "error 2: Parse error: syntax error\n"},
        {"Shader \"X\" { Category { ZWrite Off SubShader { Pass { Program \"vp\" { SubProgram { \"a\" } } Lighting } } } }",
         "error 1: Parse error: syntax error\n"},
        {"Shader \"X\" { SubShader { Pass { Color (1, [_A], 1, \"s\") } } }", "error 1: Parse error: syntax error\n"},
        {"Shader \"X\" { SubShader { Pass { } \x80 } }", "error 1: Parse error: syntax error\n"},
        {"", "error 1: Parse error: syntax error\n"},
        {"\xEF\xBB\xBF", "error 1: Parse error: syntax error\n"},
        {Nested("Category { ", "", 5000), "error 1: Parse error: memory exhausted\n"},
    };
    for (const auto& c : cases)
    {
        m_Errors.Clear();
        EXPECT_EQ(Parse(c.text), "null") << c.text.substr(0, 80);
        EXPECT_EQ(Messages(), c.messages) << c.text.substr(0, 80);
        // Nothing of the partial tree, the pushed states, the values on the
        // parser stack or the program slots stays allocated.
        EXPECT_EQ(NetAllocations(c.text), 0) << c.text.substr(0, 80);
        // The next parse starts from the default state.
        m_Errors.Clear();
        EXPECT_EQ(Parse("Shader \"Y\" { SubShader { Pass { } } }"), "shader \"Y\"\nsubshader lod 0 tags {}\n  pass\n");
        EXPECT_EQ(Messages(), "");
    }
    // 1,000 nested levels fit in the parser stack.
    m_Errors.Clear();
    EXPECT_NE(Parse(Nested("Category { ", "SubShader { Pass { } }", 1000)), "null");
    EXPECT_EQ(Messages(), "");
}

TEST_F(LumaformDriver, ByteOrderMarkIsSkipped)
{
    const std::string text = "Shader \"Bom\" { SubShader { Pass { Cull Front } } }";
    const std::string plain = Parse(text);
    EXPECT_EQ(Parse("\xEF\xBB\xBF" + text), plain);
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(CurrentShaderName, "Bom");
    // A mark anywhere else is no mark.
    EXPECT_EQ(Parse(" \xEF\xBB\xBF" + text), "null");
}

TEST_F(LumaformDriver, CompleteParsesKeepTheirErrorsAndTheShaderName)
{
    const std::string dump = Parse("Shader \"Named\" {\n#error broken\n SubShader { Pass { } }\n}");
    EXPECT_EQ(dump, "shader \"Named\"\nsubshader lod 0 tags {}\n  pass\n");
    EXPECT_EQ(Messages(), "error 2: broken\n");
    EXPECT_TRUE(m_Errors.HasErrors());
    EXPECT_EQ(CurrentShaderName, "Named");
    // The name stays after a failed parse that got as far as the name.
    Parse("Shader \"Failed\" { }");
    EXPECT_EQ(CurrentShaderName, "Failed");
}

TEST(ShaderErrors, OrderDuplicatesAndClearing)
{
    ShaderErrors errors;
    errors.AddShaderError("same", 4, true);
    errors.AddShaderError("same", 4, true);
    errors.AddShaderError("same", 4, false);
    errors.AddShaderError("b", 2, true);
    errors.AddShaderError("a", 2, true);
    errors.AddShaderError("later", 9, false);
    errors.AddShaderError("runtime", 1, true, true);
    EXPECT_EQ(lumaformtest::DumpMessages(errors), "error 4: same\n"
                                                  "error 9: later\n"
                                                  "warning 1: runtime\n"
                                                  "warning 2: a\n"
                                                  "warning 2: b\n"
                                                  "warning 4: same\n");
    EXPECT_TRUE(errors.HasErrors());
    errors.ClearParseMessages();
    EXPECT_EQ(lumaformtest::DumpMessages(errors), "warning 1: runtime\n");
    EXPECT_FALSE(errors.HasErrors());
}

TEST(ChannelBindings, ValidPairsAreStoredAndInvalidOnesReported)
{
    // Outside a parse the messages are at line 1, whatever an earlier parse read.
    {
        ShaderErrors parseErrors;
        const std::string text = "Shader \"A\" {\n\n\n SubShader { Pass { } } }";
        QuarnDelete(LumaformParserDriver(text.data(), text.size(), kGfxRendererMetal, parseErrors), kMemShader);
    }
    ShaderErrors errors;
    ChannelBindings bindings;
    EXPECT_TRUE(bindings.Bind(1, 2, true, &errors));    // normal to normal
    EXPECT_FALSE(bindings.Bind(1, 1, true, &errors));   // normal to color
    EXPECT_TRUE(bindings.Bind(7, 5, true, &errors));    // tangent to texture coordinate 1
    EXPECT_TRUE(bindings.Bind(2, 15, true, &errors));   // anything to an attribute
    EXPECT_TRUE(bindings.Bind(4, -1, true, &errors));   // only the source bit
    EXPECT_FALSE(bindings.Bind(0, 2, true, &errors));
    EXPECT_EQ(lumaformtest::Bindings(bindings), "targets=0x8024 sources=0x96 1>2 7>5 2>15");
    EXPECT_EQ(lumaformtest::DumpMessages(errors), "error 1: Invalid channel binding (0 to 2)\n"
                                                  "error 1: Invalid channel binding (1 to 1)\n");

    // Without validation any pair is stored; a source no channel has sets no bit.
    ChannelBindings raw;
    EXPECT_TRUE(raw.Bind(1, 1, false, &errors));
    EXPECT_TRUE(raw.Bind(-1, 12, false, &errors));
    ChannelBindings merged;
    merged.Bind(0, 0, true, &errors);
    merged.Bind(2, 1, true, &errors);
    merged.Merge(raw);
    EXPECT_EQ(lumaformtest::Bindings(merged), "targets=0x1003 sources=0x7 0>0 1>1 -1>12");
}
}  // namespace
