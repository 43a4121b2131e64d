// The culture-aware text comparison: the root collation order, not the code
// units' order.
#include "RuntimeTestSupport.h"
#include "platform/runtime/MrtCollation.h"
#include <string>
#include <thread>

using mrt::corlib::StringCompare;

namespace
{
mrt::String* S(const char* text) { return mrt::StringNew(text); }
int Sign(int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

class CollationTest : public rtt::RuntimeTest
{
};

TEST_F(CollationTest, OrdersTextsByCollationNotByCodeUnits)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"10", "9", -1},          // digits compare as text
        {"9", "10", 1},
        {"a", "B", -1},           // letters before case (ordinal puts "B" first)
        {"a", "A", -1},           // lower case first at the tertiary level
        {"\xC3\xA9", "f", -1},    // é sorts with e, before f (ordinal puts it after)
        {"abc", "abc", 0},
        {"", "a", -1},
        {"news-2", "news-10", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sign(StringCompare(S(c.a), S(c.b))), c.expected) << c.a << " vs " << c.b;
}

TEST_F(CollationTest, AMissingTextSortsBeforeEveryText)
{
    EXPECT_EQ(StringCompare(nullptr, nullptr), 0);
    EXPECT_LT(StringCompare(nullptr, S("")), 0);
    EXPECT_GT(StringCompare(S(""), nullptr), 0);
    EXPECT_GT(StringCompare(S("1"), nullptr), 0);
}

TEST_F(CollationTest, EachThreadComparesWithItsOwnCollator)
{
    // Bounded: two threads, a fixed number of comparisons each. The texts
    // are made here; the threads only compare (no managed allocation).
    mrt::String* ten = S("10");
    mrt::String* nine = S("9");
    int results[2] = {0, 0};
    auto work = [&](int slot) {
        int ok = 0;
        for (int i = 0; i < 200; ++i)
            ok += StringCompare(ten, nine) < 0 ? 1 : 0;
        results[slot] = ok;
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(results[0], 200);
    EXPECT_EQ(results[1], 200);
}
} // namespace
