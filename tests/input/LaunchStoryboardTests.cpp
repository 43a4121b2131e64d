#include "tests/support/ShellHost.h"
#include "input/TouchInput.h"

// The launch storyboard name is read once per process; this program asks
// first without a host (nothing kept), then with one.
TEST(LaunchStoryboard, NameFromTheInfoDictionaryIsKept)
{
    EXPECT_EQ(GetLaunchStoryboardName(), nullptr) << "no host: nothing to read yet";
}

class LaunchStoryboardTest : public ShellHostTest
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        ASSERT_NE(StartHost("info.UILaunchStoryboardName = LaunchScreen\n"), nullptr) << m_Error;
    }
};

TEST_F(LaunchStoryboardTest, NameFromTheInfoDictionary)
{
    const char* name = GetLaunchStoryboardName();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "LaunchScreen");
    Restart();
    EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen") << "kept for the process";
}
