/*
 * Checks that preferences keep their value and kind, in memory and after the host restarts. Values
 * are set and read through PlayerPrefs, except in one test that stores them directly in the user
 * defaults beneath it. The tests that restart call Sync first. The last test uses no fixture and
 * covers the answers given when nothing can be stored.
 */
#include "tests/support/ShellHost.h"
#include "core/utility/PlayerPrefs.h"
#include "platform/ios/UserDefaults.h"

using PlayerPrefsTest = ShellHostTest;

TEST_F(PlayerPrefsTest, ValuesRoundTripByTypeAndPersistAcrossARestart)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("level", -7));
    EXPECT_TRUE(PlayerPrefs::SetFloat("volume", 0.75f));
    // Mixes a two-byte UTF-8 character with quotes, angle brackets and an ampersand, so a storage
    // step that mishandles either would change the text.
    EXPECT_TRUE(PlayerPrefs::SetString("name", "Sk\xC3\xAF <er> & \"co\""));
    EXPECT_EQ(PlayerPrefs::GetInt("level", 0), -7);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "Sk\xC3\xAF <er> & \"co\"");
    PlayerPrefs::Sync();

    // An ASSERT, since the reads below would prove nothing if the restart failed.
    ASSERT_NE(Restart(), nullptr) << m_Error;
    EXPECT_EQ(PlayerPrefs::GetInt("level", 0), -7);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "Sk\xC3\xAF <er> & \"co\"");
    EXPECT_TRUE(PlayerPrefs::HasKey("level"));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
}

TEST_F(PlayerPrefsTest, AValueIsNeverReadAsAnotherKind)
{
    PlayerPrefs::SetFloat("f", 1.5f);
    PlayerPrefs::SetInt("i", 3);
    PlayerPrefs::SetString("s", "12");
    // Each kind read as each kind: only the stored kind answers its value.
    struct Case { const char* key; int32_t intDefault, asInt; float floatDefault, asFloat; const char* asString; };
    // Where the expected value equals the default, the stored kind did not match. The text "12" is
    // not parsed as a number, and the integer 3 is not converted to 3.0.
    const Case cases[] = {
        {"f", 7, 7, 0.5f, 1.5f, "d"},
        {"i", 7, 3, 0.5f, 0.5f, "d"},
        {"s", 0, 0, 0.5f, 0.5f, "12"},
        {"missing", 9, 9, 2.5f, 2.5f, "d"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, c.intDefault), c.asInt) << c.key;
        EXPECT_EQ(PlayerPrefs::GetFloat(c.key, c.floatDefault), c.asFloat) << c.key;
        EXPECT_EQ(PlayerPrefs::GetString(c.key, "d"), c.asString) << c.key;
    }
}

TEST_F(PlayerPrefsTest, NumbersStoredByOtherCodeAreReadByTheirTypeCode)
{
    // Bypasses PlayerPrefs to store numbers with type codes of the test's choosing.
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    defaults->SetObject("char", ios::Value::Integer(5, 'c'));
    defaults->SetObject("bool", ios::Value::Boolean(true, 'B'));
    defaults->SetObject("double", ios::Value::Real(2.5, 'd'));
    EXPECT_EQ(PlayerPrefs::GetInt("char", -1), 5);
    // A boolean does not count as an integer, so the default comes back, while the integer with
    // code c is accepted above.
    EXPECT_EQ(PlayerPrefs::GetInt("bool", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("double", 0), 2.5f);
}

TEST_F(PlayerPrefsTest, AtSignsInKeysAreUnderscores)
{
    // Both spellings name a single entry, so setting, reading or deleting through one is seen
    // through the other.
    PlayerPrefs::SetInt("a_b", 11);
    EXPECT_TRUE(PlayerPrefs::HasKey("a@b"));
    EXPECT_EQ(PlayerPrefs::GetInt("a@b", 0), 11);
    PlayerPrefs::SetInt("a@b", 12);
    EXPECT_EQ(PlayerPrefs::GetInt("a_b", 0), 12);
    PlayerPrefs::DeleteKey("a@b");
    EXPECT_FALSE(PlayerPrefs::HasKey("a_b"));
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesEveryKeyAndPersists)
{
    // Includes a key that is stored under a changed spelling and one that looks like a path.
    const char* keys[] = {"one", "two", "th@ree", "../four"};
    for (const char* k : keys)
        PlayerPrefs::SetString(k, k);
    PlayerPrefs::DeleteAll();
    for (const char* k : keys)
        EXPECT_FALSE(PlayerPrefs::HasKey(k)) << k;
    PlayerPrefs::Sync();
    ASSERT_NE(Restart(), nullptr);
    // Asked again after the restart, because keys removed only in memory would come back here.
    for (const char* k : keys)
        EXPECT_FALSE(PlayerPrefs::HasKey(k)) << k;
}

TEST(PlayerPrefsWithoutHost, ReportsThatNothingWasStored)
{
    EXPECT_FALSE(PlayerPrefs::SetInt("k", 1));
    EXPECT_EQ(PlayerPrefs::GetInt("k", 4), 4);
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
}
