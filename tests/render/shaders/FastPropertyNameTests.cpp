/*
 * Checks how shader property names map to integer ids and back, and how an id is found again from
 * a name's hash. The top two bits of an id choose the table: 0x40000000, 0x80000000 and 0xC0000000
 * mark builtin tables, while ids below 0x40000000 are names registered at run time. Registration
 * is global, so names added by one test remain for the next.
 */
#include "render/shaders/FastPropertyName.h"
#include <gtest/gtest.h>

namespace
{
int32_t Id(const char* name) { return FastPropertyName::GetOrRegisterIndex(name); }

TEST(FastPropertyName, BuiltinTablesAndUserNames)
{
    EXPECT_EQ(Id("_LightColor0"), 0x40000000 | 34);
    EXPECT_EQ(Id("white"), int32_t(0xC0000000u));
    EXPECT_EQ(Id("quarn_World2Shadow"), int32_t(0x80000000u | 5));
    EXPECT_STREQ(FastPropertyName(Id("quarn_World2Shadow")).GetName(), "_World2Shadow");
    // The device binds its per-object matrices itself: they are user names.
    for (const char* name : {"glstate_matrix_mvp", "_Object2World", "_glesNormalMatrix"})
    {
        const int32_t id = Id(name);
        EXPECT_GE(id, 0) << name;
        EXPECT_LT(id, 0x40000000) << name;
        EXPECT_STREQ(FastPropertyName(id).GetName(), name);
    }
}

TEST(FastPropertyName, NegativeAndUnknownIdentifiersReadNoninit)
{
    // As unsigned, -1 is 0xFFFFFFFF, so it falls in the 0xC0000000 range with a huge index. The
    // last three ids have a valid table tag but an index that reads as no name.
    for (int32_t id : {-1, -5, int32_t(0x80000000u | 17), int32_t(0xC0000000u | 24), 0x40000000 | 180})
        EXPECT_STREQ(FastPropertyName(id).GetName(), "<noninit>") << id;
}

TEST(FastPropertyName, NameHashIsTheLow28BitsOfCrc32)
{
    EXPECT_EQ(ComputePropertyNameHash("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    EXPECT_EQ(ComputePropertyNameHash("_MainTex"), 0x0D6A83C9u);
    EXPECT_EQ(ComputePropertyNameHash(""), 0u);
}

TEST(FastPropertyName, FindIndexByNameHash)
{
    // Starts at 0 so that the -1 expected below must come from the lookup itself.
    int32_t found = 0;
    FastPropertyName::FindIndexByNameHash(0x0FFFFFFFu, found);
    EXPECT_EQ(found, -1);

    const int32_t mainTex = Id("_MainTex");
    FastPropertyName::FindIndexByNameHash(ComputePropertyNameHash("_MainTex"), found);
    EXPECT_EQ(found, mainTex);
    const int32_t builtin = Id("_LightColor0");
    FastPropertyName::FindIndexByNameHash(ComputePropertyNameHash("_LightColor0"), found);
    EXPECT_EQ(found, builtin);

    // These two names share their 28-bit hash; registered in the opposite
    // order, the later one in strcmp order still wins.
    const int32_t later = Id("_Hash4420602");
    // The variable names refer to strcmp order, not to registration: '3' sorts before '4', yet
    // this name is registered second.
    const int32_t earlier = Id("_Hash3985819");
    ASSERT_EQ(ComputePropertyNameHash("_Hash4420602"), ComputePropertyNameHash("_Hash3985819"));
    ASSERT_NE(later, earlier);
    FastPropertyName::FindIndexByNameHash(ComputePropertyNameHash("_Hash3985819"), found);
    EXPECT_EQ(found, later);
}
}  // namespace
