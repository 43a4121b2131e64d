/*
 * Checks yes/no preferences, which are stored as the plain texts "yes" and "no" and so can be read
 * or replaced through PlayerPrefs.
 */
#include "core/utility/PlayerPrefs.h"
#include "core/utility/PreferenceUtility.h"
#include "tests/support/ShellHost.h"

using PreferenceUtilityTest = ShellHostTest;

TEST_F(PreferenceUtilityTest, YesAndNoAreExactTextsEverythingElseIsTheDefault)
{
    EXPECT_TRUE(SetPrefYesNo("on", true));
    EXPECT_TRUE(SetPrefYesNo("off", false));
    EXPECT_EQ(PlayerPrefs::GetString("on"), "yes");
    EXPECT_EQ(PlayerPrefs::GetString("off"), "no");
    PlayerPrefs::SetString("shout", "YES");
    PlayerPrefs::SetString("empty", "");
    PlayerPrefs::SetInt("number", 1);
    // Reading with both defaults tells a stored answer from a fallback: "off" gives false twice,
    // while "YES" follows the default because case matters.
    struct Case { const char* key; bool withFalse, withTrue; } cases[] = {
        {"on", true, true}, {"off", false, false}, {"shout", false, true}, {"empty", false, true},
        {"number", false, true}, {"missing", false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetPrefYesNo(c.key, false), c.withFalse) << c.key;
        EXPECT_EQ(GetPrefYesNo(c.key, true), c.withTrue) << c.key;
    }
}
