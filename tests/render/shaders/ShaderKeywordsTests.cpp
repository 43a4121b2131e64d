/*
 * Checks how the shader keyword registry hands out indexes and how a keyword string becomes a set.
 * The registry is rebuilt before each test, so the first new name gets index 31 and later ones
 * follow in order of creation. Errors logged on the way are collected through a file-wide pointer
 * into the running fixture, which lets the limit test read the message text.
 */
#include "core/log/LogOutput.h"
#include "core/utility/InitializeAndCleanup.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Points at the running fixture's vector between SetUp and TearDown and is null otherwise; the log
// callback is a plain function and cannot carry the fixture itself.
std::vector<std::string>* s_Errors = nullptr;
void CaptureLog(const char* message, const char*, LogType type)
{
    if (s_Errors != nullptr && type == LogType_Error)
        s_Errors->push_back(message);
}

// Every test starts from a registry holding only the built-in keywords.
class ShaderKeywords : public testing::Test
{
protected:
    void SetUp() override
    {
        ExecuteInitializeCallbacks();   // the report-once set among them
        ClearLogOutputOnceSet();        // reports once per test, not once per process
        // Cleanup comes first so that names registered by an earlier test are gone and numbering
        // starts again at 31.
        CleanupShaderKeywords();
        InitializeShaderKeywords();
        s_Errors = &m_Errors;
        SetLogMessageCallback(&CaptureLog, false);
    }
    void TearDown() override
    {
        // The callback is detached before the pointer is cleared, and both happen before the
        // fixture's vector is destroyed.
        SetLogMessageCallback(nullptr, false);
        s_Errors = nullptr;
        CleanupShaderKeywords();
        ClearLogOutputOnceSet();
    }
    std::vector<std::string> m_Errors;
};

TEST_F(ShaderKeywords, BuiltinsHoldTheirIndexes)
{
    const struct
    {
        const char* name;
        int index;
    } cases[] = {{"SPOT", 0}, {"SHADOWS_DEPTH", 6}, {"SHADOWS_SCREEN", 7}, {"SHADOWS_CUBE", 8}, {"FOG_LINEAR", 20},
                 {"_EMISSION", 23}, {"QUARN_HDR_ON", 28}, {"LOD_FADE_CROSSFADE", 30}};
    for (const auto& c : cases)
        EXPECT_EQ(ShaderKeywordMap::Create(c.name), c.index) << c.name;
    // Built-in indexes end at 30, so they fit in one 64-bit word.
    EXPECT_EQ(GetGlobalShaderProperties().keywordWordCount, 1);
}

TEST_F(ShaderKeywords, StringsSplitAtBlanksOnly)
{
    ShaderKeywordSet set;
    // Set beforehand to show that parsing replaces the contents: 100 must be missing from the
    // result. The double and trailing blanks must not yield an empty keyword.
    set.Enable(100);
    ParseShaderKeywordString("SHADOWS_SCREEN  FOG_EXP ", set);
    ShaderKeywordSet expected;
    expected.Enable(7);
    expected.Enable(21);
    EXPECT_TRUE(set == expected);

    // A tab is part of a name; lower case is another keyword.
    ParseShaderKeywordString(" FOG_EXP\tX fog_linear", set);
    EXPECT_FALSE(set.IsEnabled(kKeywordFogExp));
    EXPECT_FALSE(set.IsEnabled(kKeywordFogLinear));
    // Parsing registers unknown names from left to right, so these two take 31 and 32; the Create
    // calls below only find them again.
    EXPECT_TRUE(set.IsEnabled(31));
    EXPECT_TRUE(set.IsEnabled(32));
    EXPECT_EQ(ShaderKeywordMap::Create("FOG_EXP\tX"), 31);
    EXPECT_EQ(ShaderKeywordMap::Create("fog_linear"), 32);

    ParseShaderKeywordString("", set);
    EXPECT_TRUE(set == ShaderKeywordSet());
    // A string longer than the stack buffer takes its buffer from the heap.
    const std::string longString = std::string(3000, ' ') + "SPOT";
    ParseShaderKeywordString(longString.c_str(), set);
    EXPECT_TRUE(set.IsEnabled(kKeywordSpot));
}

TEST_F(ShaderKeywords, GrowsToTwoWordsAndStopsAt128)
{
    EXPECT_EQ(ShaderKeywordMap::Create("NEW_A"), 31);
    EXPECT_EQ(ShaderKeywordMap::Create("NEW_A"), 31);
    // Index 63 is the last bit of the first word, so the word count stays 1 until K64 arrives.
    for (int i = 32; i < 64; ++i)
        EXPECT_EQ(ShaderKeywordMap::Create(("K" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(GetGlobalShaderProperties().keywordWordCount, 1);
    EXPECT_EQ(ShaderKeywordMap::Create("K64"), 64);
    EXPECT_EQ(GetGlobalShaderProperties().keywordWordCount, 2);
    for (int i = 65; i < 128; ++i)
        EXPECT_EQ(ShaderKeywordMap::Create(("K" + std::to_string(i)).c_str()), i);
    EXPECT_TRUE(m_Errors.empty());

    // Past the limit Create returns the last index, 127, which K127 already holds. The second call
    // gives the same answer but adds no second error.
    EXPECT_EQ(ShaderKeywordMap::Create("ONE_TOO_MANY"), 127);
    EXPECT_EQ(ShaderKeywordMap::Create("ONE_TOO_MANY"), 127);
    ASSERT_EQ(m_Errors.size(), 1u);
    const std::string& message = m_Errors[0];
    const std::string head =
        "Maximum number (128) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
        "You will have to delete some shaders or make them use less keywords.\n"
        "Keywords used in project now:";
    ASSERT_EQ(message.compare(0, head.size(), head), 0) << message;
    // All 128 names, each after one blank, in strcmp order.
    std::vector<std::string> names;
    for (size_t at = head.size(); at < message.size();)
    {
        // Each pass starts on the blank before a name and stops at the next blank or the end. A
        // trailing blank would add an empty name and break the count of 128.
        ASSERT_EQ(message[at], ' ');
        const size_t end = message.find(' ', at + 1);
        names.push_back(message.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        at = end == std::string::npos ? message.size() : end;
    }
    ASSERT_EQ(names.size(), 128u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Upper-case letters sort before the underscore, so names starting with an underscore come
    // last.
    EXPECT_EQ(names.front(), "DIRECTIONAL");
    EXPECT_EQ(names.back(), "_EMISSION");
}
}  // namespace
